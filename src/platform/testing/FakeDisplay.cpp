/*
 * Plays the display and the window manager for a WindowSystem, so window code runs without a real
 * display. Tests and the fake windows add steps to one State, shared by the display, its backends,
 * windows and box views. The loop reads them through CollectEvents, which hands over events up to
 * the next barrier, and Wait, which passes a barrier or moves the manual clock to the next
 * scheduled step. Most of a window's record of place and state changes as its events are read, not
 * when they are scheduled. Nothing here locks, so use it from one thread.
 */
#include "platform/testing/FakeDisplay.h"

#include "platform/Clock.h"
#include "platform/testing/ManualClock.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

namespace VX::Platform::Testing
{

// Owned jointly by the display, its backends, windows and box views, so a window closed after the
// FakeDisplay is gone still finds its record to erase.
struct FakeDisplay::State
{
    // Not owned, and may be null: then nothing can be scheduled, and what would come later goes
    // straight to the end of the script.
    ManualClock* clock = nullptr;
    bool failOpen = false;
    // How many of the next creations fail; each failure takes one off. failBoxes works the same
    // way for message boxes.
    int failWindows = 0;
    int failBoxes = 0;

    struct Step
    {
        enum class Kind
        {
            Event,
            // Ends a collection. It stays at the front until a Wait that would block takes it off,
            // so the loop has handled everything before it by then.
            Barrier,
            // Moves the clock in the middle of a collection. Scheduled steps that fall due by this
            // join the script at the next collection.
            Advance,
            // Runs at the start of a collection's events: if some were already collected, it waits
            // until the loop has handled them.
            Call,
            // The manager writes the window's state: the size event is made as it is read.
            State
        } kind = Kind::Event;
        WindowEvent event;
        std::uint64_t ms = 0;
        std::function<void()> call;
        // A configure of the manager's own, which the display's record does not follow.
        bool own = false;
        // A configure of the manager's doing: in the state written by the time it is read.
        bool stateNow = false;
        // Told by the display at toldAt, read by the loop only at its due time.
        bool held = false;
        // Has a meaning only when held is set. The step's due time is then toldAt plus the hold.
        std::uint64_t toldAt = 0;
    };
    // Read from the front. New steps go to the end, except the answers to message boxes, which go
    // to the front.
    std::deque<Step> script;
    // What the manager tells later: by the clock's time, then in the order it was scheduled.
    struct Later
    {
        std::uint64_t due = 0;
        std::uint64_t order = 0;
        Step step;
    };
    std::vector<Later> later;
    // Grows with each scheduled step and settles the order of steps due at the same time.
    std::uint64_t laterOrder = 0;
    ManagerTelling telling;
    std::mt19937 jitter;
    // How long a telling lies between being told and being read by the loop; 0 for no gap.
    int holdMs = 0;
    // With 0, a wait without a time limit and with nothing to wake it throws instead of hanging
    // the test.
    int realWaitLimit = 0;
    int waits = 0;
    int lastWaitTimeout = 0;

    int density = 96;
    Rect screen{0, 0, 1920, 1080};
    Rect workArea{0, 0, 1920, 1040};
    FrameExtents frame;
    bool announcesFrames = true;
    PlaceRule atMap;
    PlaceRule afterMap;
    Point pointer;
    bool pointerVisible = true;
    std::uint32_t buttons = 0;
    std::map<std::uint32_t, Detail::KeyState> keys;
    // When set, this is the answer to which window is under the pointer, whatever the rectangles
    // say; 0 can be set to mean no window.
    std::optional<WindowId> underPointer;

    std::map<WindowId, FakeWindow> windows;
    std::vector<std::string> cursors;       // id - 1 -> name
    std::vector<FakeMessageBox> boxes;
    // Indices into boxes, used as a stack: the innermost open box is last.
    std::vector<std::size_t> openBoxes;
    std::deque<int> answers;
    int boxPaints = 0;
    bool factoryInstalled = false;
    WindowSystem::Factory previousFactory;

    // Null for an unknown or destroyed window. Map nodes do not move, so the pointer stays good
    // while other windows come and go.
    FakeWindow* Find(WindowId id)
    {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }

    void Push(WindowId window, WindowEventData data)
    {
        Step step;
        step.event = {window, std::move(data)};
        script.push_back(std::move(step));
    }

    void PushCall(std::function<void()> call)
    {
        Step step;
        step.kind = Step::Kind::Call;
        step.call = std::move(call);
        script.push_back(std::move(step));
    }

    // Without a clock the time stands at 0, and Tell then schedules nothing.
    std::uint64_t Now() const { return clock ? clock->GetMilliseconds() : 0; }

    // Told delayMs from now (at once without a clock); jittered: up to the telling's jitter later.
    void At(int delayMs, Step step, bool jittered)
    {
        // A negative delay counts as 0; the callers that give negative delays a meaning of their
        // own test for them first.
        std::uint64_t due = Now() + static_cast<std::uint64_t>(std::max(delayMs, 0));
        if (jittered && telling.jitterMs > 0)
            due += static_cast<std::uint64_t>(std::uniform_int_distribution<int>(0, telling.jitterMs)(jitter));
        Tell(due, std::move(step));
    }
    // What is due now follows what is scripted by now; the rest waits for its time.
    void Tell(std::uint64_t due, Step step)
    {
        // With a hold of 30, a step due at 1050 is told at 1050 and read at 1080, and Pending
        // reports it in between. Calls are not held: they are the test's own doings, not something
        // the display tells.
        if (holdMs > 0 && clock && step.kind != Step::Kind::Call)
        {
            step.held = true;
            step.toldAt = due;
            due += static_cast<std::uint64_t>(holdMs);
        }
        if (!clock || due <= Now())
            script.push_back(std::move(step));
        else
            later.push_back({due, laterOrder++, std::move(step)});
    }
    void AtEvent(int delayMs, WindowId window, WindowEventData data, bool jittered, bool own = false)
    {
        Step step;
        step.event = {window, std::move(data)};
        step.own = own;
        At(delayMs, std::move(step), jittered);
    }
    // The server's configure of where the manager put the window: told in the order it was put.
    void AtPlace(int delayMs, WindowId window, const Rect& client)
    {
        Step step;
        // The rectangle is fixed now; the window's state is filled in when the event is read.
        step.event = {window, ConfigureEvent{client}};
        step.stateNow = true;
        std::uint64_t due = Now() + static_cast<std::uint64_t>(std::max(delayMs, 0));
        // Keeps a window's places in the order they were given. If one is due at 1050 and the next
        // is asked for at 1020, the next moves to 1050 and follows by its order number. For held
        // steps the time compared is toldAt, because Tell adds the hold again. The manager's own
        // configures take no part.
        for (const Later& other : later)
            if (other.step.event.window == window && !other.step.own && other.step.kind == Step::Kind::Event &&
                std::holds_alternative<ConfigureEvent>(other.step.event.data))
                due = std::max(due, other.step.held ? other.step.toldAt : other.due);
        Tell(due, std::move(step));
    }
    void AtState(int delayMs, WindowId window, SizeKind kind)
    {
        Step step;
        step.kind = Step::Kind::State;
        // The zero size is a placeholder, replaced by CollectEvents if the window still exists.
        step.event = {window, SizeEvent{kind, 0, 0}};
        At(delayMs, std::move(step), true);
    }
    // What the manager's own configure says of a place it gave the window.
    void AtOwn(int delayMs, WindowId window, const Rect& placed, Point asked)
    {
        // For a window placed at (104, 74), Exact tells that corner and Border tells (105, 75);
        // AskedSize keeps the corner but gives the size the program wanted instead of the one it
        // got.
        Rect told = placed;
        switch (telling.own)
        {
        case ManagerTelling::Own::None: return;
        case ManagerTelling::Own::Exact: break;
        case ManagerTelling::Own::Border:
            told.x += 1;
            told.y += 1;
            break;
        case ManagerTelling::Own::AskedSize:
            told.width = asked.x;
            told.height = asked.y;
            break;
        }
        Step step;
        step.event = {window, ConfigureEvent{told}};
        // The told rectangle can differ from the real one, so it must not reach the window's
        // record.
        step.own = true;
        step.stateNow = true;
        At(delayMs, std::move(step), true);
    }
    // Something the display has told of the window has not reached the loop yet.
    bool Pending(WindowId window) const
    {
        const std::uint64_t now = Now();
        // A step whose telling time is still ahead does not count: the display itself would not
        // know of it yet.
        return std::any_of(later.begin(), later.end(), [&](const Later& l) {
            return l.step.held && l.step.event.window == window && l.step.toldAt <= now;
        });
    }
    // The client rectangle of a window maximised to the work area in that frame.
    Rect Full(const FrameExtents& f) const
    {
        // A work area of 1920 by 1040 at (0, 0), with a frame of 4 left, right and bottom and 24
        // on top, gives a client of 1912 by 1012 at (4, 24). Sizes stay at least 1 even if the
        // frame is larger than the area.
        return {workArea.x + f.left, workArea.y + f.top, std::max(1, workArea.width - f.left - f.right),
                std::max(1, workArea.height - f.top - f.bottom)};
    }
    std::optional<std::uint64_t> NextLater() const
    {
        // The list is in order of scheduling, not of time, so the earliest is searched for. Wait
        // uses it to see how far to move the clock.
        std::optional<std::uint64_t> next;
        for (const Later& l : later)
            if (!next || l.due < *next)
                next = l.due;
        return next;
    }
    // What is due by now joins the script, in order.
    void TakeDue()
    {
        if (later.empty())
            return;
        const std::uint64_t now = Now();
        // Due steps are taken out first and sorted apart, so the remaining ones keep their places.
        std::vector<Later> due;
        for (auto it = later.begin(); it != later.end();)
            if (it->due <= now)
            {
                due.push_back(std::move(*it));
                it = later.erase(it);
            }
            else
                ++it;
        // The order number is needed because std::sort may swap equal elements, which would mix up
        // steps due in the same millisecond.
        std::sort(due.begin(), due.end(),
                  [](const Later& a, const Later& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
        for (Later& l : due)
            script.push_back(std::move(l.step));
    }

    // The client rectangle of that size the manager makes of the position last sent.
    Rect Placed(const PlaceRule& rule, const FakeWindow& w, const FrameExtents& f, Point size) const
    {
        // With FrameCorner the position sent is the frame's corner, so the client lies inside it:
        // (100, 50) with a frame of 4 left and 24 on top gives a client at (104, 74). Otherwise
        // the position is the client's own. The rule's offset is added in both cases.
        const bool corner = rule.placing == Placing::FrameCorner;
        // Limits the size so that client and frame together fit the work area; the steps below
        // then work with the reduced size.
        if (rule.fits)
            size = {std::min(size.x, std::max(1, workArea.width - f.left - f.right)),
                    std::min(size.y, std::max(1, workArea.height - f.top - f.bottom))};
        Rect placed{w.position.x + (corner ? f.left : 0) + rule.offset.x,
                    w.position.y + (corner ? f.top : 0) + rule.offset.y, size.x, size.y};
        // Looks at the frame's left and top edges only. If either lies before the work area, both
        // coordinates are replaced, and the window goes to the area's corner moved by the rule's
        // own amount.
        if (rule.onScreen && (placed.x - f.left < workArea.x || placed.y - f.top < workArea.y))
            placed = {workArea.x + f.left + rule.corner.x, workArea.y + f.top + rule.corner.y, size.x, size.y};
        if (rule.ontoArea)
        {
            // The whole frame is fitted, not the client alone. Only the resulting corner is used;
            // the size stays as it was.
            const Rect frameRect = FitToScreen({placed.x - f.left, placed.y - f.top, size.x + f.left + f.right,
                                                size.y + f.top + f.bottom},
                                               workArea);
            placed.x = frameRect.x + f.left;
            placed.y = frameRect.y + f.top;
        }
        return placed;
    }

    // The first map: the manager puts the window by its rule, frames it and tells it all.
    void Map(FakeWindow& w, bool maximised)
    {
        const Point size{w.clientRect.width, w.clientRect.height};
        // Set at once, not when the frame event is read. From here on the window counts as mapped:
        // Show does not map it again, and SetClientRect becomes a request to the manager.
        w.frame = frame;
        w.mapped = w.imposed ? *w.imposed : Placed(atMap, w, frame, size);
        int placedAt = 0;
        // The manager first shows the window in the corner of the work area and moves it to its
        // real place passMs later. A negative passMs leaves this out.
        if (telling.passMs >= 0)
        {
            AtPlace(0, w.id, {workArea.x + frame.left, workArea.y + frame.top, w.mapped.width, w.mapped.height});
            placedAt = telling.passMs;
        }
        AtPlace(placedAt, w.id, w.mapped);
        AtOwn(placedAt, w.id, w.mapped, size);
        // The frame is told by its own delay, so the program may read it before or after the
        // place.
        AtEvent(telling.frameDelayMs, w.id, FrameEvent{frame, !maximised}, true);
        // A late configure that repeats the place given at the map, whatever happened to the
        // window since. It is marked as the manager's own, so the record does not jump back. A
        // negative delay leaves it out.
        if (telling.mapConfigureDelayMs >= 0)
            AtEvent(telling.mapConfigureDelayMs, w.id, ConfigureEvent{w.mapped, SizeKind::Restored}, true, true);
        // Starts from the time of the final place, so the maximising does not overtake it.
        if (maximised)
            Maximise(w, true, placedAt);
    }

    // A request after the map: the manager answers it by its rule (a maximised window with where it
    // stands), or never.
    void Request(FakeWindow& w, const Rect& client)
    {
        const Point size{client.width, client.height};
        // A maximised window stays where it is, even with an imposed rectangle. Otherwise the
        // imposed rectangle wins over the rule. Reading the frame needs a mapped window, which
        // SetClientRect makes sure of.
        const Rect placed = w.state == SizeKind::Maximized ? w.clientRect
                            : w.imposed                   ? *w.imposed
                                                          : Placed(afterMap, w, *w.frame, size);
        if (telling.answerDelayMs < 0)
            return;
        AtPlace(telling.answerDelayMs, w.id, placed);
        AtOwn(telling.answerDelayMs, w.id, placed, size);
    }

    // Schedules a change to or from maximised; the record changes as the events are read. With
    // stepMs 20 and no delay, InSteps gives the corner at 0, the full size at 20 and the state at
    // 40. StateFirst gives the state at 0 and the full size at 20. Any other way tells all at 0,
    // place before state. Jitter may push the state and frame events later.
    void Maximise(FakeWindow& w, bool maximise, int delayMs = 0)
    {
        const FrameExtents maximisedFrame = telling.maximisedFrame.value_or(frame);
        const int step = telling.maximise == ManagerTelling::Maximise::InSteps ? telling.stepMs : 0;
        const bool stateFirst = telling.maximise == ManagerTelling::Maximise::StateFirst;
        if (maximise)
        {
            // The rectangle to return to is the one the record holds now, made by the events read
            // so far.
            w.beforeMaximise = w.clientRect;
            const Point size{w.clientRect.width, w.clientRect.height};
            const Rect full = Full(maximisedFrame);
            // State first: the place and size follow the state stepMs later.
            const int placeAt = delayMs + (stateFirst ? telling.stepMs : 0);
            if (stateFirst)
                AtState(delayMs, w.id, SizeKind::Maximized);
            // The first step moves the window to the corner of the work area with its old size and
            // its normal frame.
            if (step > 0)
                AtPlace(delayMs, w.id, {workArea.x + frame.left, workArea.y + frame.top, size.x, size.y});
            AtPlace(placeAt + step, w.id, full);
            AtOwn(placeAt + step, w.id, full, size);
            // Told as the display would: normal while the state still says so.
            AtEvent(placeAt + step, w.id, FrameEvent{maximisedFrame, !stateFirst}, true);
            if (!stateFirst)
                AtState(delayMs + 2 * step, w.id, SizeKind::Maximized);
            return;
        }
        // The manager may give back another size than the window had; the corner is still the old
        // one.
        Rect back = w.beforeMaximise;
        if (telling.restoredSize)
        {
            back.width = telling.restoredSize->x;
            back.height = telling.restoredSize->y;
        }
        // The same order as when maximising: the state goes before or after the place, but with no
        // step between them.
        if (stateFirst)
            AtState(delayMs, w.id, SizeKind::Restored);
        AtPlace(delayMs, w.id, back);
        AtOwn(delayMs, w.id, back, {back.width, back.height});
        AtEvent(delayMs, w.id, FrameEvent{frame, stateFirst}, true);
        if (!stateFirst)
            AtState(delayMs, w.id, SizeKind::Restored);
    }
};

namespace
{
// Wide enough for three of the buttons that MessageBoxButtonRect lays out: the third ends at 270.
constexpr Point kBoxSize{300, 120};

class FakeNativeWindow final : public Detail::INativeWindow
{
public:
    FakeNativeWindow(std::shared_ptr<FakeDisplay::State> state, WindowId id) : m_state(std::move(state)), m_id(id) {}
    // Erases the record, so a pointer from FindWindow is no longer good once the window is
    // destroyed.
    ~FakeNativeWindow() override { m_state->windows.erase(m_id); }

    std::uint64_t GetHandle() const override { return 0x100000 + m_id; }
    void SetTitle(std::string_view utf8) override { Record().options.title = std::string(utf8); }
    void SetClientRect(const Rect& client, Point position) override
    {
        FakeWindow& w = Record();
        // Kept before the manager answers, so tests see what was asked for even if the request is
        // never answered.
        w.requests.push_back(client);
        w.position = position;
        // Until the manager frames the window, it stands where it was sent.
        if (!w.frame)
            w.clientRect = {position.x, position.y, client.width, client.height};
        else
            m_state->Request(w, client);
    }
    Rect GetClientRectNow() const override { return Record().clientRect; }
    bool HasGeometryPending() override { return m_state->Pending(m_id); }
    std::optional<FrameExtents> GetFrameExtents(int) const override
    {
        const FakeWindow& w = Record();
        // A mapped window has a frame of its own, which may differ from the display's. Before the
        // map the general frame is the estimate, or nothing if the display does not announce
        // frames.
        if (w.frame)
            return w.frame;
        return m_state->announcesFrames ? std::optional<FrameExtents>(m_state->frame) : std::nullopt;
    }
    void Show(ShowCommand command) override
    {
        FakeWindow& w = Record();
        w.shows.push_back(command);
        // Hiding changes visibility and nothing else: the frame stays, so showing the window again
        // is not a first map.
        w.visible = command != ShowCommand::Hide;
        if (!w.visible)
            return;
        const bool maximise = command == ShowCommand::ShowMaximized;
        const bool restore = command == ShowCommand::ShowNormal || command == ShowCommand::Restore;
        // Minimising is entered in the record directly and sends no event. A window that was never
        // mapped stays unmapped and is placed by a later Show.
        if (command == ShowCommand::ShowMinimized || command == ShowCommand::Minimize ||
            command == ShowCommand::ShowMinNoActive)
            w.state = SizeKind::Minimized;
        else if (!w.frame)
            m_state->Map(w, maximise);
        else if (maximise && w.state != SizeKind::Maximized)
            m_state->Maximise(w, true);
        else if (restore && w.state != SizeKind::Restored)
            m_state->Maximise(w, false);
    }
    void BringToTop() override { ++Record().raises; }
    void SetTopMost(bool topMost) override { Record().topMost = topMost; }
    void SetEnabled(bool enabled) override { Record().enabled = enabled; }
    void SetFocus() override { ++Record().focusRequests; }
    void SetCapture(bool captured) override { Record().captured = captured; }
    void SetCursor(CursorId cursor) override { Record().cursor = cursor; }
    bool Present(const PixelView& pixels, std::span<const Rect> rects) override
    {
        // Copies only the given rectangles, as a window would keep the rest of its earlier
        // picture. Source and target use the same coordinates, 4 bytes to a pixel.
        FakeWindow& w = Record();
        // Kept at the size the window has when something is shown in it.
        Resize(w);
        const std::uint8_t* bytes = pixels.data;
        for (const Rect& r : rects)
        {
            w.presented.push_back(r);
            // The height comes from the pixel count: 36000 pixels at 300 wide are 120 rows. The
            // divisor is at least 1 for a window of no width. Clipping is to the window's pixels,
            // not to the view, so the view must cover the part that is copied.
            const Rect in = Intersect(r, Rect{0, 0, w.pixelsWidth, static_cast<std::int32_t>(w.pixels.size() / std::max(1, w.pixelsWidth))});
            for (std::int32_t y = in.y; y < in.Bottom(); ++y)
                std::memcpy(&w.pixels[std::size_t(y) * std::size_t(w.pixelsWidth) + std::size_t(in.x)],
                            bytes + std::size_t(y) * std::size_t(pixels.stride) + std::size_t(in.x) * 4, std::size_t(in.width) * 4);
        }
        return true;
    }
    void SetIcons(std::span<const IconImage> icons) override { Record().iconCount = icons.size(); }

private:
    // Throws std::out_of_range if the record is missing. CreateWindow stores it before making the
    // native window, and that window's destructor erases it.
    FakeWindow& Record() const { return m_state->windows.at(m_id); }
    static void Resize(FakeWindow& w)
    {
        // Width and count are compared together: 300 by 120 and 120 by 300 both have 36000 pixels.
        // At the same size the old picture stays; any other size starts again from zeros.
        if (w.pixelsWidth == w.clientRect.width && w.pixels.size() == std::size_t(w.clientRect.width) * std::size_t(w.clientRect.height))
            return;
        w.pixelsWidth = w.clientRect.width;
        w.pixels.assign(std::size_t(w.clientRect.width) * std::size_t(w.clientRect.height), 0);
    }

    std::shared_ptr<FakeDisplay::State> m_state;
    WindowId m_id;
};

class FakeMessageBoxView final : public Detail::IMessageBoxView
{
public:
    FakeMessageBoxView(std::shared_ptr<FakeDisplay::State> state, int buttons) : m_state(std::move(state)), m_buttons(buttons) {}
    Point GetClientSize() const override { return kBoxSize; }
    void Paint(Window&, const MessageBoxModel&, int) override { ++m_state->boxPaints; }
    int HitTest(Point point) const override
    {
        // The point is tested as a rectangle of one pixel, so it hits a button exactly when that
        // pixel lies inside. Gaps between buttons give -1.
        for (int i = 0; i < m_buttons; ++i)
            if (!Intersect(FakeDisplay::MessageBoxButtonRect(i), Rect{point.x, point.y, 1, 1}).IsEmpty())
                return i;
        return -1;
    }

private:
    std::shared_ptr<FakeDisplay::State> m_state;
    int m_buttons;
};

class FakeBackend final : public Detail::IWindowBackend
{
public:
    explicit FakeBackend(std::shared_ptr<FakeDisplay::State> state) : m_state(std::move(state)) {}

    void Attach(Detail::IBackendHost&) override {}

    WindowStatus CreateWindow(WindowId id, const WindowOptions& options,
                              std::unique_ptr<Detail::INativeWindow>& window) override
    {
        // A failed creation leaves no record, so FindWindow does not know the id.
        if (m_state->failWindows > 0)
        {
            --m_state->failWindows;
            return WindowStatus::CreateFailed;
        }
        FakeWindow record;
        record.id = id;
        record.options = options;
        record.clientRect = options.rect;
        record.position = {options.rect.x, options.rect.y};
        record.topMost = options.topMost;
        // Must be stored before the native window is made, which reaches its record by the id.
        m_state->windows[id] = std::move(record);
        window = std::make_unique<FakeNativeWindow>(m_state, id);
        return WindowStatus::Ok;
    }

    // Hands the loop the next events from the script. Advances the clock and runs calls on the
    // way, and stops at a barrier, at a call that follows collected events, or at the end.
    void CollectEvents(std::vector<WindowEvent>& events) override
    {
        using Kind = FakeDisplay::State::Step::Kind;
        auto& script = m_state->script;
        m_state->TakeDue();
        bool collected = false;
        while (!script.empty())
        {
            auto& step = script.front();
            // The step stays in the script. A barrier is taken off by Wait; a call runs at the
            // next collection, when the loop has handled the events before it.
            if (step.kind == Kind::Barrier || (step.kind == Kind::Call && collected))
                return;
            if (step.kind == Kind::Advance)
            {
                if (m_state->clock)
                    m_state->clock->Advance(step.ms);
                script.pop_front();
                continue;
            }
            if (step.kind == Kind::Call)
            {
                // Taken off before it runs, since the call may add steps or run a loop that reads
                // the script itself.
                auto call = std::move(step.call);
                script.pop_front();
                call();
                continue;
            }
            // Everything needed is taken out before pop_front, which destroys the step that the
            // reference names.
            WindowEvent event = std::move(step.event);
            const bool own = step.own;
            const bool state = step.kind == Kind::State;
            const bool stateNow = step.stateNow;
            script.pop_front();
            // The state as written, with the size the window has as it is read, and the server's
            // configure in the state written by then.
            if (const FakeWindow* w = m_state->Find(event.window))
            {
                // Filled in now, not when scheduled: a place scheduled while the window was normal
                // but read after the state event says maximised.
                if (state)
                    event.data = SizeEvent{std::get<SizeEvent>(event.data).kind, w->clientRect.width, w->clientRect.height};
                else if (stateNow)
                    std::get<ConfigureEvent>(event.data).kind = w->state;
            }
            if (event.window == FakeDisplay::kMessageBoxWindow)
                event.window = m_state->openBoxes.empty() ? 0 : m_state->boxes[m_state->openBoxes.back()].window;
            const std::uint32_t now = GetTickCount();
            // A time of 0 means the test gave none, so the event gets the present tick count.
            // Other times are kept.
            if (auto* key = std::get_if<KeyEvent>(&event.data); key && key->time == 0)
                key->time = now;
            if (auto* button = std::get_if<ButtonEvent>(&event.data); button && button->time == 0)
                button->time = now;
            // The record moves on as the event is collected, so it already shows the last event of
            // a batch when the loop handles the first.
            if (!own)
                Follow(event);
            events.push_back(std::move(event));
            collected = true;
        }
    }

    // The display's record follows the place, size and state it reports.
    void Follow(const WindowEvent& event)
    {
        FakeWindow* w = m_state->Find(event.window);
        if (!w)
            return;
        // A size event changes the state alone; the rectangle comes from configures.
        if (const auto* size = std::get_if<SizeEvent>(&event.data))
            w->state = size->kind;
        // A configure older than the program's last request tells what the display has left behind.
        else if (const auto* configure = std::get_if<ConfigureEvent>(&event.data); configure && !configure->stale)
        {
            w->state = configure->kind;
            w->clientRect = configure->client;
        }
    }

    void Wait(std::span<pollfd> fds, int timeoutMs) override
    {
        // Noted for each call, including those that return at once.
        m_state->lastWaitTimeout = timeoutMs;
        // Real descriptors come first: if one is ready, neither the script nor the clock moves.
        if (poll(fds.data(), fds.size(), 0) > 0 || timeoutMs == 0)
            return;
        // Only a wait that would block counts.
        if (++m_state->waits > 100000)
            throw std::runtime_error("FakeDisplay: the loop waited 100000 times");
        auto& script = m_state->script;
        // The script goes before the passing of time. A barrier is taken off here, and the loop
        // then collects what follows it. For any other step it simply collects again.
        if (!script.empty())
        {
            if (script.front().kind == FakeDisplay::State::Step::Kind::Barrier)
                script.pop_front();
            return;
        }
        if (m_state->clock)
            if (const std::optional<std::uint64_t> next = m_state->NextLater())
            {
                const std::uint64_t now = m_state->Now();
                // Moves to whichever comes first. At 1000 with a step due at 1050, a timeout of 20
                // moves the clock to 1020, and a timeout of 100 or a negative one moves it to
                // 1050.
                const std::uint64_t until = timeoutMs > 0 ? std::min(*next, now + std::uint64_t(timeoutMs)) : *next;
                m_state->clock->Advance(until > now ? until - now : 0);
                return;
            }
        // Nothing is scheduled, so the whole timeout passes on the manual clock with no real
        // waiting.
        if (m_state->clock && timeoutMs > 0)
        {
            m_state->clock->Advance(static_cast<std::uint64_t>(timeoutMs));
            return;
        }
        if (m_state->realWaitLimit > 0)
        {
            // Waits in real time for a descriptor. A timeout within the limit may run out
            // normally. A longer or endless one is cut at the limit, and reaching it is an error.
            const int limit = m_state->realWaitLimit;
            const bool bounded = timeoutMs > 0 && timeoutMs <= limit;
            if (poll(fds.data(), fds.size(), bounded ? timeoutMs : limit) == 0 && !bounded)
                throw std::runtime_error("FakeDisplay: nothing woke the loop in time");
            return;
        }
        // Reached without a clock, where the timeout is really waited for.
        if (timeoutMs > 0)
        {
            poll(fds.data(), fds.size(), timeoutMs);
            return;
        }
        throw std::runtime_error("FakeDisplay: the loop waits with nothing scripted");
    }

    int GetDensity() override { return m_state->density; }
    Rect GetScreenRect() override { return m_state->screen; }
    Rect GetWorkArea() override { return m_state->workArea; }
    Point GetPointerPosition() override { return m_state->pointer; }
    bool MovePointer(Point screenPosition) override
    {
        m_state->pointer = screenPosition;
        return true;
    }
    void SetPointerVisible(bool visible) override { m_state->pointerVisible = visible; }
    std::uint32_t GetPointerButtons() override { return m_state->buttons; }
    Detail::KeyState GetKeyState(std::uint32_t virtualKey) override
    {
        auto it = m_state->keys.find(virtualKey);
        return it == m_state->keys.end() ? Detail::KeyState{} : it->second;
    }

    WindowId GetWindowUnderPointer() override
    {
        // The test's choice goes first. Otherwise the highest id wins, as the map is sorted by id.
        // BringToTop only counts its calls and has no effect here.
        if (m_state->underPointer)
            return *m_state->underPointer;
        // The last made of the visible windows holding the point is on top.
        for (auto it = m_state->windows.rbegin(); it != m_state->windows.rend(); ++it)
        {
            const FakeWindow& w = it->second;
            if (w.visible && !Intersect(w.clientRect, Rect{m_state->pointer.x, m_state->pointer.y, 1, 1}).IsEmpty())
                return w.id;
        }
        return 0;
    }

    CursorId LoadCursor(std::string_view name) override
    {
        if (name == "UI_CURSOR_ARROW")
            return 0;
        // Ids are places in the list plus 1, because 0 is the arrow. The same name gives the same
        // id again: the first new name gets 1, the next 2.
        auto& cursors = m_state->cursors;
        auto it = std::find(cursors.begin(), cursors.end(), name);
        if (it == cursors.end())
            it = cursors.insert(cursors.end(), std::string(name));
        return static_cast<CursorId>(it - cursors.begin() + 1);
    }
    CursorId CreateCursor(const IconImage& image, Point) override
    {
        if (image.width <= 0 || image.height <= 0)
            return 0;
        // A made cursor takes an id from the same list, with an empty name. An image without
        // pixels gives 0, the arrow's id.
        m_state->cursors.emplace_back();
        return static_cast<CursorId>(m_state->cursors.size());
    }

    std::unique_ptr<Detail::IMessageBoxView> CreateMessageBoxView(const Detail::MessageBoxRequest& request,
                                                                  const MessageBoxModel& model) override
    {
        // Recorded before the failure is decided, so a box that could not be made is still among
        // GetMessageBoxes.
        m_state->boxes.push_back({request.owner, request.text, request.caption, request.flags, 0, 0});
        m_state->openBoxes.push_back(m_state->boxes.size() - 1);
        if (m_state->failBoxes > 0)
        {
            --m_state->failBoxes;
            return nullptr;
        }
        return std::make_unique<FakeMessageBoxView>(m_state, static_cast<int>(model.GetButtons().size()));
    }

    void MessageBoxOpened(Window& box, const Detail::MessageBoxRequest& request) override
    {
        // From here on events sent to kMessageBoxWindow reach this box. Needs the entry that
        // CreateMessageBoxView put on the stack.
        m_state->boxes[m_state->openBoxes.back()].window = box.GetId();
        // Without a prepared answer the box stays open until the test's own steps close it.
        if (m_state->answers.empty())
            return;
        const int answer = m_state->answers.front();
        m_state->answers.pop_front();
        const MessageBoxModel model(request.flags);
        const auto& buttons = model.GetButtons();
        // The model is built from the flags of the request, so the index found here is also the
        // index of the button on the box.
        auto it = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.answer == answer; });
        FakeDisplay::State::Step press, release;
        if (it == buttons.end())
        {
            // No button gives this answer, so the box is asked to close instead.
            press.event = {box.GetId(), CloseRequestEvent{}};
            m_state->script.push_front(std::move(press));
            return;
        }
        const Rect r = FakeDisplay::MessageBoxButtonRect(static_cast<int>(it - buttons.begin()));
        // The middle of the button: for index 1, at (100, 84) and 80 by 24, this is (140, 96).
        const Point centre{r.x + r.width / 2, r.y + r.height / 2};
        press.event = {box.GetId(), ButtonEvent{ButtonAction::Press, MouseButton::Left, centre, 0, 0}};
        release.event = {box.GetId(), ButtonEvent{ButtonAction::Release, MouseButton::Left, centre, 0, 0}};
        // Put in front in reverse, so the press is read before the release and both before the
        // steps already scripted, which may be meant for after the box.
        m_state->script.push_front(std::move(release));
        m_state->script.push_front(std::move(press));
    }

    void MessageBoxClosed(const Detail::MessageBoxRequest&, int answer) override
    {
        if (m_state->openBoxes.empty())
            return;
        // Boxes close from the inside out, so the answer belongs to the last one on the stack.
        m_state->boxes[m_state->openBoxes.back()].answer = answer;
        m_state->openBoxes.pop_back();
    }

private:
    std::shared_ptr<FakeDisplay::State> m_state;
};
} // namespace

FakeDisplay::FakeDisplay(ManualClock* clock) : m_state(std::make_shared<State>())
{
    m_state->clock = clock;
}

FakeDisplay::~FakeDisplay()
{
    // Puts back the factory found by InstallAsFactory, so later tests do not get this display.
    if (m_state->factoryInstalled)
        WindowSystem::InstallFactory(std::move(m_state->previousFactory));
}

std::unique_ptr<WindowSystem> FakeDisplay::CreateSystem(WindowStatus& status)
{
    if (m_state->failOpen)
    {
        status = WindowStatus::DisplayUnavailable;
        return nullptr;
    }
    return WindowSystem::Create(std::make_unique<FakeBackend>(m_state), status);
}

std::unique_ptr<WindowSystem> FakeDisplay::CreateSystem()
{
    WindowStatus status;
    return CreateSystem(status);
}

void FakeDisplay::InstallAsFactory()
{
    // Held weakly, so an installed factory does not keep the state alive. Once the state is gone
    // it answers as a display that cannot be opened.
    std::weak_ptr<State> weak = m_state;
    auto previous = WindowSystem::InstallFactory([weak](WindowStatus& status) -> std::unique_ptr<WindowSystem> {
        auto state = weak.lock();
        if (!state || state->failOpen)
        {
            status = WindowStatus::DisplayUnavailable;
            return nullptr;
        }
        return WindowSystem::Create(std::make_unique<FakeBackend>(state), status);
    });
    // On a second call the factory replaced is this display's own, so only the first one found is
    // kept for the destructor.
    if (!m_state->factoryInstalled)
    {
        m_state->previousFactory = std::move(previous);
        m_state->factoryInstalled = true;
    }
}

void FakeDisplay::FailOpen(bool fail) { m_state->failOpen = fail; }
void FakeDisplay::FailNextWindowCreations(int count) { m_state->failWindows = count; }
void FakeDisplay::FailNextMessageBoxes(int count) { m_state->failBoxes = count; }

void FakeDisplay::Send(WindowId window, WindowEventData data)
{
    m_state->Push(window, std::move(data));
}

// Steps after this are collected only once the loop has handled those before it and come to a
// wait.
void FakeDisplay::Then()
{
    State::Step step;
    step.kind = State::Step::Kind::Barrier;
    m_state->script.push_back(std::move(step));
}

void FakeDisplay::AdvanceClock(std::uint64_t ms)
{
    State::Step step;
    step.kind = State::Step::Kind::Advance;
    step.ms = ms;
    m_state->script.push_back(std::move(step));
}

void FakeDisplay::Call(std::function<void()> call)
{
    m_state->PushCall(std::move(call));
}

void FakeDisplay::Key(WindowId window, std::uint32_t virtualKey, bool down, std::uint32_t modifiers, bool wasDown)
{
    KeyEvent key;
    key.virtualKey = virtualKey;
    key.down = down;
    key.wasDown = wasDown;
    key.modifiers = modifiers;
    // Derived from Alt among the modifiers, not given by the test.
    key.system = (modifiers & Modifier::Alt) != 0;
    m_state->Push(window, key);
}

void FakeDisplay::Char(WindowId window, char16_t unit, std::uint32_t modifiers)
{
    m_state->Push(window, CharEvent{unit, modifiers});
}

void FakeDisplay::Button(WindowId window, ButtonAction action, std::uint32_t button, Point position, std::uint32_t modifiers)
{
    m_state->Push(window, ButtonEvent{action, button, position, modifiers, 0});
}

void FakeDisplay::Move(WindowId window, Point position, std::uint32_t buttons)
{
    m_state->Push(window, PointerMoveEvent{position, 0, buttons});
}

void FakeDisplay::Wheel(WindowId window, int axis, std::int32_t delta, Point position)
{
    m_state->Push(window, WheelEvent{axis, delta, position, 0});
}

void FakeDisplay::Close(WindowId window)
{
    m_state->Push(window, CloseRequestEvent{});
}

void FakeDisplay::Expose(WindowId window, Rect rect)
{
    m_state->Push(window, ExposeEvent{rect});
}

void FakeDisplay::Focus(WindowId window, bool gained)
{
    m_state->Push(window, FocusEvent{gained});
}

void FakeDisplay::Resize(WindowId window, std::int32_t width, std::int32_t height, SizeKind kind)
{
    const FakeWindow* w = m_state->Find(window);
    // The corner is the record's at the time of this call. A move that is scripted but not yet
    // read is not in it. An unknown window gives (0, 0).
    const Point origin = w ? Point{w->clientRect.x, w->clientRect.y} : Point{};
    Configure(window, {origin.x, origin.y, width, height}, kind);
}

void FakeDisplay::Configure(WindowId window, Rect client, SizeKind kind)
{
    m_state->Push(window, ConfigureEvent{client, kind});
}

// Scripts a drag with the left button down. From (100, 100) to (300, 200) the window is first told
// at (200, 150) and then at its goal, both with the final size. The button goes down before the
// first configure is collected, and the release is counted from when the loop has handled both.
void FakeDisplay::Drag(WindowId window, Rect client, int holdMs)
{
    const FakeWindow* w = m_state->Find(window);
    const Rect from = w ? w->clientRect : client;
    // Captures a plain pointer: the state owns the script this call lies in, and a shared one
    // would keep the state alive through itself.
    Call([state = m_state.get()] { state->buttons |= MouseButton::Left; });
    Configure(window, {(from.x + client.x) / 2, (from.y + client.y) / 2, client.width, client.height});
    Configure(window, client);
    Release(holdMs);
}

void FakeDisplay::HoldButton(int holdMs)
{
    Call([state = m_state.get()] { state->buttons |= MouseButton::Left; });
    Release(holdMs);
}

// Works in two stages so that holdMs runs from the moment the loop reaches this step, not from
// when the test scripted it. The release is not jittered, and without a clock it goes to the end
// of the script at once.
void FakeDisplay::Release(int holdMs)
{
    Call([state = m_state.get(), holdMs] {
        State::Step release;
        release.kind = State::Step::Kind::Call;
        release.call = [state] { state->buttons &= ~MouseButton::Left; };
        state->At(holdMs, std::move(release), false);
    });
}

void FakeDisplay::AllowRealWaits(int limitMs) { m_state->realWaitLimit = limitMs; }

// Starts the count of blocking waits afresh, for a test that needs more than the limit in Wait
// allows.
void FakeDisplay::ForgetWaits() { m_state->waits = 0; }

void FakeDisplay::SetDensity(int dpi) { m_state->density = dpi; }

void FakeDisplay::SetScreen(Rect screen, Rect workArea)
{
    // In force at once for GetScreenRect, GetWorkArea and later placing; steps already scheduled
    // keep the rectangles they were made with.
    m_state->screen = screen;
    m_state->workArea = workArea;
    // The manager keeps a maximised window filling the work area.
    for (auto& [id, window] : m_state->windows)
        if (window.visible && window.state == SizeKind::Maximized)
            m_state->AtPlace(0, id, m_state->Full(m_state->telling.maximisedFrame.value_or(m_state->frame)));
}

// Applies to what is told after this call; steps already scheduled keep their times. Has no effect
// without a clock, or on events the test sends itself.
void FakeDisplay::HoldDelivery(int ms) { m_state->holdMs = ms; }

void FakeDisplay::SetFrameExtents(FrameExtents extents)
{
    m_state->frame = extents;
    for (auto& [id, window] : m_state->windows)
    {
        // A hidden window gets no event and keeps the frame it has. One that was never mapped
        // takes the new frame at its first map.
        if (!window.visible)
            continue;
        window.frame = extents;
        m_state->Push(id, FrameEvent{extents, window.state == SizeKind::Restored});
    }
}

void FakeDisplay::AnnounceFrames(bool announce) { m_state->announcesFrames = announce; }

void FakeDisplay::TellAs(const ManagerTelling& telling)
{
    m_state->telling = telling;
    // Seeded on each call, so the same telling gives the same run of delays.
    m_state->jitter.seed(telling.seed);
}

void FakeDisplay::Maximise(WindowId window, bool maximise)
{
    FakeWindow* w = m_state->Find(window);
    // Does nothing for an unknown or unmapped window, or for one already in the wanted state,
    // going by the events read so far.
    if (w && w->frame && (w->state == SizeKind::Maximized) != maximise)
        m_state->Maximise(*w, maximise);
}

bool FakeDisplay::IsQuiet() const
{
    // A barrier left at the end of the script also counts as something to come, until a wait takes
    // it off.
    return m_state->later.empty() && m_state->script.empty();
}

void FakeDisplay::PlaceRequests(PlaceRule atMap, PlaceRule afterMap)
{
    m_state->atMap = atMap;
    m_state->afterMap = afterMap;
}

// Does not move the window by itself: the rectangle is used at the first map and in answers to
// later requests. An empty value gives the choice back to the place rules.
void FakeDisplay::ImposeClientRect(WindowId window, std::optional<Rect> client)
{
    if (FakeWindow* w = m_state->Find(window))
        w->imposed = client;
}

// Sends no event: it changes what the program reads when it asks for the pointer and its buttons.
void FakeDisplay::SetPointer(Point screenPosition, std::uint32_t buttons)
{
    m_state->pointer = screenPosition;
    m_state->buttons = buttons;
}

Point FakeDisplay::GetPointer() const
{
    return m_state->pointer;
}

bool FakeDisplay::IsPointerVisible() const
{
    return m_state->pointerVisible;
}

void FakeDisplay::SetWindowUnderPointer(std::optional<WindowId> window)
{
    m_state->underPointer = window;
}

void FakeDisplay::SetKeyState(std::uint32_t virtualKey, bool down, bool toggled)
{
    m_state->keys[virtualKey] = {down, toggled};
}

const FakeWindow* FakeDisplay::FindWindow(WindowId id) const
{
    // The pointer shows later changes too, and is good until the window is destroyed.
    return m_state->Find(id);
}

std::string FakeDisplay::GetCursorName(CursorId id) const
{
    if (id == 0)
        return "UI_CURSOR_ARROW";
    // Ids start at 1, hence the - 1. An unknown id and a cursor made from an image both give an
    // empty name.
    return id <= m_state->cursors.size() ? m_state->cursors[id - 1] : std::string();
}

// Added behind the answers still waiting. Each box that opens uses up one, in order.
void FakeDisplay::AnswerMessageBoxes(std::vector<int> answers)
{
    m_state->answers.insert(m_state->answers.end(), answers.begin(), answers.end());
}

const std::vector<FakeMessageBox>& FakeDisplay::GetMessageBoxes() const
{
    // Grows with each new box, which may move the entries, so do not keep a reference to one of
    // them while boxes open.
    return m_state->boxes;
}

Rect FakeDisplay::MessageBoxButtonRect(int index)
{
    // Buttons of 80 with gaps of 10: index 0 covers x from 10 to 90, index 1 from 100 to 180.
    // HitTest and the scripted answers both use this, so a scripted click meets its button.
    return {10 + 90 * index, 84, 80, 24};
}

int FakeDisplay::GetLastWaitTimeout() const
{
    return m_state->lastWaitTimeout;
}

int FakeDisplay::GetMessageBoxPaints() const
{
    return m_state->boxPaints;
}

} // namespace VX::Platform::Testing
