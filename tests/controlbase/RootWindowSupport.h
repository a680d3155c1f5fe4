/*
 * Stands in for the operating system and the application around a root window, so that a test can
 * feed it input and read back what it did as text. Tests set plain fields such as the pointer, the
 * buttons or the focus, call the window's handlers, and the window asks those fields back through
 * the interfaces. Requests to the system end up in the log of FakeWindow, while what reaches the
 * controls goes into one event list shared by all probes. Taking either log empties it, so what a
 * setup step produced has to be taken or cleared before the part under test.
 */
#pragma once
// Shared by the root-window tests: a fake operating-system window, a fake application side and
// a small control that records what the root window asks of it.

#include "ControlTestSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace RootWindowTest
{

using ControlTest::Utf8;
using ControlTest::W;

// The logged entries are built with this, so its format is part of the expected strings: Point(5,
// 6) gives "(5,6)", without a blank.
inline std::string Text(const VX::Point& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Position and size, not two corners: "(0,90,20,10)" covers the rows 90 to 99.
inline std::string Text(const VX::Rect& r)
{
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height) + ")";
}

// The window: a client area at a screen position, the pointer, the buttons and the focus as a
// test sets them; the requests it gets are logged. Invalidation may come from any thread.
class FakeWindow : public VX::IWindowOSServices
{
public:
    VXRESULT SetTitle(const VX::String& title) override
    {
        Note("title " + Utf8(title));
        return S_OK;
    }
    // Logged whatever logInvalidations says, and not counted in invalidations, unlike
    // InvalidateRect.
    void Invalidate() override { Note("invalidate all"); }
    void InvalidateRect(const VX::Rect& rect) override
    {
        // Locks here and pushes to the log directly: Note takes the same mutex, which is not
        // recursive, so calling it under this lock would hang.
        std::lock_guard<std::mutex> lock(m_lock);
        ++invalidations;
        if (logInvalidations)
            log.push_back("invalidate " + Text(rect));
    }
    // The origin is (0,0) whatever the screen position; that position only shows through the two
    // conversions below.
    void GetClientRect(VX::Rect& rect) override { rect = VX::Rect(0, 0, client.width, client.height); }
    // With the default client area at (300,200), the screen point (310,230) becomes (10,30).
    void ScreenToClient(VX::Point& point) override { point = VX::Point(point.x - client.x, point.y - client.y); }
    void ClientToScreen(VX::Point& point) override { point = VX::Point(point.x + client.x, point.y + client.y); }
    // Takes the new rectangle at once, so that the next GetClientRect answers with it. The root
    // window gets no resize call from here; a test that wants one calls HandleResize itself.
    VXRESULT SetClientRect(const VX::Rect& rect) override
    {
        Note("client " + Text(rect));
        client = rect;
        return S_OK;
    }
    bool Show(std::int32_t) override { return true; }
    VXRESULT Update() override
    {
        Note("update");
        return S_OK;
    }
    VXRESULT BringToTop() override { return S_OK; }
    VXRESULT SetTopMost(bool) override { return S_OK; }
    VXRESULT EndModal(std::int32_t result) override
    {
        Note("end modal " + std::to_string(result));
        // Runs after Note has released the lock, so the callback may take the log. An empty
        // std::function would throw when called, hence the check.
        if (onEndModal)
            onEndModal();
        return S_OK;
    }
    std::int32_t RunModal() override { return 0; }
    bool IsModal() override { return modal; }
    bool IsActive() override { return active; }
    bool HasFocus() override { return focused; }
    // Only logs the request: focused keeps the value the test gave it, so asking for the keyboard
    // does not bring it.
    VXRESULT SetFocus() override
    {
        Note("take focus");
        return S_OK;
    }
    // Returns the value being replaced: the first call gives 0, and a call after SetCursor(5)
    // gives 5.
    std::int32_t SetCursor(std::int32_t value) override
    {
        Note("cursor " + std::to_string(value));
        const std::int32_t previous = cursor;
        cursor = value;
        return previous;
    }
    VX::Point GetCursorPos() override { return pointer; }
    std::int32_t GetMouseButtons() override { return buttons; }
    VX::WindowHandle GetWindowHandle() override { return nullptr; }
    void SetTextInputState(std::int32_t value) override { Note("text input " + std::to_string(value)); }

    // Swaps under the lock, so an entry from another thread lands either in this result or in the
    // next one and is not lost.
    std::vector<std::string> TakeLog()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    int GetInvalidations()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return invalidations;
    }

    VX::Rect client{300, 200, 200, 100}; // screen position and size of the client area
    VX::Point pointer;                    // client coordinates
    std::int32_t buttons = 0;
    std::int32_t cursor = 0;
    // While this is false the root window drops pointer events and asks the application for the
    // pointer and the buttons.
    bool active = true;
    // Decides what SetRootControl does with the focus: true gives it to the new root control,
    // false makes the window ask for the keyboard.
    bool focused = true;
    bool modal = false;
    // Off by default, so that tests can compare the whole log without the rectangles that other
    // steps invalidate.
    bool logInvalidations = false;
    std::function<void()> onEndModal;

private:
    void Note(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        log.push_back(entry);
    }

    std::mutex m_lock;
    std::vector<std::string> log;
    int invalidations = 0;
};

// Drives a root window's pointer as the window system would: the fake window's pointer and
// buttons are set first, so that what the controls ask back matches the event.
struct PointerDriver
{
    void Press(std::int32_t x, std::int32_t y, std::int32_t button = 1)
    {
        os.pointer = VX::Point(x, y);
        // Buttons are bits, added before the event is sent: with 1 held, pressing 4 makes the mask
        // 5.
        os.buttons |= button;
        window->HandleMouseButton(0, button, 0, VX::Point(x, y), 0);
    }
    void Move(std::int32_t x, std::int32_t y)
    {
        os.pointer = VX::Point(x, y);
        window->HandleMouseMove(VX::Point(x, y), 0, 0);
    }
    void Release(std::int32_t x, std::int32_t y, std::int32_t button = 1)
    {
        // Clears just this button's bit before the event: from 5, releasing 1 leaves 4.
        os.buttons &= ~button;
        os.pointer = VX::Point(x, y);
        window->HandleMouseButton(1, button, 0, VX::Point(x, y), 0);
    }

    // Both members are references, so the driver owns nothing and must not outlive them. It
    // follows the window variable: after that is reset, the driver has no window to call.
    FakeWindow& os;
    const VX::RCPtr<VX::LRootWindow>& window;
};

// Answers from plain fields. The window pointers here are owning references, so a test that fills
// them has to clear them before it expects those windows to be freed.
class FakeApplication : public VX::IRootWindowApplication
{
public:
    bool IsKeyDown(std::uint32_t virtualKey) override
    {
        for (std::uint32_t key : keysDown)
            if (key == virtualKey)
                return true;
        return false;
    }
    std::int32_t GetMouseButtons() override { return buttons; }
    VX::Point GetCursorPos() override { return screenPointer; }
    std::uint32_t GetRootWindowCount() override { return static_cast<std::uint32_t>(windows.size()); }
    VX::RCPtr<VX::LRootWindow> GetRootWindowAt(std::uint32_t index) override
    {
        // An index past the end gives null instead of reading beyond the vector.
        return index < windows.size() ? windows[index] : nullptr;
    }
    VX::RCPtr<VX::LRootWindow> GetActiveRootWindow() override { return activeWindow; }
    // Any name but the arrow's gives 0, so a 77 in the window's log shows that the arrow was
    // looked up here.
    std::int32_t GetCursor(const VX::String& name) override { return Utf8(name) == "UI_CURSOR_ARROW" ? 77 : 0; }

    std::vector<std::uint32_t> keysDown;
    std::int32_t buttons = 0;
    VX::Point screenPointer;
    std::vector<VX::RCPtr<VX::LRootWindow>> windows;
    VX::RCPtr<VX::LRootWindow> activeWindow;
};

// Cursors by name as small numbers; every other application question answered plainly.
class CursorApplication : public FakeApplication
{
public:
    // All distinct, so that a logged number names one cursor; Other covers the names not listed.
    static constexpr std::int32_t Arrow = 1, DropMove = 2, NoDrop = 3, SizeNS = 21, SizeWE = 22, Other = 9;

    std::int32_t GetCursor(const VX::String& name) override
    {
        const std::string text = Utf8(name);
        if (text == "UI_CURSOR_ARROW")
            return Arrow;
        if (text == "UI_CURSOR_DROP_MOVE")
            return DropMove;
        if (text == "UI_CURSOR_NO_DROP")
            return NoDrop;
        if (text == "UI_CURSOR_SIZE_NS")
            return SizeNS;
        if (text == "UI_CURSOR_SIZE_WE")
            return SizeWE;
        return Other;
    }
};

// What every probe did, "event name (details)", in order.
inline std::vector<std::string>& Events()
{
    // A static inside an inline function is one object for the whole program, even when several
    // test files include this header.
    static std::vector<std::string> events;
    return events;
}

// Joins the entries with "; ", so "enter a" and "move a (10,10)" give "enter a; move a (10,10)",
// and no events give an empty string.
inline std::string TakeEvents()
{
    std::string text;
    for (const std::string& event : Events())
        text += (text.empty() ? "" : "; ") + event;
    Events().clear();
    return text;
}

// A control that logs the input the root window hands it, hit-tests and draws in the simplest
// way (its rectangle; children topmost first; a non-clipping child left to the caller), and
// keeps the root window's focus and capture bookkeeping as real controls do.
class Probe : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;

    std::string Name() const { return Utf8(GetName()); }
    // Null while the control is in no window, which is why the handlers below test it before use.
    VX::RCPtr<VX::LRootWindow> Root() const { return GetRootWindowRef(); }
    void SetToolTipText(const char* text) { mToolTip = W(text); }

    std::int32_t HandleMouseEnter() override
    {
        Events().push_back("enter " + Name());
        return LControl::HandleMouseEnter();
    }
    std::int32_t HandleMouseLeave() override
    {
        Events().push_back("leave " + Name());
        return LControl::HandleMouseLeave();
    }
    std::int32_t HandleMouseMove(const VX::ConstRCPtr<VX::LPointWithModifiersParam>& p) override
    {
        // The point is in the control's own coordinates: (20,20) in the window is (10,10) for a
        // control placed at (10,10).
        Events().push_back("move " + Name() + " (" + std::to_string(p->X) + "," + std::to_string(p->Y) + ")");
        return 0;
    }
    VXRESULT HandleMouseDown(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override
    {
        Events().push_back("down " + Name() + Describe(*p));
        if (capturesOnPress)
            if (const VX::RCPtr<VX::LRootWindow> root = Root())
                root->SetCaptureControl(VX::ConstRCPtr<VX::LControl>(this));
        return 0;
    }
    VXRESULT HandleMouseUp(const VX::ConstRCPtr<VX::LMouseButtonParam>& p) override
    {
        Events().push_back("up " + Name() + Describe(*p));
        // The release of any button ends the capture, whichever button began it.
        if (capturesOnPress)
            if (const VX::RCPtr<VX::LRootWindow> root = Root())
                root->ReleaseCaptureControl();
        return 0;
    }
    std::int32_t HandleCaptureLost() override
    {
        Events().push_back("capture lost " + Name());
        if (const VX::RCPtr<VX::LRootWindow> root = Root())
            if (root->GetCaptureControl().Get() == this)
                root->ReleaseCaptureControl();
        return 0;
    }
    std::int32_t HandleMouseWheel(const VX::ConstRCPtr<VX::LMouseWheelParam>& p) override
    {
        // The position is the window's, passed on unchanged, not the control's own point as in a
        // move.
        Events().push_back("wheel " + Name() + " " + std::to_string(p->Direction) + " at (" + std::to_string(p->X) +
                           "," + std::to_string(p->Y) + ")");
        return wheelResult;
    }
    std::int32_t HandleMouseWheelHorizontal(const VX::ConstRCPtr<VX::LMouseWheelParam>& p) override
    {
        Events().push_back("hwheel " + Name() + " " + std::to_string(p->Direction));
        return wheelResult;
    }
    void HandleKeyDown(const VX::ConstRCPtr<VX::LKeyParam>& key) override
    {
        Events().push_back("key " + Name() + " " + Utf8(VX::KeyCode::ToString(key->Key)));
        // Runs last because the callback may drop the window that keeps this control alive;
        // nothing here touches the object afterwards.
        if (onKey)
            onKey();
    }
    VXRESULT ShowToolTip(bool show) override
    {
        Events().push_back(std::string("tip ") + (show ? "on " : "off ") + Name());
        return S_OK;
    }
    VXRESULT SetFocus(bool forward) override
    {
        Events().push_back("focus " + Name() + (forward ? "" : " backward"));
        if (const VX::RCPtr<VX::LRootWindow> root = Root())
            root->SetFocusControl(VX::ConstRCPtr<VX::LControl>(this));
        mHasFocus = true;
        return S_OK;
    }
    bool HandleFocusLost() override
    {
        Events().push_back("focus lost " + Name());
        // A control without the focus answers false and leaves the root window's focus control
        // alone.
        if (!mHasFocus)
            return false;
        // Cleared before the root window is told, so a nested call finds the focus already given
        // up.
        mHasFocus = false;
        if (const VX::RCPtr<VX::LRootWindow> root = Root())
            root->ClearFocusControl();
        return true;
    }
    bool CanAcceptDroppedFiles(const VX::StringArray& files) override
    {
        Events().push_back("can accept " + Name() + " " + std::to_string(files.GetCount()));
        return acceptsFiles;
    }
    std::int32_t DropFiles(const VX::StringArray& files) override
    {
        Events().push_back("drop " + Name() + " " + std::to_string(files.GetCount()));
        return acceptsFiles ? 0 : 1;
    }
    // Does not call the base class, so the probe logs the size and does nothing more with it.
    std::int32_t HandleResize(const VX::Point& size) override
    {
        Events().push_back("resize " + Name() + " " + Text(size));
        return 0;
    }

    // Children are asked before the probe's own rectangle is tested, so a child reaching out of it
    // can still be hit. The point is shifted into each child's coordinates on the way down:
    // (110,20) in the window is (10,10) in a control at (100,10) and (5,5) in its child at (5,5).
    VX::RCPtr<VX::LControl> ControlFromPoint(const VX::Point& point, bool insideClip, VX::Point& out,
                                             std::int32_t& depth) override
    {
        out = VX::Point();
        VX::LControl::ChildControlList& children = GetChildren();
        // The index is unsigned, so it is tested before it is lowered: three children give 2, 1,
        // 0, and an empty list none.
        for (std::uint32_t i = children.GetCount(); i-- > 0;)
        {
            const VX::RCPtr<VX::LControl> child = children.GetAt(i, VX::LControl::ChildControlList::DrawOrder);
            const VX::Point at = child->GetPosition().RoundToInt();
            if (VX::RCPtr<VX::LControl> hit =
                    child->ControlFromPoint(VX::Point(point.x - at.x, point.y - at.y), insideClip, out, depth))
                return hit;
        }
        // The exclusion covers this control alone; its children have been asked by now.
        if (IsHitTestExcluded() || !ContainsPoint(point))
            return nullptr;
        out = point;
        return VX::RCPtr<VX::LControl>(this);
    }

    // Writes its name where it stands; the renderer records the state it was drawn in.
    VXRESULT Draw(const VX::ConstRCPtr<VX::LRenderer>& context, const VX::LRectRegion& dirty,
                  VX::RCPtrArray<VX::LControl>& unclipped, bool unclippedPass) override
    {
        // A clipping control belongs to the pass with false, a non-clipping one to the pass with
        // true. Equal values mean the wrong pass, which is refused before anything is drawn.
        if (GetLayout()->ClipToParent == unclippedPass)
            return E_INVALIDARG;
        // Moves the origin to this control and clips to its size until the function returns, so
        // children draw relative to it: (2,2) inside a control at (120,60) lands at (122,62).
        VX::CAutoClip scope(context, VX::RectT<double>(GetPosition().x, GetPosition().y, GetSize().x, GetSize().y),
                            nullptr);
        context->DrawText(GetName(), nullptr, VX::Point(), VX::Color());
        VX::LControl::ChildControlList& children = GetChildren();
        // Ascending, the reverse of the hit test, so the child drawn last is the one hit first.
        for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        {
            const VX::RCPtr<VX::LControl> child = children.GetAt(i, VX::LControl::ChildControlList::DrawOrder);
            if (child->GetLayout()->ClipToParent)
                child->Draw(context, dirty, unclipped, false);
            else
                unclipped.Add(child);
        }
        return S_OK;
    }

    static std::string Describe(const VX::LMouseButtonParam& p)
    {
        // Begins with a blank because it follows a name: " b1 (10,10) double held 0 #0" is button
        // 1 at (10,10), a double click, no buttons held, pointer 0.
        return " b" + std::to_string(p.Button) + " (" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")" +
               (p.DoubleClick ? " double" : "") + " held " + std::to_string(p.Buttons) + " #" +
               std::to_string(p.PointerIndex);
    }

    bool capturesOnPress = false;
    bool acceptsFiles = false;
    // 0 means the wheel was handled; with 1 the root window goes on to the focus control.
    std::int32_t wheelResult = 0;
    std::function<void()> onKey;
};

// A probe at (x, y) with the size (width, height) under parent (or top-level), placed there by
// absolute rules so that a layout pass keeps it where it is.
template <class Control = Probe>
VX::RCPtr<Control> MakeProbe(VX::LControl* parent, const char* name, double x, double y, double width, double height,
                             const std::function<void(VX::LLayoutDescriptor&)>& setup = nullptr)
{
    // Constructing a control with a parent puts it among that parent's children, which keep it
    // alive, so a caller may ignore the result.
    VX::RCPtr<Control> control(new Control(VX::ConstRCPtr<VX::LControl>(parent), W(name)));
    const auto descriptor = VX::RCPtr<VX::LControlDescriptor>::New(W("Test.Probe"), W(name), nullptr);
    const auto layout = VX::RCPtr<VX::LLayoutDescriptor>::New();
    const double at[2] = {x, y};
    const double extent[2] = {width, height};
    // Axis 0 is x and width, axis 1 is y and height.
    for (int axis = 0; axis < 2; ++axis)
    {
        layout->Position[axis].Kind = 0;
        layout->Position[axis].Absolute = at[axis];
        layout->Size[axis].Kind = 2;
        layout->Size[axis].Absolute = extent[axis];
    }
    // Runs after the defaults and before the descriptor is applied, so it can replace any of the
    // rules above.
    if (setup)
        setup(*layout);
    descriptor->SetLayout(layout);
    control->ApplyDescriptor(descriptor);
    // Gives the control its place without waiting for a layout pass. It uses the arguments, not
    // what setup may have written into the layout.
    control->SetBounds(VX::PointT<double>(x, y), VX::PointT<double>(width, height));
    return control;
}

} // namespace RootWindowTest
