// Input from the root window: pointer enter, move, press, release and leave, the turn of a
// press into a drag, capture loss, click dispatch by button, the wheel passed on to the
// controls below, keys with sibling keys, local and global hot keys, edit targets, file drops
// and the fitting of a top-level window to its control on resize.
//
// Every handler calls out (hooks, listeners, the root window) and may lose its last outside
// reference on the way, so each holds the control for its whole run.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/LScrollView.h"
#include "framework/controlbase/detail/ControlState.h"
#include "framework/core/Exception.h"
#include "framework/render/ApplicationServices.h"
#include "framework/skin/HotKeys.h"
#include "platform/VirtualKeys.h"

#include <algorithm>

namespace VX
{

using detail::ClipsToParent;
using detail::IsUsable;
using Platform::ClampToWholeRange;

namespace
{

// Callers check this before ButtonIndex, which cannot tell an unknown value from the right button.
bool IsButton(std::int32_t button)
{
    return button == LMouseButtonParam::Left || button == LMouseButtonParam::Middle ||
           button == LMouseButtonParam::Right;
}

// 0 left, 1 middle, 2 right.
int ButtonIndex(std::int32_t button)
{
    // Whatever is neither left nor middle comes out as 2, so the argument has to be a known
    // button. The result indexes mButtonDown and mDragging.
    return button == LMouseButtonParam::Left ? 0 : button == LMouseButtonParam::Middle ? 1 : 2;
}

// The window's hot keys, then the application's. 0 when one of them took the key.
std::int32_t OfferToGlobalHotKeys(LRootWindow* root, const KeyCode& key)
{
    // A manager answers 1 for a key it has no use for; any other answer counts as taken and keeps
    // the key from the application's manager.
    if (root)
        if (LGlobalHotKeyManager* manager = root->GetHotKeyManager())
            if (manager->HandleKey(key) != 1)
                return 0;
    if (const RCPtr<LGlobalHotKeyManager> application = LGlobalHotKeyManager::GetApplicationManager())
        if (application->HandleKey(key) != 1)
            return 0;
    return 1;
}

} // namespace

// True when bits 16 to 23 hold a non-zero key code, bit 29 is set and bit 31 is clear. 0x20090000
// passes with key code 9; 0xA0090000 fails on bit 31, and 0x00090000 fails because bit 29 is
// missing.
bool LControl::IsVirtualKeyDown(std::uint32_t keyWord)
{
    return ((keyWord >> 16) & 0xFF) != 0 && (keyWord & 0x80000000u) == 0 && (keyWord & 0x20000000u) != 0;
}

// The hover flag does more than feed the conditions: HandleMouseUp makes no click without it, so a
// press released outside the control does not click.
std::int32_t LControl::HandleMouseEnter()
{
    mHover = true;
    UpdateConditions();
    return 0;
}

std::int32_t LControl::HandleMouseLeave()
{
    mHover = false;
    UpdateConditions();
    return 0;
}

std::int32_t LControl::HandleMouseMove(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    if (!param)
        return 0;
    const RCPtr<LControl> self(this);
    // Kept apart from mLastDragUpdate, which takes this value at the end. When DragTo is entered,
    // the two can differ by the time since the previous move or the press.
    mMoveTime = AppServices::GetTimeMs();

    // The move that turns a press into a drag first shows the control the pointer at the press
    // point; that move itself never opens the drag again.
    if (!mInSyntheticMove && (mButtonDown[0] || mButtonDown[1] || mButtonDown[2]))
    {
        // mPointerPos was stored at the press as the local point plus mPosition, so taking off the
        // position gives the press point back. A press at (10, 5) in a control at (100, 50) is
        // stored as (110, 55) and returns as (10, 5).
        const Point start((mPointerPos - mPosition).RoundToInt());
        const std::int64_t dx = std::int64_t(param->X) - start.x;
        const std::int64_t dy = std::int64_t(param->Y) - start.y;
        // The longer of the two axis distances, not the diagonal: dx 3 and dy -4 give 4, which
        // starts a drag at a threshold of 4. The differences are 64 bits wide so that extreme
        // coordinates cannot overflow.
        const std::int64_t distance = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        if (distance >= mDragThreshold)
        {
            // The call below comes back into this method. The flag makes that inner run skip this
            // block; without it the press would be turned into a drag again and again.
            mInSyntheticMove = true;
            static_cast<UITarget*>(this)->HandleMouseMove(
                LPointWithModifiersParam::Create(start, param->Modifiers, param->PointerIndex));
            mInSyntheticMove = false;
            // One button becomes the drag, left before middle before right, and the down flags of
            // the others are dropped with it, so their release makes no click. If a listener ended
            // the capture during the inner move, the flags are already clear and no drag starts.
            for (int b = 0; b < 3; ++b)
                if (mButtonDown[b])
                {
                    mDragging[b] = true;
                    break;
                }
            mButtonDown[0] = mButtonDown[1] = mButtonDown[2] = false;
            UpdateConditions();
        }
    }

    OnMouseDragged(param);
    Notify(L"NID_MOUSE_MOVE", param);
    // The move that passed the threshold arrives here too, so its distance is applied at once.
    // Middle and right drags set their flag but do not move anything here.
    if (mDragging[0] && mDragMode != 0)
        DragTo(param);
    mLastDragUpdate = mMoveTime;
    return 0;
}

// Returns E_INVALIDARG for a missing or unknown button, 1 when the control cannot take the press,
// and 0 otherwise, even if no drag could be started.
VXRESULT LControl::HandleMouseDown(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param || !IsButton(param->Button))
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // A control that holds the capture still gets its presses after it became unusable, so that a
    // running gesture can be finished.
    if (!mHasCapture && !IsUsable(*this))
        return 1;
    // A press on the control itself goes by the base rule; overrides answer only for a child.
    if (!mHasCapture)
        LControl::ActivateOnMouseDown(nullptr);

    switch (param->Button)
    {
    case LMouseButtonParam::Left:
        // Kept beyond this call; HandleCaptureLost lets it go when the press ends.
        mPressParam = RCPtr<LMouseButtonParam>(param);
        OnLeftButtonDown(param);
        break;
    case LMouseButtonParam::Middle:
        OnMiddleButtonDown(param);
        break;
    default:
        OnRightButtonDown(param);
        break;
    }
    Notify(L"NID_MOUSE_DOWN", param);

    // A second button during a drag joins the drag that runs.
    if (mHasCapture)
        return 0;
    static_cast<UITarget*>(this)->HandleDragStart(param->Button, param->X, param->Y);
    return 0;
}

// Takes the capture and records where and when the press began; the drag proper starts here only
// with a threshold of 0, else in HandleMouseMove. Button 0 takes the capture without marking a
// button as down. Returns 1 when the capture was refused or lost again at once.
std::int32_t LControl::HandleDragStart(std::int32_t button, std::int32_t x, std::int32_t y)
{
    const RCPtr<LControl> self(this);
    if (!IsUsable(*this) || mHasCapture)
        return 1;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    // The hooks and listeners of the press have already run and may have taken long enough for the
    // button to come up. Starting then would leave a capture with no release to end it.
    if (button != 0)
    {
        if (!IsButton(button) || !root || (root->GetMouseButtons() & button) == 0)
            return 1;
    }
    // Stored with the control's position added, so the point does not shift when the drag moves
    // the control itself.
    mPointerPos = PointT<double>(ClampToWholeRange(x), ClampToWholeRange(y)) + mPosition;
    mDragOffset = PointT<double>();

    // A new press halts a scroll still running from an earlier release.
    for (std::int32_t axis = 0; axis < 2; ++axis)
        if (mDragTimes.momentum[axis])
            StopAxisScroll(axis);

    // Set before the window is told: if SetCaptureControl leads back into HandleCaptureLost, that
    // method acts only with the flag set, and the cleared flag is what the test below looks for.
    mHasCapture = true;
    const std::int32_t now = AppServices::GetTimeMs();
    mDragTimes.pressMs = now;
    mLastDragUpdate = now;
    mDragTimes.speed = PointT<double>();
    if (root)
        root->SetCaptureControl(self);
    if (!mHasCapture)
        return 1; // the window took it away again at once

    if (button == LMouseButtonParam::Left)
    {
        // The mode of the last drag is forgotten here, before UpdateConditions lets listeners
        // choose one for this press.
        mButtonDown[0] = true;
        mDragMode = 0;
        if (mPressForwardPending && !mPressForwardIdle)
        {
            // The flag pairs this request with the one ReleaseIdle in HandleCaptureLost; a second
            // request under the same flag would not be given back.
            mPressForwardIdle = true;
            RequestIdle();
        }
    }
    else if (button == LMouseButtonParam::Middle)
        mButtonDown[1] = true;
    else if (button == LMouseButtonParam::Right)
        mButtonDown[2] = true;

    // Listeners choose the drag mode and threshold here.
    UpdateConditions();

    // With a threshold of 0 the press is a drag from the start and waits for no move. Listeners
    // have just run, so the capture is tested again, and the button flag after it.
    if (mDragThreshold != 0 || button == 0 || !mHasCapture)
        return 0;
    const int index = ButtonIndex(button);
    if (!mButtonDown[index])
        return 0;
    mButtonDown[index] = false;
    mDragging[index] = true;
    UpdateConditions();
    // The first step is taken at the press point itself. The flag and mode are read after
    // UpdateConditions, which may have changed both.
    if (button == LMouseButtonParam::Left && mDragMode != 0 && mDragging[0])
        DragTo(LPointWithModifiersParam::Create(Point(x, y), 0, 0));
    return 0;
}

VXRESULT LControl::HandleMouseUp(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param || !IsButton(param->Button))
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    if (!mHasCapture && !IsUsable(*this))
        return 1;

    // Settled after the button hook but before the capture goes, because HandleCaptureLost clears
    // the flags it is made from. A release after a drag with mode 0 can still click; with mode 6
    // it cannot.
    bool click = false;
    const int index = ButtonIndex(param->Button);
    switch (param->Button)
    {
    case LMouseButtonParam::Left:
        OnLeftButtonUp(param);
        break;
    case LMouseButtonParam::Middle:
        OnMiddleButtonUp(param);
        break;
    default:
        OnRightButtonUp(param);
        break;
    }
    // A press that became a drag is a click only when nothing was dragged by a drag mode.
    click = mHover && (mButtonDown[index] || (mDragging[index] && mDragMode == 0));

    // Mode 6 lets the content run on after the release, with the speed the drag had reached.
    if (param->Button == LMouseButtonParam::Left && mDragging[0] && mDragMode == 6)
    {
        const std::int32_t now = AppServices::GetTimeMs();
        mDragTimes.releaseMs = now;
        // A pointer that rested before the release throws nothing: 80 ms after the last move the
        // speed still counts, 150 ms after it does not.
        if (now - mLastDragUpdate < 100)
        {
            RectT<double> limits;
            GetScrollLimits(limits);
            const double maximum[2] = {limits.width, limits.height};
            const double speed[2] = {mDragTimes.speed.x, mDragTimes.speed.y};
            // Bit 0 of mDragAxes allows x and bit 1 allows y, so 2 scrolls y alone. A speed of
            // -1200 starts the scroll, 999 does not.
            for (std::int32_t axis = 0; axis < 2; ++axis)
                if ((mDragAxes & (1 << axis)) && (speed[axis] >= 1000.0 || speed[axis] <= -1000.0))
                {
                    StartAxisScroll(axis, speed[axis], maximum[axis], 0.0, nullptr);
                    // Tells the next HandleDragStart that there is a scroll to stop on this axis.
                    mDragTimes.momentum[axis] = true;
                }
        }
    }

    Notify(L"NID_MOUSE_UP", param);
    // The capture stays while another button is held: letting go of the right button during a left
    // drag does not end that drag.
    if (mHasCapture && param->Buttons == 0)
        static_cast<UITarget*>(this)->HandleCaptureLost();
    // Comes last, so click handlers find the press state already cleared when no button is left.
    // The listeners above may have disabled the control, hence the fresh test.
    if (click && IsEnabled(true))
        Click(param);
    return 0;
}

// Ends the press, whether the window took the capture away or HandleMouseUp gives it up. Returns 1
// when there was no capture to lose.
std::int32_t LControl::HandleCaptureLost()
{
    if (!mHasCapture)
        return 1;
    const RCPtr<LControl> self(this);
    // Cleared before the window is asked to release, so a call back into this method returns at
    // once.
    mHasCapture = false;
    for (int b = 0; b < 3; ++b)
        mButtonDown[b] = mDragging[b] = false;
    VXRESULT result = S_OK;
    // If the window already names another control, that control's capture must be left alone.
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
        if (root->GetCaptureControl().Get() == this)
            result = root->ReleaseCaptureControl();
    // The press is over: a hand-over that did not happen gives its idle tick back.
    if (mPressForwardIdle)
    {
        mPressForwardIdle = false;
        ReleaseIdle();
    }
    UpdateConditions();
    // Dropped after UpdateConditions, so the press is still at hand while the conditions are
    // worked out.
    mPressParam = nullptr;
    return result;
}

// Offers the key in a fixed order and stops at the first taker: the control's own sibling-key
// handling, OnKeyDown, Tab navigation, then the parent's receivers and the global hot keys.
void LControl::HandleKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (!key || !IsUsable(*this))
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LKeyParam> held(key);

    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(held->Key, ConstRCPtr<LRefCountedObject>(this));
    // The answer comes back in the payload: Result stays -1 until a receiver takes the key, as
    // OnLocalHotKey does by writing 0.
    OnNotification(RCPtr<LNotificationDistributor>(this), LNotification::Create(L"NID_SIBLING_KEY", sibling));
    if (sibling->Result != -1)
        return;
    if (OnKeyDown(key) != 1)
        return;

    // Must come before the parent is called: SendSiblingKey and SortChildrenByPosition read the
    // last control added as the child the key came from.
    held->AddControl(this);
    const std::uint32_t code = held->Key.Code;
    if (IsVirtualKeyDown(code) && ((code >> 16) & 0xFF) == Platform::VirtualKey::Tab)
    {
        // The key ends here, unused by navigation and hot keys alike.
        if (mWantsTab)
            return;
        // Fetched before the focus moves, so the lookup below still has its window if navigation
        // takes this control out of the tree.
        const RCPtr<LRootWindow> root = GetRootWindowRef();
        if (const RCPtr<LControl> parent = mParent)
            parent->NavigateFocus(key);
        else if (root)
            root->ActivateNextRootWindow(key);
        // A control reached by Tab is scrolled into sight, so what is typed next is seen.
        if (const RCPtr<LControl> focus = root ? root->GetFocusControl() : RCPtr<LControl>())
            LScrollView::ShowInScrollViews(*focus);
        return;
    }
    if (const RCPtr<LControl> parent = mParent)
        parent->HandleHotKey(key);
    else
        OfferToGlobalHotKeys(GetRootWindowRef().Get(), held->Key);
}

// Asks one control after another until one answers other than 1, and returns that answer. Returns
// 1 when nobody wanted the wheel and -1 without a parameter.
std::int32_t LControl::HandleMouseWheel(const ConstRCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return -1;
    const RCPtr<LControl> self(this);
    const bool vertical = param->Direction == 0 || param->Direction == 1;
    std::vector<RCPtr<LControl>> visited;
    std::int32_t result = 1;
    RCPtr<LControl> current(this);
    while (current)
    {
        result = vertical ? current->OnMouseWheel(param) : current->OnMouseWheelHorizontal(param);
        if (result != 1)
            return result;
        // Within a floating control (a pop-up) the wheel goes to whatever lies beneath the
        // controls asked so far: the pop-up itself, then what it covers.
        RCPtr<LControl> floating = current;
        // Climbs to the nearest control that does not clip to its parent. If there is none, the
        // wheel simply goes to the parent.
        while (floating && ClipsToParent(*floating))
            floating = floating->mParent;
        if (!floating)
        {
            current = current->mParent;
            continue;
        }
        const RCPtr<LRootWindow> root = current->GetRootWindowRef();
        if (!root)
            break;
        visited.push_back(current);
        std::vector<bool> before;
        // Hides the controls asked so far from the hit test, so that it finds what lies beneath
        // them. The old flags are saved, since a control may have been excluded before.
        for (const RCPtr<LControl>& control : visited)
        {
            before.push_back(control->mHitTestExcluded);
            control->mHitTestExcluded = true;
        }
        Point local;
        RCPtr<LControl> under = root->FindControlAt(Point(param->X, param->Y), local, true);
        // Put back before any way out of the loop, or the controls would stay unreachable for the
        // pointer.
        for (std::size_t i = visited.size(); i-- > 0;)
            visited[i]->mHitTestExcluded = before[i];
        // Meeting a control a second time would send the wheel round in circles.
        if (under && std::find(visited.begin(), visited.end(), under) != visited.end())
            break;
        current = under;
    }
    return result;
}

std::int32_t LControl::HandleMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param)
{
    // The direction in the parameter picks the hook, so both entries share one walk.
    return HandleMouseWheel(param);
}

std::int32_t LControl::HandleResize(const Point& size)
{
    const RCPtr<LControl> self(this);
    // The layout may settle on another size than the window was given. With a minimum width of 300
    // and a window dragged to 200, mSize becomes 300 and the window is widened to match, its
    // origin kept.
    UpdateLayout();
    if (mParent)
        return 0;
    // A window whose content keeps its size follows the content.
    const Point own = mSize.RoundToInt();
    if (own == size)
        return 0;
    if (const RCPtr<LRootWindow> root = mRootWindow)
    {
        const Rect window = root->GetWindowRect();
        root->SetWindowRect(Rect(window.x, window.y, own.x, own.y));
    }
    return 0;
}

bool LControl::CanAcceptDroppedFiles(const StringArray& files)
{
    // Climbs until an override answers; a chain without one refuses the files.
    return mParent ? mParent->CanAcceptDroppedFiles(files) : false;
}

std::int32_t LControl::DropFiles(const StringArray& files)
{
    return mParent ? mParent->DropFiles(files) : 1;
}

bool LControl::IsEditTarget()
{
    return false;
}

// The nearest edit target on the way up, starting with the control itself; null when there is
// none.
RCPtr<LControl> LControl::GetEditTarget()
{
    if (IsEditTarget())
        return RCPtr<LControl>(this);
    return mParent ? mParent->GetEditTarget() : nullptr;
}

bool LControl::CanPerformEdit(std::int32_t)
{
    return false;
}

// A control that answers true in CanPerformEdit has to override this as well, or the edit ends in
// an exception.
VXRESULT LControl::PerformEdit(std::int32_t)
{
    Throw<std::logic_error>("LControl::PerformEdit must be overridden", "VX::LControl::PerformEdit",
                            "vxframework\\include\\../ControlBase/Control", 591);
}

void LControl::OnLeftButtonDown(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnPressOutside(const ConstRCPtr<LControl>&) {}
void LControl::OnLeftButtonUp(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleButtonDown(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleButtonUp(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnRightButtonDown(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnRightButtonUp(const ConstRCPtr<LMouseButtonParam>&) {}
// Runs on every move that HandleMouseMove gets, with or without a button held, and before the
// listeners hear of it.
void LControl::OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>&) {}
void LControl::OnLeftClick(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnMiddleClick(const ConstRCPtr<LMouseButtonParam>&) {}
void LControl::OnRightClick(const ConstRCPtr<LMouseButtonParam>&) {}

// 1 lets HandleMouseWheel go on to the next control; any other value ends the walk there.
std::int32_t LControl::OnMouseWheel(const ConstRCPtr<LMouseWheelParam>&)
{
    return 1;
}

std::int32_t LControl::OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>&)
{
    return 1;
}

VXRESULT LControl::Click(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    switch (param->Button)
    {
    case LMouseButtonParam::Left:
        return LeftClick(param);
    case LMouseButtonParam::Middle:
        return MiddleClick(param);
    case LMouseButtonParam::Right:
        return RightClick(param);
    default:
        return E_INVALIDARG;
    }
}

VXRESULT LControl::LeftClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    OnLeftClick(param);
    Notify(L"NID_LEFT_CLICK", param);
    return S_OK;
}

VXRESULT LControl::MiddleClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    OnMiddleClick(param);
    Notify(L"NID_MIDDLE_CLICK", param);
    return S_OK;
}

VXRESULT LControl::RightClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    OnRightClick(param);
    Notify(L"NID_RIGHT_CLICK", param);
    // Asked for after the click has been announced, so a listener can still set or change the
    // menu.
    if (LRefCountedObject* menu = GetContextMenu())
        ShowContextMenu(ConstRCPtr<LRefCountedObject>(menu));
    return S_OK;
}

// 1 leaves the key to Tab navigation and the hot keys; any other value ends it in HandleKeyDown.
std::int32_t LControl::OnKeyDown(const ConstRCPtr<LKeyParam>&)
{
    return 1;
}

// Offers a key from one child to the other receivers of the sibling-key notification. Returns 0
// when one took it, 1 when none did.
std::int32_t LControl::SendSiblingKey(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LNotificationClientPool> pool = FindClientPool(GetNotificationID(L"NID_SIBLING_KEY"));
    if (!pool)
        return 1;
    std::vector<RCPtr<LNotificationReceiver>> clients = pool->SnapshotReceivers();
    // In the order they registered.
    std::reverse(clients.begin(), clients.end());
    if (clients.empty())
        return 1;
    const RCPtr<LControl> self(this);
    std::vector<std::int32_t> order;
    SortChildrenByPosition(key, clients, order);

    const std::uint32_t seen = key->Controls.GetCount();
    LControl* source = seen > 0 ? key->GetControl<LControl>(seen - 1) : nullptr;
    const RCPtr<LSiblingKeyParam> sibling =
        LSiblingKeyParam::Create(key->Key, ConstRCPtr<LRefCountedObject>(source));
    const RCPtr<LNotification> notification = LNotification::Create(L"NID_SIBLING_KEY", sibling);
    // Read from the back. With focusable children at tab positions 0 to 3 and a key from 1, order
    // holds 2, 3, 0, 1; the source 1 is passed over and the key goes to 0, then 3, then 2.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        if (*it < 0 || static_cast<std::size_t>(*it) >= clients.size())
            continue;
        const RCPtr<LNotificationReceiver>& client = clients[static_cast<std::size_t>(*it)];
        if (source && dynamic_cast<LControl*>(client.Get()) == source)
            continue;
        // An earlier listener may have taken this one away.
        if (pool->FindClient(client.Get()) < 0)
            continue;
        DeliverToClient(client, notification);
        // One payload serves the whole round, so the first receiver to change Result stops it.
        if (sibling->Result != -1)
            return 0;
    }
    return 1;
}

// Called on the parent by a child's HandleKeyDown: the other receivers come first, the window's
// and application's hot keys after them.
std::int32_t LControl::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LControl> self(this);
    if (SendSiblingKey(key) != 1)
        return 0;
    return OfferToGlobalHotKeys(GetRootWindowRef().Get(), key->Key);
}

void LControl::SortChildrenByPosition(const ConstRCPtr<LKeyParam>& key,
                                      const std::vector<RCPtr<LNotificationReceiver>>& clients,
                                      std::vector<std::int32_t>& order)
{
    struct Entry
    {
        std::int64_t position;
        bool focusable;
        std::int32_t client;
    };
    std::vector<Entry> entries;
    entries.reserve(clients.size());
    // Receivers that are not children get rising positions from INT32_MIN, which puts them before
    // every child and keeps their own order. Outsider, child at tab 1, outsider, child at tab 0
    // sorts to both outsiders, then tab 0, then tab 1.
    std::int64_t outsider = INT32_MIN;
    for (std::size_t i = 0; i < clients.size(); ++i)
    {
        const LControl* control = dynamic_cast<const LControl*>(clients[i].Get());
        const std::int32_t tab = IsChild(control) ? mChildren.IndexOf(control, ChildControlList::TabOrder) : -1;
        Entry entry;
        entry.position = tab >= 0 ? tab : outsider++;
        entry.focusable = control && !control->mNotFocusable;
        entry.client = static_cast<std::int32_t>(i);
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.position < b.position; });

    // Stays -1 when the key carries no control; the children then keep their plain tab order.
    std::int64_t from = -1;
    if (key && key->Controls.GetCount() > 0)
        from = mChildren.IndexOf(key->GetControl<LControl>(key->Controls.GetCount() - 1), ChildControlList::TabOrder);
    // The unfocusable entries at the front keep their place. From the first focusable one on, the
    // list is rotated to begin just after the source, which itself ends up last.
    std::size_t firstFocusable = 0;
    while (firstFocusable < entries.size() && !entries[firstFocusable].focusable)
        ++firstFocusable;

    order.clear();
    for (std::size_t i = 0; i < firstFocusable; ++i)
        order.push_back(entries[i].client);
    for (std::size_t i = firstFocusable; i < entries.size(); ++i)
        if (entries[i].position > from)
            order.push_back(entries[i].client);
    for (std::size_t i = firstFocusable; i < entries.size(); ++i)
        if (entries[i].position <= from)
            order.push_back(entries[i].client);
}

// Turns a sibling key into the notification named by the matching local hot key. The return value
// is S_OK either way; whether the key was taken shows in Result.
VXRESULT LControl::OnLocalHotKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (!notification || !IsUsable(*this))
        return S_OK;
    const RCPtr<LSiblingKeyParam> sibling = notification->GetPayloadAs<LSiblingKeyParam>();
    if (!sibling)
        return S_OK;
    const String name = mHotKeys.FindHotKey(sibling->Key);
    if (name.IsEmpty())
        return S_OK;
    const RCPtr<LControl> self(this);
    // Set before the listeners run, so one that writes -1 back into the shared payload hands the
    // key on.
    sibling->Result = 0;
    Notify(name.GetText(), sibling);
    return S_OK;
}

} // namespace VX
