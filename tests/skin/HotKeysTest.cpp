/*
 * Checks how key bindings are read from a string table and how a pressed key becomes a
 * notification. A load picks the entries under a prefix, parses their values as keys and binds
 * each key to the notification named at the end of the entry. The global manager looks a key up in
 * the same way and posts the bound notification with the key as payload. Listeners see nothing
 * until the notification center processes its queue.
 */
#include "framework/core/NotificationCenter.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/StringTable.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using SkinTest::Utf8;
using namespace VX;

// Parsed during static initialisation, so it can't rely on any setup done by a test.
const KeyCode CtrlC = KeyCode::Parse(L"Ctrl+VKEY_C");

RCPtr<LStringTable> ShippedBindings()
{
    auto table = RCPtr<LStringTable>::New();
    const wchar_t* entries[][2] = {
        {L"GHK.NID_EDIT_DELETE_REQ", L"VKEY_DELETE"},
        {L"GHK_WIN.NID_EDIT_COPY_REQ", L"Ctrl+VKEY_C"},
        {L"GHK_WIN.NID_EDIT_CUT_REQ", L"Ctrl+VKEY_X"},
        {L"GHK_WIN.NID_EDIT_PASTE_REQ", L"Ctrl+VKEY_V"},
        {L"GHK_WIN.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", L"Ctrl+VKEY_O"},
        {L"GHK_WIN.NID_MENU_FILE_SAVE_PRESET_TO_FILE", L"Ctrl+VKEY_S"},
        {L"GHK_MAC.NID_EDIT_COPY_REQ", L"COMMAND+VKEY_C"},
        {L"Title", L"Kestrel II Program Editor"},
    };
    for (const auto& entry : entries)
        table->SetString(entry[0], entry[1]);
    return table;
}

TEST(HotKeyTable, loads_the_entries_under_a_prefix_and_a_dot)
{
    const RCPtr<LStringTable> table = ShippedBindings();
    HotKeyTable keys;
    EXPECT_EQ(keys.LoadHotKeys(nullptr, L"GHK"), E_INVALIDARG);
    // The prefix must be followed by a dot, so "GHK" takes in the GHK. entry and leaves those
    // under GHK_WIN. and GHK_MAC. alone.
    ASSERT_EQ(keys.LoadHotKeys(table.Get(), L"GHK"), S_OK);
    EXPECT_TRUE(keys.HasHotKey(L"NID_EDIT_DELETE_REQ"));
    EXPECT_FALSE(keys.HasHotKey(L"NID_EDIT_COPY_REQ"));
    EXPECT_TRUE(keys.FindHotKey(CtrlC).IsEmpty());

    // A second load adds to the table and doesn't replace it: the delete key from the first load
    // is still found below.
    ASSERT_EQ(keys.LoadHotKeys(table.Get(), L"GHK_WIN"), S_OK);
    EXPECT_EQ(Utf8(keys.FindHotKey(CtrlC)), "NID_EDIT_COPY_REQ");
    EXPECT_EQ(Utf8(keys.FindHotKey(KeyCode::Parse(L"Ctrl+VKEY_S"))), "NID_MENU_FILE_SAVE_PRESET_TO_FILE");
    EXPECT_EQ(Utf8(keys.FindHotKey(KeyCode::FromVirtualKey(0x2E, true, 0, 0))), "NID_EDIT_DELETE_REQ");
    // The key-up of Ctrl+C is another key.
    EXPECT_TRUE(keys.FindHotKey(KeyCode::FromVirtualKey(0x43, false, 1, KeyCode::ModCtrl)).IsEmpty());
    EXPECT_TRUE(keys.FindHotKey(KeyCode::Parse(L"COMMAND+VKEY_C")).IsEmpty());
}

TEST(HotKeyTable, binds_a_key_once_with_the_entry_sorting_first)
{
    auto table = RCPtr<LStringTable>::New();
    table->SetString(L"LHK.B.NID_SECOND", L"Ctrl+VKEY_C");
    table->SetString(L"LHK.A.NID_FIRST", L"Ctrl+VKEY_C");
    table->SetString(L"LHK.NID_THIRD", L"Ctrl+Shift+VKEY_C");
    table->SetString(L"LHK.NID_UNKNOWN", L"VKEY_WHATEVER");
    table->SetString(L"LHK.NID_EMPTY", L"");
    HotKeyTable keys;
    ASSERT_EQ(keys.LoadHotKeys(table.Get(), L"LHK"), S_OK);
    // Entries are taken in sorted order and not in the order they were set, so LHK.A.NID_FIRST
    // claims Ctrl+C before LHK.B.NID_SECOND. The notification name is the part after the last dot.
    EXPECT_EQ(Utf8(keys.FindHotKey(CtrlC)), "NID_FIRST");
    EXPECT_FALSE(keys.HasHotKey(L"NID_SECOND"));
    EXPECT_EQ(Utf8(keys.FindHotKey(KeyCode::Parse(L"Ctrl+Shift+VKEY_C"))), "NID_THIRD");
    // An unknown name binds virtual key 0; an empty text is the key-down of nothing as well.
    EXPECT_EQ(Utf8(keys.FindHotKey(KeyCode::Parse(L"VKEY_WHATEVER"))), "NID_EMPTY");
    // Both texts parse to the same code, and LHK.NID_EMPTY sorts before LHK.NID_UNKNOWN, so the
    // latter finds the key taken.
    EXPECT_FALSE(keys.HasHotKey(L"NID_UNKNOWN"));

    // A bound key is refused even when the name is the same, so adding a binding twice is an error
    // and not a no-op.
    EXPECT_EQ(keys.AddHotKey(CtrlC, L"NID_FIRST"), E_INVALIDARG);
    EXPECT_EQ(keys.AddHotKey(CtrlC, L"NID_OTHER"), E_INVALIDARG);
    EXPECT_EQ(keys.AddHotKey(KeyCode::Parse(L"Alt+VKEY_F4"), L""), E_INVALIDARG);
    EXPECT_EQ(keys.AddHotKey(KeyCode::Parse(L"Alt+VKEY_F4"), L"NID_FIRST"), S_OK);
    // One notification may have several keys, and they come back in the order they were bound.
    const Array<KeyCode> first = keys.GetHotKeys(L"NID_FIRST");
    ASSERT_EQ(first.GetCount(), 2u);
    EXPECT_EQ(first.GetAtConst(0), CtrlC);
    EXPECT_EQ(first.GetAtConst(1).Code, KeyCode::Parse(L"Alt+VKEY_F4").Code);
    EXPECT_EQ(keys.GetHotKeys(L"NID_NOT_BOUND").GetCount(), 0u);
    EXPECT_FALSE(keys.HasHotKey(L""));

    // Characters match without Ctrl and Shift, so "a" and Ctrl+"a" are one key.
    EXPECT_EQ(keys.AddHotKey(KeyCode(L'a', 0), L"NID_A"), S_OK);
    EXPECT_EQ(keys.AddHotKey(KeyCode(L'a', KeyCode::ModCtrl), L"NID_CTRL_A"), E_INVALIDARG);
}

class RecordingReceiver : public LNotificationReceiver
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        // Keeps a reference, so the test can examine the notification after the center has
        // finished with it.
        received.push_back(notification);
        return S_OK;
    }
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>&, NotificationID) override { return S_OK; }

    std::vector<RCPtr<LNotification>> received;
};

TEST(GlobalHotKeyManager, queues_the_bound_notification_with_the_key)
{
    const auto center = RCPtr<LNotificationCenter>::New(L"hot keys");
    const auto listener = RCPtr<RecordingReceiver>::New();
    ASSERT_EQ(center->RegisterClient(listener, L"NID_EDIT_COPY_REQ"), S_OK);
    const RCPtr<LGlobalHotKeyManager> manager = LGlobalHotKeyManager::Create(center->GetPostingReceiver());
    ASSERT_EQ(manager->LoadHotKeys(ShippedBindings().Get(), L"GHK_WIN"), S_OK);

    // The result is 1 for a key without a binding and 0 for one that was handled.
    EXPECT_EQ(manager->HandleKey(KeyCode::Parse(L"Ctrl+VKEY_Q")), 1);
    // The pressed key records the left Ctrl key, which the parsed binding doesn't. The lookup
    // still matches, because sides take no part in the comparison.
    const KeyCode pressed = KeyCode::FromVirtualKey(0x43, true, 0, KeyCode::ModCtrl | KeyCode::ModLeftCtrl);
    EXPECT_EQ(manager->HandleKey(pressed), 0);
    EXPECT_TRUE(listener->received.empty());
    EXPECT_EQ(center->GetCount(), 1u);

    center->Process(false);
    ASSERT_EQ(listener->received.size(), 1u);
    const RCPtr<LNotification>& notification = listener->received[0];
    EXPECT_EQ(Utf8(GetNotificationName(notification->GetIdentifier())), "NID_EDIT_COPY_REQ");
    const RCPtr<LKeyParam> key = notification->GetPayloadAs<LKeyParam>();
    ASSERT_TRUE(key);
    // The payload carries the key as it was pressed, side included, and not the binding's own key,
    // whose Sides is 0.
    EXPECT_EQ(key->Key.Code, pressed.Code);
    EXPECT_EQ(key->Key.Sides, pressed.Sides);
    EXPECT_EQ(key->Value, 1);
    center->ReleaseInternalReferences();
}

TEST(GlobalHotKeyManager, drops_the_notification_without_a_target)
{
    const RCPtr<LGlobalHotKeyManager> manager = LGlobalHotKeyManager::Create(nullptr);
    ASSERT_EQ(manager->AddHotKey(KeyCode::Parse(L"Alt+VKEY_F4"), L"NID_APP_EXIT_REQ"), S_OK);
    // Without a target the key still counts as handled, so the result doesn't tell whether
    // anything was posted.
    EXPECT_EQ(manager->HandleKey(KeyCode::Parse(L"Alt+VKEY_F4")), 0);
    EXPECT_EQ(manager->HandleKey(KeyCode::Parse(L"VKEY_F4")), 1);
}

} // namespace
