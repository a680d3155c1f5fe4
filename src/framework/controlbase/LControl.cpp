// The control's fields, its child list with the three orders, creation from a descriptor,
// re-skinning, Destroy, and the release of the references that tie a control to its parent,
// children, menu-item updater and registrations.

#include "framework/controlbase/LControl.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ChildSnapshot.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/StringTable.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VX
{

namespace
{

// A create parameter or a string-table entry read as a flag: "true", whatever the case and
// the blanks around it.
bool IsTrueText(const String& text)
{
    // " True " counts as true; "1" and "yes" do not.
    return text.Trim().ToLower() == L"true";
}

// A missing table is treated like a missing entry, so callers need not test for one.
bool GetParam(const LStringTable* table, const wchar_t* id, String& out)
{
    return table && table->GetString(String(id), out);
}

// 0 to 2, used as a sorting key for the draw order.
std::int32_t DockedAxes(const LLayoutDescriptor& layout)
{
    return (layout.Position[0].IsDocked ? 1 : 0) + (layout.Position[1].IsDocked ? 1 : 0);
}

// A default layout stands in for a control that has none yet.
const LLayoutDescriptor& LayoutOf(const LControl& control)
{
    // One object shared by all controls without a layout, handed out as const because a change
    // would show in each of them.
    static const RCPtr<LLayoutDescriptor> defaults(new LLayoutDescriptor());
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return layout ? *layout : *defaults;
}

// Sets a flag of the control for the scope and gives it back its value when the scope ends.
class FlagScope
{
public:
    // Keeps the value found rather than assuming false, so an inner scope that ends leaves an
    // outer one in force.
    explicit FlagScope(bool& flag) : m_flag(flag), m_outer(flag) { flag = true; }
    ~FlagScope() { m_flag = m_outer; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_outer;
};

std::string Narrow(const String& text)
{
    // The narrow string is a temporary, so its text is copied before the statement ends.
    return std::string(StringA(text).GetText());
}

// A child through the application's factory; without one, through the create function kept
// in the descriptor. A class without a create function makes no control, and says so.
void CreateFromDescriptor(LControlDescriptor& descriptor, LControl* parent)
{
    // Holds the new control only until this function returns. What keeps a child alive afterwards
    // is the reference its parent's list took during construction.
    RCPtr<LControl> control;
    if (const RCPtr<LControlFactory>& factory = LControlFactory::GetInstance())
    {
        factory->CreateControlFromDescriptor(descriptor, parent, control);
        return;
    }
    const ControlCreateFunction create = descriptor.GetCreateFunction();
    if (!create)
    {
        WriteDebugLine("Control \"" + Narrow(descriptor.GetName()) + "\" not created: class \"" +
                       Narrow(descriptor.GetClass()) + "\" has no create function");
        return;
    }
    create(control, parent, descriptor);
}

} // namespace

// ---- ChildControlList

LControl::ChildControlList::~ChildControlList() = default;

namespace
{
// The owner's unclipped count grows by what the child brings: its own unclipped descendants,
// and itself when it does not clip to its parent.
std::int32_t UnclippedUnits(const LControl& child)
{
    // A child that does not clip and has 2 unclipped descendants brings 3. A clipping child with
    // none brings 0, and the walk up the parents is skipped.
    return child.GetUnclippedCount() + (LayoutOf(child).ClipToParent ? 0 : 1);
}
} // namespace

// Equal names give equal keys.
std::uint32_t LControl::ChildControlList::NameKey(const String& name)
{
    // Mixes in one character at a time; the multiplication is meant to wrap at 32 bits. Different
    // names may share a key, so a match has to be confirmed on the names themselves.
    const wchar_t* text = name.GetText();
    std::uint32_t key = 2166136261u;
    for (std::uint32_t i = 0, length = name.GetLength(); i < length; ++i)
        key = (key ^ static_cast<std::uint32_t>(text[i])) * 16777619u;
    return key;
}

// Relies on m_nameKeys running parallel to m_controls: entry i is the key of child i. Only
// children with a matching key are looked at. A renamed child needs its key refreshed, or a clash
// with the new name goes unnoticed.
std::int32_t LControl::ChildControlList::FindNameClash(const String& name, std::uint32_t key,
                                                       const LControl* except) const
{
    for (std::uint32_t i = static_cast<std::uint32_t>(m_nameKeys.size()); i-- > 0;)
        if (m_nameKeys[i] == key)
            if (const LControl* c = m_controls.GetAtConst(i).Get(); c != except && c->mName == name)
                return static_cast<std::int32_t>(i);
    return -1;
}

VXRESULT LControl::ChildControlList::AddControl(LControl* child)
{
    if (!child)
        return E_INVALIDARG;
    // The name is tested before anything changes, so a refused child leaves the list, the counts
    // and its own parent pointer as they were.
    const std::uint32_t key = NameKey(child->mName);
    if (FindNameClash(child->mName, key, nullptr) >= 0)
        return E_FAIL;
    LControl* const added = child;
    // Every control from the owner up to the top counts the unclipped controls below it, so the
    // whole chain is raised. RemoveAt takes the same units off again.
    if (const std::int32_t units = UnclippedUnits(*added))
        for (LControl* c = m_owner; c; c = c->mParent.Get())
            c->mUnclippedCount += units;
    // The child now refers to its parent while the parent's list refers to the child, a cycle. The
    // internal count records that this reference on the owner comes from inside it.
    added->mParent = RCPtr<LControl>(m_owner);
    m_owner->AdjustInternalCount(1);
    // A null slot first, then the one reference the list keeps.
    const std::uint32_t slot = m_controls.GetCount();
    // Appended together with the slot, so keys and children keep the same indices.
    m_nameKeys.push_back(key);
    m_controls.SetCount(slot + 1);
    m_controls.GetAt(slot) = RCPtr<LControl>(added);
    // Makes the sorted views stale; SortViews rebuilds them on the next request.
    ++m_changeCounter;
    // Idle ticks asked for in the subtree come from the window it joins.
    if (m_owner->GetRootWindowRef())
        added->OnRootWindowAttached();
    return S_OK;
}

// Returns -1 for a control that is not in the list, which callers can tell from S_OK.
VXRESULT LControl::ChildControlList::Remove(const ConstRCPtr<LControl>& child)
{
    const std::int32_t index = IndexOf(child.Get());
    if (index < 0)
        return -1;
    RemoveAt(static_cast<std::uint32_t>(index));
    return S_OK;
}

void LControl::ChildControlList::RemoveAt(std::uint32_t index)
{
    // The list's reference holds the child until it is taken out; from then on that same
    // reference does, until the owner has heard of the removal.
    LControl& removed = *m_controls.GetAtConst(index);
    // Worked out from the child's present layout and count, so these must have been kept in step
    // with the ancestors' counts while the child was in the list.
    if (const std::int32_t units = UnclippedUnits(removed))
        for (LControl* c = m_owner; c; c = c->mParent.Get())
            c->mUnclippedCount -= units;
    // The mirror of OnRootWindowAttached in AddControl: the subtree gives its ticks back to the
    // window it is leaving. The local reference keeps that window alive during the call.
    if (const RCPtr<LRootWindow> root = m_owner->GetRootWindowRef())
        removed.LeaveIdleTicks(*root);
    // The count goes down before the reference it stands for.
    m_owner->AdjustInternalCount(-1);
    removed.mParent = nullptr;
    RCPtr<LControl> out;
    // Moves the list's reference into out, so the child lives at least until the end of this
    // function even when nobody else holds it.
    m_controls.RemoveItem(index, out);
    m_nameKeys.erase(m_nameKeys.begin() + index);
    ++m_changeCounter;
    // Told last, when list, keys and counts agree again, so an override may change the list. The
    // index is the one the child had.
    m_owner->OnChildRemoved(out, index);
}

void LControl::ChildControlList::RemoveAll()
{
    // The count is read afresh each round because OnChildRemoved may change the list. Going from
    // the end leaves the indices of the remaining children alone.
    while (const std::uint32_t count = m_controls.GetCount())
        RemoveAt(count - 1);
}

// One index check serves all orders, since each view has as many entries as the list. The two line
// arguments only go into the exceptions.
void LControl::ChildControlList::CheckAt(std::uint32_t index, std::int32_t order, int indexLine, int orderLine) const
{
    if (index >= m_controls.GetCount())
        Throw<std::runtime_error>("", "VX::LControl::ChildControlList::GetAt", "ControlBase\\Control", indexLine);
    if (order < StoredOrder || order > TabOrder)
        Throw<std::runtime_error>("", "VX::LControl::ChildControlList::GetAt", "ControlBase\\Control", orderLine);
}

// The index is a place in the order asked for. If the draw view is 2, 0, 1, then index 0 in
// DrawOrder yields stored child 2. The reference is to the list's slot and holds until the list
// changes.
RCPtr<LControl>& LControl::ChildControlList::GetAt(std::uint32_t index, std::int32_t order)
{
    CheckAt(index, order, 3356, 3376);
    const std::uint32_t* const indices = GetOrderIndices(order);
    return m_controls.GetAt(indices ? indices[index] : index);
}

const RCPtr<LControl>& LControl::ChildControlList::GetAtConst(std::uint32_t index, std::int32_t order) const
{
    CheckAt(index, order, 3384, 3404);
    const std::uint32_t* const indices = GetOrderIndices(order);
    return m_controls.GetAtConst(indices ? indices[index] : index);
}

// Null stands for the stored order, where place and index are the same. Any other result points
// into m_views and is good only until the views are rebuilt.
const std::uint32_t* LControl::ChildControlList::GetOrderIndices(std::int32_t order) const
{
    if (order < StoredOrder || order > TabOrder)
        Throw<std::runtime_error>("", "VX::LControl::ChildControlList::GetOrderIndices", "ControlBase\\Control", 3404);
    if (order == StoredOrder)
        return nullptr;
    SortViews();
    // Both views share one vector: with 3 children, entries 0 to 2 are the draw order and 3 to 5
    // the tab order.
    return m_views.data() + (order == DrawOrder ? 0 : GetCount());
}

std::int32_t LControl::ChildControlList::IndexOf(const LControl* child, std::int32_t order) const
{
    if (!child)
        return -1;
    // The views hold stored indices, not pointers, so the child is first found in the list and its
    // index is then looked up in the view.
    std::int32_t stored = -1;
    for (std::uint32_t i = m_controls.GetCount(); i-- > 0;)
        if (m_controls.GetAtConst(i).Get() == child)
        {
            stored = static_cast<std::int32_t>(i);
            break;
        }
    if (stored < 0 || order == StoredOrder)
        return stored;
    SortViews();
    const auto first = m_views.begin() + (order == DrawOrder ? 0 : GetCount());
    const auto last = first + GetCount();
    const auto at = std::find(first, last, static_cast<std::uint32_t>(stored));
    return at == last ? -1 : static_cast<std::int32_t>(at - first);
}

// Sorts only when the change counter has moved since the last time. A change to a child's layout
// that affects clipping, docking, Z order or tab stop must therefore move the counter too, or the
// old order is served.
void LControl::ChildControlList::SortViews() const
{
    const std::uint32_t count = m_controls.GetCount();
    if (m_sortedAt == m_changeCounter && m_views.size() == 2 * std::size_t{count})
        return;
    m_views.resize(2 * std::size_t{count});
    // Both halves start as the stored order 0, 1, 2 and so on, and are then sorted separately.
    for (std::uint32_t i = 0; i < count; ++i)
        m_views[i] = m_views[count + i] = i;
    const auto drawOrder = m_views.begin();
    const auto tabOrder = m_views.begin() + count;
    // Clipped children first, then by the number of docked axes, then Z order; the stored
    // index last, so equal keys keep insertion order.
    std::sort(drawOrder, tabOrder, [this](std::uint32_t a, std::uint32_t b) {
        // A clipped child docked on both axes comes after a clipped undocked one, whatever their Z
        // orders, but before any unclipped child.
        const LLayoutDescriptor& la = LayoutOf(*m_controls.GetAtConst(a));
        const LLayoutDescriptor& lb = LayoutOf(*m_controls.GetAtConst(b));
        if (la.ClipToParent != lb.ClipToParent)
            return la.ClipToParent;
        const std::int32_t da = DockedAxes(la);
        const std::int32_t db = DockedAxes(lb);
        if (da != db)
            return da < db;
        if (la.Z_Order != lb.Z_Order)
            return la.Z_Order < lb.Z_Order;
        return a < b;
    });
    // Tab stops 3, 1, 1 give the order 1, 2, 0: the two equal ones keep their stored sequence.
    std::sort(tabOrder, m_views.end(), [this](std::uint32_t a, std::uint32_t b) {
        const std::int32_t ta = LayoutOf(*m_controls.GetAtConst(a)).TabStop;
        const std::int32_t tb = LayoutOf(*m_controls.GetAtConst(b)).TabStop;
        return ta != tb ? ta < tb : a < b;
    });
    m_sortedAt = m_changeCounter;
}

// ---- construction and teardown

LControl::LControl(const ConstRCPtr<LControl>& parent, const String& name) : mChildren(*this), mName(name)
{
    if (parent)
        SetParent(parent);
    // Comes after SetParent because the parent's descriptor is part of the lookup; without a
    // parent, null is passed.
    if (const RCPtr<LControlFactory>& factory = LControlFactory::GetInstance())
        mStringTable = factory->GetStringTable(mParent ? mParent->mDescriptor.Get() : nullptr, mName);
}

LControl::~LControl() = default;

// Undoes the references that run in circles: the updater that points back at its owner, and the
// children that point back at their parent. The base class is called last, when nothing here
// refers back any more.
VXRESULT LControl::ReleaseInternalReferences()
{
    ReleaseClients();
    if (mMenuItemUpdater)
    {
        // Takes back the count GetMenuItemUpdater added. The local reference keeps the updater
        // alive while its Owner is cleared, after the member has already let go.
        AdjustInternalCount(-1);
        const RCPtr<LMenuItemUpdater> updater = mMenuItemUpdater;
        mMenuItemUpdater = nullptr;
        updater->Owner = nullptr;
    }
    mChildren.RemoveAll();
    UnregisterAll();
    return LRefCountedObject::ReleaseInternalReferences();
}

VXRESULT LControl::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    // Notifications that arrive before initialization is complete are dropped and reported as
    // handled.
    if (!mNotificationHandler || !mInitialized)
        return S_OK;
    // The table may be replaced while the member runs.
    const RCPtr<LNotificationHandler<LControl>> handler = mNotificationHandler;
    return handler->InvokeHandler(sender, notification);
}

VXRESULT LControl::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // The registration is recorded in the handler table as well as in the client base, so both are
    // told.
    if (mNotificationHandler)
        mNotificationHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LNotificationClient::OnRegistrationReleased(sender, identifier);
}

VXRESULT LControl::Notify(const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload)
{
    const RCPtr<LNotification> notification = LNotification::Create(name, payload);
    return SendNotification(notification);
}

// ---- the tree

VXRESULT LControl::SetParent(const ConstRCPtr<LControl>& parent)
{
    // 1 means nothing had to be done. It is not a failure, so AddChild still goes on to apply its
    // descriptor.
    if (parent.Get() == mParent.Get())
        return 1;
    // A copy, because removal from the old parent clears mParent, and OnParentChanged still needs
    // the old parent alive.
    const RCPtr<LControl> oldParent = mParent;
    // Held until the move is told, when the old parent held the last reference. Never taken in
    // the constructor, which comes here without a parent.
    const RCPtr<LControl> self(oldParent ? this : nullptr);
    if (oldParent)
    {
        // Must come before the removal: afterwards there is no parent left in which to redraw the
        // area.
        InvalidateInParent(RectT<double>(0.0, 0.0, mSize.x, mSize.y), LayoutOf(*this).ClipToParent);
        oldParent->mChildren.Remove(self);
    }
    else if (const RCPtr<LRootWindow> old = mRootWindow)
    {
        // A top-level control has no parent list to do this for it, so it gives its idle ticks
        // back here before it drops the window.
        LeaveIdleTicks(*old);
        mRootWindow = nullptr;
    }
    VXRESULT result = S_OK;
    if (parent)
    {
        parent->DestroyPendingControls();
        // A sibling of the same name keeps its place; this control stays outside the tree.
        result = parent->mChildren.AddControl(this);
    }
    // Called even when the new parent refused the control, since the old one has been left in
    // either case.
    OnParentChanged(oldParent.Get());
    return VX_FAILED(result) ? result : S_OK;
}

void LControl::OnParentChanged(LControl* oldParent)
{
    // Before Initialize nothing listens yet; it registers with the parent it finds.
    if (!mNotificationHandler)
        return;
    // The old parent's registration has to go, or this control would still react to keys of a tree
    // it has left.
    if (oldParent)
        mNotificationHandler->RemoveNotificationHandler(ConstRCPtr<LNotificationDistributor>(oldParent),
                                                        L"NID_SIBLING_KEY");
    // Repeats for the new parent what Initialize registered for the first one, and only when there
    // are local hot keys to serve.
    if (mParent && mLocalHotKeyCount > 0)
        mNotificationHandler->AddNotificationHandler(&LControl::OnLocalHotKey, 0, mParent, L"NID_SIBLING_KEY");
}

VXRESULT LControl::AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!child || !descriptor)
        return E_FAIL;
    // Keeps the child alive over the move, when the old parent's list may give up the last other
    // reference.
    const RCPtr<LControl> held(child);
    const VXRESULT result = held->SetParent(ConstRCPtr<LControl>(this));
    if (VX_FAILED(result))
        return result;
    return held->ApplyDescriptor(descriptor);
}

const RCPtr<LControl>& LControl::FindChildControl(const String& name) const
{
    // The count is one past the last index, which the search takes as having no hint.
    std::uint32_t hint = mChildren.GetCount();
    return FindChildControl(name, hint);
}

// Tries the hinted place first and then searches from the end. A search that succeeds stores the
// index for the next call; one that fails leaves the hint alone. The result refers to the list's
// slot, so it must be copied before the list changes.
const RCPtr<LControl>& LControl::FindChildControl(const String& name, std::uint32_t& hint) const
{
    const std::uint32_t count = mChildren.GetCount();
    if (hint < count)
        if (const RCPtr<LControl>& child = mChildren.GetAtConst(hint); child->mName == name)
            return child;
    for (std::uint32_t i = count; i-- > 0;)
    {
        const RCPtr<LControl>& child = mChildren.GetAtConst(i);
        if (child->mName == name)
        {
            hint = i;
            return child;
        }
    }
    return RCPtr<LControl>::Null;
}

void LControl::CollectChildren(RCPtrArray<LControl>& out) const
{
    out.RemoveAll();
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
        out.Add(mChildren.GetAtConst(i));
}

// For walks whose callbacks may add or remove children. A child can have left by the time its turn
// comes, which callers test with IsChild.
detail::ChildSnapshot LControl::SnapshotChildren() const
{
    return detail::ChildSnapshot(mChildren, ChildControlList::StoredOrder);
}

const RCPtr<LRootWindow>& LControl::GetRootWindowRef() const
{
    // Only the top control's window counts, so moving a subtree needs no update in its members.
    // The result is null when the tree has no window.
    const LControl* top = this;
    while (top->mParent)
        top = top->mParent.Get();
    return top->mRootWindow;
}

// Starts with this control itself, so it is called on the parent of the child that stops clipping.
void LControl::IncrementUnclippedCount()
{
    for (LControl* c = this; c; c = c->mParent.Get())
        ++c->mUnclippedCount;
}

void LControl::DecrementUnclippedCount()
{
    for (LControl* c = this; c; c = c->mParent.Get())
        --c->mUnclippedCount;
}

const RCPtr<LMenuItemUpdater>& LControl::GetMenuItemUpdater()
{
    if (!mMenuItemUpdater)
    {
        // Made on first request. The updater refers back to this control, and the internal count
        // allows for that until ReleaseInternalReferences breaks the tie.
        mMenuItemUpdater = LMenuItemUpdater::Create(ConstRCPtr<LRefCountedObject>(this));
        AdjustInternalCount(1);
    }
    return mMenuItemUpdater;
}

RCPtr<LStringTable> LControl::GetStringTable()
{
    return mStringTable;
}

// ---- creation

VXRESULT LControl::CreateChildren(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Placed by its first application, without children then and now: the rules would give
    // again what they gave. Without a minimum measured on its text, and with a parent: a
    // top-level control is placed against the pointer too.
    const bool placed = mPlacedOnApply && mChildren.GetCount() == 0 && mParent && mLayout &&
                        mLayout->TextOverflowXType != 1 && mLayout->TextOverflowYType != 1;
    // Good for one use: a later call has to lay out again unless a new application sets it.
    mPlacedOnApply = false;
    // Taken before the old children go, so any removal or addition up to the end shows as a
    // difference.
    const std::int32_t changes = mChildren.GetChangeCounter();
    mChildren.RemoveAll();
    if (descriptor)
    {
        const FlagScope creating(mCreatingChildren);
        const RCPtrArray<LControlDescriptor, 1, 0>& subControls = descriptor->GetSubControls();
        mChildren.Reserve(subControls.GetCount());
        for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
        {
            // The descriptor holds its sub-controls for as long as the walk lasts.
            LControlDescriptor* const sub = subControls.GetAtConst(i).Get();
            // An empty entry in the descriptor makes no child and does not end the walk.
            if (!sub)
                continue;
            String defer;
            // A sub-control marked this way is left out here, and its siblings are still made.
            if (GetParam(sub->GetCreateParams().Get(), L"DEFER_CREATE", defer) && IsTrueText(defer))
                continue;
            // The new child put itself into this control's list.
            CreateFromDescriptor(*sub, this);
        }
    }
    // A control without sub-controls that was just placed skips this second layout. A single child
    // that joined moves the counter and forces it.
    if (!placed || mChildren.GetChangeCounter() != changes)
        UpdateLayout();
    return S_OK;
}

VXRESULT LControl::Initialize()
{
    mNotificationCenter = LNotificationCenterManager::GetDefaultCenter();
    // Must exist before any hot-key registration below. OnParentChanged also takes its presence as
    // the sign that this control listens.
    mNotificationHandler = RCPtr<LNotificationHandler<LControl>>(new LNotificationHandler<LControl>(*this));
    ApplyCreateParams();
    if (mStringTable)
    {
        mStringTable->GetString(String(L"TOOLTIP"), mToolTip);
        StringPairArray entries;
        mStringTable->GetEntriesWithPrefix(String(L"LHK"), entries);
        // The number of entries with the prefix decides both whether keys are loaded and whether
        // the control registers for key notifications.
        mLocalHotKeyCount = static_cast<std::int32_t>(entries.GetCount());
        if (mLocalHotKeyCount > 0)
            mHotKeys.LoadHotKeys(mStringTable.Get(), String(L"LHK"));
    }
    if (mParent && mLocalHotKeyCount > 0)
    {
        // Registered for the parent as sender and also for any sender. OnParentChanged later moves
        // only the registration tied to the parent.
        mNotificationHandler->AddNotificationHandler(&LControl::OnLocalHotKey, 0, mParent, L"NID_SIBLING_KEY");
        mNotificationHandler->AddNotificationHandlerAnySender(&LControl::OnLocalHotKey, 0, L"NID_SIBLING_KEY");
    }
    return S_OK;
}

VXRESULT LControl::ApplyCreateParams()
{
    const LStringTable* params = mDescriptor ? mDescriptor->GetCreateParams().Get() : nullptr;
    // The fallback when NOT_FOCUSABLE is absent. The parameter wins when present: with a TabStop
    // of -1 and NOT_FOCUSABLE set to "false", the control can take the focus.
    const bool negativeTabStop = LayoutOf(*this).TabStop < 0;
    if (!params)
    {
        SetNotFocusable(negativeTabStop);
        return S_OK;
    }
    String text;
    if (GetParam(params, L"INITIAL_VALUE", text))
        SetNormalizedValue(text.ToDouble());
    text = String();
    if (GetParam(params, L"NOT_FOCUSABLE", text))
        SetNotFocusable(IsTrueText(text));
    else
        SetNotFocusable(negativeTabStop);
    text = String();
    // Without the parameter the member keeps its present value; the same goes for WANTS_TAB.
    if (GetParam(params, L"USE_PARENT_TOOLTIP", text))
        mUseParentToolTip = IsTrueText(text);
    text = String();
    if (GetParam(params, L"WANTS_TAB", text))
        mWantsTab = IsTrueText(text);
    return S_OK;
}

VXRESULT LControl::OnInitialized()
{
    return S_OK;
}

void LControl::CreateLooks(const LControlDescriptor& descriptor)
{
    mLooks.RemoveAll();
    mLookWeights.RemoveAll();
    // Run on the emptied lists as well, so nothing found among the old looks remains when the skin
    // has none and the function returns early.
    FindWeightedLooks();
    const RCPtr<LSkinDescriptor>& skin = descriptor.GetSkinDescriptor();
    if (!skin || !skin->LookList)
        return;
    // Read from mLayout, which is why the layout has to be in place before the looks are made.
    const bool wrap = mLayout && mLayout->TextOverflowXType == 2;
    const LLookList& list = *skin->LookList;
    mLooks.Reserve(list.GetCount());
    // What AddLook does, with the new look moved into its slot rather than copied.
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const RCPtr<LLookDescriptor>& entry = list.GetAtConst(i);
        // A null entry still takes up a slot, so look i belongs to entry i of the skin's list.
        mLooks.SetCount(i + 1);
        if (entry)
            mLooks.GetAt(i) = LLook::Create(entry, wrap);
    }
    // One weight for each look slot, null ones included, before the weighted looks are searched
    // again.
    mLookWeights.SetCount(list.GetCount());
    FindWeightedLooks();
}

void LControl::ApplyDescriptorBase(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    mDescriptor = descriptor;
    // A skin without placement for the control gives it the descriptor defaults.
    mLayout = descriptor->GetLayout() ? descriptor->GetLayout()->Clone()
                                      : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    // Written to this control's own layout, a clone or a new object, so the descriptor stays
    // unchanged for other users.
    if (!mParent && mRootWindow)
        mLayout->IsVisible = true;
    CreateLooks(*descriptor);
    const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkinDescriptor();
    if (skin)
    {
        mFontFlags[0] = skin->FontInheritsFromParent;
        mFontFlags[4] = skin->FontSizeIsRelative;
        ApplyFontSpec(skin->FontName, skin->FontSize, skin->FontStyle, skin->FontSizeIsRelative);
    }
    else
    {
        ApplyFontSpec(String(), 0.0f, -1, false);
    }
}

VXRESULT LControl::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return E_INVALIDARG;
    // Only a control that has not been initialized takes the path below; a later descriptor must
    // preserve state and children instead.
    if (mInitialized)
        return ReapplyDescriptor(descriptor);

    // Cleared again on every way out of the function, exceptions included.
    const FlagScope first(mInFirstApplication);
    ApplyDescriptorBase(descriptor);
    if (mStringTable)
    {
        String label;
        mStringTable->GetString(String(L"LABEL"), label);
        AssignText(label, false);
    }
    // The parent counted this control by the layout it had on joining. A new layout that does not
    // clip adds its unit here, so that RemoveAt, which reads the new layout, finds it counted.
    if (!mLayout->ClipToParent && mParent)
        mParent->IncrementUnclippedCount();
    mChildren.RemoveAll();
    // Position and size start from zero, so the layout does not build on earlier values.
    mPosition = PointT<double>();
    mSize = PointT<double>();
    // Lets CreateChildren skip a second layout of a control that gets no children; after a failed
    // placement it must not.
    mPlacedOnApply = UpdateLayout() != E_FAIL;
    SelectLook(0, 0);
    // Primed without a word to anyone: a new control announces only later changes. Most never
    // change, and need no parameter object until one is asked for.
    const std::int32_t conditions = static_cast<std::int32_t>(GetConditionFlags());
    if (mConditionsParam || mPointerPos != PointT<double>())
    {
        const RCPtr<LConditionsParam>& param = GetConditionsParam();
        param->OldConditions = param->NewConditions;
        param->NewConditions = conditions;
        param->Position = mPointerPos;
    }
    else
    {
        // Entry 0 is the old and entry 1 the new state, the same shift as in the parameter object
        // above.
        mPrimedConditions[0] = mPrimedConditions[1];
        mPrimedConditions[1] = conditions;
    }
    return S_OK;
}

VXRESULT LControl::ReapplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Keeps the control alive to the end, whatever the calls below release.
    const RCPtr<LControl> self(this);
    // Saved because ApplyDescriptorBase replaces the layout that holds both flags. The state at
    // run time is to outlast the change of skin.
    const bool wasVisible = LayoutOf(*this).IsVisible;
    const bool wasEnabled = LayoutOf(*this).Enabled;
    // Gives back the parent's unclipped unit while the old layout is still there; it is counted
    // again further down if the new layout does not clip.
    SetClipToParent(true);

    ApplyDescriptorBase(descriptor);
    if (!mParent && mRootWindow)
    {
        const RCPtr<LRootWindow> root = mRootWindow;
        const Rect window = root->GetWindowRect();
        RectT<double> rect(std::clamp<double>(window.x, -CoordinateLimit, CoordinateLimit),
                           std::clamp<double>(window.y, -CoordinateLimit, CoordinateLimit), mSize.x, mSize.y);
        // Only a result of 1 moves the window. The base implementation returns 0, so without an
        // override the window stays where it is.
        if (AdjustWindowRect(rect) == 1)
            root->SetWindowRect(rect.RoundToInt());
        // Asked for again because the window may have settled on another rectangle. A window at
        // 100, 50 of 800 by 600 gives the layout exactly these numbers, so the new skin's
        // placement does not pull it away.
        const Rect placed = root->GetWindowRect();
        AxisPosition x;
        AxisPosition y;
        x.Kind = y.Kind = 0;
        x.Absolute = placed.x;
        y.Absolute = placed.y;
        AxisSize width;
        AxisSize height;
        width.Kind = height.Kind = 2;
        width.Absolute = placed.width;
        height.Absolute = placed.height;
        SetPlacement(x, width, y, height);
    }
    if (LayoutOf(*this).IsVisible != wasVisible)
        SetVisible(wasVisible);
    // Puts back the saved state over the value the new skin brought in.
    mLayout->Enabled = wasEnabled;
    String notFocusable;
    const LStringTable* params = mDescriptor->GetCreateParams().Get();
    if (GetParam(params, L"NOT_FOCUSABLE", notFocusable))
        SetNotFocusable(IsTrueText(notFocusable));
    else
        SetNotFocusable(mLayout->TabStop < 0);

    const String text = mText;
    // Makes the stored text differ from the saved copy, so that AssignText meets a change although
    // the text stays the same.
    mText.AppendChar(L'~');
    AssignText(text, false);

    if (!mLayout->ClipToParent && mParent)
        mParent->IncrementUnclippedCount();

    // Children the new skin does not name leave for good, properly: hidden, capture and idle
    // given back, detached, so that no window keeps hover, focus or capture on them.
    const RCPtrArray<LControlDescriptor, 1, 0>& subControls = descriptor->GetSubControls();
    auto named = [&subControls](const String& name) {
        for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
            if (subControls.GetAtConst(i) && subControls.GetAtConst(i)->GetName() == name)
                return true;
        return false;
    };
    // Walks a snapshot because Destroy takes children out of the list. IsChild passes over those
    // that an earlier Destroy already removed.
    for (const RCPtr<LControl>& child : SnapshotChildren())
        if (IsChild(child.Get()) && !named(child->mName))
            child->Destroy();

    // These references keep the children alive while the list is emptied and rebuilt in the order
    // of the new skin. With A, B, C before and a skin that names C, A, child B is destroyed and
    // the list becomes C, A.
    std::vector<RCPtr<LControl>> setAside;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
        setAside.push_back(mChildren.GetAtConst(i));
    mChildren.RemoveAll();
    mPosition = PointT<double>();
    mSize = PointT<double>();
    UpdateLayout();

    mInChildLayout = true;
    for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
    {
        const RCPtr<LControlDescriptor> sub = subControls.GetAtConst(i);
        if (!sub)
            continue;
        for (auto it = setAside.begin(); it != setAside.end(); ++it)
            if ((*it)->mName == sub->GetName())
            {
                // Copied before the erase, which drops the vector's reference. The erase also
                // invalidates the iterator, so the inner loop has to end here.
                const RCPtr<LControl> child = *it;
                setAside.erase(it);
                AddChild(child, sub);
                break;
            }
    }
    mInChildLayout = false;
    // The layout above ran without children; with them back in the list it has to run again.
    if (mChildren.GetCount() > 0)
        UpdateLayout();
    UpdateConditions();

    OnInitialized();
    // The children got new layouts after they had joined the list, so views sorted in between may
    // rest on the old Z orders and tab stops.
    mChildren.MarkChanged();
    if (!mParent && mRootWindow)
    {
        UpdateLayout();
        UpdateLayout();
    }
    InvalidateWhole();
    return S_OK;
}

// For overrides: change the rectangle and return 1 to have it applied to the window. This base
// version leaves it alone.
std::int32_t LControl::AdjustWindowRect(RectT<double>&)
{
    return 0;
}

// A hook for derived classes, called by RemoveAt once the child is out of the list; nothing to do
// here.
void LControl::OnChildRemoved(const ConstRCPtr<LControl>&, std::uint32_t)
{
}

// ---- leaving the tree

void LControl::OnWindowClosing()
{
    // Goes from the last child to the first over a copy, since a child's reaction may remove its
    // siblings.
    const detail::ChildSnapshot children = SnapshotChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChild(it->Get()))
            (*it)->OnWindowClosing();
}

VXRESULT LControl::Destroy()
{
    // Leaving the parent may drop the last other reference, and members are still used after that.
    const RCPtr<LControl> self(this);
    // Children this control took out are on their way too; no later idle pass would reach them.
    DestroyPendingControls();
    // Only a top-level control starts this; OnWindowClosing then passes it down through the
    // children.
    if (!mParent)
        OnWindowClosing();
    // Hiding and clipping come while the control is still in the tree, so the parent chain can be
    // reached and its unclipped count comes out right.
    SetVisible(false);
    SetClipToParent(true);
    ReleaseCaptureWithin();
    while (mIdleRequests > 0)
    {
        const std::int32_t before = mIdleRequests;
        ReleaseIdle();
        // Guards against an endless loop: if ReleaseIdle did not lower the count, it is set to
        // zero and the loop ends.
        if (mIdleRequests >= before)
            mIdleRequests = 0;
    }
    // A child leaves through its parent's list, which also drops the list's reference. A top-level
    // control has only its window to give up.
    if (mParent)
        SetParent(nullptr);
    else
        SetRootWindow(nullptr);
    return S_OK;
}

} // namespace VX
