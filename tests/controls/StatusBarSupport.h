/*
 * Opens a test window with two status bars, one holding a label that counts its texts and one with
 * no label at all. A test posts or sets texts on the first bar and lets an idle pass run. It then
 * compares what the label shows with how often it was given a text, which tells a replaced text
 * from a delivered one.
 */
#pragma once
// Shared by the status bar's tests: a skin with a bar whose label counts the texts it is given,
// so that a test sees how many posted texts reached it, not only the last.

#include "SkinnedControlFixture.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controls/StatusBar.h"

#include <atomic>

namespace StatusBarTest
{

using SkinnedTest::Utf8;
using SkinnedTest::W;

class CountingLabel : public VX::LLabel
{
public:
    using LLabel::LLabel;
    VXRESULT SetText(const VX::String& text) override
    {
        // Counted ahead of the base call, so a text equal to the one already shown counts too.
        ++texts;
        return LLabel::SetText(text);
    }

    std::atomic<int> texts{0};
};

inline const std::string& Skin()
{
    static const std::string skin = SkinnedTest::SkinDocument(R"(<Skin Name="Status">
<SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">
 <SubControl Class="Framework.StatusBar" Name="status" YPositionAbs="280" XSizeAbs="400" YSizeAbs="20">
  <SubControl Class="Test.CountingLabel" Name="label1" XSizeAbs="400" YSizeAbs="20"/>
 </SubControl>
 <SubControl Class="Framework.StatusBar" Name="unlabelled" XSizeAbs="400" YSizeAbs="20"/>
</SubControl></Skin>)");
    return skin;
}

inline const char* const Strings = R"(<Root><StringTable ID="Framework.StatusBar|label1">
<String ID="LABEL"><Locale LCID="0x0409">Ready</Locale></String></StringTable></Root>)";

class StatusBarFixture : public SkinnedTest::SkinnedFixture
{
protected:
    void SetUp() override
    {
        SkinnedFixture::SetUp();
        m_factory->RegisterControlCreateFunction(L"Test.CountingLabel", &VX::CreateControlOf<CountingLabel>);
        LoadWith(Skin(), Strings, "<Root/>");
        Open("root");
        bar = Find<VX::LStatusBar>("status");
        ASSERT_TRUE(bar);
        label = Find<CountingLabel>("status/label1");
        ASSERT_TRUE(label);
        // The label gets its "Ready" while the window is being set up, so the count restarts here
        // and covers only what the test itself sends.
        label->texts = 0;
    }
    void TearDown() override
    {
        bar = nullptr;
        label = nullptr;
        SkinnedFixture::TearDown();
    }

    std::string Shown() const { return Utf8(label->GetText()); }

    VX::RCPtr<VX::LStatusBar> bar;
    VX::RCPtr<CountingLabel> label;
};

} // namespace StatusBarTest
