// Start-up reads the string and skin documents on a worker while the display opens; the UI
// thread reads what the worker built once it has joined it. Run under ThreadSanitizer.
#include "framework/application/FrameworkMain.h"
#include "platform/Resources.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The entry is filed under LCID 0x0009, plain English, while the run asks for 0x0409, US English.
// Finding the text therefore also needs the lookup to fall back from the region to its primary
// language.
const char* const kFrameworkStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vexar_StringTable_Definitions>
  <StringTable ID="Framework">
    <String ID="STARTUP_ERROR"><Locale LCID="0x0009">Thread test start-up failed.</Locale></String>
  </StringTable>
</Vexar_StringTable_Definitions>)";

const char* const kSkins = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root><Application Name="PresetEditor"><Skins><Skin Name="A" FontSize="9"><SubControl Class="Framework.Panel"
Name="mainControl" XSizeAbs="400" YSizeAbs="300"/></Skin></Skins></Application></Root>)";

TEST(DocumentLoadThreads, what_the_worker_loaded_reaches_the_ui_thread_and_so_does_its_failure)
{
    VX::Platform::Testing::FakeDisplay display;
    display.InstallAsFactory();
    VX::Platform::Testing::TempFolder runtime;
    const VX::Platform::ResourceRegistration strings =
        VX::Platform::RegisterResource("VXXML", "FRAMEWORK_STRINGS", kFrameworkStrings);
    const VX::Platform::ResourceRegistration skins = VX::Platform::RegisterResource("VXXML", "APP_SKINS", kSkins);
    VX::FrameworkEntryOptions options;
    options.lcid = 0x0409;
    options.runtimeFolder = runtime.Path();
    options.systemClipboard = false;

    // The application maker runs on the UI thread after the join; it makes nothing, which ends
    // the start with the error box.
    for (int round = 0; round < 10; ++round)
    {
        // Reset in each round, so a maker that never ran fails the checks below instead of passing
        // on the previous round's values.
        std::int32_t skinCount = -1;
        VX::String text;
        display.AnswerMessageBoxes({1});
        const int status = VX::RunFrameworkApplication(
            options, [&](const VX::RCPtr<VX::LControlFactory>& factory, const VX::RCPtr<VX::LStringTable>& table,
                         const VX::String&, VX::Platform::WindowSystem*) {
                skinCount = factory->GetSkinCount();
                // A null table leaves the text empty, which fails the comparison after the run
                // instead of crashing inside it.
                if (table)
                    (void)table->GetString(VX::String(L"STARTUP_ERROR"), text);
                // The null application makes the run return 1 with both documents loaded, so the
                // status alone can't tell this case from a failed load.
                return VX::RCPtr<VX::LApplicationBaseCore>();
            });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(skinCount, 1);
        EXPECT_STREQ(text.ToNarrow().GetText(), "Thread test start-up failed.");
    }

    // Registered under the same type and name as the good skins, which are still in scope, so the
    // run has to pick up this later entry. The markup stops with its elements still open and can't
    // be parsed.
    const VX::Platform::ResourceRegistration broken =
        VX::Platform::RegisterResource("VXXML", "APP_SKINS", "<Root><Application><Skins><Skin Name=\"A\">");
    bool made = false;
    display.AnswerMessageBoxes({1});
    EXPECT_EQ(VX::RunFrameworkApplication(options,
                                          [&](const VX::RCPtr<VX::LControlFactory>&, const VX::RCPtr<VX::LStringTable>&,
                                              const VX::String&, VX::Platform::WindowSystem*) {
                                              made = true;
                                              return VX::RCPtr<VX::LApplicationBaseCore>();
                                          }),
              1);
    EXPECT_FALSE(made);
    ASSERT_FALSE(display.GetMessageBoxes().empty());
    // The message comes from the string table, so the strings have to be usable even though the
    // skins failed. The assertion above stops the test before back() is called on an empty list.
    EXPECT_EQ(display.GetMessageBoxes().back().text, "Thread test start-up failed.");
}

} // namespace
