// Removal that waits for the next idle tick (so a control can take itself or a sibling out of
// the tree from its own handlers), and renaming a child while the layout references of its
// later siblings follow the new name.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"

namespace VX
{

VXRESULT LControl::RemoveChild(const ConstRCPtr<LControl>& child)
{
    if (!IsChild(child.Get()))
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> held(child);
    held->ReleaseCaptureWithin();
    held->SetVisible(false);
    // Removed twice before the idle pass: destroyed once.
    for (std::uint32_t i = 0; i < mPendingDestroy.GetCount(); ++i)
        if (mPendingDestroy.GetAtConst(i).Get() == held.Get())
            return S_OK;
    mPendingDestroy.Add(held);
    if (mPendingDestroy.GetCount() == 1)
        RequestIdle();
    return S_OK;
}

void LControl::ReleaseCaptureWithin()
{
    if (mHasCapture)
        HandleCaptureLost();
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    const RCPtr<LControl> capture = root ? root->GetCaptureControl() : nullptr;
    for (const LControl* c = capture.Get(); c; c = c->mParent.Get())
        if (c == this)
        {
            capture->HandleCaptureLost();
            return;
        }
}

VXRESULT LControl::RenameChild(const ConstRCPtr<LControl>& child, const String& name)
{
    if (!child)
        return E_INVALIDARG;
    const String oldName = child->mName;
    const VXRESULT result = mChildren.Rename(child, name);
    if (result != S_OK)
        return result;
    // Only later siblings can refer to a sibling by name.
    const std::int32_t index = mChildren.IndexOf(child.Get());
    for (std::uint32_t i = static_cast<std::uint32_t>(index) + 1; i < mChildren.GetCount(); ++i)
        if (const RCPtr<LLayoutDescriptor>& layout = mChildren.GetAtConst(i)->mLayout)
            layout->RenameControlReference(oldName, name);
    return S_OK;
}

VXRESULT LControl::ChildControlList::Rename(const ConstRCPtr<LControl>& child, const String& name)
{
    if (!child)
        return E_INVALIDARG;
    if (child->mName == name)
        return 1;
    const std::int32_t found = IndexOf(child.Get());
    const std::uint32_t key = NameKey(name);
    if (FindNameClash(name, key, child.Get()) >= 0)
        return E_FAIL;
    if (found < 0)
        return E_INVALIDARG;
    child->mName = name;
    m_nameKeys[static_cast<std::uint32_t>(found)] = key;
    return S_OK;
}

} // namespace VX
