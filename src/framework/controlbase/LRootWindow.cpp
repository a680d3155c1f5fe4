// The root window: its tree, window geometry, dirty region and paint, the routing of pointer,
// wheel and key input to controls, hover, capture and focus tracking, file drops, and the
// idle processing of its queues.
//
// Base bodies for now: it holds its root control, focus, hover and capture controls and the
// dirty region; input, painting and the operating-system window are not connected yet.

#include "framework/controlbase/LRootWindow.h"

#include "framework/render/Renderer.h"

namespace VX
{

RCPtr<LRootWindow> LRootWindow::Create(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services)
{
    return RCPtr<LRootWindow>(new LRootWindow(renderer, services));
}

LRootWindow::LRootWindow(const ConstRCPtr<LRenderer>& renderer, IWindowOSServices* services)
    : m_renderer(renderer), m_services(services)
{
    AttachOwnDistributor(*this);
}

LRootWindow::~LRootWindow() = default;

VXRESULT LRootWindow::CreateRootControl(const String&)
{
    return SetRootControl(nullptr);
}

VXRESULT LRootWindow::SetRootControl(const ConstRCPtr<LControl>& control)
{
    m_focusControl = nullptr;
    m_lastFocusControl = nullptr;
    m_hoverControl = nullptr;
    m_captureControl = nullptr;
    if (m_rootControl)
    {
        const RCPtr<LControl> old = m_rootControl;
        AdjustInternalCount(-1);
        m_rootControl = nullptr;
        old->Destroy();
    }
    if (control)
    {
        m_rootControl = control;
        if (!control->GetRootWindowRef())
            m_rootControl->SetRootWindow(ConstRCPtr<LRootWindow>(this));
        AdjustInternalCount(1);
    }
    return S_OK;
}

Rect LRootWindow::GetWindowRect()
{
    return m_windowRect;
}

Point LRootWindow::GetWindowSize()
{
    return Point(m_windowRect.width, m_windowRect.height);
}

void LRootWindow::SetWindowRect(const Rect& rect)
{
    m_windowRect = rect;
}

bool LRootWindow::ConstrainWindowSize(Point&)
{
    return false;
}

void LRootWindow::RepaintNow() {}

void LRootWindow::InvalidateRect(const Rect& rect)
{
    MutexLock lock(m_regionLock);
    m_dirtyRegion.AddRect(rect.x, rect.y, rect.Right(), rect.Bottom());
}

void LRootWindow::TakeDirtyRegion(LRectRegion& out)
{
    MutexLock lock(m_regionLock);
    out = std::move(m_dirtyRegion);
    m_dirtyRegion.Clear();
}

void LRootWindow::Paint(const LRectRegion&) {}

void LRootWindow::HandleMouseButton(std::int32_t, std::int32_t, std::int32_t, const Point&, std::int32_t) {}
void LRootWindow::HandleMouseMove(const Point&, std::int32_t, std::int32_t) {}
void LRootWindow::HandleMouseWheel(const Point&, std::int32_t, std::int32_t) {}

void LRootWindow::HandleCaptureLost()
{
    if (m_captureControl)
        RCPtr<LControl>(m_captureControl)->HandleCaptureLost();
}

void LRootWindow::DispatchKey(const ConstRCPtr<LKeyParam>& key)
{
    if (m_focusControl)
        RCPtr<LControl>(m_focusControl)->HandleKeyDown(key);
}

void LRootWindow::HandleResize(const Point& size)
{
    if (m_rootControl)
        RCPtr<LControl>(m_rootControl)->HandleResize(size);
}

RCPtr<LControl> LRootWindow::FindControlAt(const Point&, Point& local, bool)
{
    local = Point();
    return nullptr;
}

void LRootWindow::SetFocusControl(const ConstRCPtr<LControl>& control)
{
    m_focusControl = control;
}

void LRootWindow::ClearFocusControl()
{
    m_lastFocusControl = m_focusControl;
    m_focusControl = nullptr;
}

void LRootWindow::RestoreFocus() {}
void LRootWindow::ResetFocus() {}

VXRESULT LRootWindow::SetCaptureControl(const ConstRCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    if (m_captureControl)
    {
        const RCPtr<LControl> old = m_captureControl;
        old->HandleCaptureLost();
    }
    m_captureControl = control;
    return S_OK;
}

void LRootWindow::ReleaseCaptureControl()
{
    m_captureControl = nullptr;
}

void LRootWindow::SetHoverControl(const ConstRCPtr<LControl>& control)
{
    m_hoverControl = control;
}

void LRootWindow::ActivateNextRootWindow(const ConstRCPtr<LKeyParam>&) {}

std::int32_t LRootWindow::GetModifierState()
{
    return 0;
}

std::int32_t LRootWindow::GetMouseButtons()
{
    return 0;
}

Point LRootWindow::GetCursorPosition()
{
    return Point();
}

std::int32_t LRootWindow::SetCursor(std::int32_t)
{
    return 0;
}

LGlobalHotKeyManager* LRootWindow::GetHotKeyManager() const
{
    return nullptr;
}

void LRootWindow::SetTitle(const String&) {}

VXRESULT LRootWindow::EndModal(std::int32_t)
{
    return E_FAIL;
}

void LRootWindow::RequestClose() {}

bool LRootWindow::ProcessQueues(bool idle)
{
    return Process(idle);
}

VXRESULT LRootWindow::ReleaseInternalReferences()
{
    ReleaseClients();
    m_services = nullptr;
    const RCPtr<LControl> root = m_rootControl;
    if (root)
    {
        AdjustInternalCount(-1);
        m_rootControl = nullptr;
        m_focusControl = m_lastFocusControl = m_hoverControl = m_captureControl = nullptr;
        root->Destroy();
    }
    Close();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace VX
