// The X11 window system against a real server (Xvfb in the test run): input from XTest arrives
// translated, presented pixels read back, message boxes answer keys, properties reach the
// window manager. Skipped only when no server can be reached.
#include "platform/Canvas.h"
#include "platform/DebugOutput.h"
#include "platform/Resources.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSystem.h"
#include "platform/detail/WindowBackend.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/DisplayLock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <sstream>

namespace
{

using namespace VX::Platform;

// A busy server sometimes turns a connection away; it takes the next one.
Display* OpenDisplay()
{
    // Up to six tries, 10 ms apart, so a server that stays away costs about 50 ms. The result can
    // still be null, and SetUp turns that into a skip.
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 5; ++attempt)
    {
        usleep(10000);
        display = XOpenDisplay(nullptr);
    }
    return display;
}

using PlatformWindow = VX::Platform::Window;

// Writes each input event as a short line of text, so a test can compare a whole sequence, order
// included, with one string. Paints and moves are kept out of the trace: ShowAndWait needs the
// paint count, and tests of placement look at the moves by themselves.
struct Recorder : IWindowEvents
{
    void OnPaint(const PaintEvent&) override { ++paints; }
    void OnKey(const KeyEvent& e) override
    {
        std::ostringstream s;
        // The key number is written before the switch to hex, so it is decimal while the modifiers
        // are hex: 'a' under left Shift gives "down 65 m18". A release is not marked as a repeat
        // even when wasDown is set.
        s << (e.down ? "down " : "up ") << e.virtualKey << " m" << std::hex << e.modifiers << std::dec
          << (e.wasDown && e.down ? " repeat" : "") << (e.system ? " sys" : "");
        trace.push_back(s.str());
    }
    void OnChar(const CharEvent& e) override
    {
        std::ostringstream s;
        // The cast makes the stream print the code as a number, not as a character: 'a' arrives as
        // "char 97 m0".
        s << "char " << std::uint32_t(e.unit) << " m" << std::hex << e.modifiers;
        trace.push_back(s.str());
    }
    void OnButton(const ButtonEvent& e) override
    {
        // Whatever is neither a press nor a release is written as "double", so the second press of
        // a double click does not also show as "press".
        const char* action = e.action == ButtonAction::Press ? "press" : e.action == ButtonAction::Release ? "release" : "double";
        trace.push_back(std::string(action) + " " + std::to_string(e.button) + " " + std::to_string(e.position.x) + "," +
                        std::to_string(e.position.y));
    }
    void OnWheel(const WheelEvent& e) override
    {
        trace.push_back("wheel" + std::to_string(e.axis) + " " + std::to_string(e.delta));
    }
    void OnActivate(bool active) override { trace.push_back(active ? "activate" : "deactivate"); }
    void OnFocus(bool gained) override { trace.push_back(gained ? "focus" : "blur"); }
    void OnCloseRequest() override { trace.push_back("close"); }
    void OnMove(const MoveEvent& e) override { moves.push_back(e.origin); }

    std::vector<std::string> trace;
    std::vector<Point> moves;
    int paints = 0;
};

// Joins the trace with " | " so that a failed comparison prints both sequences in full on one line
// each. An empty trace gives an empty string.
std::string Join(const std::vector<std::string>& trace)
{
    std::string text;
    for (const auto& entry : trace)
        text += (text.empty() ? "" : " | ") + entry;
    return text;
}

// Works with two connections to one server: the system under test has its own, and the injector
// plays the user, the window manager or some other program. Requests on one connection are not
// ordered against those on the other, so the tests put a round trip (XSync, or GetPointerPosition
// on the system's side) wherever one side must see what the other did.
class X11Windows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty DISPLAY counts as no server, the same as one that is not set.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X server";
        // Before the first connection: the lock may choose the server.
        lock = std::make_unique<Testing::DisplayLock>();
        if (!(injector = OpenDisplay()))
            GTEST_SKIP() << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        // From here on a problem is a failure and not a skip: a server that was reached but lacks
        // XTest, or that the window system cannot open, must not pass unnoticed.
        ASSERT_TRUE(XTestQueryExtension(injector, &event, &error, &major, &minor)) << "the server lacks XTest";
        WindowStatus status = WindowStatus::Ok;
        system = WindowSystem::Open(status);
        ASSERT_NE(system, nullptr) << WindowStatusText(status);
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so the injector may still be null
    // and the system empty. Windows are locals of the test bodies and are gone by now, before the
    // system they came from.
    void TearDown() override
    {
        system.reset();
        if (injector)
            XCloseDisplay(injector);
    }

    // The rectangle given here replaces the one in the options. The window reports to the events
    // object by reference, so the tests declare their Recorder before the window, which makes it
    // outlive the window.
    std::unique_ptr<PlatformWindow> Make(IWindowEvents& events, Rect rect, WindowOptions options = {})
    {
        options.rect = rect;
        std::unique_ptr<PlatformWindow> window;
        EXPECT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
        return window;
    }

    // Runs the loop until done answers true, for at most ten seconds: a server shared by a
    // parallel sanitizer run can be slow to answer.
    bool RunUntil(const std::function<bool()>& done)
    {
        // A steady clock, so that a change of the system's time neither cuts the wait short nor
        // stretches it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The timer asks every 10 ms even when no event comes in, and it is the one place that
        // looks at the deadline. Without it a condition that fails to come true would leave Run
        // blocked.
        const TimerId timer = system->StartTimer(10, [&] {
            if (done() || std::chrono::steady_clock::now() > deadline)
                system->Quit(0);
        });
        // Asks again whenever the loop has nothing to do, so the wait usually ends sooner than the
        // next timer tick.
        system->SetIdleHandler([&](int) {
            if (done())
                system->Quit(0);
            return false;
        });
        system->Run();
        // Both callbacks hold references to this call's locals and to the caller's condition, so
        // they must be gone before it returns.
        system->StopTimer(timer);
        system->SetIdleHandler(nullptr);
        // Asked once more after the loop, so the answer tells success from a deadline. The
        // condition runs many times in one wait and should therefore only look, not change
        // anything.
        return done();
    }

    ::Window FocusedWindow()
    {
        ::Window focus = 0;
        // Xlib demands this output though nobody reads it. The focus itself can also come back as
        // None or PointerRoot, which are not windows.
        int revert = 0;
        XGetInputFocus(injector, &focus, &revert);
        return focus;
    }

    bool Viewable(::Window xid)
    {
        // IsViewable asks more than being mapped: every ancestor must be mapped too. A failed
        // query counts as not viewable, which keeps a waiting loop going.
        XWindowAttributes attributes{};
        return XGetWindowAttributes(injector, xid, &attributes) && attributes.map_state == IsViewable;
    }

    // Shows the window and waits until the server has it mapped, painted and (when asked) focused.
    // The first paint comes from the loop before the server maps the window, and input sent
    // before the server has seen the map would go to whatever lies beneath: the injector's own
    // round trip tells that the window is viewable.
    void ShowAndWait(PlatformWindow& window, Recorder& events, bool focus)
    {
        // The focus is part of the wait only when asked for. With ShowNoActivate the window stays
        // inactive, so a test can watch a later click activate it.
        window.Show(focus ? ShowCommand::ShowNormal : ShowCommand::ShowNoActivate);
        const auto xid = static_cast<::Window>(window.GetNativeHandle());
        ASSERT_TRUE(
            RunUntil([&] { return events.paints > 0 && Viewable(xid) && (!focus || FocusedWindow() == xid); }));
        // Showing leaves activation and focus entries behind. They are dropped here so that a
        // test's expected trace starts with its own input; the paint count and the moves are left
        // as they are.
        events.trace.clear();
    }

    void Key(KeySym keysym, bool down)
    {
        // The symbol only selects a key by the current keyboard mapping; no modifier is added, so
        // XK_a with Shift held types 'A'. The last argument is a delay in milliseconds, and
        // CurrentTime is zero, so the event is due at once. It waits in Xlib's buffer until the
        // injector is flushed or makes a round trip.
        XTestFakeKeyEvent(injector, XKeysymToKeycode(injector, keysym), down ? True : False, CurrentTime);
    }
    void Tap(KeySym keysym)
    {
        Key(keysym, true);
        Key(keysym, false);
    }
    void Button(unsigned button, bool down) { XTestFakeButtonEvent(injector, button, down ? True : False, CurrentTime); }
    void Click(unsigned button)
    {
        Button(button, true);
        Button(button, false);
    }

    Display* injector = nullptr;
    // Held until the fixture is destroyed, which is after TearDown has closed both connections, so
    // the next holder does not meet this test's windows.
    std::unique_ptr<Testing::DisplayLock> lock;
    std::unique_ptr<WindowSystem> system;
};

TEST_F(X11Windows, keys_arrive_with_numbers_modifiers_characters_and_repeats)
{
    Recorder events;
    auto window = Make(events, {40, 40, 200, 100});
    ShowAndWait(*window, events, true);

    // The whole sequence is queued and sent with one flush. A single connection keeps its order,
    // so the trace can be compared entry by entry.
    Tap(XK_a);
    Key(XK_Shift_L, true);
    Tap(XK_a);
    Key(XK_Shift_L, false);
    Key(XK_b, true);
    Key(XK_b, false);
    Key(XK_Control_R, true);
    Tap(XK_c);
    Key(XK_Control_R, false);
    Key(XK_Alt_L, true);
    Tap(XK_F4);
    Key(XK_Alt_L, false);
    Tap(XK_Return);
    Key(XK_Super_L, true);
    Tap(XK_e);
    Key(XK_Super_L, false);
    XFlush(injector);

    // A modifier's own press already counts it and its release no longer does: "down 16 m18", then
    // "up 16 m0". Characters carry one bit fewer than keys: 8 against 18 under Shift, 1 against 5
    // under right Control, 200 against 600 under Super. Control+C types character 3 (67 - 64),
    // while Alt+F4 arrives as system keys with no character and without a close request.
    const std::vector<std::string> expected = {
        "down 65 m0", "char 97 m0", "up 65 m0",
        "down 16 m18", "down 65 m18", "char 65 m8", "up 65 m18", "up 16 m0",
        "down 66 m0", "char 98 m0", "up 66 m0",
        "down 17 m5", "down 67 m5", "char 3 m1", "up 67 m5", "up 17 m0",
        "down 18 mc0 sys", "down 115 mc0 sys", "up 115 mc0 sys", "up 18 m0",
        "down 13 m0", "char 13 m0", "up 13 m0",
        "down 91 m600", "down 69 m600", "char 101 m200", "up 69 m600", "up 91 m0",
    };
    RunUntil([&] { return events.trace.size() >= expected.size(); });
    EXPECT_EQ(Join(events.trace), Join(expected));

    // A held key repeats: quickly, for the test, then the server's rate is put back.
    unsigned delay = 0, interval = 0;
    // The rate belongs to the server and so to every client on it. It is read first so that it can
    // be put back below.
    XkbGetAutoRepeatRate(injector, XkbUseCoreKbd, &delay, &interval);
    // The first repeat comes after 30 ms and the next ones every 20 ms, so the wait below is over
    // quickly.
    XkbSetAutoRepeatRate(injector, XkbUseCoreKbd, 30, 20);
    events.trace.clear();
    Key(XK_d, true);
    XFlush(injector);
    // Four entries are the first press and one repeat, each followed by its character.
    RunUntil([&] { return events.trace.size() >= 4; });
    Key(XK_d, false);
    XkbSetAutoRepeatRate(injector, XkbUseCoreKbd, delay, interval);
    XFlush(injector);
    // More repeats can slip in before the release takes effect, so the wait is for the release and
    // not for a fixed length. For the same reason only the first four entries and the last one are
    // compared.
    RunUntil([&] { return !events.trace.empty() && events.trace.back().starts_with("up"); });
    ASSERT_GE(events.trace.size(), 5u);
    EXPECT_EQ(Join({events.trace.begin(), events.trace.begin() + 4}), "down 68 m0 | char 100 m0 | down 68 m0 repeat | char 100 m0");
    EXPECT_EQ(events.trace.back(), "up 68 m0");
}

// Keys of other layouts: a symbol no US key has leaves the key's place, as Windows numbers it
// (the pc105 place, evdev keycodes); a symbol a US key has keeps that key's number.
TEST_F(X11Windows, keys_of_other_layouts_arrive_numbered_by_their_place)
{
    // The cases below name keys by raw keycode, which means nothing unless the server numbers them
    // this way. Keycode 34 carrying the left bracket is the sample checked.
    ASSERT_EQ(XKeysymToKeycode(injector, XK_bracketleft), 34) << "the server's keycodes are not evdev's";
    struct Case
    {
        KeyCode code;
        KeySym lower, upper;
        std::uint32_t virtualKey;
        char32_t character;
    };
    // Both halves of the rule are here. Keycode 24 with a Cyrillic letter keeps its place, 'Q': 65
    // + 16 = 81. Keycode 35 with a plus takes the number of the US plus key rather than that of
    // the right bracket's place. Keycode 10 with an ampersand under the digit reports digit 1,
    // although a US keyboard types the ampersand on 7.
    const Case cases[] = {
        {34, XK_udiaeresis, XK_Udiaeresis, VirtualKey::Oem4, U'\u00FC'},
        {47, XK_eacute, XK_Eacute, VirtualKey::Oem1, U'\u00E9'},
        {20, XK_ssharp, XK_question, VirtualKey::OemMinus, U'\u00DF'},
        {94, XK_aring, XK_Aring, VirtualKey::Oem102, U'\u00E5'},
        {24, XK_Cyrillic_shorti, XK_Cyrillic_SHORTI, VirtualKey::KeyA + ('Q' - 'A'), U'\u0439'},
        {10, XK_ampersand, XK_1, VirtualKey::Key0 + 1, U'&'},
        {35, XK_plus, XK_asterisk, VirtualKey::OemPlus, U'+'},
    };
    // The server's keyboard is shared: each key gets its own symbols back whatever happens.
    struct Restore
    {
        Restore(Display* display, KeyCode code) : display(display), code(code)
        {
            // Reads as many symbols as the server keeps for each key, not just the two the test
            // replaces, so further shift levels are restored as well.
            saved = XGetKeyboardMapping(display, code, 1, &perCode);
        }
        // A copy would write the mapping back twice and free the same symbols twice.
        Restore(const Restore&) = delete;
        Restore& operator=(const Restore&) = delete;
        ~Restore()
        {
            // Runs on a failed assertion as well, since that returns from the test body and
            // unwinds its locals. The injector is still open then, because TearDown comes later.
            XChangeKeyboardMapping(display, code, perCode, saved, 1);
            XFree(saved);
            XSync(display, False);
        }
        Display* display;
        KeyCode code;
        int perCode = 0;
        KeySym* saved = nullptr;
    };
    // Held by pointer because Restore can be neither copied nor moved, which the vector would need
    // in order to grow. Declared before the window, so the mapping goes back after the window is
    // gone.
    std::vector<std::unique_ptr<Restore>> restores;
    for (const Case& c : cases)
    {
        // The old symbols must be saved before the change below overwrites them.
        restores.push_back(std::make_unique<Restore>(injector, c.code));
        // Two symbols for the key: the plain one and the shifted one.
        KeySym symbols[] = {c.lower, c.upper};
        XChangeKeyboardMapping(injector, c.code, 2, symbols, 1);
    }
    // The system under test opened its connection in SetUp, before this change, so the test also
    // requires it to take up a new mapping while connected.
    XSync(injector, False);

    Recorder events;
    auto window = Make(events, {40, 40, 200, 100});
    ShowAndWait(*window, events, true);
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        // Sent by keycode and not through Key(), because the place of the key is what the case is
        // about.
        XTestFakeKeyEvent(injector, c.code, True, CurrentTime);
        XTestFakeKeyEvent(injector, c.code, False, CurrentTime);
        const std::string number = std::to_string(c.virtualKey);
        // Each case adds three entries. The Cyrillic one gives "down 81 m0", "char 1081 m0", "up
        // 81 m0", as U+0439 is 1081.
        expected.insert(expected.end(),
                        {"down " + number + " m0", "char " + std::to_string(std::uint32_t(c.character)) + " m0",
                         "up " + number + " m0"});
    }
    XFlush(injector);
    RunUntil([&] { return events.trace.size() >= expected.size(); });
    EXPECT_EQ(Join(events.trace), Join(expected));
}

TEST_F(X11Windows, buttons_double_clicks_and_wheel_arrive_after_the_activation_they_cause)
{
    Recorder events;
    auto window = Make(events, {100, 120, 160, 120});
    // Shown without focus on purpose: the activation must come from the first click, and ahead of
    // its press.
    ShowAndWait(*window, events, false);
    // Screen coordinates: the client area starts at 100,120, so this point is 20,30 inside the
    // window, which the trace shows, and 120,150 on the screen, which GetPointerPosition must
    // give.
    XTestFakeMotionEvent(injector, DefaultScreen(injector), 100 + 20, 120 + 30, CurrentTime);
    Click(Button1);
    // No delay lies between the two clicks, so they fall within the double click time. The second
    // press becomes "double", and its release stays an ordinary one.
    Click(Button1);
    // X reports the wheel as buttons 4 to 7: up, down, left, right. They must arrive as wheel
    // steps of 120, with up and right positive, and leave no press or release behind.
    Click(4);
    Click(5);
    Click(6);
    Click(7);
    Click(Button3);
    XFlush(injector);
    // The right button, which X numbers 3, is reported as 4.
    const std::vector<std::string> expected = {
        "activate", "focus", "press 1 20,30", "release 1 20,30", "double 1 20,30", "release 1 20,30",
        "wheel0 120", "wheel0 -120", "wheel1 -120", "wheel1 120", "press 4 20,30", "release 4 20,30",
    };
    RunUntil([&] { return events.trace.size() >= expected.size(); });
    EXPECT_EQ(Join(events.trace), Join(expected));
    EXPECT_EQ(FocusedWindow(), static_cast<::Window>(window->GetNativeHandle()));
    EXPECT_EQ(system->GetWindowUnderPointer(), window.get());
    EXPECT_EQ(system->GetPointerPosition(), (Point{120, 150}));
    // The point 5,5 lies outside the window. The sync makes the server move the pointer before the
    // other connection asks where it is.
    XTestFakeMotionEvent(injector, DefaultScreen(injector), 5, 5, CurrentTime);
    XSync(injector, False);
    EXPECT_EQ(system->GetWindowUnderPointer(), nullptr);
}

TEST_F(X11Windows, presented_pixels_read_back_from_the_screen_rectangle_by_rectangle)
{
    Recorder events;
    auto window = Make(events, {300, 200, 64, 48});
    ShowAndWait(*window, events, false);

    auto surface = PixelSurface::Create(64, 48);
    {
        Canvas canvas(*surface);
        // Colours are alpha, red, green, blue from the top byte down. The left half is red, the
        // right half blue, and a green square covers 5 to 14 both ways, so swapped channels or a
        // shifted picture would show.
        canvas.FillRect(0, 0, 32, 48, 0xFFFF0000);
        canvas.FillRect(32, 0, 32, 48, 0xFF0000FF);
        canvas.FillRect(5, 5, 10, 10, 0xFF00FF00);
    }
    const Rect whole{0, 0, 64, 48};
    ASSERT_TRUE(window->Present(surface->View(), std::span<const Rect>(&whole, 1)));
    system->GetPointerPosition(); // a round trip: the server has drawn
    const auto xid = static_cast<::Window>(window->GetNativeHandle());
    // Masks off the top byte, which a 24 bit window does not define, so only red, green and blue
    // are compared.
    auto pixelAt = [&](XImage* image, int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; };
    XImage* image = XGetImage(injector, xid, 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelAt(image, 1, 1), 0xFF0000u);
    EXPECT_EQ(pixelAt(image, 10, 10), 0x00FF00u);
    // The last pixel of the last row: a picture cut short by one either way would miss it.
    EXPECT_EQ(pixelAt(image, 63, 47), 0x0000FFu);
    XDestroyImage(image);

    // Only the rectangle presented changes on the screen.
    {
        // The whole surface turns white but only a part is presented, so white found outside that
        // part would mean too much was copied.
        Canvas canvas(*surface);
        canvas.FillRect(0, 0, 64, 48, 0xFFFFFFFF);
    }
    const Rect part{40, 20, 8, 8};
    ASSERT_TRUE(window->Present(surface->View(), std::span<const Rect>(&part, 1)));
    system->GetPointerPosition();
    image = XGetImage(injector, xid, 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The part covers 40 to 47 across and 20 to 27 down. 44,24 lies inside and turns white; 39,24
    // is the pixel just left of it and must still be blue, and the green square far away stays
    // too.
    EXPECT_EQ(pixelAt(image, 44, 24), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(image, 39, 24), 0x0000FFu);
    EXPECT_EQ(pixelAt(image, 10, 10), 0x00FF00u);
    XDestroyImage(image);
}

// Writes the screen to a PNG when VX_SCREENSHOT_DIR names a folder, for a look by eye.
void Screenshot(Display* display, const char* name)
{
    const char* folder = std::getenv("VX_SCREENSHOT_DIR");
    if (!folder)
        return;
    // The picture is taken from the root window at full screen size, so it shows whatever lies on
    // top, boxes and their owners together.
    const int width = DisplayWidth(display, DefaultScreen(display)), height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    PixelSurface::FromStraight(pixels.data(), width, height, width * 4)->WritePng(std::string(folder) + "/" + name);
}

TEST_F(X11Windows, a_message_box_over_its_owner_answers_the_keys_typed_into_it)
{
    Recorder events;
    auto owner = Make(events, {200, 150, 480, 320});
    ShowAndWait(*owner, events, true);
    auto surface = PixelSurface::Create(480, 320);
    {
        Canvas canvas(*surface);
        canvas.FillRect(0, 0, 480, 320, 0xFF30506A);
    }
    const Rect whole{0, 0, 480, 320};
    owner->Present(surface->View(), std::span<const Rect>(&whole, 1));

    const auto ownerXid = static_cast<::Window>(owner->GetNativeHandle());
    bool sent = false;
    bool ownerEnabledDuring = true;
    // ShowMessageBox does not return until the box is answered, so the typing has to come from a
    // timer that fires while it waits.
    const TimerId typist = system->StartTimer(10, [&] {
        const ::Window focus = FocusedWindow();
        // Acts once, and not before the focus has left the owner for a real window. Keys sent
        // earlier would go to the wrong place and the box would wait on.
        if (sent || !system->IsMessageBoxOpen() || focus == ownerXid || focus == None || focus == PointerRoot)
            return;
        XClassHint hint{};
        if (!XGetClassHint(injector, focus, &hint))
            return;
        // The focus may sit in some other program's window, so the class decides. Xlib allocates
        // both strings, and they are freed before either way out.
        const bool isBox = std::string(hint.res_class) == "VXMessageBox";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (!isBox)
            return;
        sent = true;
        // Read before the keys are sent, while the box is surely still open; once it is answered
        // the owner is enabled again.
        ownerEnabledDuring = owner->IsEnabled();
        Screenshot(injector, "message-box.png");
        Tap(XK_a); // typed at the owner: must not arrive there
        // Tab moves from the first button, Yes, to No, and Return presses it, hence IDNO below.
        Tap(XK_Tab);
        Tap(XK_Return);
        XFlush(injector);
    });
    const int answer = system->ShowMessageBox(
        owner.get(), "Send the program to the controller? The program in the controller's memory is replaced by the one "
                     "shown here.\nThis cannot be undone.",
        "Kestrel II Program Editor", MB_YESNO | MB_ICONQUESTION);
    // The callback refers to this test's locals, so it stops as soon as the box is answered.
    system->StopTimer(typist);
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer, IDNO);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(owner->IsEnabled());
    EXPECT_TRUE(owner->IsActive());
    // The full trace of the owner: it loses and regains focus, and no key entry stands between, so
    // the typed letter did not reach it.
    EXPECT_EQ(Join(events.trace), "blur | deactivate | activate | focus");
}

TEST_F(X11Windows, geometry_out_of_range_never_reaches_the_server)
{
    auto capture = std::make_shared<Testing::CapturingDebugOutput>();
    auto previous = GetDebugOutput();
    // Installed before the window is made, so that errors from its creation are captured as well.
    SetDebugOutput(capture);
    Recorder events;
    // Position, width and height are all out of range here, and the next call adds a width that is
    // too large and another height of zero.
    auto window = Make(events, {-70000, 50, 0, -20});
    window->SetClientRect({10, 10, 70000, 0});
    // A round trip on the system's own connection: its requests are carried out, and any errors
    // are back, before the injector asks for the size.
    system->GetPointerPosition();
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(injector, static_cast<::Window>(window->GetNativeHandle()), &root, &x, &y, &width, &height,
                             &border, &depth));
    // The width of 70000 is held to 32767, the largest signed 16 bit number, and the height of 0
    // is raised to 1, as X refuses a window without extent.
    EXPECT_EQ(width, 32767u);
    EXPECT_EQ(height, 1u);
    // Destroyed while the capture is still in place, so that errors from taking the window down
    // would count too.
    window.reset();
    system->GetPointerPosition();
    SetDebugOutput(previous);
    std::string logged;
    for (const auto& piece : capture->DebuggerPieces())
        logged += piece;
    EXPECT_EQ(logged.find("X error"), std::string::npos) << logged;
}

// A window manager's own configure may count a border it does not draw (awesome) or tell a size
// it has not given (spectrwm): where the window stands is what the server's own configures say.
TEST_F(X11Windows, a_managers_own_configure_moves_nothing)
{
    Recorder events;
    auto window = Make(events, {100, 80, 300, 200});
    ShowAndWait(*window, events, false);
    // Showing the window may already have reported moves; the count below must begin at zero.
    events.moves.clear();
    const auto xid = static_cast<::Window>(window->GetNativeHandle());
    XEvent told{};
    told.xconfigure.type = ConfigureNotify;
    told.xconfigure.send_event = True;
    // The event claims 140,90 and 640 x 480, neither of which is true, so a window that believed
    // it would show one of those numbers below.
    told.xconfigure.event = told.xconfigure.window = xid;
    told.xconfigure.x = 140;
    told.xconfigure.y = 90;
    told.xconfigure.width = 640;
    told.xconfigure.height = 480;
    XSendEvent(injector, xid, False, StructureNotifyMask, &told);
    // Then the server moves it: what the window saw by then is all it saw of the lie.
    XMoveWindow(injector, xid, 150, 95);
    XSync(injector, False);
    ASSERT_TRUE(RunUntil([&] { return window->ClientToScreen({0, 0}) == Point{150, 95}; }));
    // Still the real size, not 640 x 480. The single move recorded is the real one to 150,95; the
    // claimed 140,90 left none.
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 300, 200}));
    ASSERT_EQ(events.moves.size(), 1u);
    EXPECT_EQ(events.moves[0], (Point{150, 95}));
}

// On a busy machine the loop can fall behind what the server sent: a place told but not delivered
// yet is found without delivering it (the window is not judged before it), and then delivered in
// order, after which nothing is pending.
TEST_F(X11Windows, a_place_told_but_not_delivered_is_pending_until_it_is)
{
    Recorder events;
    auto window = Make(events, {100, 80, 300, 200});
    ShowAndWait(*window, events, false);
    EXPECT_FALSE(window->GetNative().HasGeometryPending());
    const auto xid = static_cast<::Window>(window->GetNativeHandle());
    XMoveWindow(injector, xid, 150, 95);
    XSync(injector, False);
    bool pending = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The sync proves that the server has moved the window, not that the event has reached the
    // other connection, so this polls. The loop is deliberately not run here, since it would
    // deliver the event.
    while (!(pending = window->GetNative().HasGeometryPending()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(pending);
    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{100, 80})) << "delivered before the loop ran";
    ASSERT_TRUE(RunUntil([&] { return window->ClientToScreen({0, 0}) == Point{150, 95}; }));
    EXPECT_FALSE(window->GetNative().HasGeometryPending());
}

// A manager puts the window in a frame of its own and moves the frame, telling nothing: the window
// follows the frame's own events, and knows the frame from the window tree until the manager
// writes it.
TEST_F(X11Windows, a_window_in_a_frame_follows_the_frame_and_knows_it_from_the_tree)
{
    Recorder events;
    auto window = Make(events, {100, 80, 300, 200});
    ShowAndWait(*window, events, false);
    const auto xid = static_cast<::Window>(window->GetNativeHandle());
    // The frame stands at 96,60 and the client at 4,20 within it, so the client stays at 100,80 on
    // the screen. The extents follow as left 4, right 308 - 4 - 300 = 4, top 20, bottom 224 - 20 -
    // 200 = 4, in that order.
    const ::Window frame = XCreateSimpleWindow(injector, DefaultRootWindow(injector), 96, 60, 308, 224, 0, 0, 0x3c5a78);
    XMapWindow(injector, frame);
    XReparentWindow(injector, xid, frame, 4, 20);
    XSync(injector, False);
    EXPECT_TRUE(RunUntil([&] {
        return window->GetFrameExtents() == FrameExtents{4, 4, 20, 4} && window->ClientToScreen({0, 0}) == Point{100, 80};
    })) << "frame " << window->GetFrameExtents().left << "," << window->GetFrameExtents().top;

    XMoveWindow(injector, frame, 300, 250);
    XSync(injector, False);
    // The frame's new corner plus the client's place in it: 300 + 4 and 250 + 20.
    EXPECT_TRUE(RunUntil([&] { return window->ClientToScreen({0, 0}) == Point{304, 270}; }));
    XResizeWindow(injector, frame, 308, 230);
    XSync(injector, False);
    // Only the frame grew, by 6 rows, and they all fall below the client: 230 - 20 - 200 = 10.
    EXPECT_TRUE(RunUntil([&] { return window->GetFrameExtents() == FrameExtents{4, 4, 20, 10}; }));

    // Xlib takes 32 bit properties as an array of long, even where long has 64 bits. The values
    // differ from those of the tree, so the check shows that the written property wins.
    const long written[4] = {5, 5, 25, 5};
    XChangeProperty(injector, xid, XInternAtom(injector, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(written), 4);
    XSync(injector, False);
    EXPECT_TRUE(RunUntil([&] { return window->GetFrameExtents() == FrameExtents{5, 5, 25, 5}; }));
    // The window goes before the frame, because destroying the frame would also destroy the client
    // window inside it.
    window.reset();
    XDestroyWindow(injector, frame);
    XSync(injector, False);
}

TEST_F(X11Windows, window_properties_tell_the_window_manager_what_the_window_is)
{
    Recorder events;
    WindowOptions mainOptions;
    mainOptions.className = "Kestrel2ProgramEditorMainWindowClass";
    mainOptions.title = "Kestrel II – Program";
    mainOptions.resizable = true;
    mainOptions.minimizeBox = true;
    auto owner = Make(events, {10, 10, 300, 200}, mainOptions);
    WindowOptions dialogOptions;
    dialogOptions.kind = WindowKind::Dialog;
    dialogOptions.owner = owner.get();
    dialogOptions.modal = true;
    auto dialog = Make(events, {20, 20, 100, 80}, dialogOptions);
    const IconImage icon{2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF}};
    owner->SetIcons(std::span<const IconImage>(&icon, 1));
    system->GetPointerPosition();

    const auto ownerXid = static_cast<::Window>(owner->GetNativeHandle());
    const auto dialogXid = static_cast<::Window>(dialog->GetNativeHandle());
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(injector, ownerXid, &hint));
    EXPECT_STREQ(hint.res_class, "Kestrel2ProgramEditorMainWindowClass");
    XFree(hint.res_name);
    XFree(hint.res_class);

    // Reads a property as numbers, one for each item. A property that is absent or has another
    // type gives an empty list, so a wrong type fails the comparison just as a wrong value does.
    auto readProperty = [&](::Window xid, const char* name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(injector, xid, XInternAtom(injector, name, False), 0, 1024, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data)
        {
            // Format 32 arrives as an array of long. The mask removes a sign extended into the
            // upper half, so that 0x80FFFFFF compares equal to the positive constant; other
            // formats are read byte by byte.
            if (format == 32)
                for (unsigned long i = 0; i < count; ++i)
                    values.push_back(reinterpret_cast<long*>(data)[i] & 0xFFFFFFFFL);
            else
                for (unsigned long i = 0; i < count; ++i)
                    values.push_back(data[i]);
            XFree(data);
        }
        return values;
    };
    // Every window's position is its client area's corner, all its life: given a placement, asked
    // for a place, a main window or a dialog, another program's move lands it the same way.
    auto gravity = [&](::Window xid) {
        // Gives -1 when the hints are missing or do not state a gravity, a value no real gravity
        // has.
        XSizeHints hints{};
        long supplied = 0;
        return XGetWMNormalHints(injector, xid, &hints, &supplied) && (hints.flags & PWinGravity) ? hints.win_gravity
                                                                                                : -1;
    };
    EXPECT_EQ(gravity(ownerXid), StaticGravity);
    EXPECT_EQ(gravity(dialogXid), StaticGravity);
    dialog->SetPlacement({ShowCommand::ShowNormal, {30, 30, 100, 80}, FrameExtents{}});
    owner->SetClientRect({20, 20, 300, 200});
    system->GetPointerPosition();
    EXPECT_EQ(gravity(dialogXid), StaticGravity);
    EXPECT_EQ(gravity(ownerXid), StaticGravity);

    const auto name = readProperty(ownerXid, "_NET_WM_NAME", XInternAtom(injector, "UTF8_STRING", False));
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string(mainOptions.title));
    // WM_NAME, for window managers without _NET_WM_NAME, holds what Xlib's own conversion makes:
    // STRING for plain text, compound text for the rest.
    for (const char* title : {"Kestrel II – Program", "Brightwave", "Tab\there", ""})
    {
        // A title with a dash outside Latin-1, a plain one, one with a control character and an
        // empty one: each may take another way through the conversion, and both encoding and bytes
        // must match.
        owner->SetTitle(title);
        system->GetPointerPosition(); // a round trip: the title has reached the server
        char* list[] = {const_cast<char*>(title)};
        XTextProperty expected{};
        // The conversion returns Success, which is zero, or the number of characters it could not
        // convert; only negative results are errors.
        ASSERT_GE(Xutf8TextListToTextProperty(injector, list, 1, XStdICCTextStyle, &expected), Success) << title;
        XTextProperty written{};
        ASSERT_TRUE(XGetWMName(injector, ownerXid, &written)) << title;
        EXPECT_EQ(written.encoding, expected.encoding) << title;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.value), written.nitems),
                  std::string(reinterpret_cast<const char*>(expected.value), expected.nitems))
            << title;
        XFree(expected.value);
        XFree(written.value);
    }
    // The icon is stored as width, height and then the pixels row by row, so 2 x 2 makes six
    // numbers.
    EXPECT_EQ(readProperty(ownerXid, "_NET_WM_ICON", XA_CARDINAL),
              (std::vector<long>{2, 2, 0xFFFF0000L, 0xFF00FF00L, 0xFF0000FFL, 0x80FFFFFFL}));
    EXPECT_EQ(readProperty(dialogXid, "WM_TRANSIENT_FOR", XA_WINDOW), (std::vector<long>{long(ownerXid)}));
    EXPECT_EQ(readProperty(dialogXid, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              (std::vector<long>{long(XInternAtom(injector, "_NET_WM_WINDOW_TYPE_DIALOG", False))}));
    EXPECT_EQ(readProperty(dialogXid, "_NET_WM_STATE", XA_ATOM),
              (std::vector<long>{long(XInternAtom(injector, "_NET_WM_STATE_MODAL", False))}));
    const auto protocols = readProperty(dialogXid, "WM_PROTOCOLS", XA_ATOM);
    for (const char* protocol : {"WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        EXPECT_NE(std::find(protocols.begin(), protocols.end(), long(XInternAtom(injector, protocol, False))), protocols.end())
            << protocol;
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(injector, dialogXid, &hints, &supplied));
    // Minimum and maximum are both set to the client size, 100 x 80; one number of each is
    // checked.
    EXPECT_EQ(hints.min_width, 100) << "a window that is not resizable has one size";
    EXPECT_EQ(hints.max_height, 80);
    // The Motif functions (move 4, resize 2, minimise 8, maximise 16, close 32): no maximise
    // without a maximise box, no sizing for a fixed frame.
    const Atom motif = XInternAtom(injector, "_MOTIF_WM_HINTS", False);
    const auto ownerMotif = readProperty(ownerXid, "_MOTIF_WM_HINTS", motif);
    const auto dialogMotif = readProperty(dialogXid, "_MOTIF_WM_HINTS", motif);
    ASSERT_EQ(ownerMotif.size(), 5u);
    ASSERT_EQ(dialogMotif.size(), 5u);
    // The second number holds the functions. The owner can be sized and minimised but has no
    // maximise box: 4 + 2 + 8 + 32 = 46. The dialog may be moved and closed: 36.
    EXPECT_EQ(ownerMotif[1], 4 | 2 | 8 | 32);
    EXPECT_EQ(dialogMotif[1], 4 | 32);

    // The close box of a window manager arrives as a close request.
    ShowAndWait(*owner, events, false);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = ownerXid;
    close.xclient.message_type = XInternAtom(injector, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(injector, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it has selected.
    XSendEvent(injector, ownerXid, False, NoEventMask, &close);
    XFlush(injector);
    EXPECT_TRUE(RunUntil([&] { return !events.trace.empty(); }));
    EXPECT_EQ(Join(events.trace), "close");
}

TEST_F(X11Windows, density_work_area_and_cursors_come_from_the_server)
{
    const int screen = DefaultScreen(injector);
    // Pixels divided by the width in inches: 1920 pixels over 508 mm, or 20 inches, make 96.
    const int physical = int(std::lround(DisplayWidth(injector, screen) * 25.4 / DisplayWidthMM(injector, screen)));
    // With a desktop's resources already in place, the steps that would overwrite or delete them
    // are skipped, and the density is not compared with the physical one.
    const bool hasResources = XResourceManagerString(injector) != nullptr;
    if (!hasResources)
    {
        EXPECT_EQ(system->GetDensity(), physical);
    }
    EXPECT_EQ(system->GetScreenRect(), (Rect{0, 0, DisplayWidth(injector, screen), DisplayHeight(injector, screen)}));

    // The resources' Xft.dpi wins; it is read when the display is opened.
    const Atom resources = XInternAtom(injector, "RESOURCE_MANAGER", False);
    const std::string text = "Xft.dpi:\t144\n";
    if (!hasResources)
    {
        XChangeProperty(injector, DefaultRootWindow(injector), resources, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        long area[4] = {0, 30, 1000, 700};
        XChangeProperty(injector, DefaultRootWindow(injector), XInternAtom(injector, "_NET_WORKAREA", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
        XSync(injector, False);
        WindowStatus status;
        // The system from SetUp was opened before the property existed, so a second one is needed
        // to see 144.
        auto second = WindowSystem::Open(status);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetDensity(), 144);
        EXPECT_EQ(second->GetWorkArea(), (Rect{0, 30, 1000, 700}));
        second.reset();
        // The root window outlives this test, so what was written there is taken away again; the
        // next check also counts on there being no work area.
        XDeleteProperty(injector, DefaultRootWindow(injector), resources);
        XDeleteProperty(injector, DefaultRootWindow(injector), XInternAtom(injector, "_NET_WORKAREA", False));
        XSync(injector, False);
    }
    EXPECT_EQ(system->GetWorkArea(), system->GetScreenRect()) << "without a desktop the work area is the screen";
    // Kept, and read again once a desktop writes it anew or takes it away.
    const Atom workArea = XInternAtom(injector, "_NET_WORKAREA", False);
    long panel[4] = {0, 0, 900, 600};
    XChangeProperty(injector, DefaultRootWindow(injector), workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(panel), 4);
    XSync(injector, False);
    EXPECT_TRUE(RunUntil([&] { return system->GetWorkArea() == Rect{0, 0, 900, 600}; }));
    XDeleteProperty(injector, DefaultRootWindow(injector), workArea);
    XSync(injector, False);
    EXPECT_TRUE(RunUntil([&] { return system->GetWorkArea() == system->GetScreenRect(); }));

    const CursorId beam = system->LoadCursor("UI_CURSOR_IBEAM");
    const CursorId wait = system->LoadCursor("UI_CURSOR_WAIT");
    EXPECT_NE(beam, 0u);
    EXPECT_NE(wait, 0u);
    EXPECT_NE(beam, wait);
    // Loading the same name twice gives the same id. Zero stands both for the ordinary arrow and
    // for a name that is not known.
    EXPECT_EQ(system->LoadCursor("UI_CURSOR_IBEAM"), beam);
    EXPECT_EQ(system->LoadCursor("UI_CURSOR_ARROW"), 0u);
    EXPECT_EQ(system->LoadCursor("no such cursor"), 0u);
    IconImage drop{32, 32, std::vector<std::uint32_t>(32 * 32, 0x80000000)};
    EXPECT_NE(system->CreateCursor(drop, {16, 8}), 0u);
    // A picture without pixels is refused with zero instead of becoming a cursor.
    EXPECT_EQ(system->CreateCursor(IconImage{}, {0, 0}), 0u);

    // The pointer moves where it is sent; hiding and showing keep a count.
    ASSERT_TRUE(system->SetPointerPosition({123, 77}));
    EXPECT_EQ(system->GetPointerPosition(), (Point{123, 77}));
    // The count starts at 0, so hiding gives -1 and showing brings it back to 0.
    EXPECT_EQ(system->ShowPointer(false), -1);
    EXPECT_EQ(system->ShowPointer(true), 0);
}

} // namespace

namespace
{

TEST_F(X11Windows, the_drop_cursors_are_the_programs_pictures_with_their_hot_spot)
{
    // A 32 x 32 picture in the place of the program's cursor resource.
    auto picture = PixelSurface::Create(32, 32);
    {
        Canvas canvas(*picture);
        // An opaque bar over columns 16 to 23 and rows 8 to 23; the rest of the picture stays
        // transparent. Its top left corner is also the hot spot expected below.
        canvas.FillRect(16, 8, 8, 16, 0xFF000000);
    }
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char folder[] = "/tmp/vx-cursor-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/102.png";
    ASSERT_TRUE(picture->WritePng(path));
    std::vector<std::uint8_t> png;
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // The character is kept in an int so that the byte 255, which a PNG may contain, is not
        // taken for the end of the file.
        for (int c; (c = std::fgetc(file)) != EOF;)
            png.push_back(std::uint8_t(c));
        std::fclose(file);
    }
    // The bytes are in memory by now, so the file and its folder are removed before any later
    // check can end the test.
    std::remove(path.c_str());
    rmdir(folder);
    auto registration = RegisterResource(kCursorResourceType, "102", png);

    Recorder events;
    auto window = Make(events, {400, 300, 100, 100});
    ShowAndWait(*window, events, false);
    const CursorId drop = system->LoadCursor("UI_CURSOR_DROP_MOVE");
    ASSERT_NE(drop, 0u);
    window->SetCursor(drop);
    // The window covers 400 to 499 across and 300 to 399 down, so this puts the pointer inside it.
    // The server shows a window's cursor only while the pointer is there.
    XTestFakeMotionEvent(injector, DefaultScreen(injector), 450, 350, CurrentTime);
    XSync(injector, False);
    system->GetPointerPosition();
    // Reads back the cursor the server is showing at the moment, so size, hot spot and pixels are
    // checked as they arrived there.
    XFixesCursorImage* shown = XFixesGetCursorImage(injector);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 32);
    EXPECT_EQ(shown->height, 32);
    EXPECT_EQ(shown->xhot, 16);
    EXPECT_EQ(shown->yhot, 8);
    // Pixels lie row by row, one unsigned long each: row 10, column 18 is inside the bar, and row
    // 2, column 2 is outside. Only the alpha byte is compared.
    EXPECT_EQ(shown->pixels[10 * 32 + 18] & 0xFF000000UL, 0xFF000000UL) << "the picture's black bar";
    EXPECT_EQ(shown->pixels[2 * 32 + 2] & 0xFF000000UL, 0UL) << "transparent elsewhere";
    XFree(shown);
}

} // namespace

namespace
{

TEST_F(X11Windows, an_error_from_the_server_is_logged_and_the_program_goes_on)
{
    auto capture = std::make_shared<Testing::CapturingDebugOutput>();
    auto previous = GetDebugOutput();
    SetDebugOutput(capture);
    Recorder events;
    auto window = Make(events, {10, 10, 50, 50});
    // A round trip, so that the window exists on the server before another connection destroys it.
    system->GetPointerPosition();
    // Another client removes the window under us; our next requests on it fail.
    XDestroyWindow(injector, static_cast<::Window>(window->GetNativeHandle()));
    XSync(injector, False);
    window->SetTitle("gone");
    // Requests such as setting a title get no answer, so their errors come back later. This round
    // trip brings them in while the capture is still installed.
    system->GetPointerPosition();
    // Taking down a window the server no longer has must also pass without ending the program.
    window.reset();
    system->GetPointerPosition();
    SetDebugOutput(previous);
    std::string logged;
    for (const auto& piece : capture->DebuggerPieces())
        logged += piece;
    EXPECT_NE(logged.find("X error: BadWindow"), std::string::npos) << logged;
    EXPECT_EQ(system->GetScreenRect().width, DisplayWidth(injector, DefaultScreen(injector))) << "still connected";
}

} // namespace
