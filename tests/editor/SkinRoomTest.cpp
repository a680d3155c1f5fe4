// The live tree of the editor, built from its own embedded documents with the real classes, in
// both skins, and the About box: every label, button, menu bar entry, list item and menu entry
// shows a text, and that text, measured by the framework in the font the control draws it with,
// fits the text area its look gives it. Lists, menus and palettes are opened as a user opens
// them, so their rows are laid out as they show.
#include "EditorWindowSupport.h"
#include "editor/Application.h"
#include "editor/ColorEditPanel.h"
#include "editor/KnobPanels.h"
#include "editor/ParameterPanel.h"
#include "framework/controlbase/LLabel.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/Button.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/DropDownControl.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/MenuDescriptor.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/ToolTip.h"
#include "framework/core/NotificationCenter.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Look.h"
#include "framework/window/OSWindow.h"
#include "platform/Midi.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/testing/FakeDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace VX;

// Serves the messages and the comparison with the skin's name; measuring works on the wide text as
// it is.
std::string Narrow(const String& text)
{
    return text.ToNarrow().GetText();
}

// Climbs the parent links and puts each ancestor's name in front, so the outermost control comes
// first: "c" inside "b" inside "a" gives "a/b/c". A control without a name leaves an empty part
// between two slashes.
std::string PathOf(const LControl& control)
{
    std::string path = Narrow(control.GetName());
    for (const LControl* parent = control.GetParent().Get(); parent; parent = parent->GetParent().Get())
        path = Narrow(parent->GetName()) + "/" + path;
    return path;
}

// The renderer fills the box and only its width is used. It comes from the application's services,
// so the callers here all run inside a RunSteps step, while the editor is up.
double Measure(const String& text, const ConstRCPtr<LFont>& font)
{
    RectT<float> box;
    AppServices::GetRenderer()->MeasureText(box, text, font);
    return box.width;
}

// The width of the text area the look gives a control of that width; negative when the look draws
// no text.
double Room(const RCPtr<LLook>& look, double width)
{
    // Controls skips a control on a negative room. Items and the tip test do not ask, so there a
    // look without text turns up as a problem: even a width of 0 is more than -1 + 0.5.
    if (!look || !look->GetDescriptor() || !look->GetDescriptor()->HasTextProperties())
        return -1.0;
    // Each edge is a share of the control's width plus a fixed offset. With the left edge at 0 and
    // 4, the right edge at 1 and -4, and a width of 100, the room is 96 - 4 = 92.
    const LookTextProperties& t = look->GetDescriptor()->GetTextProperties();
    return (t.TextRightRel * width + t.TextRightAbs) - (t.TextLeftRel * width + t.TextLeftAbs);
}

// Collects findings over several passes of one run. Controls walks a tree, Items an open list,
// Menu a popup with its submenus, and all three hand what they read to Text, which counts and
// judges it. Nothing is asserted on the way, so one run names every bad text instead of stopping
// at the first.
class TextWalk
{
public:
    // One sentence for each fault, led by the path of the control; empty at the end means the test
    // passes.
    std::vector<std::string> problems;
    // Counts the texts judged, the faulty ones included, so that a walk which met nothing cannot
    // pass for a good one.
    int checked = 0;
    // "File" measured in the font of the first text met: the measuring is real, not a stand-in
    double fontProbe = 0;

    // The half unit absorbs rounding in the measuring: in a room of 50 a width of 50.4 passes,
    // while 50.6 is reported as 51 wide.
    void Text(const std::string& where, const String& text, double width, double room)
    {
        ++checked;
        if (text.IsEmpty())
            problems.push_back(where + ": empty");
        else if (width > room + 0.5)
            problems.push_back(where + ": \"" + Narrow(text) + "\" is " + std::to_string(int(width + 0.5)) +
                               " wide in a room of " + std::to_string(int(room)));
    }

    // Labels, buttons and menu bar entries whose look draws a text; picture labels and swatches,
    // whose looks draw none, are not texts.
    void Controls(LControl& control)
    {
        // The casts also accept classes derived from these three, so the editor's own labels and
        // buttons are covered without being listed.
        const bool textual =
            dynamic_cast<LLabel*>(&control) || dynamic_cast<LButton*>(&control) || dynamic_cast<LComboMenu*>(&control);
        if (textual && control.IsEffectivelyVisible(true))
        {
            // Taken from the look in use at this moment and the present width, so the control must
            // have been laid out before the walk.
            const double room = Room(control.GetLook(control.GetActiveLookIndex()), control.GetSize().x);
            // Set by the first visible control whose look draws text. While the result is still 0
            // the next such control tries again.
            if (room >= 0 && fontProbe == 0)
                fontProbe = Measure(String(L"File"), control.GetFont());
            if (room >= 0)
                Text(PathOf(control), control.GetText(), Measure(control.GetText(), control.GetFont()), room);
        }
        // Stands outside the test above on purpose: a panel that draws no text, or a control that
        // is not visible itself, still has its children visited, and each child answers for its
        // own visibility.
        for (std::uint32_t i = 0; i < control.GetChildren().GetCount(); ++i)
            Controls(*control.GetChildren().GetAtConst(i));
    }

    // Every item of an open list against its rows' room.
    void Items(LListBox& list)
    {
        // The first row is read below, so a list without rows has to end here; for an open list
        // that is a problem in itself.
        if (list.GetRowCount() == 0)
        {
            problems.push_back(PathOf(list) + ": shows no row");
            return;
        }
        // The first row stands for all: its normal look, width and font are the measure for every
        // item. The loop runs over the items and not over the rows, so entries that must be
        // scrolled into view are checked too.
        const RCPtr<LListBoxItem>& row = list.GetRow(0);
        const double room = Room(row->GetLook(LListBoxItem::LookNormal), row->GetSize().x);
        // Null for a plain list, which gives its texts itself; a menu's texts come from its
        // descriptor.
        auto* menu = dynamic_cast<LPopupMenu*>(&list);
        for (std::uint32_t i = 0; i < list.GetItemCount(); ++i)
        {
            const std::string where = PathOf(list) + " item " + std::to_string(i);
            if (menu)
            {
                // The list's item numbers are used as the descriptor's, so both must keep the same
                // order and separators must count as items.
                const RCPtr<LMenuItemDescriptor> item = menu->GetMenuDescriptor()->GetItem(i);
                // A separator has no caption to judge and would otherwise be reported as empty.
                if (item->Separator)
                    continue;
                // the caption and the hot key share the row
                Text(where, item->Caption,
                     Measure(item->Caption, row->GetFont()) +
                         (item->HotKeyText.IsEmpty() ? 0.0 : Measure(item->HotKeyText, row->GetFont())),
                     room);
            }
            else
                Text(where, list.GetItemText(i), Measure(list.GetItemText(i), row->GetFont()), room);
        }
    }

    // A menu and, one at a time, each of its submenus.
    void Menu(LPopupMenu& popup)
    {
        // The popup's own entries come first, while none of its submenus has been opened by this
        // walk.
        Items(popup);
        const RCPtr<LMenuDescriptor>& menu = popup.GetMenuDescriptor();
        // Without a descriptor the loop does not run at all.
        for (std::uint32_t i = 0; menu && i < menu->GetItemCount(); ++i)
        {
            if (!menu->GetItem(i)->HasSubmenu())
                continue;
            // A negative result is a failure code, but success alone is not enough: the submenu
            // must also be there, because it is dereferenced below. A failure is noted and the
            // walk goes on with the next entry.
            if (popup.OpenSubmenu(static_cast<std::int32_t>(i)) < 0 || !popup.GetOpenSubmenu())
            {
                problems.push_back(PathOf(popup) + " item " + std::to_string(i) + ": its submenu does not open");
                continue;
            }
            // The recursion works on the open submenu itself, so closing has to wait until it
            // returns. Closing it before the next turn keeps one branch open at a time.
            Menu(*popup.GetOpenSubmenu());
            (void)popup.CloseSubmenus();
        }
    }

    // Goes depth first, a control before its children, and also looks below a match. The result
    // holds references, so callers can open and close drop-downs afterwards without walking a
    // child list that changes under them.
    template <class T> static void Collect(LControl& control, std::vector<RCPtr<T>>& found)
    {
        if (auto* typed = dynamic_cast<T*>(&control))
            found.emplace_back(typed);
        for (std::uint32_t i = 0; i < control.GetChildren().GetCount(); ++i)
            Collect(*control.GetChildren().GetAtConst(i), found);
    }
};

using EditorWindowTest::Density;
using SkinRoom = EditorWindowTest::ProductSkinEditor;

// Everything the step finds out is kept in variables outside it and judged after RunSteps returns.
// An ASSERT inside the lambda leaves only the lambda, not the test.
TEST_P(SkinRoom, every_text_of_the_live_tree_is_whole_and_fits_its_room)
{
    std::string skin;
    bool treeThere = false;
    double probe = 0;
    TextWalk walk;
    EXPECT_EQ(RunSteps({[&](LApplication& application) {
                  const auto factory = application.GetControlFactory();
                  const auto& root = factory->GetSkinRoots().GetAtConst(factory->GetCurrentSkinIndex());
                  // A skin without a descriptor gives an empty name, which then fails the
                  // comparison with the parameter below.
                  skin = root->GetSkinDescriptor() ? Narrow(root->GetSkinDescriptor()->Name) : std::string();
                  const RCPtr<LControl> main = application.GetMainWindow()->GetRootWindow()->GetRootControl();
                  ASSERT_TRUE(main);
                  treeThere =
                      main->FindChildControl(String(L"mainMenu")) && main->FindChildControl(String(L"viewDevice"));
                  // Without the device view and menu bar the walk would judge the wrong tree; the
                  // flag makes the test fail after the step.
                  if (!treeThere)
                      return;
                  walk.Controls(*main);
                  // Copied before the About box and the menus are walked, so the probe stems from
                  // the main tree.
                  probe = walk.fontProbe;

                  // the About box as its command builds it, before it is shown
                  if (const RCPtr<LControl> about = application.CreateControl(String(L"dialogAbout")))
                  {
                      walk.Controls(*about);
                      // This copy was built only to be measured, so the step that created it also
                      // destroys it.
                      about->Destroy();
                  }

                  std::vector<RCPtr<LComboMenu>> menus;
                  TextWalk::Collect(*main, menus);
                  // Each menu is closed again before the next one opens, so no walk meets the
                  // popup of another entry.
                  for (const RCPtr<LComboMenu>& entry : menus)
                  {
                      if (entry->ShowDropDown(true) < 0 || !entry->GetPopupMenu())
                      {
                          walk.problems.push_back(PathOf(*entry) + ": its menu does not open");
                          continue;
                      }
                      walk.Menu(*entry->GetPopupMenu());
                      (void)entry->ShowDropDown(false);
                  }

                  // the views that drop from a combo view (the colour palettes), each while open
                  std::vector<RCPtr<LComboView>> views;
                  TextWalk::Collect(*main, views);
                  for (const RCPtr<LComboView>& view : views)
                  {
                      if (view->ShowDropDown(true) < 0 || !view->IsDropDownOpen())
                      {
                          walk.problems.push_back(PathOf(*view) + ": its view does not open");
                          continue;
                      }
                      // Starting at the combo view takes in its own text and the open palette
                      // below it.
                      walk.Controls(*view);
                      (void)view->ShowDropDown(false);
                  }

                  std::vector<RCPtr<LComboBox>> boxes;
                  TextWalk::Collect(*main, boxes);
                  for (const RCPtr<LComboBox>& box : boxes)
                  {
                      std::vector<RCPtr<LListBox>> lists;
                      TextWalk::Collect(*box, lists);
                      // The order matters: without a list inside, the box is not opened at all,
                      // and front() below needs at least one.
                      if (lists.empty() || box->ShowDropDown(true) < 0)
                      {
                          walk.problems.push_back(PathOf(*box) + ": its list does not open");
                          continue;
                      }
                      walk.Items(*lists.front());
                      (void)box->ShowDropDown(false);
                  }
              }}),
              0);
    EXPECT_EQ(skin, GetParam().skin);
    ASSERT_TRUE(treeThere) << "the product skin has its menu bar and its device view";
    // Guards the comparisons themselves: a renderer that answered 0 for every text would let all
    // of them fit.
    ASSERT_GT(probe, 0.0) << "the framework measures texts in the controls' font";
    EXPECT_GT(walk.checked, 0);
    std::string list;
    for (const std::string& problem : walk.problems)
        list += "\n  " + problem;
    EXPECT_TRUE(walk.problems.empty()) << walk.problems.size() << " of " << walk.checked << " texts:" << list;
}

// The pointer rests on every part of each of the program's 84 settings that shows (its printed
// name, its box, its arrows, its swatch): the window raises a tip, which says something and fits
// on one line of the window.
TEST_P(SkinRoom, every_part_of_every_setting_raises_a_tip_that_fits_the_window)
{
    int settings = 0;
    int parts = 0;
    std::vector<std::string> problems;
    EXPECT_EQ(RunSteps({[&](LApplication& application) {
                  const RCPtr<LRootWindow> root = application.GetMainWindow()->GetRootWindow();
                  const RCPtr<LControl> main = root->GetRootControl();
                  const RCPtr<LControl> view = main ? main->FindChildControl(String(L"viewDevice")) : nullptr;
                  ASSERT_TRUE(view);
                  // The widest a tip can get: the window less the margin the tip class keeps. Its
                  // text is judged against this limit and not against the tip's present width.
                  const double widest = root->GetWindowRect().width - LToolTip::WidthMargin;

                  std::vector<RCPtr<LControl>> areas;
                  std::vector<RCPtr<LVariantBufferSetterParameterPanel>> panels;
                  TextWalk::Collect(*view, panels);
                  for (const auto& panel : panels)
                  {
                      // the global channel's printed name stands beside its panel
                      const RCPtr<LControl> parent = panel->GetParent();
                      areas.emplace_back(dynamic_cast<LGlobalSettingsPanel*>(parent.Get()) ? parent
                                                                                            : RCPtr<LControl>(panel));
                  }
                  // A second pass for the pads' colour settings. A control found by both passes
                  // would be counted twice and upset the total below.
                  std::vector<RCPtr<LPadColorVariantBufferSetterParameterPanel>> colours;
                  TextWalk::Collect(*view, colours);
                  areas.insert(areas.end(), colours.begin(), colours.end());
                  settings = static_cast<int>(areas.size());

                  // gathered first: each tip joins its owner's children while it shows
                  const std::function<void(const LControl&, std::vector<RCPtr<LControl>>&)> gather =
                      [&](const LControl& control, std::vector<RCPtr<LControl>>& found) {
                          // Records what lies below the area, not the area itself. Unlike
                          // TextWalk::Controls it drops a hidden child with all that is under it,
                          // while a visible child of no size is left out but still searched.
                          for (std::uint32_t i = 0; i < control.GetChildren().GetCount(); ++i)
                          {
                              const RCPtr<LControl> child = control.GetChildren().GetAtConst(i);
                              if (!child || !child->IsEffectivelyVisible(true))
                                  continue;
                              if (child->GetSize().x > 0 && child->GetSize().y > 0)
                                  found.push_back(child);
                              gather(*child, found);
                          }
                      };
                  for (const RCPtr<LControl>& area : areas)
                  {
                      std::vector<RCPtr<LControl>> found;
                      gather(*area, found);
                      if (found.empty())
                          problems.push_back(PathOf(*area) + ": nothing of it shows");
                      for (const RCPtr<LControl>& part : found)
                      {
                          ++parts;
                          root->SetHoverControl(part);
                          // The tip may belong to another control than the part under the pointer,
                          // so it is looked for below the control the window names as its owner.
                          const RCPtr<LControl> owner = root->GetToolTipControl();
                          const RCPtr<LControl> tip = owner ? owner->FindChildControl(String(L"toolTip")) : nullptr;
                          if (!tip)
                              problems.push_back(PathOf(*part) + ": no tip");
                          else if (tip->GetText().IsEmpty())
                              problems.push_back(PathOf(*part) + ": an empty tip");
                          else if (const double width = Measure(tip->GetText(), tip->GetFont()),
                                   room = Room(tip->GetLook(0), widest);
                                   width > room + 0.5)
                              problems.push_back(PathOf(*part) + ": \"" + Narrow(tip->GetText()) + "\" is " +
                                                 std::to_string(int(width + 0.5)) + " wide in a room of " +
                                                 std::to_string(int(room)));
                          // Takes the pointer off again, so that each part is entered from nothing
                          // and not from its neighbour.
                          root->SetHoverControl(nullptr);
                      }
                  }
              }}),
              0);
    // Matches the classes SkinTreeTest.cpp counts: 8 pads with note, controller, program and
    // channel (32), their 16 colours, 8 knobs with four settings (32), three settings shared by
    // the pads and the global channel: 32 + 16 + 32 + 3 + 1 = 84.
    EXPECT_EQ(settings, 84) << "one for each value of the program";
    std::string list;
    for (const std::string& problem : problems)
        list += "\n  " + problem;
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << parts << " parts:" << list;
}

// Pairs each density with the skin the editor must choose for it; the skin's name also becomes the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(BothSkins, SkinRoom, ::testing::Values(Density{96, "Skin1"}, Density{192, "HighDPI"}),
                         [](const auto& info) { return std::string(info.param.skin); });

} // namespace
