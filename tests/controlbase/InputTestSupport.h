/*
 * Tests push pointer events, clock steps and idle passes into a real root window and read the
 * outcome from one shared text journal. The fixture feeds the fake window and pointer driver, the
 * root window finds the control, and both the control's hooks and the listener's notification
 * handler append lines, so the journal shows the order in which they ran. Time moves only when a
 * test advances the clock, and time-driven work then needs an idle pass to see it. Setup empties
 * the journal last, and teardown has to drop callbacks, controls and window before it counts the
 * controls still alive.
 */
#pragma once
// Shared by the input and drag tests: a manual application clock, a window whose pointer and
// buttons the test sets, controls that journal their input hooks and drag callbacks, a
// listener for the input notifications, and a fixture that drives the tree through its root
// window as the window system would.

#include "ControlTreeSupport.h"
#include "RootWindowSupport.h"
#include "StateTestSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace InputTest
{

using ControlTest::Journal;
using ControlTest::TakeJournal;
using ControlTest::Utf8;
using ControlTest::W;

// Hook entries and notification entries share this format, so a point reads the same from either
// source, for example "(12,34)".
inline std::string At(std::int32_t x, std::int32_t y)
{
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// Both application clocks read one millisecond counter that only the test moves.
class ClockServices : public ControlTest::StateServices
{
public:
    std::int32_t GetTimeMs() override { return ms; }
    // Dividing by 1000.0 keeps the fraction: a counter of 50016 gives 50.016 seconds.
    double GetSecondsSinceStart() override { return ms / 1000.0; }

    // The counter does not start at 0, so a time stamp left at zero reads as 50 seconds old and
    // not as current.
    std::int32_t ms = 50000;
};

using RootWindowTest::CursorApplication;

// Turns the cursor number held by the fake window into a word for readable failures; a number
// without a case becomes "other".
inline const char* CursorName(std::int32_t cursor)
{
    switch (cursor)
    {
    case 1:
        return "arrow";
    case 2:
        return "drop move";
    case 3:
        return "no drop";
    default:
        return "other";
    }
}

// A tree control that writes "name:what" for its input hooks and answers them from the public
// fields below. BeginDrag, EndDrag, DragTo and Destroy also run the base version, and
// GetScrollLimits does so when no limits are set; the remaining overrides replace the base
// behaviour.
class InputControl : public ControlTest::TreeControl
{
public:
    using TreeControl::TreeControl;

    std::string Name() const { return Utf8(GetName()); }
    void Note(const std::string& what) { Journal().push_back(Name() + ":" + what); }
    static std::string Point(const VX::LPointParam& p) { return At(p.X, p.Y); }

    void OnLeftButtonDown(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override { Note("left down " + Point(*p)); }
    void OnLeftButtonUp(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override { Note("left up " + Point(*p)); }
    void OnRightButtonDown(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override { Note("right down " + Point(*p)); }
    void OnRightButtonUp(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override { Note("right up " + Point(*p)); }
    void OnMouseDragged(const VX::ConstRCPtr<VX::LPointWithModifiersParam>& p) override
    {
        // With journalMoves off, the frequent entries (moved, drag to, drag over) are dropped,
        // while clicks, enters, leaves and drops are still written.
        if (journalMoves)
            Note("moved " + Point(*p));
    }
    void OnLeftClick(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override { Note("left click " + Point(*p)); }
    void OnRightClick(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override { Note("right click " + Point(*p)); }
    std::int32_t OnMouseWheel(const VX::ConstRCPtr<VX::LMouseWheelParam>& p) override
    {
        Note("wheel " + std::to_string(p->Direction));
        return wheelResult;
    }
    std::int32_t OnMouseWheelHorizontal(const VX::ConstRCPtr<VX::LMouseWheelParam>& p) override
    {
        Note("hwheel " + std::to_string(p->Direction));
        return wheelResult;
    }
    std::int32_t OnKeyDown(const VX::ConstRCPtr<VX::LKeyParam>& key) override
    {
        Note("key " + Utf8(VX::KeyCode::ToString(key->Key)));
        return keyResult;
    }
    // The journal entry comes before the callback, so whatever the callback causes is listed after
    // the change that led to it.
    void OnConditionsChanged(const VX::ConstRCPtr<VX::LConditionsParam>& conditions) override
    {
        if (journalConditions)
            Note("conditions " + ControlTest::Hex(conditions->OldConditions) + ">" +
                 ControlTest::Hex(conditions->NewConditions));
        if (onConditions)
            onConditions(*this, conditions->OldConditions, conditions->NewConditions);
    }
    void BeginDrag() override
    {
        // Noted ahead of the base call, so entries that the base call triggers follow this one.
        Note("begin drag");
        TreeControl::BeginDrag();
    }
    void EndDrag() override
    {
        Note("end drag");
        TreeControl::EndDrag();
    }
    void DragTo(const VX::ConstRCPtr<VX::LPointWithModifiersParam>& p) override
    {
        if (journalMoves)
            Note("drag to " + Point(*p));
        // Runs even when the entry is suppressed: journalMoves changes what is written, not how
        // the drag behaves.
        TreeControl::DragTo(p);
    }
    void OnDragEnter(const VX::ConstRCPtr<VX::LControl>& dragged) override
    {
        Note("drag enter " + Utf8(dragged->GetName()));
    }
    void OnDragOver(const VX::ConstRCPtr<VX::LControl>& dragged, const VX::Point& point) override
    {
        if (journalMoves)
            Note("drag over " + Utf8(dragged->GetName()) + " " + At(point.x, point.y));
    }
    void OnDragLeave(const VX::ConstRCPtr<VX::LControl>& dragged) override
    {
        Note("drag leave " + Utf8(dragged->GetName()));
    }
    VXRESULT Drop(const VX::ConstRCPtr<VX::LControl>& dragged) override
    {
        Note("drop " + Utf8(dragged->GetName()));
        return S_OK;
    }
    std::int32_t GetDropFlags(const VX::ConstRCPtr<VX::LControl>&) override { return dropFlags; }
    // Without a dragRange the caller's rectangle stays as it was passed in; the base is not asked,
    // unlike in GetScrollLimits.
    void GetDragRange(VX::RectT<double>& range) override
    {
        if (dragRange)
            range = *dragRange;
    }
    void GetScrollLimits(VX::RectT<double>& limits) override
    {
        if (scrollLimits)
            limits = *scrollLimits;
        else
            TreeControl::GetScrollLimits(limits);
    }

    // Protected state the tests set or read.
    void SetDragModeNow(std::int32_t mode, std::int32_t axes) { SetDragMode(mode, axes); }
    std::int32_t DragModeValue() const { return mDragMode; }
    bool Pressed(int button) const { return mButtonDown[button]; }
    bool Dragging(int button) const { return mDragging[button]; }
    const VX::RCPtr<VX::LControl>& DropTarget() const { return mDropTarget; }
    bool AxisScrolling(int axis) const { return IsAxisScrolling(axis); }
    double AxisSpeed(int axis) { return GetAxisScroll(axis).speed; }
    const VX::RCPtr<VX::LControl>& AxisDriven(int axis) { return GetAxisScroll(axis).control; }
    bool Momentum(int axis) const { return mDragTimes.momentum[axis]; }
    VX::PointT<double> DragSpeed() const { return mDragTimes.speed; }
    // This is an assignment, not a comparison: the flag takes the given value and the same value
    // is returned.
    bool WantsTabNow(bool wants) { return mWantsTab = wants; }
    // Marks one axis animation as running from the current clock value, without going through the
    // code that would normally start it. Stamping lastMs matters: started at 50000 and advanced by
    // 16, the elapsed time is 16 ms and not the whole counter. The idle request is what gets the
    // control its ticks.
    void StartGrow(int axis, bool grow)
    {
        VX::LControl::AxisAnimation& animation = grow ? mGrowAnimation[axis] : mShrinkAnimation[axis];
        animation.active = true;
        animation.lastMs = VX::AppServices::GetTimeMs();
        RequestIdle();
    }
    bool Growing(int axis, bool grow) const { return (grow ? mGrowAnimation : mShrinkAnimation)[axis].active; }
    void StartMove(double x, double y)
    {
        mMoveAnimation.active = true;
        mMoveAnimation.target = VX::PointT<double>(x, y);
        mMoveAnimation.lastMs = VX::AppServices::GetTimeMs();
        RequestIdle();
    }
    bool Moving() const { return mMoveAnimation.active; }
    // The two null checks come first because the lookup needs both a handler and a root window as
    // sender; a control outside a window answers false.
    bool IdleRegistered() const
    {
        return mNotificationHandler && GetRootWindowRef() &&
               mNotificationHandler->HasHandler(GetRootWindowRef().Get(), L"NID_IDLE");
    }
    void QueueDestroy(const VX::RCPtr<VX::LControl>& child) { RemoveChild(child); }
    std::uint32_t PendingDestroyCount() const { return mPendingDestroy.GetCount(); }
    bool ClipsToParent() const { return GetLayout()->ClipToParent; }
    // Local hot keys as a string table's "LHK" entries would give them.
    void AddLocalHotKey(const VX::KeyCode& key, const char* name)
    {
        mHotKeys.AddHotKey(key, W(name));
        // Both handlers are registered with the first key only; a second key just adds to
        // mHotKeys, since registering again would double the handlers. The parent is read at that
        // first call, so the control needs its parent by then.
        if (mLocalHotKeyCount++ > 0)
            return;
        mNotificationHandler->AddNotificationHandler(&InputControl::OnLocalHotKey, 0, mParent, L"NID_SIBLING_KEY");
        mNotificationHandler->AddNotificationHandlerAnySender(&InputControl::OnLocalHotKey, 0, L"NID_SIBLING_KEY");
    }

    std::function<void(InputControl&, std::int32_t, std::int32_t)> onConditions;
    std::function<void(InputControl&)> onDestroy;
    bool journalConditions = false;
    bool journalMoves = true;
    std::int32_t wheelResult = 1;
    std::int32_t keyResult = 1;
    std::int32_t dropFlags = 0;
    std::optional<VX::RectT<double>> dragRange;
    std::optional<VX::RectT<double>> scrollLimits;

    void OnIdle() override { ++idleTicks; }
    int idleTicks = 0;

    // The callback runs while the control is still intact, before the base starts to take it
    // apart.
    VXRESULT Destroy() override
    {
        if (onDestroy)
            onDestroy(*this);
        return TreeControl::Destroy();
    }
};

// Journals "control:NAME" without "NID_" for the input notifications of the controls it watches.
class InputListener : public VX::LNotificationClient
{
public:
    static VX::RCPtr<InputListener> Create() { return VX::RCPtr<InputListener>(new InputListener); }

    void Watch(VX::LControl& control, std::initializer_list<const char*> extra = {})
    {
        static const char* const names[] = {"NID_MOUSE_DOWN",  "NID_MOUSE_MOVE",   "NID_MOUSE_UP",
                                            "NID_LEFT_CLICK",  "NID_MIDDLE_CLICK", "NID_RIGHT_CLICK",
                                            "NID_SCROLL_OFFSET_CHANGE"};
        for (const char* name : names)
            Register(control, name);
        for (const char* name : extra)
            Register(control, name);
    }

    // Builds entries such as "ok:LEFT_CLICK (5,6)". A sender that is not a control shows as "?",
    // and the point is added only if the payload carries one.
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>& sender,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        auto* control = dynamic_cast<VX::LControl*>(sender.Get());
        std::string entry = (control ? Utf8(control->GetName()) : std::string("?")) + ":" +
                            m_labels[notification->GetIdentifier()];
        if (const auto point = notification->GetPayloadAs<VX::LPointParam>())
            entry += " " + At(point->X, point->Y);
        if (journal)
            Journal().push_back(entry);
        return S_OK;
    }

    bool journal = true;

private:
    InputListener() = default;
    void Register(VX::LControl& control, const char* name)
    {
        // Widens character by character, which is right for the plain ASCII notification names
        // used here.
        const std::wstring wide(name, name + std::char_traits<char>::length(name));
        const VX::NotificationID id =
            RegisterNotification(VX::ConstRCPtr<VX::LNotificationDistributor>(&control), wide.c_str());
        // Skips the four characters of "NID_", so "NID_MOUSE_UP" is stored as "MOUSE_UP"; names
        // passed as extra need the same prefix.
        m_labels[id] = name + 4;
    }
    std::map<VX::NotificationID, std::string> m_labels;
};

// A tree in a root window with a window the test drives; "root" is 400 x 300 at (0, 0).
class InputFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ControlTest::LiveControls() = 0;
        Journal().clear();
        m_previousApplication = VX::RootWindowApplication::Install(&application);
        window = VX::LRootWindow::Create(services.renderer, &fakeWindow);
        fakeWindow.client = VX::Rect(0, 0, 400, 300);
        root = Add(nullptr, "root", {.width = 400, .height = 300});
        window->SetRootControl(root);
        // Building the tree can journal entries of its own; this second clear lets each test start
        // from an empty journal.
        Journal().clear();
    }
    // The order matters. Callbacks go first because a lambda may hold a reference to a control and
    // keep it alive; then the controls, the window and the root are let go. The previous
    // application is put back before the fixture's own one is destroyed, and the live count is
    // checked last, when no fixture reference is left.
    void TearDown() override
    {
        for (auto& control : controls)
        {
            control->onConditions = nullptr;
            control->onDestroy = nullptr;
        }
        controls.clear();
        window->SetRootControl(nullptr);
        window->ReleaseInternalReferences();
        window = nullptr;
        root = nullptr;
        listener->UnregisterAll();
        VX::RootWindowApplication::Install(m_previousApplication);
        EXPECT_EQ(ControlTest::LiveControls(), 0) << "controls outlived the test";
    }

    // An initialised, focusable control with an opaque look, watched by the listener.
    VX::RCPtr<InputControl> Add(VX::LControl* parent, const char* name, const ControlTest::Placement& placement)
    {
        auto control = ControlTest::Place<InputControl>(parent, name, placement);
        ControlTest::GiveLooks(*control, {{ControlTest::LookSpec{}, 1.0f}});
        control->Initialize();
        control->MarkInitialized();
        // A negative tab stop in the placement makes the control unfocusable.
        control->SetNotFocusable(placement.tabStop < 0);
        control->UpdateConditions();
        // Watched only after initialisation, so the listener does not report this control's own
        // setup.
        listener->Watch(*control);
        controls.push_back(control);
        return control;
    }

    void Press(std::int32_t x, std::int32_t y, std::int32_t button = 1) { pointer.Press(x, y, button); }
    void Move(std::int32_t x, std::int32_t y) { pointer.Move(x, y); }
    void Release(std::int32_t x, std::int32_t y, std::int32_t button = 1) { pointer.Release(x, y, button); }
    void Advance(std::int32_t ms) { services.ms += ms; }
    void Idle() { window->ProcessQueues(true); }
    // Idle ticks every step milliseconds for the whole duration.
    void RunIdle(std::int32_t duration, std::int32_t step)
    {
        // The clock moves before each idle pass. A duration that is no multiple of the step is
        // rounded up: 100 ms in steps of 30 gives four ticks and 120 ms. The step must be positive
        // for the loop to end.
        for (std::int32_t t = 0; t < duration; t += step)
        {
            Advance(step);
            Idle();
        }
    }
    std::string Cursor() const { return CursorName(fakeWindow.cursor); }

    // Declared before the scope that installs it, so it is built first and outlives that scope.
    ClockServices services;
    VX::AppServices::ScopedServices scope{services};
    CursorApplication application;
    RootWindowTest::FakeWindow fakeWindow;
    VX::RCPtr<VX::LRootWindow> window;
    RootWindowTest::PointerDriver pointer{fakeWindow, window};
    VX::RCPtr<InputListener> listener = InputListener::Create();
    std::vector<VX::RCPtr<InputControl>> controls;
    VX::RCPtr<InputControl> root;

private:
    VX::IRootWindowApplication* m_previousApplication = nullptr;
};

} // namespace InputTest
