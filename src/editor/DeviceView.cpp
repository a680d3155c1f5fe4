/*
 * Carries out the editor's commands: program files are loaded and saved, programs exchanged with
 * the device, help shown and the connection light kept. Initialize builds the handler table and
 * links the program buttons; OnRootWindowAttached adds the menu commands and hot keys, so it needs
 * that table first. OnProgramButton and OnCommand both lead to the two exchange functions, which
 * run the transfer on a worker thread while the UI thread keeps its loop going. The flag
 * g_exchangeRunning spans that time and makes both handlers ignore further commands. A negative
 * result means failure and chooses the message box.
 */
#include "editor/DeviceView.h"

#include "editor/Application.h"
#include "editor/MainControl.h"
#include "editor/PresetManager.h"
#include "framework/application/FrameworkApp.h"
#include "framework/controlbase/LDialog.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/core/DebugStream.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/StringConversion.h"
#include "framework/window/DialogHost.h"
#include "framework/window/FileDialog.h"
#include "platform/Files.h"

#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>
#include <thread>

namespace VX
{

namespace
{

const wchar_t* const kLoad = L"NID_MENU_FILE_LOAD_PRESET_FROM_FILE";
const wchar_t* const kSave = L"NID_MENU_FILE_SAVE_PRESET_TO_FILE";
// The index is the program number, here and in kSendCommands; OnCommand walks both tables with one
// counter from 0 to 4.
const wchar_t* const kGetCommands[] = {L"NID_MENU_FILE_GET_PRESET0_TO_DEVICE", L"NID_MENU_FILE_GET_PRESET1_TO_DEVICE",
                                       L"NID_MENU_FILE_GET_PRESET2_TO_DEVICE", L"NID_MENU_FILE_GET_PRESET3_TO_DEVICE",
                                       L"NID_MENU_FILE_GET_PRESET4_TO_DEVICE"};
const wchar_t* const kSendCommands[] = {
    L"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", L"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE",
    L"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE", L"NID_MENU_FILE_SEND_PRESET3_TO_DEVICE",
    L"NID_MENU_FILE_SEND_PRESET4_TO_DEVICE"};

struct ButtonCommand
{
    const wchar_t* name;
    std::int32_t program;
    bool send;
};
// The names must match children of "programBankPanel" exactly, or Initialize throws. Program 0 has
// a send button, "sendToRam", but no get button; getting it is a menu command.
const ButtonCommand kProgramButtons[] = {
    {L"sendProgram1", 1, true},  {L"sendProgram2", 2, true},  {L"sendProgram3", 3, true},
    {L"sendProgram4", 4, true},  {L"sendToRam", 0, true},     {L"getProgram1", 1, false},
    {L"getProgram2", 2, false},  {L"getProgram3", 3, false},  {L"getProgram4", 4, false}};

// Has to equal the installed file's name letter for letter, as OpenUserGuide looks for just this
// file.
const wchar_t* const kUserGuideName = L"Kestrel II Program Editor - User Guide - v1.1.pdf";

// A plain bool will do: only Running writes it, in the thread that waits for the worker.
bool g_exchangeRunning = false; // UI thread

ConstRCPtr<LNotificationDistributor> AsSender(LNotificationDistributor* distributor)
{
    return ConstRCPtr<LNotificationDistributor>(distributor);
}

bool Is(const RCPtr<LNotification>& notification, const wchar_t* name)
{
    return notification && notification->GetIdentifier() == GetNotificationID(name);
}

// Every editor window shows the wait cursor while it lives.
class WaitCursorScope
{
public:
    // SetCursor hands back the cursor it replaces, which is kept with a reference to the window; a
    // window opened later keeps its own cursor.
    explicit WaitCursorScope(LApplication& application)
    {
        const std::int32_t wait = application.GetCursor(Cursors::UI_CURSOR_WAIT);
        for (std::uint32_t i = 0; i < application.GetRootWindowCount(); ++i)
            if (const RCPtr<LRootWindow> window = application.GetRootWindowAt(i))
                m_windows.push_back({window, window->SetCursor(wait)});
    }
    ~WaitCursorScope()
    {
        // Undone in reverse, so a window met twice would still end with its first cursor.
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            (void)it->first->SetCursor(it->second);
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    std::vector<std::pair<RCPtr<LRootWindow>, std::int32_t>> m_windows;
};

// Runs the manager's call on a worker while the loop keeps painting; input, idle passes and
// queued commands wait. A quit meanwhile stays pending until the call has returned. The
// call's exception is thrown here, on the UI thread.
std::int32_t RunProgramExchange(LApplication& application, const std::function<std::int32_t()>& call)
{
    // Declared first and so destroyed last: the flag falls only after the worker is joined and the
    // cursors are back, on a throw as well as on a return.
    struct Running
    {
        Running() { g_exchangeRunning = true; }
        ~Running() { g_exchangeRunning = false; }
    } running;
    Platform::WindowSystem* system = application.GetWindowSystem();
    // With no window system there is no loop to keep alive, so the call blocks this thread and its
    // exception passes straight through.
    if (!system)
        return call();
    WaitCursorScope cursor(application);
    // Only done is read here while the worker runs, so it alone is atomic; result and error are
    // read after the join.
    std::atomic<bool> done{false};
    std::int32_t result = -1;
    std::exception_ptr error;
    // The worker uses this function's locals by reference, so no path may leave before the join.
    // An exception escaping a thread function would end the program, which is why it is carried
    // over in error.
    std::thread worker([&, system] {
        try
        {
            result = call();
        }
        catch (...)
        {
            error = std::current_exception();
        }
        // The store comes before the post: the empty task wakes the loop, which then tests done.
        // The other way round it could wake, find false and go back to waiting.
        done.store(true);
        system->Post([] {});
    });
    // For the path where RunUntil throws: destroying a std::thread that is still joinable ends the
    // program.
    struct Joiner
    {
        std::thread& worker;
        // The call's own time-outs bound this wait; the worker never outlives what it uses.
        ~Joiner()
        {
            if (worker.joinable())
                worker.join();
        }
    } joiner{worker};
    (void)system->RunUntil([&done] { return done.load(); });
    // Joining here, not just in Joiner, makes the worker's last writes visible before error and
    // result are read.
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return result;
}

} // namespace

bool IsProgramExchangeRunning()
{
    return g_exchangeRunning;
}

void ShowResultBox(const wchar_t* caption, const wchar_t* text, std::uint32_t flags, const String& secondLine)
{
    // An identifier that gives an empty text shows no box at all; with a second line, the two are
    // joined by a line break.
    const String message = GetAppString(String(text));
    if (!message.IsEmpty())
        (void)ShowMessageBox(secondLine.IsEmpty() ? message : message + String(L"\n") + secondLine,
                             GetAppString(String(caption)), flags);
}

String GetAppString(const String& id)
{
    String text;
    if (LFrameworkApp* application = LFrameworkApp::GetInstance())
        if (const RCPtr<LStringTable> strings = application->GetApplicationStringTable())
            (void)strings->GetString(id, text);
    return text;
}

namespace
{

// String-table identifiers, not texts; ShowResultBox looks them up.
struct ExchangeTexts
{
    const wchar_t* okCaption;
    const wchar_t* okText;
    const wchar_t* failedCaption;
    const wchar_t* firmwareText;
    const wchar_t* connectionText;
};

// Runs the exchange and tells its outcome by the result's sign. An exception of the manager is
// a failure of this command, never of the program.
std::int32_t ExchangeWithBox(const std::function<std::int32_t(LApplication&)>& call, const ExchangeTexts& texts,
                             const char* what)
{
    // Starts as a failure, so a missing application or MIDI manager ends in the connection
    // message.
    std::int32_t result = -1;
    if (const RCPtr<LApplication> application = GetEditorApplication(); application && application->GetMidiManager())
    {
        try
        {
            LApplication* running = application.Get();
            result = RunProgramExchange(*application, [running, &call] { return call(*running); });
        }
        catch (const std::exception& error)
        {
            WriteDebugLine(std::string("program ") + what + " failed: " + error.what());
            result = -1;
        }
    }
    // The exchange has ended by now, so the flag is down and the cursors are restored before a box
    // opens. For example 0 gives the success box, -2 the firmware text, and -1 or -3 the
    // connection text.
    if (result >= 0)
        ShowResultBox(texts.okCaption, texts.okText);
    else
        ShowResultBox(texts.failedCaption, result == -2 ? texts.firmwareText : texts.connectionText);
    return result;
}

} // namespace

std::int32_t GetProgramFromDevice(std::int32_t program)
{
    // The identifiers are looked up as spelled, so they must match the string table letter for
    // letter.
    static constexpr ExchangeTexts kTexts{
        L"LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", L"LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT",
        L"LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", L"LABEL_GET_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT",
        L"LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"};
    return ExchangeWithBox(
        [program](LApplication& application) {
            // Fetched again inside the call, which runs on the worker when there is a window
            // system; should the manager be gone by then, -1 reports a connection failure.
            const RCPtr<LMidiManager> manager = application.GetMidiManager();
            return manager ? manager->GetPresetFromMidiDevice(program) : -1;
        },
        kTexts, "get");
}

std::int32_t SendProgramToDevice(std::int32_t program)
{
    static constexpr ExchangeTexts kTexts{
        L"LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", L"LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT",
        L"LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", L"LABEL_SEND_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT",
        L"LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"};
    return ExchangeWithBox(
        [program](LApplication& application) {
            return static_cast<std::int32_t>(application.SendPresetToDevice(program));
        },
        kTexts, "send");
}

LDeviceView::LDeviceView(const ConstRCPtr<LControl>& parent, const String& name) : LScrollView(parent, name)
{
}

LDeviceView::~LDeviceView() = default;

VXRESULT LDeviceView::Initialize()
{
    const VXRESULT result = LScrollView::Initialize();
    if (result < 0)
        return result;
    m_handler = RCPtr<LNotificationHandler<LDeviceView>>(new LNotificationHandler<LDeviceView>(*this));
    if (!m_handler)
        VX_THROW_IF_FAILED(E_OUTOFMEMORY, "LDeviceView::Initialize");
    m_fileDialog = LFileDialog::Create(String(L"."));

    // The panel may be missing, but if it is there each of the nine buttons must be too.
    if (const RCPtr<LControl> bank = FindChildControl(String(L"programBankPanel")))
        for (const ButtonCommand& entry : kProgramButtons)
        {
            const RCPtr<LControl> button = bank->FindChildControl(String(entry.name));
            if (!button)
                VX_THROW(std::runtime_error, "Null Pointer : cannot find child " + ToUtf8(String(entry.name)),
                         "LDeviceView::Initialize");
            VX_THROW_IF_FAILED(m_handler->AddNotificationHandler(&LDeviceView::OnProgramButton, 0,
                                                                 AsSender(button.Get()), NID_LEFT_CLICK),
                               "LDeviceView::Initialize");
            // The raw pointer serves to tell which button sent a click; OnProgramButton compares
            // it and does not follow it.
            m_programButtons.push_back({button.Get(), entry.program, entry.send});
        }

    if (auto* main = dynamic_cast<LMainControl*>(LControl::GetParent().Get()))
        if (const RCPtr<LControl> menuBar = main->FindChildControl(String(L"mainMenu")))
        {
            if (auto* bar = dynamic_cast<IMenuBarControl*>(menuBar.Get()))
                bar->SetMenuItemUpdater(GetMenuItemUpdater());
            PlaceScrollBarUnderMenu(*menuBar);
        }

    m_statusView = RCPtr<LStatusView>(new LStatusView);
    m_presetManager = LPresetManager::Create();
    if (const RCPtr<LApplication> application = GetEditorApplication())
        if (const RCPtr<LMidiManager> manager = application->GetMidiManager())
            (void)manager->ResumeStatusChecker();
    m_usbLight = FindChildControl(String(L"usbLight"));
    // Without the light there is nothing to show, so the connection notifications are not
    // subscribed to.
    if (m_usbLight)
    {
        // The status poller tells of a controller coming or going on the default centre.
        const ConstRCPtr<LNotificationDistributor> centre = AsSender(GetNotificationCenter().Get());
        for (const wchar_t* name :
             {NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, NID_MIDI_OUTPUT_DEVICE_CONNECTION_STATUS_CHANGED})
            (void)m_handler->AddNotificationHandler(&LDeviceView::OnConnectionStatus, 0, centre, name);
        // The notifications tell of changes only, so the present state is shown once by hand.
        ShowConnection();
    }
    (void)SetScrollBarModes(3, 0, 0);
    return result;
}

void LDeviceView::PlaceScrollBarUnderMenu(LControl& menuBar)
{
    const RCPtr<LControl> bar = FindChildControl(String(L"vBar"));
    if (!bar || !bar->GetLayout() || !menuBar.GetLayout())
        return;
    AxisPosition position;
    AxisSize size;
    AxisPosition menuPosition;
    AxisSize menuSize;
    if (bar->GetLayout()->GetAxisLayout(1, position, size) < 0 ||
        menuBar.GetLayout()->GetAxisLayout(1, menuPosition, menuSize) < 0)
        return;
    // Only the start is replaced and the rest is written back as read: a menu 24 units high puts
    // the bar's start at 24. If either layout cannot be read, the bar stays put.
    position.Absolute = menuSize.Absolute;
    (void)bar->SetPositionSpec(1, position, size);
}

void LDeviceView::OnRootWindowAttached()
{
    // m_handler exists only after Initialize; without it or a root window no command is
    // registered, while the base class is told in either case.
    if (const RCPtr<LRootWindow> root = GetRootWindowRef(); root && m_handler)
    {
        const ConstRCPtr<LNotificationDistributor> sender = AsSender(root.Get());
        for (const wchar_t* name : {kLoad, kSave, L"NID_MENU_FILE_EXIT_REQ", L"NID_MENU_HELP_ABOUT_REQ",
                                    L"NID_MENU_HELP_OPEN_USERGUIDE_REQ"})
            (void)m_handler->AddNotificationHandler(&LDeviceView::OnCommand, 0, sender, name);
        for (const wchar_t* name : kGetCommands)
            (void)m_handler->AddNotificationHandler(&LDeviceView::OnCommand, 0, sender, name);
        for (const wchar_t* name : kSendCommands)
            (void)m_handler->AddNotificationHandler(&LDeviceView::OnCommand, 0, sender, name);
        // The hot keys arrive on the default centre.
        const ConstRCPtr<LNotificationDistributor> centre = AsSender(GetNotificationCenter().Get());
        (void)m_handler->AddNotificationHandler(&LDeviceView::OnCommand, 0, centre, kLoad);
        (void)m_handler->AddNotificationHandler(&LDeviceView::OnCommand, 0, centre, kSave);
    }
    LScrollView::OnRootWindowAttached();
}

std::int32_t LDeviceView::QueryCommandState(const ConstRCPtr<LRefCountedObject>&, std::int32_t, const String&,
                                            MenuItemState*)
{
    return 0;
}

String LDeviceView::GetProgramFileExtension() const
{
    return String(L"kestrel2");
}

String LDeviceView::GetProgramFileWildcard() const
{
    return String(L"*.") + GetProgramFileExtension();
}

String LDeviceView::GetProgramFileFilter(bool) const
{
    const String extension = GetProgramFileExtension();
    // Gives segment 1, the extension, ")|*.", the extension again and segment 2. The closing
    // bracket and the bar come from here, so the opening bracket has to stand in segment 1.
    return GetAppString(String(L"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_1")) + extension + String(L")|*.") +
           extension + GetAppString(String(L"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_2"));
}

VXRESULT LDeviceView::ShowLoadProgramDialog(String& path)
{
    // The member gives const access, but showing the dialog needs a mutable one. Loading and
    // saving share this one dialog object.
    LFileDialog& dialog = const_cast<LFileDialog&>(*m_fileDialog);
    const VXRESULT result = dialog.ShowOpen(GetProgramFileFilter(), GetProgramFileWildcard(),
                                            GetAppString(String(L"LOAD_PRESET_DIALOG_TITLE")), false);
    if (result >= 0)
        path = dialog.GetFileName();
    return result;
}

VXRESULT LDeviceView::ShowSaveProgramDialog(String& path)
{
    LFileDialog& dialog = const_cast<LFileDialog&>(*m_fileDialog);
    const VXRESULT result = dialog.ShowSave(GetProgramFileFilter(), GetProgramFileWildcard(),
                                            GetAppString(String(L"SAVE_PRESET_DIALOG_TITLE")));
    if (result >= 0)
        path = dialog.GetFileName();
    return result;
}

VXRESULT LDeviceView::LoadProgramFile()
{
    String path;
    const VXRESULT chosen = ShowLoadProgramDialog(path);
    if (chosen < 0 || !m_presetManager)
        return chosen;
    // Keeps the manager alive through the call even if this view is released meanwhile.
    const RCPtr<LPresetManager> manager = m_presetManager;
    const std::int32_t result = manager->LoadProgramFile(path);
    static const wchar_t* const kMessages[] = {L"SETTINGS_FILE_LOAD_OLDER_MESSAGE", L"SETTINGS_FILE_LOAD_NEWER_MESSAGE",
                                               L"SETTINGS_FILE_LOAD_CORRUPT_MESSAGE",
                                               L"SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE"};
    // -1 picks entry 0 and -4 entry 3. Another negative result shows no box but is still returned.
    if (result <= -1 && result >= -4)
        ShowResultBox(L"SETTINGS_FILE_LOAD_CAPTION", kMessages[-result - 1], 0x10);
    return result;
}

VXRESULT LDeviceView::SaveProgramFile()
{
    // Digits still being typed must reach the model before it is saved, so this comes even before
    // the dialog.
    ValidateFocusedEntry();
    String path;
    const VXRESULT chosen = ShowSaveProgramDialog(path);
    if (chosen < 0 || !m_presetManager)
        return chosen;
    const RCPtr<LPresetManager> manager = m_presetManager;
    const VXRESULT result = manager->SaveProgramFile(path);
    (void)manager->StoreLastFolderPath(*m_fileDialog);
    if (result < 0)
        ShowResultBox(L"LABEL_SAVE_PRESET_FAILED_MSGBOX_CAPTION", L"LABEL_SAVE_PRESET_FAILED_MSGBOX_TEXT", 0x10);
    return result;
}

// Asking a text box whether it can lose the focus makes it validate its entry, and so apply it;
// the focus itself stays.
void LDeviceView::ValidateFocusedEntry()
{
    // A refused entry stays in its box unapplied; the command goes on with the model as it is.
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
        if (const RCPtr<LControl> focused = root->GetFocusControl())
            (void)focused->CanLoseFocus();
}

ConstRCPtr<IGlobalSettings> LDeviceView::GetGlobalSettingsConst() const
{
    // Null when the child is missing or lacks the interface; the same goes for the two getters
    // below.
    return ConstRCPtr<IGlobalSettings>(dynamic_cast<IGlobalSettings*>(FindChildControl(String(L"globalSettings")).Get()));
}

ConstRCPtr<IHardwarePads> LDeviceView::GetHardwarePadsConst() const
{
    return ConstRCPtr<IHardwarePads>(dynamic_cast<IHardwarePads*>(FindChildControl(String(L"padBank1")).Get()));
}

ConstRCPtr<IHardwareKnobs> LDeviceView::GetHardwareKnobsConst() const
{
    return ConstRCPtr<IHardwareKnobs>(dynamic_cast<IHardwareKnobs*>(FindChildControl(String(L"knobBank1")).Get()));
}

VXRESULT LDeviceView::OnProgramButton(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    if (IsProgramExchangeRunning())
        return 1;
    for (const ProgramButton& entry : m_programButtons)
        if (entry.button == sender.Get())
        {
            // The exchange runs the loop, in which the view may be released; this reference keeps
            // it alive until the handler is done.
            const RCPtr<LDeviceView> self(this);
            if (entry.send)
            {
                // Before sending, an entry still in its box has to reach the model; getting a
                // program skips this.
                ValidateFocusedEntry();
                (void)SendProgramToDevice(entry.program);
            }
            else
                (void)GetProgramFromDevice(entry.program);
            // Leaving the loop at once is needed: a release during the exchange clears
            // m_programButtons, and walking on would use freed entries.
            break;
        }
    return 1;
}

VXRESULT LDeviceView::OnCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (IsProgramExchangeRunning())
        return 1;
    const RCPtr<LDeviceView> self(this);
    for (std::int32_t program = 0; program < 5; ++program)
    {
        if (Is(notification, kGetCommands[program]))
        {
            (void)GetProgramFromDevice(program);
            return 1;
        }
        if (Is(notification, kSendCommands[program]))
        {
            ValidateFocusedEntry();
            (void)SendProgramToDevice(program);
            return 1;
        }
    }
    // Exit is only requested, by posting to the default centre; the other commands run right here.
    if (Is(notification, kLoad))
        (void)LoadProgramFile();
    else if (Is(notification, kSave))
        (void)SaveProgramFile();
    else if (Is(notification, L"NID_MENU_FILE_EXIT_REQ"))
        (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
    else if (Is(notification, L"NID_MENU_HELP_ABOUT_REQ"))
        RunAbout();
    else if (Is(notification, L"NID_MENU_HELP_OPEN_USERGUIDE_REQ"))
        OpenUserGuide();
    return 1;
}

VXRESULT LDeviceView::OnConnectionStatus(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // The manager reopens its ports on the same notification, after this handler (the newest
    // registration is served first): the light is set once this dispatch is over.
    const RCPtr<LApplication> application = GetEditorApplication();
    // The task holds its own reference, so the view outlives the wait; the light may be gone by
    // then, which ShowConnection checks.
    if (Platform::WindowSystem* system = application ? application->GetWindowSystem() : nullptr)
        system->Post([self = RCPtr<LDeviceView>(this)] { self->ShowConnection(); });
    return 1;
}

void LDeviceView::ShowConnection()
{
    if (!m_usbLight)
        return;
    const RCPtr<LApplication> application = GetEditorApplication();
    const RCPtr<LMidiManager> manager = application ? application->GetMidiManager() : nullptr;
    (void)m_usbLight->SetVisible(manager && manager->IsDeviceConnected());
}

void LDeviceView::RunAbout()
{
    const RCPtr<LApplication> application = GetEditorApplication();
    if (!application)
        return;
    if (const RCPtr<LControl> control = application->CreateControl(String(L"dialogAbout")))
        if (auto* dialog = dynamic_cast<LDialog*>(control.Get()))
            (void)dialog->DoModal();
}

void LDeviceView::OpenUserGuide()
{
    const RCPtr<LApplication> application = GetEditorApplication();
    if (!application)
        return;
    const String path = application->GetFolder(0) + String(L"/") + String(kUserGuideName);
    // Named in the box, so the user can still open it by hand.
    const auto failed = [path] {
        ShowResultBox(L"LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_CAPTION", L"LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_TEXT",
                      0, path);
    };
    // The file is checked first, so a missing one never reaches OpenDocument. The callback owns a
    // copy of the path and stays valid if it is called after this method has returned.
    if (Platform::GetPathKind(ToUtf8(path)) != Platform::PathKind::File || OpenDocument(path, failed) < 0)
        failed();
}

VXRESULT LDeviceView::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification)
{
    // S_OK is 0, so an early notification counts as not handled.
    if (!IsInitialized())
        return S_OK;
    // A handler may release the view and clear m_handler; the local reference keeps the table
    // alive until it returns.
    if (const RCPtr<LNotificationHandler<LDeviceView>> handler = m_handler)
    {
        const VXRESULT handled = handler->InvokeHandler(sender, notification);
        if (handled != 0)
            return handled;
    }
    return LScrollView::OnNotification(sender, notification);
}

VXRESULT LDeviceView::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                             NotificationID identifier)
{
    if (m_handler)
        m_handler->OnRegistrationReleased(sender.Get(), identifier);
    return LScrollView::OnRegistrationReleased(sender, identifier);
}

VXRESULT LDeviceView::ReleaseInternalReferences()
{
    // The client's own release ends every registration the table made.
    m_handler = nullptr;
    m_programButtons.clear();
    m_presetManager = nullptr;
    m_usbLight = nullptr;
    return LScrollView::ReleaseInternalReferences();
}

} // namespace VX
