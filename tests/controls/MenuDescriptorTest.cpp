// Menu descriptors: the shipped File menu read from its string-table entries, the links from items
// to their parents (set by insertion and cloning, broken by clearing, and freeing a tree that only
// they hold), and a control's item-state updater.

#include "../controlbase/ControlTestSupport.h"
#include "ShippedMenuTable.h"

#include "framework/controls/MenuDescriptor.h"
#include "framework/skin/EventParams.h"
#include "platform/DebugOutput.h"
#include "platform/testing/CapturingDebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

using ControlTest::Utf8;
using ControlTest::W;
using VX::LMenuDescriptor;
using VX::LMenuItemDescriptor;
using VX::RCPtr;

// "Caption|Help" per item, "[COMMAND]" for leaves, "{...}" around a submenu, "-" a separator.
std::string Outline(const LMenuDescriptor& menu)
{
    std::string text;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        text += i ? ";" : "";
        if (item->Separator)
        {
            text += "-";
            continue;
        }
        text += "'" + Utf8(item->Caption) + "|" + Utf8(item->HelpText) + "'";
        if (!item->Command.IsEmpty())
            text += "[" + Utf8(item->Command) + "]";
        // A submenu item is itself a menu, so the same function writes its items, however deep
        // they go.
        if (item->HasSubmenu())
            text += "{" + Outline(*item) + "}";
    }
    return text;
}

// Takes the entries by value and sorts that copy, so LoadItems gets them in name order however a
// test lists them. Names compare by character, not by number: "10." would come before "2.".
VX::StringPairArray SortedPairs(std::vector<std::pair<std::string, std::string>> entries)
{
    std::sort(entries.begin(), entries.end());
    VX::StringPairArray pairs;
    for (const auto& [name, value] : entries)
        pairs.Add({W(name), W(value)});
    return pairs;
}

TEST(MenuDescriptors, the_shipped_file_menu_entries_give_the_file_menu_with_untrimmed_captions_and_help)
{
    const std::string prefix = "CONTEXT_MENU0.";
    std::vector<std::pair<std::string, std::string>> entries;
    // Keeps the entries of this one menu and cuts the prefix off, so that "CONTEXT_MENU0.0.X."
    // would become "0.X.", the form the small tables below use.
    for (const auto& [name, value] : ControlsTest::ShippedMenuTable())
        if (name.compare(0, prefix.size(), prefix) == 0)
            entries.emplace_back(name.substr(prefix.size()), value);

    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::LoadItems(SortedPairs(entries));
    ASSERT_TRUE(menu);
    EXPECT_EQ(Outline(*menu),
              "'Send Program | Send this program to the controller.'{"
              "'Ram|'[NID_MENU_FILE_SEND_PRESET0_TO_DEVICE];'Program 1|'[NID_MENU_FILE_SEND_PRESET1_TO_DEVICE];"
              "'Program 2|'[NID_MENU_FILE_SEND_PRESET2_TO_DEVICE];'Program 3|'[NID_MENU_FILE_SEND_PRESET3_TO_DEVICE];"
              "'Program 4|'[NID_MENU_FILE_SEND_PRESET4_TO_DEVICE]};"
              "'Get Program | Get Program from the controller'{"
              "'Program 1|'[NID_MENU_FILE_GET_PRESET1_TO_DEVICE];'Program 2|'[NID_MENU_FILE_GET_PRESET2_TO_DEVICE];"
              "'Program 3|'[NID_MENU_FILE_GET_PRESET3_TO_DEVICE];'Program 4|'[NID_MENU_FILE_GET_PRESET4_TO_DEVICE]};"
              "-;"
              "'Open Program | Open Program from disk.'[NID_MENU_FILE_LOAD_PRESET_FROM_FILE];"
              "'Save Program | Save Program to disk'[NID_MENU_FILE_SAVE_PRESET_TO_FILE];"
              "-;"
              "'Exit|Exit Kestrel II Program Editor'[NID_MENU_FILE_EXIT_REQ]");
    const RCPtr<LMenuItemDescriptor> send = menu->GetItem(0);
    EXPECT_EQ(Utf8(send->Caption), "Send Program ") << "the caption keeps its trailing space";
    EXPECT_EQ(Utf8(send->HelpText), " Send this program to the controller.") << "the help keeps its leading space";
    EXPECT_TRUE(send->Enabled);
    EXPECT_FALSE(send->Checked);
}

// An entry's name gives its menu, its number and then a command, or another menu with a dot at the
// end; entries of the root start with the number. So "A.0.B." puts menu B at place 0 of A.
// "B.0.A." leads back to A and "B.2.B." to B itself, which would nest without end, so only
// "B.1.NID_B" is left in B.
TEST(MenuDescriptors, negative_huge_and_self_naming_entries_are_left_out_with_a_debug_line)
{
    const auto output = std::make_shared<VX::Platform::Testing::CapturingDebugOutput>();
    VX::Platform::SetDebugOutput(output);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::LoadItems(SortedPairs({
        {"0.A.", "A"},
        {"A.-1.NID_NEGATIVE", "negative"},
        {"A.0.B.", "B"},
        {"A.99999999999.NID_HUGE", "huge"},
        {"B.0.A.", "back to A"},
        {"B.1.NID_B", "b"},
        {"B.2.B.", "B again"},
    }));
    // The capture is taken off before the ASSERT, which could end the test early and leave it in
    // place for later tests.
    VX::Platform::SetDebugOutput(nullptr);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Outline(*menu), "'A|'{'B|'{'b|'[NID_B]}}");
    // The output arrives in pieces, so they are joined before the search in case a name spans two
    // of them.
    std::string debug;
    for (const std::string& piece : output->DebuggerPieces())
        debug += piece;
    for (const char* expected : {"A.-1.NID_NEGATIVE", "A.99999999999.NID_HUGE", "\"A\" left out", "\"B\" left out"})
        EXPECT_NE(debug.find(expected), std::string::npos) << expected << " in " << debug;
}

// Counts its own deletions; put on a descriptor as its tag, it tells when the descriptor went.
class DeathCounter : public VX::LRefCountedObject
{
public:
    explicit DeathCounter(int& deaths) : m_deaths(deaths) {}
    ~DeathCounter() override { ++m_deaths; }

private:
    // The count belongs to the test and must outlive every descriptor tagged with it.
    int& m_deaths;
};

// Each descriptor gets a counter of its own, the root included, so a tree from TwoLevels adds 6
// once it is wholly freed.
void TagTree(LMenuDescriptor& menu, int& deaths)
{
    menu.SetTag(VX::ConstRCPtr<VX::LRefCountedObject>(new DeathCounter(deaths)));
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
        TagTree(*menu.GetItem(i), deaths);
}

// Six descriptors: the root holds Sub and A, Sub holds Deep and B, and Deep holds C.
RCPtr<LMenuDescriptor> TwoLevels()
{
    return LMenuDescriptor::LoadItems(SortedPairs(
        {{"0.SUB.", "Sub"}, {"1.NID_A", "A"}, {"SUB.0.DEEP.", "Deep"}, {"SUB.1.NID_B", "B"}, {"DEEP.0.NID_C", "C"}}));
}

TEST(MenuDescriptors, items_link_to_their_parent_as_an_internal_reference_and_clearing_unlinks_them)
{
    const RCPtr<LMenuDescriptor> menu = TwoLevels();
    ASSERT_EQ(Outline(*menu), "'Sub|'{'Deep|'{'C|'[NID_C]};'B|'[NID_B]};'A|'[NID_A]");
    const RCPtr<LMenuItemDescriptor> sub = menu->GetItem(0);
    EXPECT_FALSE(menu->GetParent()) << "a loaded tree is a root";
    EXPECT_EQ(sub->GetParent().Get(), menu.Get());
    EXPECT_EQ(sub->GetItem(0)->GetParent().Get(), sub.Get());
    // Each direct item counts once on its parent: Sub and A on the root, Deep and B on Sub. C,
    // further down, adds nothing to either.
    EXPECT_EQ(menu->GetInternalCount(), 2);
    EXPECT_EQ(sub->GetInternalCount(), 2);

    // A refused insertion links nothing.
    const RCPtr<LMenuItemDescriptor> loose = LMenuItemDescriptor::Create(W("L"), W("NID_L"), true, false, false);
    // The root has two items, so position 5 is past the end.
    EXPECT_EQ(menu->InsertItem(5, loose), E_INVALIDARG);
    EXPECT_FALSE(loose->GetParent());
    EXPECT_EQ(menu->GetInternalCount(), 2);

    // A copy is linked to itself, not to the original.
    const RCPtr<LMenuDescriptor> copy = menu->Clone();
    EXPECT_FALSE(copy->GetParent());
    EXPECT_EQ(copy->GetItem(0)->GetParent().Get(), copy.Get());
    EXPECT_EQ(copy->GetItem(0)->GetItem(0)->GetParent().Get(), copy->GetItem(0).Get());
    EXPECT_EQ(Outline(*copy), Outline(*menu));
    EXPECT_EQ(menu->GetInternalCount(), 2);

    EXPECT_EQ(menu->Clear(), S_OK);
    EXPECT_EQ(menu->GetItemCount(), 0u);
    EXPECT_EQ(menu->GetInternalCount(), 0);
    EXPECT_FALSE(sub->GetParent()) << "the held item is unlinked, its own submenu kept";
    EXPECT_EQ(sub->GetItemCount(), 2u);
    // With both parent links gone, the local pointer is the one reference left on the root.
    EXPECT_EQ(menu->GetRefCount(), 1);
}

// Parents hold their items and the items hold their parents, a ring that plain reference counting
// would never free. The parent links are counted apart as internal references, so the tree can go
// once nothing else holds it.
TEST(MenuDescriptors, a_tree_held_only_by_its_parent_links_is_freed_when_its_last_reference_goes)
{
    int deaths = 0;
    {
        RCPtr<LMenuDescriptor> menu = TwoLevels();
        TagTree(*menu, deaths);
        RCPtr<LMenuDescriptor> copy = menu->Clone();
        // The copy gets counters of its own, so the 6 deaths seen after the original goes are the
        // original's alone.
        TagTree(*copy, deaths);
        menu = nullptr;
        EXPECT_EQ(deaths, 6) << "root, Sub, Deep, C, B and A";
        copy = nullptr;
        EXPECT_EQ(deaths, 12);
    }

    // An item held from outside keeps its own subtree after its root went.
    deaths = 0;
    RCPtr<LMenuDescriptor> menu = TwoLevels();
    TagTree(*menu, deaths);
    RCPtr<LMenuItemDescriptor> sub = menu->GetItem(0);
    menu = nullptr;
    // Sub is held from outside, so Sub, Deep, C and B stay; those four bring the count from 2 to 6
    // when Sub is let go.
    EXPECT_EQ(deaths, 2) << "root and A";
    EXPECT_FALSE(sub->GetParent());
    EXPECT_EQ(Outline(*sub), "'Deep|'{'C|'[NID_C]};'B|'[NID_B]");
    sub = nullptr;
    EXPECT_EQ(deaths, 6);
}

TEST(MenuDescriptors, a_control_hands_out_one_updater_counted_as_its_internal_reference)
{
    // The count is shared by all tests that make such controls, so it is zeroed to cover this one
    // alone.
    ControlTest::LiveControls() = 0;
    {
        RCPtr<VX::LControl> control(new ControlTest::RecordingControl(nullptr, W("owner")));
        // The control may already have internal references, so the updater's is measured against
        // this number.
        const std::int32_t internal = control->GetInternalCount();
        const RCPtr<VX::LMenuItemUpdater> updater = control->GetMenuItemUpdater();
        EXPECT_EQ(control->GetMenuItemUpdater().Get(), updater.Get());
        EXPECT_EQ(control->GetInternalCount(), internal + 1);
        EXPECT_EQ(updater->GetOwner(), control.Get());

        // Only the updater holds the control now: the control goes, and the updater lets go.
        control = nullptr;
        // The updater is still held here and outlives its control, so its owner must be cleared or
        // it would point at a freed object.
        EXPECT_EQ(ControlTest::LiveControls(), 0);
        EXPECT_FALSE(updater->Owner);
    }
}

} // namespace
