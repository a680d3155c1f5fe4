/*
 * Runs the real editor on the test's thread while a script on a second thread works it through the
 * X server. Input goes out as XTest events on the driver's own connection and pixels are read back
 * from the root window, so both pass through the server as a user's would. Questions about
 * controls, focus or the engine go through UiCalls instead: a timer in the editor's loop runs them
 * on the UI thread, and the asking thread waits for the result. The fixture has to prepare the
 * display, environment and simulated controller before RunEditor starts the two threads. That
 * function ends with the script over, the editor gone and the call queue closed.
 */
#include "EndToEndDriver.h"

#include "../../device/ProgramBlockSupport.h"

#include "device/ApplicationEngine.h"
#include "device/MidiComm.h"
#include "device/MidiManager.h"
#include "device/ProgramLayout.h"
#include "editor/Application.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/OSWindow.h"
#include "platform/Canvas.h"
#include "platform/Midi.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/WholeNumbers.h"
#include "platform/WindowSystem.h"
#include "platform/testing/DisplayLock.h"
#include "platform/testing/WaitUntil.h"

// Xlib last: its macros clash with names above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// The simulated controller has a fault called None.
#undef None

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace EndToEnd
{

using namespace std::chrono_literals;

namespace
{

// VX_E2E_TRACE=1 writes the driver's steps with their times to standard error.
void Trace(const std::string& step)
{
    static const bool on = std::getenv("VX_E2E_TRACE") != nullptr;
    // Set by the first call, so the times count from the first step traced and not from the start
    // of the process.
    static const auto start = std::chrono::steady_clock::now();
    if (on)
        std::fprintf(stderr, "[e2e %6lld ms] %s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count()),
                     step.c_str());
}

} // namespace

// --- UiCalls

bool UiCalls::Call(std::function<void()> work, int timeoutMs)
{
    // The queue and the caller share the request, because a caller that gives up leaves it in the
    // queue, where Serve still has to read its abandoned mark.
    auto request = std::make_shared<Request>();
    request->work = std::move(work);
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return false;
    m_queue.push_back(request);
    // The time-out limits only the wait for the work to begin. With 500 ms, work taken up after
    // 400 ms may run for seconds and the call still returns true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!request->done && m_open)
    {
        // Work that has begun is waited for: it may be inside a box or a wait of the editor.
        if (request->started)
        {
            m_changed.wait(lock);
            continue;
        }
        // Serve sets the started mark without waking anyone, so a caller may learn of it only when
        // its deadline passes. It then goes round the loop again and waits without a limit.
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !request->started)
        {
            // Set under the lock that Serve takes to pick a request, so work is either begun or
            // dropped, not both. The work often refers to locals of the caller, which are gone
            // once this returns.
            request->abandoned = true;
            return false;
        }
    }
    // False here means the queue was closed before the work was finished; results the caller meant
    // to collect then keep their starting values.
    return request->done;
}

// Runs on the UI thread from the timer that RunEditor starts. The lock is held only to take a
// request and to mark it done, so work that runs a loop of its own does not block the queue.
void UiCalls::Serve()
{
    // Only what was queued when the tick came: a call queued meanwhile waits for the next tick,
    // so that calls one after the other let the loop read its input between them.
    std::size_t count = 0;
    {
        std::lock_guard lock(m_mutex);
        count = m_queue.size();
    }
    for (; count > 0; --count)
    {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(m_mutex);
            while (!m_queue.empty() && m_queue.front()->abandoned)
                m_queue.pop_front();
            if (m_queue.empty())
                return;
            // Taken off the queue before it runs: a timer tick inside the work then finds the next
            // request and not this one again.
            request = m_queue.front();
            m_queue.pop_front();
            request->started = true;
        }
        request->work();
        {
            std::lock_guard lock(m_mutex);
            // Changed under the lock, so that a caller between testing the mark and going to sleep
            // cannot miss the wake-up that follows.
            request->done = true;
        }
        m_changed.notify_all();
    }
}

void UiCalls::Open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
}

// Drops what has not begun and wakes the waiting callers, who see the closed queue and return.
// RunEditor calls it once the editor has returned, and EndEditor takes it as the sign that the
// editor is gone.
void UiCalls::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        m_queue.clear();
    }
    m_changed.notify_all();
}

bool UiCalls::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

// --- the editor's side, run on the UI thread

namespace
{

VX::String W(const std::string& text)
{
    VX::String out;
    (void)out.AssignFromUtf8(text.c_str(), -1);
    return out;
}

// Null before the application exists, so callers test it each time. Like FindPath, it belongs
// inside work handed to UiCalls.
VX::OSWindow* MainWindow()
{
    const VX::RCPtr<VX::LApplication> application = VX::GetEditorApplication();
    return application ? application->GetMainWindow() : nullptr;
}

// Walks down from the root control one name at a time. The root's own name is not part of a path,
// and an empty path gives the root itself.
VX::RCPtr<VX::LControl> FindPath(const std::string& path)
{
    VX::OSWindow* window = MainWindow();
    VX::RCPtr<VX::LControl> control = window ? window->GetRootWindow()->GetRootControl() : nullptr;
    std::size_t from = 0;
    while (control && from < path.size())
    {
        // For "list/row" the first turn takes 0 to 4, "list", and goes on from 5. The second finds
        // no slash, so the minimum gives the length 8 and the piece is "row"; from becomes 9 and
        // the loop ends.
        const std::size_t to = std::min(path.find('/', from), path.size());
        control = control->FindChildControl(W(path.substr(from, to - from)));
        from = to + 1;
    }
    return control;
}

} // namespace

// --- Driver

Driver::Driver(_XDisplay* display, UiCalls& calls, int scale) : m_display(display), m_calls(calls), m_scale(scale) {}

bool Driver::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return VX::Platform::Testing::WaitUntil(done, std::chrono::milliseconds(timeoutMs));
}

// Asks the editor for the window's handle, then asks the server over the driver's own connection
// whether that window is viewable. A window the editor has made but the server does not show yet
// is not enough to begin a script.
bool Driver::WaitForMainWindow(int timeoutMs)
{
    return WaitUntil(
        [&] {
            std::uint64_t xid = 0;
            if (!m_calls.Call([&] {
                    if (VX::OSWindow* window = MainWindow(); window && window->GetPlatformWindow())
                        xid = window->GetPlatformWindow()->GetNativeHandle();
                }))
                return false;
            XWindowAttributes attributes{};
            return xid && XGetWindowAttributes(m_display, static_cast<::Window>(xid), &attributes) &&
                   attributes.map_state == IsViewable;
        },
        timeoutMs);
}

// Nothing comes back for a missing control, for a hidden one, and also when the editor did not
// answer in time; a caller cannot tell these apart.
std::optional<Rect> Driver::FindControl(const std::string& path)
{
    std::optional<Rect> found;
    m_calls.Call([&] {
        const VX::RCPtr<VX::LControl> control = FindPath(path);
        if (VX::OSWindow* window = MainWindow(); control && window)
            found = ScreenRectOf(*control, *window);
    });
    return found;
}

// Gives the path of the control under a screen point, in the form FindPath takes. It is empty
// outside the client area, on the bare root, and when the editor does not answer.
std::string Driver::ControlAt(Point screen)
{
    std::string path;
    m_calls.Call([&] {
        VX::OSWindow* window = MainWindow();
        if (!window)
            return;
        const Point origin = window->GetPlatformWindow()->ClientToScreen({0, 0});
        const Rect client = window->GetPlatformWindow()->GetClientRect();
        // The server gives a point outside the window to whatever lies there, never to the editor.
        if (screen.x < origin.x || screen.y < origin.y || screen.x >= origin.x + client.width ||
            screen.y >= origin.y + client.height)
            return;
        // The hit test works in the window's own coordinates. With the client area at 300,200, the
        // screen point 310,250 becomes 10,50.
        VX::Point local;
        VX::RCPtr<VX::LControl> control = window->GetRootWindow()->FindControlAt(
            VX::Point(screen.x - origin.x, screen.y - origin.y), local, false);
        const VX::RCPtr<VX::LControl> root = window->GetRootWindow()->GetRootControl();
        // Built from the inside out: "row" first, then its parent in front of it, "list/row". The
        // loop stops before the root because FindPath begins with the root's children.
        for (; control && control != root; control = control->GetParent())
            path = VX::ToUtf8(control->GetName()) + (path.empty() ? "" : "/" + path);
    });
    return path;
}

std::string Driver::ControlText(const std::string& path)
{
    std::string text;
    m_calls.Call([&] {
        if (const VX::RCPtr<VX::LControl> control = FindPath(path))
            text = VX::ToUtf8(control->GetText());
    });
    return text;
}

// Has the same form as ControlAt's result: the climb ends at the control without a parent, whose
// name is left out. Empty when nothing has the focus.
std::string Driver::FocusPath()
{
    std::string path;
    m_calls.Call([&] {
        VX::OSWindow* window = MainWindow();
        if (!window)
            return;
        VX::RCPtr<VX::LControl> control = window->GetRootWindow()->GetFocusControl();
        for (; control && control->GetParent(); control = control->GetParent())
            path = VX::ToUtf8(control->GetName()) + (path.empty() ? "" : "/" + path);
    });
    return path;
}

bool Driver::MainWindowSettled()
{
    bool settled = false;
    m_calls.Call([&] {
        if (VX::OSWindow* window = MainWindow())
            settled = window->GetPlatformWindow() && window->GetPlatformWindow()->IsSettled();
    });
    return settled;
}

// The client area in screen pixels, without any frame around it. All zeros when there is no window
// or no answer, which ReadScreen turns into an empty picture.
Rect Driver::MainWindowRect()
{
    Rect rect{};
    m_calls.Call([&] {
        if (VX::OSWindow* window = MainWindow())
        {
            const Rect client = window->GetPlatformWindow()->GetClientRect();
            const Point corner = window->GetPlatformWindow()->ClientToScreen({0, 0});
            rect = {corner.x, corner.y, client.width, client.height};
        }
    });
    return rect;
}

// Copies the program held by the editor's engine, read on the UI thread so that the editor cannot
// change it halfway through. Without an engine the block stays all zeros.
Block Driver::EngineBlock()
{
    Block block{};
    EXPECT_TRUE(m_calls.Call([&] {
        if (const auto engine = VX::GetApplicationEngine())
            block = ProgramBlockTest::ModelBlock(*engine);
    })) << "the editor did not answer";
    return block;
}

void Driver::SetEngineBlock(const Block& block)
{
    EXPECT_TRUE(m_calls.Call([&] {
        if (const auto engine = VX::GetApplicationEngine())
            ProgramBlockTest::SetModelBlock(*engine, block);
    }));
}

void Driver::PostMenuCommand(const std::wstring& command)
{
    EXPECT_TRUE(m_calls.Call([&] {
        if (VX::OSWindow* window = MainWindow())
            (void)window->GetRootWindow()->PostNew(command.c_str());
    })) << "the editor did not answer";
}

void Driver::RequestExit()
{
    (void)m_calls.Call([] {
        if (const VX::RCPtr<VX::LNotificationCenter> center = VX::LNotificationCenterManager::GetDefaultCenter())
            (void)center->PostNew(L"NID_APP_EXIT_REQ");
    });
}

bool Driver::WaitForText(const std::string& path, const std::string& text, int timeoutMs)
{
    return WaitUntil(
        [&] {
            // Lets input already sent take effect before the text is read, on each try. Otherwise
            // the first look could match the text from before the last key.
            Settle();
            return ControlText(path) == text;
        },
        timeoutMs);
}

// Compares one parameter's bytes only. An unknown parameter number reads as no bytes, so waiting
// for real bytes at such a number runs out its time.
bool Driver::WaitForEngine(int offset, const std::vector<std::uint8_t>& bytes, int timeoutMs)
{
    return WaitUntil([&] { return ParamBytes(EngineBlock(), offset) == bytes; }, timeoutMs);
}

void Driver::Settle()
{
    // Returns when the server has handled the input sent so far. Only after that do the empty
    // calls below mean anything: each comes back when a later timer tick has run it, so the
    // editor's loop has turned meanwhile.
    XSync(m_display, False);
    // Two turns of the editor's loop: what the server passed on is read in the first, and the
    // idle pass and painting it caused are done by the second's end.
    for (int i = 0; i < 3; ++i)
        (void)m_calls.Call([] {});
    XSync(m_display, False);
}

void Driver::MoveTo(Point screen)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), screen.x, screen.y, CurrentTime);
    XSync(m_display, False);
}

void Driver::ClickAt(Point screen, unsigned button)
{
    // As a hand would: the pointer arrives, rests, presses and lets go, each seen by the editor.
    MoveTo({screen.x + 1, screen.y + 1});
    // The first stop lies one pixel off the target, so the second move changes the position even
    // if the pointer already rested there, and the editor gets a motion before the press.
    Settle();
    MoveTo(screen);
    Settle();
    PressButton(button);
    ReleaseButton(button);
}

// Separate from the release so that a script can drag by calling MoveTo in between. Each press
// needs its ReleaseButton; EndEditor lets go of button 1 in case a script stopped in mid-drag.
void Driver::PressButton(unsigned button)
{
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    Settle();
}

void Driver::ReleaseButton(unsigned button)
{
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    Settle();
}

// Clicks only when the point really belongs to the control or to something inside it, and fails
// the test otherwise. The place is looked up anew on each try because a layout may still be
// moving.
bool Driver::Click(const std::string& path, double across)
{
    // A control may come a moment after what opened it (a drop-down's list, a palette).
    std::optional<Rect> at;
    Point point{};
    std::string hit;
    const bool ready = WaitUntil(
        [&] {
            if (!(at = FindControl(path)))
                return false;
            // The fraction picks the place across the width, for controls whose parts do different
            // things. A control at x 100 and 80 wide with 0.25 is clicked at 120; the height is
            // always halved.
            point = {at->x + static_cast<int>(at->width * across), at->y + at->height / 2};
            hit = ControlAt(point);
            // The slash makes the prefix stop at a whole name: for "list" a hit on "list/row"
            // counts, a hit on "listing" does not.
            return hit == path || hit.rfind(path + "/", 0) == 0;
        },
        2000);
    if (!ready)
    {
        // A control drawn over another takes its clicks: say so rather than click the wrong one.
        if (!at)
            ADD_FAILURE() << "no control " << path;
        else
            ADD_FAILURE() << "the click on " << path << " lands on " << (hit.empty() ? "nothing" : hit);
        return false;
    }
    Trace("click " + path);
    ClickAt(point);
    return true;
}

// Presses the modifiers, then the key, and lets go in the opposite order, so that the key's press
// and release both happen with the modifiers held.
void Driver::Key(unsigned long keysym, bool control, bool shift)
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (!code)
    {
        ADD_FAILURE() << "no key for keysym " << keysym;
        return;
    }
    // A character on the key's second level needs Shift.
    const bool needsShift = shift || (XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym &&
                                      XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym);
    // For XK_A the key's first level is "a" and its second "A", so Shift is added. For XK_a the
    // first level already matches and none is needed.
    const KeyCode controlKey = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(m_display, XK_Shift_L);
    if (control)
        XTestFakeKeyEvent(m_display, controlKey, True, CurrentTime);
    if (needsShift)
        XTestFakeKeyEvent(m_display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XSync(m_display, False);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (needsShift)
        XTestFakeKeyEvent(m_display, shiftKey, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(m_display, controlKey, False, CurrentTime);
    Settle();
}

void Driver::Type(const std::string& text)
{
    // In the Latin-1 range a keysym has the value of its character, so the byte can serve
    // directly; the unsigned cast keeps it from being sign-extended. Text should be plain ASCII,
    // as each byte is sent as a key of its own.
    for (char c : text)
        Key(c == '\n' ? XK_Return : static_cast<unsigned long>(static_cast<unsigned char>(c)));
    Settle();
}

namespace
{

// The viewable top-level window of that class, if any.
::Window FindByClass(Display* display, const char* className)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    // XQueryTree lists the children from bottom to top, so counting down finds the topmost match
    // first. Only direct children of the root are looked at, not windows deeper down.
    for (unsigned i = count; i-- > 0 && !found;)
    {
        XClassHint hint{};
        if (!XGetClassHint(display, children[i], &hint))
            continue;
        const bool match = hint.res_class && std::strcmp(hint.res_class, className) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (match && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
    }
    XFree(children);
    return found;
}

} // namespace

// Looks for the editor's message box through the server alone. It needs no answer from the
// editor's loop, so it works while the box holds up other calls.
std::optional<BoxSeen> Driver::OpenBox()
{
    const ::Window box = FindByClass(m_display, "VXMessageBox");
    if (!box)
        return std::nullopt;
    BoxSeen seen;
    char* title = nullptr;
    if (XFetchName(m_display, box, &title) && title)
    {
        seen.caption = title;
        XFree(title);
    }
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, so the corner is translated to root
    // coordinates, which ClickAt needs.
    if (!XGetWindowAttributes(m_display, box, &attributes) ||
        !XTranslateCoordinates(m_display, box, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return std::nullopt;
    seen.rect = {x, y, attributes.width, attributes.height};
    return seen;
}

// Waits for a box, clicks its button and waits until none is left. The result is the caption, or
// an empty text if no box came. A second box that follows at once looks the same as the first one
// staying.
std::string Driver::AnswerBox(int timeoutMs)
{
    std::optional<BoxSeen> box;
    Trace("waiting for a box");
    if (!WaitUntil([&] { return (box = OpenBox()).has_value(); }, timeoutMs))
    {
        Trace("no box came");
        return {};
    }
    // The click goes 25 pixels above the bottom edge at scale 1. A box at 100,200 of 300 by 150 is
    // clicked at 250,325; at scale 2 the distance is 50.
    Trace("box " + box->caption + " at " + std::to_string(box->rect.x) + "," + std::to_string(box->rect.y) + " " +
          std::to_string(box->rect.width) + "x" + std::to_string(box->rect.height));
    // The box's only button sits in the middle of its bottom strip, 50 pixels high at 96 dpi.
    ClickAt({box->rect.x + box->rect.width / 2, box->rect.y + box->rect.height - 25 * m_scale});
    EXPECT_TRUE(WaitUntil([&] { return !OpenBox(); }, 5000)) << "the box \"" << box->caption << "\" stayed";
    Trace("box gone");
    Settle();
    return box->caption;
}

// A pass costs the whole time-out, since absence is known only at its end; it returns early only
// when a box appears.
bool Driver::NoBoxWithin(int timeoutMs)
{
    return !WaitUntil([&] { return OpenBox().has_value(); }, timeoutMs);
}

// Reads the root window, so the result shows what is on the screen, including anything lying over
// the editor. The rectangle has to lie within the screen, as XGetImage demands.
std::vector<std::uint32_t> Driver::ReadScreen(const Rect& rect)
{
    std::vector<std::uint32_t> pixels;
    if (rect.width <= 0 || rect.height <= 0)
        return pixels;
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), rect.x, rect.y, unsigned(rect.width),
                              unsigned(rect.height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(std::size_t(rect.width) * std::size_t(rect.height));
    // Rows are packed without padding, so x, y is at y * width + x. The top byte is set to FF
    // because the server's pixels carry no usable alpha.
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            pixels[std::size_t(y) * std::size_t(rect.width) + std::size_t(x)] =
                0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

// Takes the picture as still when two reads with a Settle between them are equal. After a time-out
// the test has failed and the last read is returned.
std::vector<std::uint32_t> Driver::ReadSettledScreen(const Rect& rect)
{
    Settle();
    std::vector<std::uint32_t> previous = ReadScreen(rect);
    EXPECT_TRUE(WaitUntil(
        [&] {
            Settle();
            std::vector<std::uint32_t> now = ReadScreen(rect);
            const bool same = now == previous;
            previous = std::move(now);
            return same;
        },
        5000))
        << "the window kept changing";
    return previous;
}

std::uint32_t Driver::PixelAt(Point screen)
{
    const std::vector<std::uint32_t> pixel = ReadScreen({screen.x, screen.y, 1, 1});
    // A pixel that was read has FF in its top byte, so even black is 0xFF000000 and 0 can only
    // mean that nothing was read.
    return pixel.empty() ? 0 : pixel[0];
}

bool Driver::WritePng(const std::string& path, const Rect& rect)
{
    const std::vector<std::uint32_t> pixels = ReadScreen(rect);
    if (pixels.empty())
        return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return VX::Platform::PixelSurface::FromStraight(pixels.data(), rect.width, rect.height, rect.width * 4)
        ->WritePng(path);
}

void Driver::Cover(const Rect& rect, std::uint32_t colour)
{
    // There is one cover at a time: a window left from an earlier call would lose its id here and
    // could not be removed.
    Uncover();
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing, moving or focusing the cover, so it lies exactly on the
    // given rectangle.
    attributes.override_redirect = True;
    attributes.background_pixel = colour & 0xFFFFFF;
    m_cover = XCreateWindow(m_display, DefaultRootWindow(m_display), rect.x, rect.y, unsigned(rect.width),
                            unsigned(rect.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(m_display, m_cover);
    XSync(m_display, False);
}

void Driver::Uncover()
{
    if (!m_cover)
        return;
    XDestroyWindow(m_display, m_cover);
    m_cover = 0;
    XSync(m_display, False);
}

// Brings the editor to an end whatever state the script left it in: removes the cover, lets the
// button go, clicks away boxes and asks for the exit until the call queue closes.
void Driver::EndEditor(int timeoutMs)
{
    Uncover();
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
    auto nextRequest = std::chrono::steady_clock::now();
    const bool ended = WaitUntil(
        [&] {
            if (!m_calls.IsOpen())
                return true;
            if (const std::optional<BoxSeen> box = OpenBox())
            {
                ClickAt({box->rect.x + box->rect.width / 2, box->rect.y + box->rect.height - 25 * m_scale});
                // Goes round again before asking for the exit, since answering one box may bring
                // up another.
                return false;
            }
            // Asked again now and then: a wait or a modal loop may hold the first request back.
            if (std::chrono::steady_clock::now() >= nextRequest)
            {
                // Set before the call, so requests are at least two seconds apart. One that is not
                // taken up within 500 ms is abandoned and does not pile up in the queue.
                nextRequest = std::chrono::steady_clock::now() + 2s;
                (void)m_calls.Call([] {
                    if (const VX::RCPtr<VX::LNotificationCenter> center =
                            VX::LNotificationCenterManager::GetDefaultCenter())
                        (void)center->PostNew(L"NID_APP_EXIT_REQ");
                }, 500);
            }
            return false;
        },
        timeoutMs);
    EXPECT_TRUE(ended) << "the editor did not end";
}

// --- programs

int PadParam(int pad, int which)
{
    // Pads and knobs count from 0, and their parameters lie one pad after the other. The result is
    // a parameter number for ParamBytes and SetParamBytes, not a position in the block.
    return VX::ProgramLayout::FirstPadOffset + pad * VX::ProgramLayout::ParamsPerPad + which;
}

int KnobParam(int knob, int which)
{
    return VX::ProgramLayout::FirstKnobOffset + knob * VX::ProgramLayout::ParamsPerKnob + which;
}

// The layout table turns the parameter number into a place and a length in the block. An unknown
// number gives an empty result.
std::vector<std::uint8_t> ParamBytes(const Block& block, int offset)
{
    const VX::ProgramParamInfo* info = VX::ProgramLayout::Find(offset);
    if (!info)
        return {};
    return {block.begin() + info->blockOffset, block.begin() + info->blockOffset + info->length};
}

// The length must match exactly, because a longer value would run into the next parameter. On a
// mismatch the assertion fails the test and returns with the block untouched.
void SetParamBytes(Block& block, int offset, const std::vector<std::uint8_t>& bytes)
{
    const VX::ProgramParamInfo* info = VX::ProgramLayout::Find(offset);
    ASSERT_TRUE(info && bytes.size() == info->length) << "parameter " << offset;
    std::copy(bytes.begin(), bytes.end(), block.begin() + info->blockOffset);
}

std::uint32_t ColourOf(const Block& block, int offset)
{
    const std::vector<std::uint8_t> bytes = ParamBytes(block, offset);
    return bytes.size() == 6 ? VX::ProgramLayout::DecodeColor(bytes.data()) : 0;
}

// Builds a program whose values depend on the seed and differ from pad to pad, so that a mix-up of
// programs or pads shows. The seed must not be negative, since it enters remainders used as
// indexes.
Block FreshProgram(int seed)
{
    Block block{};
    const auto defaults = VX::ProgramLayout::DefaultBlock();
    // Starts from the defaults so that parameters not set below still hold proper values.
    std::copy(defaults.begin(), defaults.end(), block.begin());
    auto one = [](int value) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value)}; };
    auto colour = [](std::uint32_t rgb) {
        const auto bytes = VX::ProgramLayout::EncodeColor(0xFF000000u | rgb);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // Colours far apart, so that a pad's picture tells them apart.
    static const std::uint32_t kColours[] = {0x20C040, 0xE0D020, 0x8020C0, 0x10A0E0, 0xF07010, 0x40E0C0,
                                             0xC03070, 0x6060F0, 0xA0F040, 0xF0A0C0};
    SetParamBytes(block, kGlobalChannel, one((seed + 3) % 16));
    SetParamBytes(block, 1, one((seed + 1) % 3));
    SetParamBytes(block, 2, one((seed + 1) % 2));
    SetParamBytes(block, 3, one((seed + 1) % 2));
    for (int pad = 0; pad < 8; ++pad)
    {
        // With seed 2, pad 3 gets 40 + 3 + 2 = 45 here, and 20 + 9 + 2 = 31 in the next parameter.
        SetParamBytes(block, PadParam(pad, 0), one(40 + pad + seed));
        SetParamBytes(block, PadParam(pad, 1), one(20 + 3 * pad + seed));
        SetParamBytes(block, PadParam(pad, 2), one(10 + pad + seed));
        SetParamBytes(block, PadParam(pad, 3), one((pad + seed) % 17));
        SetParamBytes(block, PadParam(pad, 4), colour(kColours[(pad + seed) % 10]));
        // Five places on in a list of ten, so a pad's two colours always differ: pad 3 with seed 2
        // takes entries 5 and 0.
        SetParamBytes(block, PadParam(pad, 5), colour(kColours[(pad + seed + 5) % 10]));
    }
    for (int knob = 0; knob < 8; ++knob)
    {
        SetParamBytes(block, KnobParam(knob, 0), one(70 + knob + seed));
        SetParamBytes(block, KnobParam(knob, 1), one((knob + seed + 2) % 17));
        // The seed's last digit keeps these two in a narrow range: at most 5 + 7 + 9 = 21 here and
        // 100 + 7 + 9 = 116 in the next.
        SetParamBytes(block, KnobParam(knob, 2), one(5 + knob + seed % 10));
        SetParamBytes(block, KnobParam(knob, 3), one(100 + knob + seed % 10));
    }
    return block;
}

// --- the fixture

std::shared_ptr<VX::Platform::Testing::MidiLoopback> EditorEndToEndBase::s_loopback;
// Shared by all tests of the process, together with its loopback, so whatever a test changes on it
// has to be put back by SetUp or TearDown.
std::shared_ptr<SimulatedKestrel> EditorEndToEndBase::s_kestrel;

namespace
{

// Closes the connection on each way out of a scope, including the skips and failed assertions of
// SetUp, which return early.
struct XConnection
{
    Display* display = nullptr;
    ~XConnection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

} // namespace

// Turns a control's place in the window into whole screen pixels. It reads the editor's objects,
// so a script must reach it through UiCalls, as FindControl does.
std::optional<Rect> ScreenRectOf(const VX::LControl& control, VX::OSWindow& window)
{
    if (!control.IsEffectivelyVisible(true) || !window.GetPlatformWindow())
        return std::nullopt;
    const VX::RectT<double> at = control.GetRootRect();
    using VX::Platform::RoundToInteger;
    const Point corner = window.GetPlatformWindow()->ClientToScreen({RoundToInteger(at.x), RoundToInteger(at.y)});
    return Rect{corner.x, corner.y, RoundToInteger(at.width), RoundToInteger(at.height)};
}

const char* DisplayOfDensity(int dpi)
{
    // The process's own pair when the run has a pool: every connection of the test, the
    // manager's and the editor's go there.
    VX::Platform::Testing::DisplayLock::ClaimDisplays();
    // Read only after the displays have been claimed. Each density but 96 uses the second
    // variable, and an empty value counts as unset.
    const char* name = std::getenv(dpi == 96 ? "DISPLAY" : "VX_HIGHDPI_DISPLAY");
    return name && *name ? name : nullptr;
}

// Searches a window and everything below it, the window itself first. Unlike FindByClass it also
// finds a window that a window manager has put inside its frame. Gives 0 if none is shown.
unsigned long FindShownWindow(Display* display, unsigned long under, const char* className)
{
    XClassHint hint{};
    if (XGetClassHint(display, under, &hint))
    {
        const bool match = hint.res_class && std::strcmp(hint.res_class, className) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (match && XGetWindowAttributes(display, under, &attributes) && attributes.map_state == IsViewable)
            return under;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindShownWindow(display, children[i], className);
        if (children)
            XFree(children);
    }
    return found;
}

std::string EditorEndToEndBase::DisplayName() const
{
    const char* name = DisplayOfDensity(Dpi());
    return name ? name : "";
}

// Skips the test when there is no server to run on, and otherwise builds the surroundings in which
// RunEditor may start. The ready mark comes last, so TearDown does nothing after a skip.
void EditorEndToEndBase::SetUp()
{
    using VX::Platform::Testing::ScopedEnvironment;
    const int dpi = Dpi();
    const std::string displayName = DisplayName();
    if (displayName.empty())
        GTEST_SKIP() << (dpi == 96 ? "no X server (DISPLAY is not set)"
                                   : "no X server at 192 dpi (VX_HIGHDPI_DISPLAY is not set; scripts/test starts one)");
    XConnection probe;
    probe.display = XOpenDisplay(displayName.c_str());
    if (!probe.display)
        GTEST_SKIP() << "the X server " << displayName << " cannot be reached";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(probe.display, &event, &error, &major, &minor)) << "the server lacks XTest";

    if (dpi == 192)
    {
        // The server is the run's large one: its density is the X resources' Xft.dpi, which
        // the editor reads when it connects.
        static const char kResources[] = "Xft.dpi:\t192\n";
        // Must be done before the editor connects. The property is replaced as a whole, and the
        // length leaves out the terminating zero.
        XChangeProperty(probe.display, DefaultRootWindow(probe.display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(kResources),
                        static_cast<int>(sizeof kResources - 1));
        XSync(probe.display, False);
    }

    // Each setting is kept as an object in the fixture until TearDown. DISPLAY is among them, so
    // both the editor and the driver's XOpenDisplay(nullptr) reach the server probed above.
    auto set = [this](const char* name, const char* value) {
        m_environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
    };
    set("DISPLAY", displayName.c_str());
    set("XDG_CONFIG_HOME", m_config.Path().c_str());
    set("XDG_RUNTIME_DIR", m_runtime.Path().c_str());
    set("LANG", "en_US.UTF-8");
    set("LC_ALL", nullptr);
    set("LC_MESSAGES", nullptr);
    // No portal: the file chooser is the fake zenity.
    set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-test-bus");
    set("VX_MIDI_BACKEND", "loopback");
    // The settings keys of the run (the window's placement among them) in the test's own folder,
    // not in the one of the process's first test: a window left by one run must not place the next.
    VX::Platform::SetRegistryStore(nullptr);
    m_helpers = std::make_unique<VX::Platform::Testing::FakeHelperPrograms>();

    // One controller for the process: the program's MIDI service, made once from the
    // environment, is the loopback the test installs.
    if (!s_loopback)
    {
        s_loopback = VX::Platform::Testing::MidiLoopback::Create();
        s_kestrel = SimulatedKestrel::Create(s_loopback);
        VX::Platform::SetMidiLoopbackFactory([loopback = s_loopback] { return loopback; });
        // Asking for the service here makes it now, through the factory just installed, and shows
        // at once if an earlier user had already made another.
        ASSERT_EQ(VX::Platform::GetMidiService(), s_loopback)
            << "the MIDI service was made before the test could install its loopback";
    }
    // The controller outlives each test, so faults, replies, observers, programs and an unplugged
    // state left by the previous one are cleared here.
    s_kestrel->SetFault(SimulatedKestrel::Fault::None);
    s_kestrel->SetReplyBytes({});
    s_kestrel->SetRequestObserver(nullptr);
    (void)s_kestrel->ReleaseHeldReply();
    for (int i = 0; i < SimulatedKestrel::kProgramCount; ++i)
        s_kestrel->SetProgram(i, SimulatedKestrel::DefaultProgram());
    if (!s_kestrel->IsPlugged())
        s_kestrel->Plug();
    // Unplugging and plugging back are noticed quickly; the reply and send time-outs stay.
    VX::LMidiManager::SetTimings({50, 1000, 200});
    VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
    m_ready = true;
}

// Undoes SetUp in roughly the opposite order. The loopback and the controller stay for the next
// test.
void EditorEndToEndBase::TearDown()
{
    if (!m_ready)
        return;
    s_kestrel->SetRequestObserver(nullptr);
    s_kestrel->SetFault(SimulatedKestrel::Fault::None);
    (void)s_kestrel->ReleaseHeldReply();
    VX::LMidiManager::SetTimings({});
    // SetUp does not touch this value; a script that shortens it gets it set back here.
    VX::LMidiCommInterface::SetSendTimeout(10000);
    m_helpers.reset();
    // Popped one by one, newest first, because clearing a vector does not promise an order.
    while (!m_environment.empty())
        m_environment.pop_back();
}

// The calling thread becomes the editor's UI thread and the script gets a thread of its own.
// Returns the editor's exit status, or 1 if the driver could not connect and the editor was not
// started.
int EditorEndToEndBase::RunEditor(const std::function<void(Driver&)>& script)
{
    UiCalls calls;
    calls.Open();
    // The program's own X11 window system, with the test's timer that serves the driver.
    VX::Platform::WindowSystem::Factory previous =
        VX::Platform::WindowSystem::InstallFactory([&calls](VX::Platform::WindowStatus& status) {
            // Takes this factory out while the system is opened, so that Open makes the program's
            // own and does not come back here. It is put in again afterwards.
            VX::Platform::WindowSystem::Factory self = VX::Platform::WindowSystem::InstallFactory(nullptr);
            std::unique_ptr<VX::Platform::WindowSystem> system = VX::Platform::WindowSystem::Open(status);
            VX::Platform::WindowSystem::InstallFactory(std::move(self));
            if (system)
                system->StartTimer(5, [&calls] { calls.Serve(); });
            return system;
        });

    // 96 dpi gives 1 and 192 gives 2, the factor for distances inside a message box.
    const int scale = Dpi() / 96;
    // Holds the editor back until the driver has the display lock, or has failed to connect.
    std::promise<bool> locked;
    std::thread driver([&calls, &script, &locked, scale] {
        XConnection connection;
        // A busy server may turn a connection away for a moment: a few tries before failing.
        for (int attempt = 0; attempt < 20 && !connection.display; ++attempt)
        {
            // Twenty tries have nineteen pauses between them, so the waiting adds up to 1.9
            // seconds at most.
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            connection.display = XOpenDisplay(nullptr);
        }
        if (!connection.display)
        {
            ADD_FAILURE() << "the driver cannot reach the X server";
            calls.Close();
            locked.set_value(false);
            return;
        }
        // The pointer and the focus are the test's alone from before the window shows.
        VX::Platform::Testing::DisplayLock lock;
        locked.set_value(true);
        // Made after the connection and the lock, so it is destroyed first; the lock is held until
        // EndEditor has returned.
        Driver driver(connection.display, calls, scale);
        if (driver.WaitForMainWindow())
        {
            Trace("the main window shows");
            script(driver);
            Trace("the script ended");
        }
        else
            ADD_FAILURE() << "the main window never showed";
        // Also needed when the window never showed: the other thread is inside the editor and
        // would not come back to join this one.
        driver.EndEditor();
    });

    char program[] = "kestrel2-editor";
    char* argv[] = {program, nullptr};
    const int status = locked.get_future().get() ? VX::RunEditor(1, argv) : 1;
    // Must come before the join, because EndEditor on the other thread waits for the queue to
    // close. Otherwise it would run out its time and fail the test.
    calls.Close();
    driver.join();
    VX::Platform::WindowSystem::InstallFactory(std::move(previous));
    return status;
}

std::string EditorEndToEndBase::ScreenshotFolder()
{
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"); folder && *folder)
        return folder;
    // The folder set at build time, used when the variable is missing or empty.
    return VX_E2E_SCREENSHOT_DIR;
}

} // namespace EndToEnd
