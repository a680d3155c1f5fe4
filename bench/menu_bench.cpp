// Opening and closing the File menu of the program's menu bar with its "Send Program" submenu
// (the copy of the menu, hot-key texts, item states, rows rebuilt and the placement), against
// measuring the same captions and hot-key texts with the renderer directly. The ratio is
// printed at the end.
#include "BenchSkinFactory.h"
#include "Ratios.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/MenuDescriptor.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/KeyCode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

using VXBench::W;

namespace
{

// The harness finds "root" and "file" by these names and casts "file" to a combo menu, so names
// and classes must stay in step with it. The popup starts at 24, right below the 24-pixel-high
// menu button. In a row, the check box covers 3 to 17 and the text starts at 22, so they do not
// overlap.
const char* const Skin =
    "<R><Application Name='Product'>"
    "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFFF0F0F0'/></Colorizers>"
    "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
    "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' OffsetBottom='0'/>"
    "<TextProperties TextLeftRel='0' TextLeftAbs='22' TextRightRel='1' TextRightAbs='0' TextHAlign='0' TextTopRel='0'"
    " TextTopAbs='0' TextBottomRel='1' TextBottomAbs='0' TextVAlign='0.5' TextForegroundPart='P'/></Look></Looks>"
    "<LookLists><LookList Name='LL' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>"
    "<Skins><Skin Name='S'><SubControl Class='Bench.Control' Name='root' XSizeAbs='800' YSizeAbs='600'>"
    "<SubControl Class='Framework.ComboMenu' Name='file' XSizeAbs='52' YSizeAbs='24'><Skin Name='e' LookList='LL'/>"
    "<SubControl Class='Framework.PopupMenu' Name='popupMenu' YPositionAbs='24' XSizeAbs='70' YSizeAbs='71'>"
    "<Skin Name='p' LookList='LL'/>"
    "<SubControl Class='Framework.MenuItem' Name='templateItem' XSizeToControl='Client' XSizeRel='1' XSizeAbs='0'"
    " YSizeAbs='20'><Skin Name='r' LookList='LL'/>"
    "<SubControl Class='Framework.Label' Name='hotKeyLabel' XPositionRel='1' XPositionAbs='-15' XPlacementAnchor='1'"
    " XSizeAbs='60' YSizeAbs='16'><Skin Name='h' LookList='LL'/></SubControl>"
    "<SubControl Class='Framework.Button' Name='checkBox' XPositionAbs='3' XSizeAbs='14' YSizeAbs='14'/>"
    "</SubControl></SubControl></SubControl></SubControl></Skin></Skins></Application></R>";

// Builds the menu from flat name and value pairs. A leading number gives a top-level entry its
// place. A submenu entry begins with its parent's identifier, then its own number, then its own
// identifier.
VX::RCPtr<VX::LMenuDescriptor> FileMenu()
{
    VX::StringPairArray pairs;
    const auto add = [&](const char* name, const char* value) { pairs.Add(VX::Pair<VX::String, VX::String>(W(name), W(value))); };
    // The names of entries 00 and 01 end in a dot, and their identifiers come back as the prefixes
    // of the submenu entries below. Renaming one here without its prefixes would separate the
    // submenu from its parent.
    add("00.MENU_FILE_SEND_PRESET_TO_DEVICE.", "Send Program | Send this program to the controller.");
    add("01.MENU_FILE_GET_PRESET_TO_DEVICE.", "Get Program | Get Program from the controller");
    add("02.-", "-");
    add("03.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", "Open Program | Open Program from disk.");
    add("04.NID_MENU_FILE_SAVE_PRESET_TO_FILE", "Save Program | Save Program to disk");
    add("05.-", "-");
    add("06.NID_MENU_FILE_EXIT_REQ", "Exit|Exit Kestrel II Program Editor");
    add("MENU_FILE_GET_PRESET_TO_DEVICE.0.NID_MENU_FILE_GET_PRESET1_TO_DEVICE", "Program 1");
    add("MENU_FILE_GET_PRESET_TO_DEVICE.1.NID_MENU_FILE_GET_PRESET2_TO_DEVICE", "Program 2");
    // These five belong to entry 00, the submenu that both benchmarks use through index 0. Adding
    // or removing one changes the work on both sides.
    add("MENU_FILE_SEND_PRESET_TO_DEVICE.0.NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", "Ram");
    add("MENU_FILE_SEND_PRESET_TO_DEVICE.1.NID_MENU_FILE_SEND_PRESET1_TO_DEVICE", "Program 1");
    add("MENU_FILE_SEND_PRESET_TO_DEVICE.2.NID_MENU_FILE_SEND_PRESET2_TO_DEVICE", "Program 2");
    add("MENU_FILE_SEND_PRESET_TO_DEVICE.3.NID_MENU_FILE_SEND_PRESET3_TO_DEVICE", "Program 3");
    add("MENU_FILE_SEND_PRESET_TO_DEVICE.4.NID_MENU_FILE_SEND_PRESET4_TO_DEVICE", "Program 4");
    return VX::LMenuDescriptor::LoadItems(pairs);
}

// Gives both benchmarks the same window, controls and hot keys, so the direct measurement can use
// the font of the real menu rows.
class MenuHarness
{
public:
    MenuHarness()
    {
        // The control classes are registered before CreateControl runs, since the skin refers to
        // them by class name.
        VX::RegisterStandardControls(m_factory.Get());
        VX::RegisterControlBaseClasses(m_factory.Get());
        // The identifiers match entries 03 and 04 of FileMenu without their number prefix. Those
        // two rows are the ones with a hot-key text, and MeasureTexts repeats the same two
        // combinations by hand.
        m_keys->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_O")), W("NID_MENU_FILE_LOAD_PRESET_FROM_FILE"));
        m_keys->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")), W("NID_MENU_FILE_SAVE_PRESET_TO_FILE"));
        // This manager is shared by the whole process, not by one window, so the destructor has to
        // withdraw it again.
        VX::LGlobalHotKeyManager::SetApplicationManager(m_keys);
        m_root = m_factory.Get().CreateControl<VX::LControl>(W("root"), m_window.Get());
        m_window->SetRootControl(m_root);
        // Lays the controls out once before any menu is opened, so the first timed pass does not
        // pay for it.
        m_root->UpdateLayout();
        file = VX::RCPtr<VX::LComboMenu>(dynamic_cast<VX::LComboMenu*>(m_root->FindChildControl(W("file")).Get()));
        popup = file->GetPopupMenu();
        // The item states come from the root control, as they come from the editor's view.
        popup->SetItemStateUpdater(m_root->GetMenuItemUpdater());
    }
    // The public members are declared first and would be destroyed last, after the window and the
    // factory. They are therefore let go by hand, before the root leaves the window.
    ~MenuHarness()
    {
        VX::LGlobalHotKeyManager::SetApplicationManager(nullptr);
        popup = nullptr;
        file = nullptr;
        m_window->SetRootControl(nullptr);
        m_window->ReleaseInternalReferences();
    }
    // A copy's destructor would withdraw the process-wide hot-key manager and empty the shared
    // window while the first harness still used them.
    MenuHarness(const MenuHarness&) = delete;
    MenuHarness& operator=(const MenuHarness&) = delete;

    VX::RCPtr<VX::LComboMenu> file;
    VX::RCPtr<VX::LPopupMenu> popup;

private:
    // Declared ahead of the window and the root control, so it is destroyed after them.
    VXBench::SkinFactory m_factory{"BENCH_MENU_SKIN", Skin};
    VX::RCPtr<VX::LGlobalHotKeyManager> m_keys = VX::LGlobalHotKeyManager::Create(nullptr);
    VX::RCPtr<VX::LRootWindow> m_window = VXBench::CairoRootWindow();
    VX::RCPtr<VX::LControl> m_root;
};

// One pass sets the descriptor, opens the menu, opens its submenu and closes it all again. Setting
// the descriptor anew in each pass keeps the copying and the rebuilding of rows inside the
// measurement.
void OpenFileMenu(benchmark::State& state)
{
    MenuHarness harness;
    // Loaded once outside the loop, because parsing the pairs is not part of opening a menu.
    const VX::RCPtr<VX::LMenuDescriptor> menu = FileMenu();
    const VX::ConstRCPtr<VX::LRefCountedObject> given(menu.Get());
    for (auto _ : state)
    {
        harness.popup->SetMenuDescriptor(given);
        harness.file->ShowDropDown(true);
        // Index 0 is the "Send Program" entry with its five items. The parent menu has to be open
        // first.
        harness.popup->OpenSubmenu(0);
        harness.file->ShowDropDown(false);
        // Clears what closing left pending, so that a pass pays for its own controls and they do
        // not pile up over the passes.
        harness.popup->DestroyPendingControls();
    }
    // Five captions and two separators make 7. The check follows the loop, so it costs no measured
    // time.
    if (harness.popup->GetItemCount() != 7)
        state.SkipWithError("the menu was not shown");
}

// What opening must measure at least: the captions and hot-key texts that are not empty, each
// item as wide as both, once per menu.
void MeasureTexts(benchmark::State& state)
{
    MenuHarness harness;
    const VX::RCPtr<VX::LMenuDescriptor> menu = FileMenu();
    const VX::ConstRCPtr<VX::LFont>& font = harness.popup->GetRow(0)->GetFont();
    // Runs parallel to the seven top-level entries, with texts at indexes 3 and 4. widest reads it
    // by item index, so it needs at least as many elements as the menu has items. The texts are
    // made before the loop and their conversion is not timed.
    const VX::String keys[] = {W(""), W(""), W(""), VX::KeyCode::ToDisplayString(VX::KeyCode::Parse(W("Ctrl+VKEY_O"))),
                               VX::KeyCode::ToDisplayString(VX::KeyCode::Parse(W("Ctrl+VKEY_S"))), W(""), W("")};
    const VX::RCPtr<VX::LMenuDescriptor> submenu = menu->GetItem(0);
    const VX::String none;
    // Returns the width of the widest item, or 0 for a menu without items. A null hotKeys means
    // that no item has a hot-key text.
    const auto widest = [&](const VX::LMenuDescriptor& each, const VX::String* hotKeys) {
        float most = 0.0f;
        for (std::uint32_t i = 0; i < each.GetItemCount(); ++i)
        {
            const VX::RCPtr<VX::LMenuItemDescriptor> item = each.GetItem(i);
            float width = 0.0f;
            // as_const makes both pointers of the list the same const type, without which the
            // braced list would not compile. The item pointer above keeps the caption alive while
            // it is measured.
            for (const VX::String* text : {&std::as_const(item->Caption), hotKeys ? &hotKeys[i] : &none})
                if (!text->IsEmpty())
                {
                    VX::RectT<float> box;
                    VX::AppServices::GetRenderer()->MeasureText(box, *text, font);
                    // Adds up caption and hot key of one item: 80 and 40 make 120, which then
                    // competes with the other items for the maximum.
                    width += box.width;
                }
            most = std::max(most, width);
        }
        return most;
    };
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(widest(*menu, keys));
        // The submenu's items have no hot keys, so each falls back to the empty text and is
        // skipped.
        benchmark::DoNotOptimize(widest(*submenu, nullptr));
    }
}

} // namespace

BENCHMARK(OpenFileMenu);
BENCHMARK(MeasureTexts);

VX_BENCHMARK_MAIN_WITH_RATIOS({"open and close File with its submenu / measure its texts", "OpenFileMenu",
                               "MeasureTexts"});
