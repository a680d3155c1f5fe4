#pragma once
// Notification names and the pooled notification object. Names are interned once and then
// compared by pointer; every function here may be called from any thread.

#include "framework/core/Locks.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VX
{

// The interned text of a name; equal names give the same pointer, null means no name.
using NotificationID = const wchar_t*;

// Returns the identifier of a name (or of an identifier), null for a null or empty name.
NotificationID GetNotificationID(const wchar_t* name);

// Guards the name table.
Mutex& GetNotificationLock();

// Every interned name, in order of first use. Entries are only appended, so identifiers stay
// valid for the life of the process. Read it under GetNotificationLock().
const StringArrayT<wchar_t, char>& GetNotificationNameTable();

// The text of an identifier found in the name table by identity; empty for anything else.
StringT<wchar_t, char> GetNotificationName(const wchar_t* identifier);

// A notification: an interned name and an optional counted payload. Recycled through a
// process-wide pool while pooling is on.
class LNotification : public virtual LRefCountedObject
{
public:
    // Null for a null or empty name.
    static RCPtr<LNotification> Create(const wchar_t* name,
                                       const ConstRCPtr<LRefCountedObject>& payload = nullptr);
    // Takes a temporary payload over without counting it again.
    static RCPtr<LNotification> Create(const wchar_t* name, ConstRCPtr<LRefCountedObject>&& payload);
    // Switching pooling off empties the pool.
    static void SetPoolingEnabled(bool enabled);
    static bool IsPoolingEnabled();
    static std::size_t GetPooledCount();

    NotificationID GetIdentifier() const { return m_identifier; }
    const RCPtr<LRefCountedObject>& GetPayload() const { return m_payload; }
    template <class P>
    RCPtr<P> GetPayloadAs() const
    {
        return RCPtr<P>(m_payload);
    }
    // True while the notification waits in a queue.
    bool IsPosted() const { return m_posted.load(); }

    // The last release hands the object back to the pool instead of destroying it.
    std::int32_t Release() override;

private:
    LNotification() = default;
    // A clean notification with the name's identifier, from the pool when it has one.
    static RCPtr<LNotification> Take(const wchar_t* name);
    // Hands the caller's single reference to the pool; false (nothing done) with pooling off.
    bool ReturnToPool();

    // Set and cleared by the queues.
    bool TryMarkPosted() { return !m_posted.exchange(true); }
    void ClearPosted() { m_posted.store(false); }
    friend class LNotificationQueue;

    NotificationID m_identifier = nullptr;
    RCPtr<LRefCountedObject> m_payload;
    std::atomic<bool> m_posted{false};
    std::atomic<bool> m_recycling{false};
};

// The program's notification names.
#define VX_NOTIFICATION_NAMES(X)                                                                    \
    X(NID_APP_EXIT_REQ)                                                                             \
    X(NID_IDLE)                                                                                     \
    X(NID_MENU_FILE_LOAD_PRESET_FROM_FILE)                                                          \
    X(NID_MENU_FILE_SAVE_PRESET_TO_FILE)                                                            \
    X(NID_MENU_FILE_GET_PRESET0_TO_DEVICE)                                                          \
    X(NID_MENU_FILE_GET_PRESET1_TO_DEVICE)                                                          \
    X(NID_MENU_FILE_GET_PRESET2_TO_DEVICE)                                                          \
    X(NID_MENU_FILE_GET_PRESET3_TO_DEVICE)                                                          \
    X(NID_MENU_FILE_GET_PRESET4_TO_DEVICE)                                                          \
    X(NID_MENU_FILE_SEND_PRESET0_TO_DEVICE)                                                         \
    X(NID_MENU_FILE_SEND_PRESET1_TO_DEVICE)                                                         \
    X(NID_MENU_FILE_SEND_PRESET2_TO_DEVICE)                                                         \
    X(NID_MENU_FILE_SEND_PRESET3_TO_DEVICE)                                                         \
    X(NID_MENU_FILE_SEND_PRESET4_TO_DEVICE)                                                         \
    X(NID_MENU_FILE_EXIT_REQ)                                                                       \
    X(NID_MENU_HELP_ABOUT_REQ)                                                                      \
    X(NID_MENU_HELP_OPEN_USERGUIDE_REQ)                                                             \
    X(NID_EDIT_CUT_REQ)                                                                             \
    X(NID_EDIT_COPY_REQ)                                                                            \
    X(NID_EDIT_PASTE_REQ)                                                                           \
    X(NID_EDIT_DELETE_REQ)                                                                          \
    X(NID_PARAM_MODULE_CHANGE_REQ)                                                                  \
    X(NID_PARAM_MODULE_STATE_CHANGE)                                                                \
    X(NID_DEVICE_CONNECTION_STATE_CHANGE)                                                           \
    X(NID_REMOTE_DEVICE_LIST_CHANGE)                                                                \
    X(NID_MIDI_DATA_CAPTURED)                                                                       \
    X(NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED)                                              \
    X(NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED)                                             \
    X(NID_PRESETFILE_PRE_LOAD)                                                                      \
    X(NID_PRESETFILE_POST_LOAD)                                                                     \
    X(NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS)                                                       \
    X(NID_MOUSE_DOWN)                                                                               \
    X(NID_MOUSE_MOVE)                                                                               \
    X(NID_MOUSE_UP)                                                                                 \
    X(NID_LEFT_CLICK)                                                                               \
    X(NID_MIDDLE_CLICK)                                                                             \
    X(NID_RIGHT_CLICK)                                                                              \
    X(NID_SIMULATE_CLICK)                                                                           \
    X(NID_BUTTON_AUTOREPEAT)                                                                        \
    X(NID_SIBLING_KEY)                                                                              \
    X(NID_CONDITION_CHANGE)                                                                         \
    X(NID_HAS_FOCUS_CONDITION_CHANGE)                                                               \
    X(NID_CONTAINS_FOCUS_CONDITION_CHANGE)                                                          \
    X(NID_HOVER_CONDITION_CHANGE)                                                                   \
    X(NID_CAPTURE_CONDITION_CHANGE)                                                                 \
    X(NID_LEFT_DRAG_CONDITION_CHANGE)                                                               \
    X(NID_MIDDLE_DRAG_CONDITION_CHANGE)                                                             \
    X(NID_RIGHT_DRAG_CONDITION_CHANGE)                                                              \
    X(NID_ENABLED_CONDITION_CHANGE)                                                                 \
    X(NID_VISIBLITY_CONDITION_CHANGE)                                                               \
    X(NID_VALUE_CHANGE)                                                                             \
    X(NID_VALUE_CHANGE_CAPTURE)                                                                     \
    X(NID_VALUE_CHANGE_KEY_DOWN)                                                                    \
    X(NID_VALUE_CHANGE_KEY_UP)                                                                      \
    X(NID_SELECTION_CHANGE)                                                                         \
    X(NID_ITEM_ACTIVATED)                                                                           \
    X(NID_ITEM_CHECK_CHANGE)                                                                        \
    X(NID_ITEM_CHECKBOX_CLICKED)                                                                    \
    X(NID_ITEM_DOUBLE_CLICKED)                                                                      \
    X(NID_ITEM_RIGHT_CLICK)                                                                         \
    X(NID_ITEM_HOVER_CONDITION_CHANGE)                                                              \
    X(NID_ITEM_LEFT_DRAG_CONDITION_CHANGE)                                                          \
    X(NID_SCROLL_OFFSET_CHANGE)                                                                     \
    X(NID_CLIENT_EXTENT_CHANGE)                                                                     \
    X(NID_DROPDOWN_OPENING)                                                                         \
    X(NID_TEXTBOX_TEXT_CHANGE)                                                                      \
    X(NID_TEXTBOX_VALIDATING)                                                                       \
    X(NID_TEXTBOX_VALIDATED)                                                                        \
    X(NID_DIALOG_CLOSING)                                                                           \
    X(NID_DIALOG_CLOSED)                                                                            \
    X(NID_TAB_BUTTON_CLICKED)                                                                       \
    X(NID_TAB_BECOMING_UNSELECTED)                                                                  \
    X(NID_TAB_SELECTED)                                                                             \
    X(NID_SET_STATUS_TEXT)                                                                          \
    X(NID_CLIPLIGHT_UNLATCHED)

// Each name as a constant of its own text, so a misspelt name fails to compile.
#define VX_WIDE_TEXT(text) L##text
#define VX_DECLARE_NOTIFICATION_NAME(name) inline constexpr wchar_t name[] = VX_WIDE_TEXT(#name);
VX_NOTIFICATION_NAMES(VX_DECLARE_NOTIFICATION_NAME)
#undef VX_DECLARE_NOTIFICATION_NAME

#define VX_LIST_NOTIFICATION_NAME(name) name,
inline constexpr const wchar_t* kNotificationVocabulary[] = {VX_NOTIFICATION_NAMES(VX_LIST_NOTIFICATION_NAME)};
#undef VX_LIST_NOTIFICATION_NAME

} // namespace VX
