#include "Placement.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace EndToEnd
{

std::string Text(const Point& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

std::string Text(const Rect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

std::string SettingName(const ::testing::TestParamInfo<Setting>& info)
{
    const Setting& setting = info.param;
    return (setting.name.empty() ? std::string(NameOf(setting.manager)) + "_" + std::to_string(setting.dpi)
                                 : setting.name) +
           (setting.busy ? "_busy" : "");
}

void PrintTo(const Setting& setting, std::ostream* out)
{
    *out << NameOf(setting.manager);
    for (const std::string& option : setting.options)
        *out << " " << option;
    *out << " at " << setting.dpi << " dpi";
    if (!setting.screen.empty())
        *out << " on a " << setting.screen << " screen of its own";
    if (setting.panel)
        *out << " beside a " << setting.panel << " px panel";
    if (setting.busy)
        *out << ", every core busy";
}

const char* NameOf(Ending ending)
{
    return ending == Ending::Close ? "Alt+F4" : "SIGTERM";
}

int Shown::Around(Side side) const
{
    if (frame.size() == 4)
        return border + static_cast<int>(frame[side]);
    switch (side)
    {
    case kLeft: return client.x - outer.x;
    case kRight: return outer.x + outer.width - (client.x + client.width);
    case kTop: return client.y - outer.y;
    case kBottom: return outer.y + outer.height - (client.y + client.height);
    }
    return 0;
}

Rect Shown::FrameRect() const
{
    return {client.x - Around(kLeft), client.y - Around(kTop), client.width + Around(kLeft) + Around(kRight),
            client.height + Around(kTop) + Around(kBottom)};
}

std::string Text(const Shown& shown)
{
    std::string frame;
    for (long extent : shown.frame)
        frame += " " + std::to_string(extent);
    return Text(shown.client) + (frame.empty() ? " without frame extents" : " in a frame of" + frame) +
           (shown.border ? ", with a border of " + std::to_string(shown.border) : "") + ", the frame at " +
           Text(shown.outer) +
           (shown.maximised ? ", maximised" : "");
}

std::string Placement::DisplayName() const
{
    return m_server ? m_server->Name() : EditorEndToEndBase::DisplayName();
}

void Placement::SetUp()
{
    const Setting& setting = GetParam();
    if (setting.busy)
        m_busy.emplace(kBusyLimit);
    if (!setting.screen.empty())
    {
        m_server.emplace(setting.screen, setting.dpi);
        if (!m_server->Installed())
            GTEST_SKIP() << m_server->Failure();
        ASSERT_TRUE(m_server->Running()) << m_server->Failure();
        // The manager, and every connection of the test's, to the test's own server; and the
        // display lock the manager takes as it starts is that server's: no pair of the run's pool.
        m_serverDisplay.emplace("DISPLAY", m_server->Name());
        m_noPool.emplace("VX_TEST_DISPLAYS", nullptr);
    }
    m_current = setting.manager;
    if (m_current != WindowManager::Absent)
    {
        StartManager(m_current, setting.options);
        if (HasFatalFailure())
            return;
        if (setting.panel && !DisplayName().empty())
        {
            m_panel.emplace(DisplayName(), setting.panel * Scale());
            ASSERT_TRUE(m_panel->Standing()) << NameOf(m_current) << ": " << m_panel->Failure();
        }
    }
    EditorEndToEndBase::SetUp();
}

void Placement::TearDown()
{
    m_busy.reset();
    EditorEndToEndBase::TearDown();
    m_panel.reset();
    m_manager.reset();
    m_noPool.reset();
    m_serverDisplay.reset();
    m_server.reset();
}

void Placement::StartManager(WindowManager manager, const std::vector<std::string>& options)
{
    const std::string display = DisplayName();
    if (display.empty())
        return;
    m_manager.emplace(manager, display, options);
    m_current = manager;
    ASSERT_TRUE(m_manager->Running()) << m_manager->Failure();
}

Shown Placement::Start(Ending ending, const Wanted& wanted, const Act& act, const std::string& picture,
                       const Act& atShow)
{
    Shown shown;
    std::optional<bool> ended; // once the end was asked for
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!over.wait_for(lock, kStartLimit, [&] { return done; }))
            EndStuckEditor();
    });
    EXPECT_EQ(RunEditor([&](Driver& driver) {
                  WindowManagerView view;
                  ASSERT_TRUE(view.Connected());
                  const ::Window main = view.Find(kMainClass);
                  ASSERT_NE(main, 0u);
                  // Read while a connection holds the server: one without a manager resets
                  // when its last client goes, and turns connections away meanwhile.
                  m_screen = view.Screen();
                  m_area = view.WorkArea();
                  EXPECT_TRUE(Driver::WaitUntil([&] { return Framed(view, main); }, 10000))
                      << NameOf(m_current) << " did not frame the window";
                  if (atShow)
                      atShow(driver, view, main);
                  shown = Rest(driver, view, main, wanted);
                  if (act)
                      act(driver, view, main);
                  if (!picture.empty())
                  {
                      const Rect seen = VX::Platform::Intersect(view.OuterRect(main), view.Screen());
                      EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/" + picture, seen));
                  }
                  if (ending == Ending::Close)
                      view.PressAltF4(main, FocusFollowsPointer(m_current));
                  else
                      ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
                  ended = Driver::WaitUntil([&] { return !driver.OnUi([] {}); }, 20000);
              }),
              0);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    over.notify_all();
    watchdog.join();
    EXPECT_NE(ended, false) << NameOf(ending) << " did not end the editor";
    return shown;
}

Shown Placement::WatchedStart(Trail& trail, Ending ending, const Wanted& wanted, const Act& act,
                              const std::string& picture, const Act& atShow)
{
    FrameWatch watch(kMainClass);
    EXPECT_TRUE(watch.Watching()) << "no connection to watch the window from";
    return Start(
        ending, wanted,
        [&](Driver& driver, WindowManagerView& view, ::Window main) {
            trail = watch.Stop(main);
            if (act)
                act(driver, view, main);
        },
        picture, atShow);
}

void Placement::ExpectStaticGravity(const Trail& trail, int start)
{
    EXPECT_EQ(trail.gravity, StaticGravity) << "start " << start << ": " << trail.Text();
}

void Placement::ExpectShownOnce(const Trail& trail, const Shown& shown, int start) const
{
    // A window as wide as the work area whose frame is wider hangs off it by its side borders: it is
    // mapped with its frame's corner on the area, which every manager takes, and moved once mapped.
    const std::size_t places =
        shown.client.width <= m_area.width && shown.FrameRect().width > m_area.width ? 2 : 1;
    const auto within = [&](const std::vector<Point>& trail) { return !trail.empty() && trail.size() <= places; };
    EXPECT_TRUE(within(trail.frame) && within(trail.client))
        << "start " << start << " under " << NameOf(m_current) << ": the window "
        << (trail.frame.empty() || trail.client.empty() ? "was not seen from its map on" : "moved after it showed")
        << (places == 2 ? " more than once, hanging off the work area " + Text(m_area) + " by its side borders" : "")
        << ": " << trail.Text() << "; it rests at " << Text(shown);
}

Shown Placement::Rest(Driver& driver, WindowManagerView& view, ::Window main, const Wanted& wanted)
{
    Shown now = Look(view, main);
    int unchanged = 0;
    Driver::WaitUntil(
        [&] {
            driver.Settle();
            const Shown next = Look(view, main);
            unchanged = next == now && driver.MainWindowSettled() ? unchanged + 1 : 0;
            now = next;
            return unchanged >= 2 && (!wanted || wanted(now));
        },
        8000);
    return now;
}

Shown Placement::Look(WindowManagerView& view, ::Window main)
{
    return {view.ClientRect(main), view.FrameExtents(main), view.BorderWidth(main), view.OuterRect(main),
            view.IsMaximised(main)};
}

namespace
{

struct Size
{
    int width, height;
};

// The picture's size in a work area that may be too small for it and the title bar above it: in a
// narrower one, the window is cut so that its frame lies on the area.
Size PictureIn(const Rect& area, const Shown& shown, int scale)
{
    const int sides = shown.Around(Shown::kLeft) + shown.Around(Shown::kRight);
    return {1280 * scale > area.width ? area.width - sides : 1280 * scale,
            std::min(550 * scale, area.height - shown.Around(Shown::kTop))};
}

// The title bar, the frame's top band, where a person can take it in that rectangle: its top edge
// in it, and nothing but the side borders beyond its left or right edge.
void ExpectTitleBarIn(const Rect& within, const char* what, const Shown& shown, int start)
{
    const Rect frame = shown.FrameRect();
    const int top = shown.Around(Shown::kTop);
    EXPECT_TRUE(frame.y >= within.y && frame.y + top <= within.y + within.height)
        << "start " << start << ": the title bar spans y " << frame.y << " to " << frame.y + top << ", off the "
        << what << " " << within.y << " to " << within.y + within.height << "; the window at " << Text(shown);
    EXPECT_TRUE(frame.x >= within.x - shown.Around(Shown::kLeft) &&
                frame.x + frame.width <= within.x + within.width + shown.Around(Shown::kRight))
        << "start " << start << ": the title bar spans x " << frame.x << " to " << frame.x + frame.width
        << ", more than its side borders beyond the " << what << " " << within.x << " to "
        << within.x + within.width << "; the window at " << Text(shown);
}

} // namespace

bool Placement::PictureWhole(const Shown& shown) const
{
    const Size picture = PictureIn(m_area, shown, Scale());
    return Tiles(m_current) ||
           (shown.client.width == picture.width && shown.client.height == picture.height &&
            VX::Platform::Intersect(shown.client, m_area) == shown.client);
}

void Placement::ExpectPictureWhole(const Shown& shown, int start) const
{
    const Size picture = PictureIn(m_area, shown, Scale());
    EXPECT_TRUE(PictureWhole(shown)) << "start " << start << ": the window shows at " << Text(shown) << ", not the "
                                     << picture.width << "x" << picture.height << " picture whole on the "
                                     << m_screen.width << "x" << m_screen.height << " screen, work area "
                                     << Text(m_area);
}

void Placement::ExpectTitleBarOnScreen(const Shown& shown, int start) const
{
    ExpectTitleBarIn(Screen(), "screen's", shown, start);
}

void Placement::ExpectTitleBarInWorkArea(const Shown& shown, int start) const
{
    ExpectTitleBarIn(WorkArea(), "work area's", shown, start);
}

Shown Placement::FirstStart()
{
    Trail trail;
    const Shown first = WatchedStart(trail, Ending::Close, [&](const Shown& now) { return PictureWhole(now); });
    if (Stuck())
        return first;
    ExpectStaticGravity(trail, 1);
    EXPECT_FALSE(first.client.IsEmpty()) << "the first start showed no window";
    ExpectPictureWhole(first, 1);
    ExpectTitleBarOnScreen(first, 1);
    return first;
}

Shown Placement::StartAsTheFirst(int start, const Shown& first, Ending previous, Ending ending, const Act& act,
                                 const std::string& picture)
{
    Trail trail;
    const Shown shown = WatchedStart(
        trail, ending,
        [&](const Shown& now) {
            return now.client == first.client && now.FrameCorner() == first.FrameCorner() && PictureWhole(now);
        },
        act, picture);
    if (Stuck())
        return shown;
    ExpectStaticGravity(trail, start);
    ExpectShownOnce(trail, shown, start);
    EXPECT_EQ(shown.client, first.client) << "start " << start << " after " << NameOf(previous)
                                          << ": the window shows at " << Text(shown) << ", the first start at "
                                          << Text(first);
    // The frame too stands where it stood: one that moves by its sides at every start walks off
    // the screen.
    EXPECT_TRUE(shown.FrameCorner() == first.FrameCorner())
        << "start " << start << " after " << NameOf(previous) << ": the frame's corner at "
        << Text(shown.FrameCorner()) << ", at the first start at " << Text(first.FrameCorner()) << "; the window at "
        << Text(shown) << ", at the first start at " << Text(first);
    ExpectPictureWhole(shown, start);
    ExpectTitleBarOnScreen(shown, start);
    return shown;
}

void Placement::MoveAsAPager(Driver& driver, WindowManagerView& view, ::Window main, Shown& before, Shown& moved)
{
    before = Look(view, main);
    // Right and down as far as the frame stays in the work area: a window that sticks out is
    // pulled back into it at the next start.
    const Rect frame = before.FrameRect(), area = view.WorkArea();
    const int right = std::clamp(area.x + area.width - (frame.x + frame.width), 0, 40 * Scale());
    const int down = std::clamp(area.y + area.height - (frame.y + frame.height), 0, 60 * Scale());
    MoveFrameAsAPager(driver, view, main, {before.FrameCorner().x + right, before.FrameCorner().y + down}, moved);
}

void Placement::MoveFrameAsAPager(Driver& driver, WindowManagerView& view, ::Window main, Point target, Shown& moved)
{
    const Shown before = Look(view, main);
    const Point by{target.x - before.FrameCorner().x, target.y - before.FrameCorner().y};
    XMoveWindow(view.Get(), main, before.client.x + by.x, before.client.y + by.y);
    XSync(view.Get(), False);
    ASSERT_TRUE(Driver::WaitUntil(
        [&] {
            const Rect now = view.ClientRect(main);
            return now.x != before.client.x || now.y != before.client.y;
        },
        10000))
        << NameOf(GetParam().manager) << " did not move the window";
    moved = Rest(driver, view, main);
    // The position is the client area's or the frame's corner as the window's gravity says,
    // and some managers take it as the frame's whatever it says (pekwm, lwm): where the
    // frame went elsewhere, it is asked again, by the difference.
    const Point off{moved.FrameCorner().x - target.x, moved.FrameCorner().y - target.y};
    if (off.x != 0 || off.y != 0)
    {
        XMoveWindow(view.Get(), main, before.client.x + by.x - off.x, before.client.y + by.y - off.y);
        XSync(view.Get(), False);
        moved = Rest(driver, view, main, [&](const Shown& now) { return now.FrameCorner() == target; });
    }
    EXPECT_TRUE(moved.FrameCorner() == target)
        << "moved from " << Text(before) << " to put the frame's corner at " << Text(target)
        << ", the window rests at " << Text(moved);
}

void Placement::ExpectBackWhereMoved(int start, const Shown& before, const Shown& moved)
{
    const Shown back = Start(Ending::Close, [&](const Shown& now) { return now.client == moved.client; });
    if (Stuck())
        return;
    EXPECT_EQ(back.client, moved.client) << "start " << start << ": moved from " << Text(before) << " to "
                                         << Text(moved) << ", back at " << Text(back);
    ExpectTitleBarOnScreen(back, start);
}

void Placement::ExpectMaximiseKept()
{
    const char* manager = NameOf(GetParam().manager);
    Shown before, maximised;
    // Maximised, the window stands elsewhere: larger, or (where the manager keeps its largest size)
    // moved into the work area's corner or middle.
    const auto isMaximised = [&](const Shown& now) { return now.maximised && now.client != before.client; };
    Start(Ending::Close, {}, [&](Driver& driver, WindowManagerView& view, ::Window main) {
        before = Look(view, main);
        view.Maximise(main, true);
        maximised = Rest(driver, view, main, isMaximised);
    });
    if (Stuck())
        return;
    ASSERT_TRUE(isMaximised(maximised))
        << manager << " did not maximise the window at " << Text(before) << ": it shows at " << Text(maximised);

    const auto back = [&](const Shown& now) { return now.maximised && now.client == maximised.client; };
    Shown restored;
    Ending previous = Ending::Close;
    for (int start = 2; start <= 3; ++start)
    {
        const Ending ending = start == 2 ? Ending::Terminate : Ending::Close;
        Act unmaximise;
        if (start == 3)
            unmaximise = [&](Driver& driver, WindowManagerView& view, ::Window main) {
                view.Maximise(main, false);
                restored = Rest(driver, view, main, [&](const Shown& now) {
                    return !now.maximised && now.client == before.client;
                });
            };
        // The window maximised as a start opens it, to look at.
        const Shown shown = Start(ending, back, unmaximise, start == 2 ? Picture("maximised") : std::string());
        if (Stuck())
            return;
        EXPECT_TRUE(back(shown)) << "start " << start << " after " << NameOf(previous) << ": the window shows at "
                                 << Text(shown) << ", maximised at " << Text(maximised);
        previous = ending;
    }
    EXPECT_TRUE(!restored.maximised && restored.client == before.client)
        << "un-maximised under " << manager << ", the window shows at " << Text(restored)
        << ", before maximising at " << Text(before);

    const Shown last = Start(Ending::Close, [&](const Shown& now) { return now.client == before.client; });
    EXPECT_TRUE(!last.maximised && last.client == before.client)
        << "start 4 after un-maximising: the window shows at " << Text(last) << ", before maximising at "
        << Text(before);
}

void Placement::ExpectMaximiseUndone()
{
    const char* manager = NameOf(GetParam().manager);
    Shown before, maximised, restored;
    const auto isMaximised = [&](const Shown& now) { return now.maximised && now.client != before.client; };
    const auto isBack = [&](const Shown& now) {
        return !now.maximised && now.client == before.client && now.FrameCorner() == before.FrameCorner();
    };
    Start(Ending::Close, {}, [&](Driver& driver, WindowManagerView& view, ::Window main) {
        before = Look(view, main);
        view.Maximise(main, true);
        maximised = Rest(driver, view, main, isMaximised);
        if (!isMaximised(maximised))
            return;
        view.Maximise(main, false);
        restored = Rest(driver, view, main, isBack);
    });
    if (Stuck())
        return;
    ASSERT_TRUE(isMaximised(maximised))
        << manager << " did not maximise the window at " << Text(before) << ": it shows at " << Text(maximised);
    EXPECT_TRUE(isBack(restored)) << "maximised at " << Text(maximised) << " and un-maximised in the same start under "
                                  << manager << ", the window shows at " << Text(restored)
                                  << ", before maximising at " << Text(before);

    const Shown next = Start(Ending::Close, isBack);
    EXPECT_TRUE(isBack(next)) << "start 2 after un-maximising: the window shows at " << Text(next)
                              << ", before maximising at " << Text(before);
}

std::string Placement::Picture(const std::string& what) const
{
    const Setting& setting = GetParam();
    return what + "-" + NameOf(setting.manager) + (setting.name.empty() ? "" : "-" + setting.name) +
           (setting.busy ? "-busy" : "") + "-" + std::to_string(setting.dpi) + ".png";
}

void Placement::EndStuckEditor()
{
    m_stuck = true;
    WindowManagerView view;
    const ::Window main = view.Connected() ? view.Find(kMainClass) : 0;
    const WindowManagerView::Activity activity =
        main ? view.Watch(main, std::chrono::seconds(3)) : WindowManagerView::Activity{};
    ADD_FAILURE() << "the editor still runs " << kStartLimit.count() << " s after its start, its window with "
                  << activity.Text()
                  << (m_manager ? std::string("; ") + NameOf(m_current) + " is stopped so that the editor ends"
                                : "");
    if (m_manager)
        m_manager->Stop();
}

bool Placement::Framed(WindowManagerView& view, ::Window main) const
{
    switch (m_current)
    {
    case WindowManager::Absent: return true;
    case WindowManager::Openbox:
    {
        // Only "HighDPI" has a maximise box; at 96 dpi the window gives up its resize handle
        // once openbox has offered to maximise it, and openbox draws the frame anew.
        const auto actions = view.AllowedActions(main);
        return actions && WindowManagerView::OffersMaximise(*actions) == (Scale() == 2) &&
               !view.FrameExtents(main).empty();
    }
    case WindowManager::Fluxbox: return view.AllowedActions(main) && !view.FrameExtents(main).empty();
    case WindowManager::Icewm:
    {
        // icewm offers to maximise any window without a largest size, which "HighDPI" is.
        const auto actions = view.AllowedActions(main);
        return actions && WindowManagerView::OffersMaximise(*actions) == (Scale() == 2) &&
               !view.FrameExtents(main).empty() && view.Reparented(main);
    }
    // fvwm3 and xfwm4 write the frame as they reparent the window.
    case WindowManager::Fvwm3:
    case WindowManager::Xfwm4: return view.Reparented(main) && !view.FrameExtents(main).empty();
    // awesome writes the frame once it manages the window.
    case WindowManager::Awesome: return !view.FrameExtents(main).empty();
    // rulewm writes the frame as it maps the window, 300 ms after, or never, as its options say.
    case WindowManager::Rulewm:
        return view.Reparented(main) && (Option("--extents") == "no" || !view.FrameExtents(main).empty());
    // They write no frame: the frame they put the window in is all they add. i3 writes the
    // frame only when asked for it before the window shows.
    case WindowManager::Lwm:
    case WindowManager::Wm2:
    case WindowManager::Pekwm:
    case WindowManager::I3: return view.Reparented(main);
    // Neither writes a frame, an action or a selection: the border is all they add, set
    // before the window shows.
    case WindowManager::Cwm:
    case WindowManager::Bspwm: return view.BorderWidth(main) > 0;
    }
    return false;
}

std::string Placement::Option(const std::string& name) const
{
    const std::vector<std::string>& options = GetParam().options;
    const auto at = std::find(options.begin(), options.end(), name);
    return at != options.end() && at + 1 != options.end() ? *(at + 1) : std::string();
}

} // namespace EndToEnd
