// The loop's rules against the in-process display: idle periods, quit ordering, modal loops,
// message boxes, double clicks, painting and the window's own state.
#include "platform/VirtualKeys.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/ManualClock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

namespace
{

using namespace VX::Platform;
using Testing::FakeDisplay;
using Testing::ManualClock;

// Puts single spaces between entries and none at the ends, so an empty trace gives an empty string
// and expectations can be written as one line.
std::string Join(const std::vector<std::string>& trace)
{
    std::string text;
    for (const auto& entry : trace)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Writes what a window receives into a shared trace.
struct Recorder : IWindowEvents
{
    // The trace is held by reference, so several recorders can write into one and the order of
    // events across windows shows. The prefix then tells the windows apart. The trace must outlive
    // the recorder.
    Recorder(std::vector<std::string>& trace, std::string prefix = "") : trace(trace), prefix(std::move(prefix)) {}

    void Add(const std::string& what) { trace.push_back(prefix + what); }
    void OnPaint(const PaintEvent& e) override
    {
        paints.push_back(e);
        Add("paint");
    }
    void OnKey(const KeyEvent& e) override
    {
        // The number is the virtual key code, so 'A' reads key65. Press and release give the same
        // entry.
        Add("key" + std::to_string(e.virtualKey));
        // The hook runs after the entry is written, so whatever it sets off appears later in the
        // trace.
        if (onKey)
            onKey(e);
    }
    void OnChar(const CharEvent&) override { Add("char"); }
    void OnButton(const ButtonEvent& e) override
    {
        buttons.push_back(e);
        Add(e.action == ButtonAction::Press ? "press" : e.action == ButtonAction::Release ? "release" : "double");
    }
    void OnPointerMove(const PointerMoveEvent&) override { Add("move"); }
    void OnWheel(const WheelEvent&) override { Add("wheel"); }
    void OnActivate(bool active) override { Add(active ? "activate" : "deactivate"); }
    void OnFocus(bool gained) override { Add(gained ? "focus" : "blur"); }
    void OnCaptureLost() override { Add("capturelost"); }
    void OnCloseRequest() override { Add("close"); }
    void OnSize(const SizeEvent& e) override { Add("size" + std::to_string(e.width) + "x" + std::to_string(e.height)); }
    void OnMove(const MoveEvent& e) override { Add("move" + std::to_string(e.origin.x) + "," + std::to_string(e.origin.y)); }
    bool OnKickIdle(int count) override
    {
        Add("kick" + std::to_string(count));
        // Without a hook the answer is false, which asks for no further pass.
        return kickIdle ? kickIdle(count) : false;
    }

    std::vector<std::string>& trace;
    std::string prefix;
    std::vector<PaintEvent> paints;
    std::vector<ButtonEvent> buttons;
    std::function<void(const KeyEvent&)> onKey;
    std::function<bool(int)> kickIdle;
};

class WindowLoop : public ::testing::Test
{
protected:
    // The display takes the clock's address and the system comes from the display, so the members
    // must stay declared in this order. Destruction then runs the other way, and the system goes
    // before the display it uses.
    WindowLoop() : display(&clock), system(display.CreateSystem()) {}

    // Creation is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. After a failure the window may be null, and MakeShown would dereference it.
    std::unique_ptr<Window> Make(IWindowEvents& events, WindowOptions options = {})
    {
        std::unique_ptr<Window> window;
        EXPECT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
        return window;
    }
    // A shown window whose first paint has been delivered and forgotten.
    std::unique_ptr<Window> MakeShown(Recorder& recorder, WindowOptions options = {})
    {
        auto window = Make(recorder, options);
        // Showing without activation keeps focus where it was, so a test that wants an active
        // window calls SetFocus itself.
        window->Show(ShowCommand::ShowNoActivate);
        system->RunPending();
        // This empties the trace shared by the whole test, so entries from windows made earlier go
        // too.
        trace.clear();
        recorder.paints.clear();
        return window;
    }
    // Sets the handler for the whole system. With more left true it asks for another pass every
    // time, so the end of an idle period in the trace is the loop's own limit or new work.
    void IdleRecords(bool more = true)
    {
        system->SetIdleHandler([this, more](int count) {
            trace.push_back("idle" + std::to_string(count));
            return more;
        });
    }
    // Then() holds back what is scripted after it until the loop has run out of work and waits.
    // The idle passes due before that point therefore reach the trace before the quit.
    void QuitAfterWait()
    {
        display.Then();
        display.Call([this] { system->Quit(0); });
    }

    // Starts at 1000, which is why the timer tests subtract 1000 from the tick count to get time
    // since the start.
    ManualClock clock{1000};
    FakeDisplay display;
    std::unique_ptr<WindowSystem> system;
    std::vector<std::string> trace;
};

// The first case has a fourth true that is not used, so the stop after idle2 comes from the loop
// and not from the handler.
TEST_F(WindowLoop, an_idle_period_runs_at_most_three_passes_and_only_while_asked)
{
    struct Case
    {
        std::vector<bool> answers;
        const char* expected;
    };
    const Case cases[] = {
        {{true, true, true, true}, "idle0 idle1 idle2"},
        {{true, false}, "idle0 idle1"},
        {{false}, "idle0"},
    };
    for (const auto& c : cases)
    {
        trace.clear();
        system->SetIdleHandler([&](int count) {
            trace.push_back("idle" + std::to_string(count));
            // at() throws when a pass runs beyond the listed answers, so in the shorter cases an
            // extra pass cannot go unnoticed.
            return c.answers.at(static_cast<std::size_t>(count));
        });
        QuitAfterWait();
        // Run is entered once per case on the same system, so a finished quit must leave nothing
        // behind that would end the next run early.
        EXPECT_EQ(system->Run(), 0);
        EXPECT_EQ(Join(trace), c.expected);
    }
}

// Each piece of work sits in its own step, so the trace shows after each one whether a new idle
// period began. The key, the moves to a new position and the task start one; the paint and the
// repeated position do not.
TEST_F(WindowLoop, which_work_restarts_the_idle_period)
{
    Recorder recorder(trace);
    auto window = MakeShown(recorder);
    const WindowId id = window->GetId();
    IdleRecords();

    display.Then();
    display.Key(id, 'A', true);
    display.Then();
    // A paint alone leaves the idle period finished: in the trace the next entry is the move, with
    // no idle between.
    display.Expose(id, {0, 0, 10, 10});
    display.Then();
    display.Move(id, {5, 5});
    display.Then();
    // The pointer has not moved since the step before. The event is still delivered, but it does
    // not count as work that restarts idle.
    display.Move(id, {5, 5});
    display.Then();
    display.Move(id, {6, 5});
    display.Then();
    display.Call([&] { system->Post([&] { trace.push_back("task"); }); });
    QuitAfterWait();
    system->Run();

    EXPECT_EQ(Join(trace), "idle0 idle1 idle2 key65 idle0 idle1 idle2 paint move idle0 idle1 idle2 move "
                           "move idle0 idle1 idle2 task idle0 idle1 idle2");
}

// The waits move the manual clock on, so no real time passes. With a period of 33 the ticks fall
// at 33 and 66, and the handler's false gives one idle pass before each.
TEST_F(WindowLoop, timer_ticks_restart_idle_and_a_late_timer_ticks_once)
{
    IdleRecords(false);
    int ticks = 0;
    system->StartTimer(33, [&] {
        trace.push_back("tick@" + std::to_string(GetTickCount64() - 1000));
        if (++ticks == 2)
            system->Quit(0);
    });
    system->Run();
    EXPECT_EQ(Join(trace), "idle0 tick@33 idle0 tick@66");

    // Missing ten periods gives one tick, and the next comes a whole period later.
    trace.clear();
    // Starting the count again keeps the single tick below from being the second one, which would
    // leave a quit pending.
    ticks = 0;
    clock.Advance(330);
    // The clock stood at 66 after the run, so this tick is stamped 66 + 330 = 396. RunPending adds
    // no idle pass to the trace.
    system->RunPending();
    EXPECT_EQ(Join(trace), "tick@396");
}

// The last argument of StartTimer is asked whether ticks are wanted. While it says no, the timer
// must not shorten the loop's wait.
TEST_F(WindowLoop, a_timer_ticks_only_while_wanted_and_the_loop_meanwhile_waits_without_a_time_out)
{
    IdleRecords(false);
    bool wanted = true;
    int ticks = 0;
    system->StartTimer(
        33,
        [&] {
            trace.push_back("tick@" + std::to_string(GetTickCount64() - 1000));
            if (++ticks == 2)
            {
                // The second tick, at 66, turns the timer off and scripts what follows: the clock
                // moves on by 100 to 166, then the call notes the last wait and turns the timer on
                // again. The next tick is due at 166 + 33 = 199.
                wanted = false;
                display.Then();
                display.AdvanceClock(100);
                display.Call([&] {
                    // A timeout of -1 means the loop waited with no limit, so the unwanted timer
                    // was not waking it.
                    trace.push_back("waited " + std::to_string(display.GetLastWaitTimeout()));
                    wanted = true;
                });
            }
            if (ticks == 3)
                system->Quit(0);
        },
        [&] { return wanted; });
    system->Run();
    // Wanted again at 166, the next tick comes a whole period later, not at once for the pause.
    EXPECT_EQ(Join(trace), "idle0 tick@33 idle0 tick@66 idle0 waited -1 tick@199");
}

TEST_F(WindowLoop, work_arriving_during_idle_ends_the_period_at_once)
{
    Recorder recorder(trace);
    auto window = MakeShown(recorder);
    system->SetIdleHandler([&](int count) {
        trace.push_back("idle" + std::to_string(count));
        // At pass 1 of the first period the trace holds two entries, so the key is sent. In the
        // second period it holds five by then, which keeps the key from being sent again and lets
        // the passes reach 2.
        if (count == 1 && trace.size() < 4)
            display.Key(window->GetId(), 'B', true);
        if (count == 2)
            system->Quit(0);
        // True asks for a third pass in the first period as well. It is missing from the trace
        // because the key, already waiting, comes first and a new period then starts from 0.
        return true;
    });
    system->Run();
    EXPECT_EQ(Join(trace), "idle0 idle1 key66 idle0 idle1 idle2");
}

// Quit only marks the loop as ending. Events already there go first, then posted tasks, including
// one posted by another task, and last the paint; only then does Run return.
TEST_F(WindowLoop, quit_waits_for_posted_tasks_and_pending_events_and_runs_no_idle_after)
{
    Recorder recorder(trace);
    auto window = MakeShown(recorder);
    IdleRecords();
    display.Then();
    display.Key(window->GetId(), 'K', true);
    // No Then() separates this call from the keys around it, so the L key belongs to the same step
    // and is still delivered after the quit.
    display.Call([&] {
        trace.push_back("quit");
        system->Post([&] { trace.push_back("first"); });
        system->Post([&] {
            trace.push_back("second");
            system->Post([&] { trace.push_back("third"); });
            window->Invalidate({0, 0, 4, 4});
        });
        system->Quit(42);
    });
    display.Key(window->GetId(), 'L', true);

    EXPECT_EQ(system->Run(), 42);
    EXPECT_EQ(Join(trace), "idle0 idle1 idle2 key75 quit key76 first second third paint");
    // Run has used the quit up by returning its code, so a later Run would start afresh.
    EXPECT_FALSE(system->IsQuitPending());
}

// Follows a whole dialog: it takes activation from its owner, runs its own idle passes, gets its
// keys and gives activation back when it ends.
TEST_F(WindowLoop, a_modal_loop_disables_its_owner_kicks_idle_and_hands_back_activation)
{
    std::vector<std::string> t;
    Recorder ownerEvents(trace, "owner:");
    Recorder dialogEvents(trace, "dialog:");
    auto owner = MakeShown(ownerEvents);
    owner->SetFocus();
    WindowOptions options;
    options.owner = owner.get();
    options.kind = WindowKind::Dialog;
    auto dialog = Make(dialogEvents, options);

    // Starts as true, so the check below also fails if the hook does not run at all.
    bool ownerEnabledDuring = true;
    dialogEvents.kickIdle = [&](int count) {
        ownerEnabledDuring = owner->IsEnabled();
        // This would allow passes up to 5, yet the trace stops at kick2: the limit of three holds
        // in a modal loop too.
        return count < 5;
    };
    dialogEvents.onKey = [&](const KeyEvent& e) {
        if (e.virtualKey == VirtualKey::Return)
            system->EndModal(*dialog, 5);
    };
    display.Then();
    // The owner is disabled by the time this arrives, so X leaves no entry. Y, sent to the dialog
    // in the same step, does.
    display.Key(owner->GetId(), 'X', true);
    display.Key(dialog->GetId(), 'Y', true);
    display.Then();
    display.Key(dialog->GetId(), VirtualKey::Return, true);
    // Giving the owner focus above has already written entries, which are not part of the expected
    // sequence.
    trace.clear();

    // The dialog has not been shown by the test. RunModal does that itself, which the first
    // recorded show command below confirms.
    EXPECT_EQ(system->RunModal(*dialog), 5);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(owner->IsEnabled());
    EXPECT_TRUE(owner->IsActive()) << "the owner is active again once the dialog ends";
    EXPECT_FALSE(dialog->IsModal());
    ASSERT_FALSE(display.FindWindow(dialog->GetId())->shows.empty());
    EXPECT_EQ(display.FindWindow(dialog->GetId())->shows.front(), ShowCommand::ShowNormal);
    // The side losing focus hears of it before the side gaining it, both on the way in and on the
    // way back. The owner is activated again last, so it must have been enabled before then.
    EXPECT_EQ(Join(trace), "owner:blur owner:deactivate dialog:activate dialog:focus dialog:paint dialog:kick0 "
                           "dialog:kick1 dialog:kick2 dialog:key89 dialog:kick0 dialog:kick1 dialog:kick2 dialog:key13 "
                           "dialog:blur dialog:deactivate owner:activate owner:focus");
}

TEST_F(WindowLoop, a_quit_inside_a_modal_loop_ends_it_with_minus_one_and_then_the_outer_loop)
{
    Recorder ownerEvents(trace, "owner:");
    Recorder dialogEvents(trace, "dialog:");
    auto owner = MakeShown(ownerEvents);
    WindowOptions options;
    options.owner = owner.get();
    auto dialog = Make(dialogEvents, options);
    dialogEvents.kickIdle = [&](int) {
        // The modal loop ends on this quit but does not use it up; the outer Run still has to
        // return 3.
        system->Quit(3);
        return false;
    };
    // Starts at 0 so that the -1 can only have come from RunModal.
    int modalResult = 0;
    // Running the dialog from a task puts its loop inside the outer Run, which is the nesting
    // being checked.
    system->Post([&] { modalResult = system->RunModal(*dialog); });
    IdleRecords();
    EXPECT_EQ(system->Run(), 3);
    EXPECT_EQ(modalResult, -1);
    EXPECT_TRUE(owner->IsEnabled());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "idle0"), 0) << "no idle pass runs once quit is pending";
}

TEST_F(WindowLoop, destroying_the_modal_window_ends_its_loop)
{
    Recorder dialogEvents(trace);
    auto dialog = Make(dialogEvents);
    dialogEvents.kickIdle = [&](int) {
        // Destroys the window from inside its own callback, while its modal loop is still on the
        // stack. The loop must notice this and not touch the window again.
        dialog.reset();
        return false;
    };
    // After RunModal returns this pointer dangles, so nothing may use it beyond the call.
    Window* raw = dialog.get();
    EXPECT_EQ(system->RunModal(*raw), -1);
}

// The box runs a loop of its own inside the posted task. The owner is disabled for that time but
// still paints, and the application's idle handler waits until the box is gone.
TEST_F(WindowLoop, a_message_box_runs_no_idle_keeps_painting_and_gives_input_only_to_the_box)
{
    Recorder ownerEvents(trace, "owner:");
    auto owner = MakeShown(ownerEvents);
    IdleRecords();
    int answer = -1;
    bool ownerEnabledDuring = true;
    system->Post([&] { answer = system->ShowMessageBox(owner.get(), "Saved.", "Editor", MB_YESNOCANCEL | MB_ICONQUESTION); });
    display.Then();
    display.Key(owner->GetId(), 'Q', true);
    display.Expose(owner->GetId(), {1, 1, 5, 5});
    display.Call([&] { ownerEnabledDuring = owner->IsEnabled(); });
    display.Then();
    // The script is written before the box exists, so a fixed id stands for it. Tab moves from
    // Yes, the default, to No, and Return then answers IDNO.
    display.Key(FakeDisplay::kMessageBoxWindow, VirtualKey::Tab, true);
    display.Key(FakeDisplay::kMessageBoxWindow, VirtualKey::Return, true);
    QuitAfterWait();
    system->Run();

    EXPECT_EQ(answer, IDNO);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(owner->IsEnabled());
    EXPECT_TRUE(owner->IsActive());
    const auto& boxes = display.GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Saved.");
    EXPECT_EQ(boxes[0].caption, "Editor");
    EXPECT_EQ(boxes[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].owner, owner->GetId());
    EXPECT_EQ(boxes[0].answer, IDNO);
    // The box's window is gone once the answer is back; the record of it stays.
    EXPECT_EQ(display.FindWindow(boxes[0].window), nullptr);
    EXPECT_GT(display.GetMessageBoxPaints(), 0);
    // The owner's key never arrived; its paint did; no idle pass ran while the box was open.
    const std::string text = Join(trace);
    EXPECT_EQ(text.find("owner:key"), std::string::npos) << text;
    // The owner was shown without activation, so there is no blur before the box. It becomes
    // active when the box closes, and the first idle pass follows only then.
    EXPECT_EQ(text, "owner:paint owner:activate owner:focus idle0 idle1 idle2");
}

TEST_F(WindowLoop, message_box_answers_come_from_the_script_or_fail)
{
    // Answers are taken in the order given, one for each box shown.
    display.AnswerMessageBoxes({IDCANCEL, IDRETRY, IDYES});
    EXPECT_EQ(system->ShowMessageBox(nullptr, "a", "b", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(system->ShowMessageBox(nullptr, "a", "b", MB_RETRYCANCEL), IDRETRY);
    // An answer the box has no button for closes it: a lone OK box answers OK.
    EXPECT_EQ(system->ShowMessageBox(nullptr, "a", "b", MB_OK), IDOK);
    display.FailNextMessageBoxes(1);
    // A box that fails answers 0, which none of its buttons can give. The next failure, of the
    // window itself, looks the same to the caller.
    EXPECT_EQ(system->ShowMessageBox(nullptr, "c", "d", MB_OK), 0);
    display.FailNextWindowCreations(1);
    EXPECT_EQ(system->ShowMessageBox(nullptr, "e", "f", MB_OK), 0);
    const auto& boxes = display.GetMessageBoxes();
    // Boxes that failed are recorded as well: three answered and two failed.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].answer, IDCANCEL);
    EXPECT_EQ(boxes[3].text, "c");
    EXPECT_EQ(boxes[3].answer, 0);
    EXPECT_EQ(boxes[4].answer, 0);
}

// With a Cancel button present the box closes as if cancelled. The quit is left for the outer
// loop, which returns 9.
TEST_F(WindowLoop, a_quit_closes_an_open_message_box_and_stays_pending)
{
    int answer = -1;
    system->Post([&] { answer = system->ShowMessageBox(nullptr, "x", "y", MB_OKCANCEL); });
    display.Then();
    display.Call([&] { system->Quit(9); });
    EXPECT_EQ(system->Run(), 9);
    EXPECT_EQ(answer, IDCANCEL);
}

// Works on the model alone, without a display. Enter takes the default button. Escape takes Cancel
// if there is one, or OK when that is the only button, and otherwise does nothing.
TEST(MessageBoxModel, buttons_default_and_keys_follow_the_flags)
{
    struct Case
    {
        std::uint32_t flags;
        std::vector<int> buttons;
        int enter;   // what Enter answers at once
        int escape;  // what Escape answers (0: stays open)
    };
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, 0}, // a default beyond the buttons is the first
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDTRYAGAIN, IDCANCEL},
        {0xF, {IDOK}, IDOK, IDOK},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Enter and Escape need a model each, because the first answer closes the box to further
        // keys.
        MessageBoxModel enter(c.flags);
        std::vector<int> answers;
        for (const auto& b : enter.GetButtons())
            answers.push_back(b.answer);
        EXPECT_EQ(answers, c.buttons);
        EXPECT_TRUE(enter.HandleKey(VirtualKey::Return, false));
        EXPECT_EQ(enter.GetAnswer(), c.enter);
        MessageBoxModel escape(c.flags);
        // The result is not checked here, since some boxes have no use for Escape; the answer
        // below tells the cases apart.
        escape.HandleKey(VirtualKey::Escape, false);
        EXPECT_EQ(escape.GetAnswer(), c.escape);
    }
    MessageBoxModel tabbing(MB_YESNOCANCEL | MB_ICONWARNING);
    EXPECT_EQ(tabbing.GetIcon(), MessageBoxIcon::Warning);
    tabbing.HandleKey(VirtualKey::Tab, true); // backwards from Yes wraps to Cancel
    tabbing.HandleKey(VirtualKey::Left, false);
    // Space presses the focused button. Focus went from Yes back to Cancel and then left to No, so
    // the answer is IDNO.
    tabbing.HandleKey(VirtualKey::Space, false);
    EXPECT_EQ(tabbing.GetAnswer(), IDNO);
    EXPECT_FALSE(tabbing.HandleKey(VirtualKey::Return, false)) << "an answered box takes no more keys";
}

// The rows sit on both sides of each limit. A gap of 500 ms still pairs and 501 does not; 4 pixels
// off in either direction pairs and 5 does not. A different button breaks the pair however close
// it is.
TEST_F(WindowLoop, presses_close_in_time_and_place_become_double_clicks)
{
    struct Case
    {
        std::uint64_t gapMs;
        Point second;
        std::uint32_t secondButton;
        const char* expected;
    };
    const Case cases[] = {
        {0, {10, 10}, MouseButton::Left, "press release double release"},
        {500, {14, 6}, MouseButton::Left, "press release double release"},
        {501, {10, 10}, MouseButton::Left, "press release press release"},
        {100, {15, 10}, MouseButton::Left, "press release press release"},
        {100, {10, 5}, MouseButton::Left, "press release press release"},
        {100, {10, 10}, MouseButton::Right, "press release press release"},
    };
    Recorder recorder(trace);
    auto window = MakeShown(recorder);
    const WindowId id = window->GetId();
    for (const auto& c : cases)
    {
        trace.clear();
        display.AdvanceClock(5000); // far from the case before
        display.Button(id, ButtonAction::Press, MouseButton::Left, {10, 10});
        display.Button(id, ButtonAction::Release, MouseButton::Left, {10, 10});
        // Scripted among the button events, so the time passes between the two clicks and not
        // before both.
        display.AdvanceClock(c.gapMs);
        display.Button(id, ButtonAction::Press, c.secondButton, c.second);
        display.Button(id, ButtonAction::Release, c.secondButton, c.second);
        system->RunPending();
        EXPECT_EQ(Join(trace), c.expected) << c.gapMs << " ms to " << c.second.x << "," << c.second.y;
    }

    // A third quick press starts a new pair.
    trace.clear();
    display.AdvanceClock(5000);
    // The second press completes a pair and is used up by it, so the third starts over and the
    // fourth is the next double click.
    for (int i = 0; i < 4; ++i)
        display.Button(id, ButtonAction::Press, MouseButton::Left, {3, 3});
    system->RunPending();
    EXPECT_EQ(Join(trace), "press double press double");
}

// The close request counts as input and is dropped with the rest. The exposure is not input, so
// the paint is the one entry left.
TEST_F(WindowLoop, input_to_a_disabled_window_is_dropped)
{
    Recorder recorder(trace);
    auto window = MakeShown(recorder);
    window->Enable(false);
    const WindowId id = window->GetId();
    display.Key(id, 'A', true);
    display.Char(id, u'a');
    display.Button(id, ButtonAction::Press, MouseButton::Left, {1, 1});
    display.Move(id, {2, 2});
    display.Wheel(id, 0, 120, {2, 2});
    display.Close(id);
    display.Expose(id, {0, 0, 3, 3});
    system->RunPending();
    EXPECT_EQ(Join(trace), "paint");
    // The display has to know as well, not just the window object.
    EXPECT_FALSE(display.FindWindow(id)->enabled);
}

// Update delivers the paint before it returns, without a run of the loop, and says whether there
// was anything to paint.
TEST_F(WindowLoop, update_paints_what_is_invalid_at_once_clipped_to_the_window)
{
    Recorder recorder(trace);
    WindowOptions options;
    options.rect = {100, 100, 200, 100};
    auto window = MakeShown(recorder, options);
    window->Invalidate({10, 10, 20, 20});
    // Already covered by the first rectangle, so it must not show up as a second one to paint.
    window->Invalidate({12, 12, 5, 5}); // inside the first
    // Reaches beyond the 200 by 100 window, so only {190, 90, 10, 10} is left of it.
    window->Invalidate({190, 90, 50, 50});
    ASSERT_TRUE(window->Update());
    ASSERT_EQ(recorder.paints.size(), 1u);
    const PaintEvent& paint = recorder.paints[0];
    EXPECT_EQ(paint.rects, (std::vector<Rect>{{10, 10, 20, 20}, {190, 90, 10, 10}}));
    // The smallest rectangle around both: from 10, 10 to 200, 100.
    EXPECT_EQ(paint.bounds, (Rect{10, 10, 190, 90}));
    EXPECT_FALSE(window->Update()) << "nothing is left to paint";

    window->Show(ShowCommand::Hide);
    // The rectangle cannot be painted now, and the later show replaces it with the whole window.
    window->Invalidate({0, 0, 5, 5});
    EXPECT_FALSE(window->Update()) << "a hidden window is not painted";
    window->Show(ShowCommand::ShowNoActivate);
    EXPECT_TRUE(window->Update());
    EXPECT_EQ(recorder.paints.back().rects, (std::vector<Rect>{{0, 0, 200, 100}})) << "showing invalidates everything";
}

// Positions are held within -32768 to 32767 and sizes within 1 to 32767. The window reports the
// clamped size too, so its own idea of its size matches what the display was given.
TEST_F(WindowLoop, geometry_sent_to_the_display_stays_within_its_limits)
{
    Recorder recorder(trace);
    WindowOptions options;
    // Every value is out of range: x rises to -32768, y falls to 32767, and the zero width and
    // negative height both become 1.
    options.rect = {-50000, 40000, 0, -5};
    auto window = Make(recorder, options);
    EXPECT_EQ(display.FindWindow(window->GetId())->clientRect, (Rect{-32768, 32767, 1, 1}));
    window->SetClientRect({10, 20, 70000, 300});
    EXPECT_EQ(display.FindWindow(window->GetId())->clientRect, (Rect{10, 20, 32767, 300}));
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 32767, 300}));
    // The size is reported before the position, and each once. The creation itself reported
    // neither.
    EXPECT_EQ(Join(trace), "size32767x300 move10,20");

    // A size the display reports again changes nothing; a new one is delivered.
    trace.clear();
    display.Resize(window->GetId(), 32767, 300);
    display.Resize(window->GetId(), 640, 480, SizeKind::Maximized);
    system->RunPending();
    EXPECT_EQ(Join(trace), "size640x480");
    EXPECT_TRUE(window->IsMaximized());
    // What it comes back to is the request as it would map it: fitted to the work area.
    EXPECT_EQ(window->GetPlacement().normal, (Rect{0, 20, 1920, 300}));
}

// The extents are left 2, right 3, top 20 and bottom 4. A client area at 100, 50 of 300 by 200
// therefore has a frame at 98, 30 of 305 by 224.
TEST_F(WindowLoop, frame_extents_and_placement_convert_between_frame_and_client)
{
    display.SetFrameExtents({2, 3, 20, 4});
    Recorder recorder(trace);
    WindowOptions options;
    options.rect = {100, 50, 300, 200};
    auto window = Make(recorder, options);
    EXPECT_EQ(window->GetFrameRect(), (Rect{98, 30, 305, 224}));
    EXPECT_EQ(window->ClientToScreen({5, 6}), (Point{105, 56}));
    EXPECT_EQ(window->ScreenToClient({105, 56}), (Point{5, 6}));

    // Placements are given in frame coordinates. Taking off the extents leaves a client area of
    // 405 - 5 by 324 - 24, or 400 by 300.
    window->SetPlacement({ShowCommand::ShowMaximized, {0, 0, 405, 324}});
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 400, 300}));
    EXPECT_FALSE(window->IsMaximized()) << "a hidden window is maximised when shown";
    EXPECT_EQ(window->GetPlacement().show, ShowCommand::ShowMaximized) << "and its placement says so meanwhile";
    // Shown normal first, and maximised once the manager has framed it.
    window->Show(ShowCommand::ShowNormal);
    EXPECT_EQ(window->GetPlacement().show, ShowCommand::ShowMaximized);
    // Delivers the display's answer to the first show. The maximise follows from that, so
    // IsMaximized may only be checked after this.
    system->RunPending();
    EXPECT_TRUE(window->IsMaximized());
    EXPECT_EQ(display.FindWindow(window->GetId())->shows.back(), ShowCommand::ShowMaximized);
    EXPECT_EQ(window->GetPlacement().show, ShowCommand::ShowMaximized);
    // Maximising does not overwrite the rectangle to come back to, and it is returned as the frame
    // rectangle that was set.
    EXPECT_EQ(window->GetPlacement().normal, (Rect{0, 0, 405, 324}));
}

TEST_F(WindowLoop, a_maximised_placement_holds_for_every_command_that_shows_the_window_but_minimising)
{
    const struct
    {
        ShowCommand show;
        ShowCommand sent;
        bool maximized;
    } cases[] = {
        {ShowCommand::Show, ShowCommand::ShowMaximized, true},
        {ShowCommand::ShowNormal, ShowCommand::ShowMaximized, true},
        {ShowCommand::Restore, ShowCommand::ShowMaximized, true},
        {ShowCommand::ShowNA, ShowCommand::ShowMaximized, true},
        {ShowCommand::ShowNoActivate, ShowCommand::ShowMaximized, true},
        {ShowCommand::ShowMinimized, ShowCommand::ShowMinimized, false},
    };
    for (const auto& c : cases)
    {
        // Each command gets a new window, because the stored placement acts on the first show and
        // is then spent.
        Recorder recorder(trace);
        auto window = Make(recorder);
        window->SetPlacement({ShowCommand::ShowMaximized, {10, 20, 400, 300}});
        window->Show(c.show);
        system->RunPending();
        const int command = static_cast<int>(c.show);
        EXPECT_EQ(display.FindWindow(window->GetId())->shows.back(), c.sent) << command;
        EXPECT_EQ(window->IsMaximized(), c.maximized) << command;
        // Only the first show: shown again later, the window is as the user left it.
        window->Show(ShowCommand::Hide);
        window->Show(ShowCommand::ShowNormal);
        // Holds for the minimised row too: that first show spends the request without maximising,
        // so it does not come back later.
        EXPECT_FALSE(window->IsMaximized()) << command;
        EXPECT_EQ(window->GetPlacement().normal, (Rect{10, 20, 400, 300})) << command;
    }
}

// Events appear as soon as the calls are made, without running the loop. What the display reports
// afterwards must not produce them a second time.
TEST_F(WindowLoop, focus_and_capture_move_between_windows_with_their_events)
{
    Recorder aEvents(trace, "a:");
    Recorder bEvents(trace, "b:");
    auto a = MakeShown(aEvents);
    auto b = MakeShown(bEvents);
    a->SetFocus();
    a->SetCapture();
    trace.clear();

    b->SetFocus();
    b->SetCapture();
    // The old window hears that it lost focus before the new one gains it. The loss of capture
    // comes last because SetCapture is called after SetFocus.
    EXPECT_EQ(Join(trace), "a:blur a:deactivate b:activate b:focus a:capturelost");
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(b->HasCapture());
    EXPECT_FALSE(a->HasCapture());

    trace.clear();
    display.Focus(b->GetId(), true); // the display confirming what is known already
    display.Focus(a->GetId(), false);
    system->RunPending();
    EXPECT_EQ(Join(trace), "");
    b->ReleaseCapture();
    // This time the report is news: nothing else takes focus, so the window is deactivated and no
    // window has focus.
    display.Focus(b->GetId(), false);
    system->RunPending();
    EXPECT_EQ(Join(trace), "b:capturelost b:blur b:deactivate");
    EXPECT_EQ(system->GetFocusWindow(), nullptr);

    // Hiding the active window activates its owner, or nothing when it has none.
    WindowOptions owned;
    owned.owner = a.get();
    Recorder cEvents(trace, "c:");
    auto c = MakeShown(cEvents, owned);
    c->SetFocus();
    trace.clear();
    c->Show(ShowCommand::Hide);
    // The owner is given focus as part of the hide, before Show returns.
    EXPECT_EQ(Join(trace), "c:blur c:deactivate a:activate a:focus");
    a->Show(ShowCommand::Hide);
    EXPECT_EQ(system->GetFocusWindow(), nullptr);

    b->Enable(false);
    EXPECT_FALSE(b->SetFocus());
    // One request came from a's own SetFocus and one from hiding c, which handed focus back. The
    // refused call on b is not among them.
    EXPECT_EQ(display.FindWindow(a->GetId())->focusRequests, 2);
}

TEST_F(WindowLoop, events_for_a_window_destroyed_meanwhile_are_dropped)
{
    Recorder aEvents(trace, "a:");
    Recorder bEvents(trace, "b:");
    auto a = MakeShown(aEvents);
    auto b = MakeShown(bEvents);
    // Destroys b while its own key is already queued behind this one. The C key runs the hook
    // again, where resetting the empty pointer does nothing.
    aEvents.onKey = [&](const KeyEvent&) { b.reset(); };
    // Taken now because the id is still needed after the window is gone.
    const WindowId bId = b->GetId();
    display.Key(a->GetId(), 'A', true);
    display.Key(bId, 'B', true);
    display.Key(a->GetId(), 'C', true);
    system->RunPending();
    EXPECT_EQ(Join(trace), "a:key65 a:key67");
    EXPECT_EQ(display.FindWindow(bId), nullptr);
}

// The source is 10 by 6 pixels and the window 8 by 4. Each rectangle is cut to what both have, and
// one with nothing left is not passed on.
TEST_F(WindowLoop, present_copies_only_the_rectangles_inside_window_and_pixels)
{
    Recorder recorder(trace);
    WindowOptions options;
    options.rect = {0, 0, 8, 4};
    auto window = Make(recorder, options);
    std::vector<std::uint32_t> pixels(10 * 6);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | std::uint32_t(i);
    const Rect rects[] = {{1, 1, 2, 2}, {6, 2, 10, 10}, {20, 20, 3, 3}};
    const auto* data = reinterpret_cast<const std::uint8_t*>(pixels.data());
    ASSERT_TRUE(window->Present({data, 10, 6, 40}, rects));
    const auto& fake = *display.FindWindow(window->GetId());
    EXPECT_EQ(fake.presented, (std::vector<Rect>{{1, 1, 2, 2}, {6, 2, 2, 2}}));
    // Source and window have different row lengths. Window pixel 1, 1 must come from source index
    // 1 * 10 + 1 = 11, and window pixel 7, 3 from 3 * 10 + 7 = 37.
    EXPECT_EQ(fake.pixels[1 * 8 + 1], 0xFF000000u | 11u);
    EXPECT_EQ(fake.pixels[3 * 8 + 7], 0xFF000000u | 37u);
    // Outside both rectangles, so it must be left as it was.
    EXPECT_EQ(fake.pixels[0], 0u);
    EXPECT_FALSE(window->Present({nullptr, 10, 6, 40}, rects));
    EXPECT_FALSE(window->Present({data, 10, 6, 20}, rects)) << "a stride shorter than a row";

    // The same through the window's surface, as a renderer presents.
    IWindowSurface& surface = window->GetSurface();
    EXPECT_EQ(surface.GetWidth(), 8);
    EXPECT_EQ(surface.GetHeight(), 4);
    EXPECT_EQ(surface.GetDensity(), 96.0);
    // A stride of 40 bytes is ten pixels of four bytes, just one full row and the least that is
    // accepted.
    surface.Present({data, 10, 6, 40}, {{0, 0, 1, 1}});
    EXPECT_EQ(fake.presented.back(), (Rect{0, 0, 1, 1}));
}

TEST_F(WindowLoop, screen_state_cursors_and_failures_come_from_the_display)
{
    display.SetDensity(144);
    display.SetScreen({0, 0, 1024, 768}, {0, 24, 1024, 744});
    display.SetPointer({300, 200}, MouseButton::Left | MouseButton::Right);
    // The key is up but switched on. The two states are kept apart, as the checks on IsKeyToggled
    // and IsKeyDown show.
    display.SetKeyState(VirtualKey::Capital, false, true);
    display.SetKeyState(VirtualKey::Shift, true);
    EXPECT_EQ(system->GetDensity(), 144);
    EXPECT_EQ(system->GetWorkArea(), (Rect{0, 24, 1024, 744}));
    EXPECT_EQ(system->GetScreenRect(), (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(system->GetPointerButtons(), 5u);
    EXPECT_TRUE(system->IsKeyToggled(VirtualKey::Capital));
    EXPECT_FALSE(system->IsKeyDown(VirtualKey::Capital));
    EXPECT_TRUE(system->IsKeyDown(VirtualKey::Shift));

    Recorder recorder(trace);
    WindowOptions options;
    options.rect = {100, 100, 50, 50};
    auto window = Make(recorder, options);
    // Screen position 300, 200 less the window's corner at 100, 100. The result is relative to the
    // window even though the pointer lies outside its 50 by 50 area.
    EXPECT_EQ(window->GetPointerPosition(), (Point{200, 100}));
    EXPECT_EQ(system->GetWindowUnderPointer(), nullptr) << "hidden windows are not under the pointer";
    window->Show(ShowCommand::ShowNoActivate);
    display.SetPointer({120, 130}, 0);
    EXPECT_EQ(system->GetWindowUnderPointer(), window.get());
    // The pointer is still inside the window's rectangle, but the display now names no window
    // there, and its word counts over the geometry.
    display.SetWindowUnderPointer(0);
    EXPECT_EQ(system->GetWindowUnderPointer(), nullptr);
    const CursorId beam = system->LoadCursor("UI_CURSOR_IBEAM");
    EXPECT_EQ(system->LoadCursor("UI_CURSOR_ARROW"), 0u);
    // Loading the same name again gives the same id, so callers need not keep the first one.
    EXPECT_EQ(system->LoadCursor("UI_CURSOR_IBEAM"), beam);
    window->SetCursor(beam);
    EXPECT_EQ(display.GetCursorName(display.FindWindow(window->GetId())->cursor), "UI_CURSOR_IBEAM");

    display.FailNextWindowCreations(1);
    std::unique_ptr<Window> failed;
    EXPECT_EQ(system->CreateWindow({}, recorder, failed), WindowStatus::CreateFailed);
    EXPECT_EQ(failed, nullptr);
}

// Stays off the fixture because that one already has a system open. Here the opening itself is
// checked: Open makes the system current, and destroying it clears that again.
TEST(WindowSystemOpen, the_installed_factory_opens_the_display_or_reports_why_not)
{
    FakeDisplay display;
    display.InstallAsFactory();
    WindowStatus status = WindowStatus::Ok;
    auto system = WindowSystem::Open(status);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(WindowSystem::GetCurrent(), system.get());
    system.reset();
    EXPECT_EQ(WindowSystem::GetCurrent(), nullptr);

    display.FailOpen(true);
    EXPECT_EQ(WindowSystem::Open(status), nullptr);
    EXPECT_EQ(status, WindowStatus::DisplayUnavailable);
}

TEST_F(WindowLoop, watched_descriptors_and_termination_signals_reach_the_loop)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    const WatchId watch = system->WatchDescriptor(fds[0], [&] {
        // One byte is read per call although two are waiting. The second must bring another call,
        // so the loop keeps reporting a descriptor for as long as it has data.
        char c;
        if (read(fds[0], &c, 1) == 1)
            got += c;
        if (got == "ab")
            system->Quit(1);
    });
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    EXPECT_EQ(system->Run(), 1);
    // The watch ends before the pipe is closed, so the loop does not go on waiting on a closed
    // descriptor.
    system->UnwatchDescriptor(watch);

    ASSERT_TRUE(system->CatchTerminationSignals([&] { system->Quit(15); }));
    // Without a handler in place SIGTERM would end the test process. raise returns only after the
    // handler has run, so the signal is already noted when Run starts.
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(system->Run(), 15);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
