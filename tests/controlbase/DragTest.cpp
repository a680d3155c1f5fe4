// Dragging by mode through the root window on a manual clock: moving with drop targets and
// their cursors, moving and resizing inside a drag range, auto-scrolling near edges, drag-
// scrolling with momentum; idle requests and the work that runs on idle ticks, all measured in
// elapsed time.

#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace InputTest
{
namespace
{

using Strings = std::vector<std::string>;
using VX::PointT;
using VX::RectT;

// Chooses the drag mode when the left button goes down, as controls do from their conditions.
void DragWithMode(InputControl& control, std::int32_t mode, std::int32_t axes)
{
    // Compares the old and new condition words so that the mode is set only on the change from
    // released to pressed, not on each later change while the button stays down. Mode and axes are
    // copied, as the handler outlives this call.
    control.onConditions = [mode, axes](InputControl& c, std::int32_t oldWord, std::int32_t newWord) {
        if ((newWord & VX::LControl::ConditionLeftPressed) && !(oldWord & VX::LControl::ConditionLeftPressed))
            c.SetDragModeNow(mode, axes);
    };
}

// Keeps the order of the journal, so the result can be compared as a sequence of events.
Strings Lines(const Strings& journal, std::initializer_list<const char*> keep)
{
    Strings kept;
    for (const std::string& line : journal)
        for (const char* word : keep)
            if (line.find(word) != std::string::npos)
            {
                // A line that contains several of the words is still kept once, because the search
                // stops at the first match.
                kept.push_back(line);
                break;
            }
    return kept;
}

class DragTest : public InputFixture
{
protected:
    void TearDown() override
    {
        // The references are dropped before the base fixture takes down the tree they point into.
        held.clear();
        InputFixture::TearDown();
    }
    VX::RCPtr<InputControl> Hold(const VX::RCPtr<InputControl>& control)
    {
        // Position changes would otherwise fill the journal during a drag and bury the events
        // under test.
        control->journalMoves = false;
        held.push_back(control);
        return control;
    }
    std::vector<VX::RCPtr<InputControl>> held;
};

TEST_F(DragTest, MovingAControlOverADropTargetShowsTheCursorsAndDropsOnRelease)
{
    // Covers x 200 to 350 and y 0 to 150, so the pointer at (250,50) is over it and at (100,200)
    // is not.
    auto target = Hold(Add(root.Get(), "target", {.x = 200, .y = 0, .width = 150, .height = 150}));
    target->acceptsDrops = true;
    auto dragged = Hold(Add(root.Get(), "dragged", {.x = 10, .y = 10, .width = 40, .height = 40}));
    // The axes value is a set of bits: 1 is horizontal, and 3 is both directions.
    DragWithMode(*dragged, 1, 3);
    listener->journal = false;

    Press(20, 20);
    Move(30, 20);
    EXPECT_FALSE(dragged->ClipsToParent()) << "a moved control floats above the others";
    EXPECT_TRUE(dragged->GetLayout()->Position[0].IsDocked);
    EXPECT_EQ(Cursor(), "no drop");
    // The press at (20,20) took hold 10 units inside the control's corner at (10,10). That
    // distance is kept, so the pointer at (250,50) puts the control at (240,40).
    Move(250, 50);
    EXPECT_EQ(Cursor(), "drop move");
    EXPECT_EQ(dragged->DropTarget().Get(), target.Get());
    EXPECT_EQ(dragged->GetPosition(), PointT<double>(240, 40));
    Move(100, 200);
    EXPECT_EQ(Cursor(), "no drop");
    Move(250, 60);
    Release(250, 60);
    EXPECT_EQ(Cursor(), "arrow");

    // On release the drag ends first, then the target gets the drop, and only then the leave. A
    // target therefore sees a leave after a successful drop too, not just when the pointer moves
    // away.
    EXPECT_EQ(Lines(TakeJournal(), {"target:", "begin drag", "end drag"}),
              (Strings{"dragged:begin drag", "target:drag enter dragged", "target:drag leave dragged",
                       "target:drag enter dragged", "dragged:end drag", "target:drop dragged",
                       "target:drag leave dragged"}));
    // The release undoes what the drag changed for its duration, clipping and docking, and writes
    // the final place into the layout as absolute positions.
    EXPECT_TRUE(dragged->ClipsToParent());
    EXPECT_FALSE(dragged->GetLayout()->Position[0].IsDocked);
    EXPECT_EQ(dragged->GetLayout()->Position[0].Absolute, 240);
    EXPECT_EQ(dragged->GetLayout()->Position[1].Absolute, 50);
    EXPECT_EQ(dragged->GetPosition(), PointT<double>(240, 50));
    EXPECT_EQ(dragged->DropTarget().Get(), nullptr);
}

TEST_F(DragTest, AMovedControlNearADropTargetsEdgeScrollsItByHowDeepThePointerIs)
{
    auto target = Hold(Add(root.Get(), "target", {.x = 200, .y = 0, .width = 150, .height = 150}));
    target->acceptsDrops = true;
    target->dropFlags = 0x4; // the right edge
    target->scrollLimits = RectT<double>(0, 0, 500, 0);
    auto dragged = Hold(Add(root.Get(), "dragged", {.x = 10, .y = 10, .width = 40, .height = 40}));
    DragWithMode(*dragged, 1, 3);

    Press(20, 20);
    // The zone is 30 units deep. The pointer's y of 20 lies within that distance of the top edge
    // as well, but the target enables only its right edge and has no vertical room to scroll, so
    // axis 1 stays still.
    Move(340, 20); // 10 inside the right edge: 20 into the zone
    EXPECT_TRUE(target->AxisScrolling(0));
    EXPECT_EQ(target->AxisSpeed(0), (20 + 1) * 15);
    EXPECT_EQ(target->AxisDriven(0).Get(), dragged.Get());
    EXPECT_FALSE(target->AxisScrolling(1));
    EXPECT_EQ(target->GetIdleRequests(), 1);

    Advance(200);
    Idle();
    // 21 * 15 gives 315 units per second, and 200 ms of that is 63.
    EXPECT_EQ(target->GetScrollOffset(), PointT<double>(63, 0));
    // At 100 units from the right edge the pointer has left the zone, which stops the scrolling
    // and gives back the idle request that drove it.
    Move(250, 20);
    EXPECT_FALSE(target->AxisScrolling(0));
    EXPECT_EQ(target->GetIdleRequests(), 0);
    Release(250, 20);
}

TEST_F(DragTest, InsideADragRangeAControlMovesOnlyOnItsAxes)
{
    auto panel = Hold(Add(root.Get(), "panel", {.x = 0, .y = 0, .width = 300, .height = 200}));
    panel->dragRange = RectT<double>(0, 0, 300, 200);
    auto bar = Hold(Add(panel.Get(), "bar", {.x = 100, .y = 50, .width = 20, .height = 20}));
    DragWithMode(*bar, 2, 1);

    Press(110, 60);
    Move(150, 90);
    // The pointer moved by (40,30), but only the horizontal axis is dragged: x goes from 100 to
    // 140 and y stays at 50.
    EXPECT_EQ(bar->GetPosition(), PointT<double>(140, 50));
    // Rebased where it stands, the drag goes on from there without a jump.
    bar->RebaseDrag();
    Move(160, 90);
    EXPECT_EQ(bar->GetPosition(), PointT<double>(150, 50));
    // The whole control has to stay inside the range, so its left edge stops at 300 - 20 = 280.
    Move(900, 90);
    EXPECT_EQ(bar->GetPosition(), PointT<double>(280, 50)) << "stops at the range's right edge";
    Move(-500, 90);
    EXPECT_EQ(bar->GetPosition(), PointT<double>(0, 50));
    Release(-500, 90);
    EXPECT_EQ(bar->GetLayout()->Position[0].Absolute, 0);
}

TEST_F(DragTest, WithoutARangeTheParentLeavesTheDragUnbounded)
{
    auto bar = Hold(Add(root.Get(), "bar", {.x = 100, .y = 50, .width = 20, .height = 20}));
    DragWithMode(*bar, 2, 3);
    // No drag range is set on the root here, so the pointer's full movement of (1000,-1000) is
    // applied, even to negative positions.
    Press(110, 60);
    Move(1110, -940);
    EXPECT_EQ(bar->GetPosition(), PointT<double>(1100, -950));
    Release(1110, -940);
}

TEST_F(DragTest, ASplitterNearItsParentsEdgeScrollsTheParent)
{
    auto panel = Hold(Add(root.Get(), "panel", {.x = 0, .y = 0, .width = 300, .height = 200}));
    panel->scrollLimits = RectT<double>(0, 0, 1000, 0);
    auto bar = Hold(Add(panel.Get(), "bar", {.x = 100, .y = 50, .width = 20, .height = 20}));
    DragWithMode(*bar, 3, 1);

    Press(110, 60);
    // The pointer is 10 inside the right edge and 20 into the zone, which gives (20 + 1) * 15 =
    // 315, the same rule as for drop targets.
    Move(290, 60);
    EXPECT_TRUE(panel->AxisScrolling(0));
    EXPECT_EQ(panel->AxisSpeed(0), 315);
    Move(5, 60); // past the middle no more: the near edge, 25 into the zone
    // (25 + 1) * 15 = 390, negative because the near edge scrolls the other way.
    EXPECT_EQ(panel->AxisSpeed(0), -390);
    Move(150, 60);
    EXPECT_FALSE(panel->AxisScrolling(0));
    Release(150, 60);
    EXPECT_EQ(panel->GetIdleRequests(), 0);
}

// One press and one move. dx and dy are the pointer's movement from the press, and expected holds
// the box's position followed by its size. The axes bits choose the edges: 0x4 right, 0x8 left,
// 0x10 top and 0x20 bottom, and they can be combined for a corner.
struct EdgeCase
{
    const char* name;
    std::int32_t mode, axes;
    std::int32_t dx, dy;
    RectT<double> expected;
};

TEST_F(DragTest, EdgesMoveAndStopOneUnitShortOfTheOppositeEdge)
{
    // The box starts at (100,100) with size 50 by 40, so its right edge is at 150 and its bottom
    // at 140. Dragging the top down by 100 would put it at 200; it stops at 139 with height 1.
    // Dragging the right edge far out stops at the range's 400, which leaves a width of 300.
    const EdgeCase cases[] = {
        {"top down 10", 4, 0x10, 0, 10, {100, 110, 50, 30}},
        {"top past the bottom", 4, 0x10, 0, 100, {100, 139, 50, 1}},
        {"bottom down 15", 4, 0x20, 0, 15, {100, 100, 50, 55}},
        {"bottom past the top", 4, 0x20, 0, -100, {100, 100, 50, 1}},
        {"right out 20", 4, 0x4, 20, 0, {100, 100, 70, 40}},
        {"left out 20", 4, 0x8, -20, 7, {80, 100, 70, 40}},
        {"left past the right", 5, 0x8, 100, 0, {149, 100, 1, 40}},
        {"right stops at the range", 5, 0x4, 1000, 0, {100, 100, 300, 40}},
        {"left stops at the range", 5, 0x8, -1000, 0, {0, 100, 150, 40}},
        {"corner", 4, 0x4 | 0x20, 10, 10, {100, 100, 60, 50}},
    };
    // The range belongs to the parent of the dragged control, here the root.
    root->dragRange = RectT<double>(0, 0, 400, 300);
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto box = Add(root.Get(), "box", {.x = 100, .y = 100, .width = 50, .height = 40});
        box->journalMoves = false;
        DragWithMode(*box, c.mode, c.axes);
        Press(120, 120);
        Move(120 + c.dx, 120 + c.dy);
        EXPECT_EQ(RectT<double>(box->GetPosition().x, box->GetPosition().y, box->GetSize().x, box->GetSize().y),
                  c.expected);
        Release(120 + c.dx, 120 + c.dy);
        box->onConditions = nullptr;
        box->Destroy();
        // Removes the fixture's entry for the destroyed box, so that each case starts with a fresh
        // box of the same name and place.
        controls.pop_back();
    }
}

class ScrollViewTest : public DragTest
{
protected:
    void SetUp() override
    {
        DragTest::SetUp();
        view = Hold(Add(root.Get(), "view", {.x = 0, .y = 0, .width = 200, .height = 200}));
        // Room to scroll on the horizontal axis only, and enough of it that a flick runs out of
        // speed before it reaches the limit.
        view->scrollLimits = RectT<double>(0, 0, 10000, 0);
        DragWithMode(*view, 6, 1);
    }
    void TearDown() override
    {
        // The view is held twice, here and in the list of held controls, so both references have
        // to go before the base fixture is torn down.
        view = nullptr;
        DragTest::TearDown();
    }
    // A press, the move that opens the drag, then moves of dx every step ms.
    void Flick(std::int32_t dx, std::int32_t step, int moves)
    {
        // The move that opens the drag moves nothing and is not remembered.
        Press(100, 100);
        Advance(step);
        Move(101, 100);
        // Counting starts at the press point, not at the opening move's 101, because the scroll
        // offset is measured from the press. Two moves of 30 therefore give an offset of 60.
        std::int32_t x = 100;
        for (int i = 0; i < moves; ++i)
        {
            Advance(step);
            x += dx;
            Move(x, 100);
        }
        pointerX = x;
    }
    VX::RCPtr<InputControl> view;
    std::int32_t pointerX = 0;
};

TEST_F(ScrollViewTest, DraggingScrollsTheContentAndAveragesQuickMoves)
{
    Press(100, 100);
    Advance(20);
    Move(101, 100);
    EXPECT_EQ(view->GetScrollOffset().x, 0) << "the move that opens the drag moves nothing";
    Advance(20);
    Move(121, 100);
    // 121 - 100 = 21: the unit covered by the opening move is caught up by the first real one.
    EXPECT_EQ(view->GetScrollOffset().x, 21);
    EXPECT_DOUBLE_EQ(view->DragSpeed().x, 21 / 0.02);
    Advance(20);
    Move(151, 100);
    EXPECT_EQ(view->GetScrollOffset().x, 51);
    // The new move runs at 30 / 0.02 = 1500 and the one before it ran at 1050, so the average is
    // 1275.
    EXPECT_DOUBLE_EQ(view->DragSpeed().x, 0.5 * 1500 + 0.5 * 1050) << "two moves 20 ms apart average";
    Advance(300);
    Move(181, 100);
    // 30 units in 0.3 seconds is 100, with nothing left of the earlier 1275.
    EXPECT_DOUBLE_EQ(view->DragSpeed().x, 100) << "a move after a pause starts afresh";
    Advance(20);
    Move(181, 140);
    EXPECT_EQ(view->GetScrollOffset(), PointT<double>(81, 0)) << "the vertical axis is not dragged";
    Advance(20);
    Move(-20000, 100);
    EXPECT_EQ(view->GetScrollOffset().x, 0) << "held within the scroll limits";
    Advance(150);
    Release(-20000, 100);
    EXPECT_FALSE(view->AxisScrolling(0));
}

TEST_F(ScrollViewTest, AFlickKeepsMovingForASecondThenSlowsDownByElapsedTime)
{
    std::int32_t stopped[2] = {0, 0};
    double reached[2] = {0, 0};
    const std::int32_t ticks[2] = {20, 40};
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(ticks[run]);
        // Both runs use the same view, so the second has to start again from offset 0.
        view->SetScrollOffset(PointT<double>());
        Flick(30, 20, 2); // 1500 units per second
        const double start = view->GetScrollOffset().x;
        ASSERT_EQ(start, 60);
        // A release 20 ms after the last move still counts as a flick; one 150 ms after it does
        // not, as the test below shows.
        Advance(20);
        Release(pointerX, 100);
        ASSERT_TRUE(view->AxisScrolling(0));
        EXPECT_TRUE(view->Momentum(0));

        RunIdle(1000, ticks[run]);
        EXPECT_EQ(view->GetScrollOffset().x, start + 1500) << "full speed for a second, at any tick rate";
        std::int32_t elapsed = 1000;
        // The limit of 5000 ms keeps the test from hanging if the momentum never ends; the check
        // on the stop time then fails instead.
        while (view->AxisScrolling(0) && elapsed < 5000)
        {
            RunIdle(ticks[run], ticks[run]);
            elapsed += ticks[run];
        }
        stopped[run] = elapsed;
        reached[run] = view->GetScrollOffset().x;
        EXPECT_FALSE(view->Momentum(0));
        EXPECT_EQ(view->GetIdleRequests(), 0);
    }
    // 1500 / 1000 seconds of slowing down; 1500^2 / 2000 units on top of the full-speed second.
    for (int run = 0; run < 2; ++run)
    {
        // The allowance grows with the tick, 40 ms and 80 ms, because a stop can only be noticed
        // on a tick.
        EXPECT_NEAR(stopped[run], 2500, 2 * ticks[run]);
        EXPECT_NEAR(reached[run], 60 + 1500 + 1125, 40);
    }
}

TEST_F(ScrollViewTest, AReleaseLaterThanAFlickStopsAtOnce)
{
    Flick(30, 20, 2);
    Advance(150);
    Release(pointerX, 100);
    EXPECT_FALSE(view->AxisScrolling(0));
    EXPECT_EQ(view->GetIdleRequests(), 0);

    // A new press stops momentum that still runs.
    Flick(30, 20, 2);
    Advance(10);
    Release(pointerX, 100);
    ASSERT_TRUE(view->AxisScrolling(0));
    // Only the press happens here, with no idle pass before the checks, so it is the press itself
    // that ends the momentum.
    Press(50, 50);
    EXPECT_FALSE(view->AxisScrolling(0));
    EXPECT_FALSE(view->Momentum(0));
    Release(50, 50);
    EXPECT_EQ(view->GetIdleRequests(), 0);
}

// ---- idle work

TEST_F(DragTest, IdleTicksArriveExactlyWhileRequestsAreHeld)
{
    auto a = Hold(Add(root.Get(), "a", {.width = 10, .height = 10}));
    EXPECT_EQ(a->RequestIdle(), S_OK);
    a->RequestIdle();
    a->ReleaseIdle();
    Idle();
    // Two requests less one release leave one held, and one held request means one tick per idle
    // pass, however many were made.
    EXPECT_EQ(a->idleTicks, 1);
    EXPECT_TRUE(a->IdleRegistered());
    EXPECT_EQ(a->ReleaseIdle(), S_OK);
    EXPECT_FALSE(a->IdleRegistered());
    Idle();
    EXPECT_EQ(a->idleTicks, 1);
    // Nothing held: nothing to give back, and the count stays at zero.
    EXPECT_EQ(a->ReleaseIdle(), S_OK);
    EXPECT_EQ(a->GetIdleRequests(), 0);
    // Shows that the surplus release was not counted: had it taken the count to -1, this request
    // would only bring it back to 0 and no tick would come.
    a->RequestIdle();
    Idle();
    EXPECT_EQ(a->idleTicks, 2);

    // Requests made before the tree had a window start when it gets one.
    auto loose = Add(nullptr, "loose", {.width = 10, .height = 10});
    loose->RequestIdle();
    EXPECT_EQ(loose->GetIdleRequests(), 1);
    auto second = VX::LRootWindow::Create(services.renderer, nullptr);
    loose->SetRootWindow(second);
    second->ProcessQueues(true);
    EXPECT_EQ(loose->idleTicks, 1);

    // Destroy gives back whatever is held.
    loose->RequestIdle();
    // Two requests are held at this point, the one made before the window and the one just above,
    // and both are dropped.
    loose->Destroy();
    EXPECT_EQ(loose->GetIdleRequests(), 0);
    second->ProcessQueues(true);
    EXPECT_EQ(loose->idleTicks, 1);
    second->ReleaseInternalReferences();
}

TEST_F(DragTest, AnimationsAdvanceByElapsedTimeNotByTicks)
{
    auto fine = Hold(Add(root.Get(), "fine", {.x = 0, .y = 0, .width = 50, .height = 20}));
    auto coarse = Hold(Add(root.Get(), "coarse", {.x = 0, .y = 30, .width = 50, .height = 20}));
    VX::SizeLimit none;
    VX::SizeLimit most;
    // Both controls may grow to a width of 150; the minimum is left at its default.
    most.Absolute = 150;
    for (auto* control : {fine.Get(), coarse.Get()})
        control->SetSizeLimits(0, none, most);

    fine->StartGrow(0, true);
    RunIdle(60, 10);
    // Growth is one unit per millisecond: 50 + 60 = 110, whether in six ticks of 10 or, as for the
    // other control, two of 30.
    EXPECT_EQ(fine->GetSize().x, 110);
    coarse->StartGrow(0, true);
    RunIdle(60, 30);
    EXPECT_EQ(coarse->GetSize().x, 110);
    EXPECT_EQ(fine->GetSize().x, 150) << "held by its maximum";
    // The last tick still changed the width, from 140 to 150, so the growth has not noticed its
    // end yet.
    EXPECT_TRUE(fine->Growing(0, true));
    // Three ticks take the second control from 110 to 140, then to 150, and the third changes
    // nothing, which ends its growth and returns its idle request.
    RunIdle(90, 30);
    EXPECT_FALSE(fine->Growing(0, true)) << "a step that changed nothing ended it";
    EXPECT_EQ(fine->GetIdleRequests(), 0);
    EXPECT_FALSE(coarse->Growing(0, true));
    EXPECT_EQ(coarse->GetSize().x, 150);

    // With false the control shrinks, here in height: 20 - 15 = 5.
    coarse->StartGrow(1, false);
    RunIdle(15, 5);
    EXPECT_EQ(coarse->GetSize().y, 5);
    RunIdle(30, 15);
    EXPECT_EQ(coarse->GetSize().y, 0) << "never below nothing";
    EXPECT_FALSE(coarse->Growing(1, false));
    EXPECT_EQ(coarse->GetIdleRequests(), 0);

    fine->StartMove(100, 30);
    RunIdle(20, 10);
    // Each axis moves on its own at one unit per millisecond, so y reaches 30 and waits there
    // while x goes on to 100.
    EXPECT_EQ(fine->GetPosition(), PointT<double>(20, 20));
    RunIdle(80, 40);
    EXPECT_EQ(fine->GetPosition(), PointT<double>(100, 30));
    EXPECT_TRUE(fine->Moving());
    // As with growing, arriving does not end the move; it takes one more tick that has nothing to
    // change.
    RunIdle(10, 10);
    EXPECT_FALSE(fine->Moving());
    EXPECT_EQ(fine->GetIdleRequests(), 0);
}

TEST_F(DragTest, AHeldPressIsHandedToTheChildUnderItAfterATenthOfASecond)
{
    auto list = Hold(Add(root.Get(), "list", {.x = 0, .y = 0, .width = 200, .height = 200}));
    auto row = Hold(Add(list.Get(), "row", {.x = 0, .y = 40, .width = 200, .height = 20}));
    list->SetPressForwardPending(true);
    listener->journal = false;

    Press(30, 50);
    // The row is noted as the press target at once, but the list keeps the capture until the delay
    // has passed.
    EXPECT_EQ(list->GetPressTarget().Get(), row.Get());
    EXPECT_TRUE(list->HasCapture());
    EXPECT_EQ(list->GetIdleRequests(), 1);
    Advance(100);
    Idle();
    EXPECT_TRUE(list->HasCapture()) << "not before more than 100 ms";
    Advance(1);
    Idle();
    EXPECT_FALSE(list->HasCapture());
    EXPECT_EQ(list->GetIdleRequests(), 0);
    EXPECT_TRUE(row->HasCapture());
    EXPECT_EQ(window->GetHoverControl().Get(), row.Get());
    Release(30, 50);
    // The list sees the press but no release, as the row has the capture by then. The row's
    // coordinates are its own: y 50 in the list is 10 in a row placed at 40.
    EXPECT_EQ(Lines(TakeJournal(), {"row:", "list:left"}),
              (Strings{"list:left down (30,50)", "row:left down (30,10)", "row:left up (30,10)",
                       "row:left click (30,10)"}));

    // A press that ends sooner gives its idle request back.
    Press(30, 50);
    // The setting survives the first hand-over, so a new press starts waiting again without
    // another call.
    EXPECT_EQ(list->GetIdleRequests(), 1);
    Release(30, 50);
    EXPECT_EQ(list->GetIdleRequests(), 0);
    Advance(500);
    Idle();
    EXPECT_FALSE(row->HasCapture());
}

TEST_F(DragTest, ControlsQueuedWhileQueuedControlsAreDestroyedWaitForTheNextPass)
{
    auto panel = Hold(Add(root.Get(), "panel", {.width = 100, .height = 100}));
    auto first = ControlTest::Place<InputControl>(panel.Get(), "first", {.width = 10, .height = 10});
    auto second = ControlTest::Place<InputControl>(panel.Get(), "second", {.width = 10, .height = 10});
    // Queues the second control while the panel is working through its queue. The handler's copy
    // of the pointer keeps that control alive; panel is only referred to and has to outlive the
    // pass.
    first->onDestroy = [&panel, second](InputControl&) { panel->QueueDestroy(second); };
    panel->QueueDestroy(first);
    first = nullptr; // the queue holds the only reference
    EXPECT_EQ(panel->GetIdleRequests(), 1);

    Idle();
    EXPECT_EQ(ControlTest::ChildNames(*panel), "second");
    // The late entry keeps the idle request alive too; without it no further pass would come to
    // destroy the second control.
    EXPECT_EQ(panel->PendingDestroyCount(), 1u);
    EXPECT_EQ(panel->GetIdleRequests(), 1);
    EXPECT_FALSE(second->IsEffectivelyVisible(false)) << "hidden while it waits";

    Idle();
    EXPECT_EQ(ControlTest::ChildNames(*panel), "");
    EXPECT_EQ(panel->PendingDestroyCount(), 0u);
    EXPECT_EQ(panel->GetIdleRequests(), 0);
    // Calling it with an empty queue is allowed and reports success.
    EXPECT_EQ(panel->DestroyPendingControls(), S_OK);
}

} // namespace
} // namespace InputTest
