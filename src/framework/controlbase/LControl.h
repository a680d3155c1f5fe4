#pragma once
// VX::LControl, the base of every element of the user interface: a node of a tree owned by a
// root window, built from a control descriptor of the current skin, placed by its own copy of
// the layout descriptor, drawn through its looks, fed input by the root window and telling
// listeners about changes through its own distributor. UI thread only; nothing is locked.
//
// The behaviour is spread over one source file per concern:
//   LControl.cpp            fields, the child list, creation, re-skinning, Destroy, teardown
//   LControlLooks.cpp       look list and weights
//   LControlLayout.cpp      placement from the layout rules
//   LControlDraw.cpp        drawing and hit testing
//   LControlGeometry.cpp    coordinates, value mapping, visibility and tree queries
//   LControlInvalidate.cpp  dirty rectangles travelling to the root window
//   LControlConditions.cpp  the condition word and the cursor
//   LControlFocus.cpp       focus chain and tab navigation
//   LControlSetters.cpp     state setters
//   LControlInput.cpp       pointer, wheel and key input
//   LControlDrag.cpp        dragging, dropping, timed scrolling and idle work
//   LControlRemoval.cpp     deferred removal and renaming
//   LControlMenus.cpp       context menus and tool tips

#include "framework/containers/Array.h"
#include "framework/containers/RCPtrArray.h"
#include "framework/controlbase/UITarget.h"
#include "framework/core/Notification.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/Font.h"
#include "framework/render/Geometry.h"
#include "framework/render/Look.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/SkinDescriptors.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace VX
{

class LBitmap;
class LRectRegion;
class LRenderer;
class LRootWindow;
class LStencil;
class LStringTable;
class LVisualPart;
struct MenuItemState;
class IMenuLevel;

namespace detail
{
class ChildSnapshot;
}

class LControl : public virtual LNotificationClient,
                 public virtual LNotificationDistributor,
                 public virtual LTaggableObject,
                 public virtual UITarget
{
public:
    // Condition word bits.
    static constexpr std::uint32_t ConditionHasFocus = 0x1;
    static constexpr std::uint32_t ConditionContainsFocus = 0x2;
    static constexpr std::uint32_t ConditionHover = 0x4;
    static constexpr std::uint32_t ConditionCapture = 0x8;
    static constexpr std::uint32_t ConditionLeftPressed = 0x10;
    static constexpr std::uint32_t ConditionMiddlePressed = 0x20;
    static constexpr std::uint32_t ConditionRightPressed = 0x40;
    static constexpr std::uint32_t ConditionLeftDragging = 0x80;
    static constexpr std::uint32_t ConditionMiddleDragging = 0x100;
    static constexpr std::uint32_t ConditionRightDragging = 0x200;
    static constexpr std::uint32_t ConditionEnabled = 0x400;
    static constexpr std::uint32_t ConditionVisible = 0x800;
    static constexpr std::uint32_t ConditionHighlight = 0x1000;

    // "Unlimited" in coordinates.
    static constexpr double CoordinateLimit = Platform::kWholeRange;
    static constexpr std::int32_t NoZOrder = INT32_MIN;

    // The children of a control in insertion order, with a draw-order and a tab-order view
    // sorted again only when the change counter moved since the last sort.
    class ChildControlList
    {
    public:
        static constexpr std::int32_t StoredOrder = 0;
        static constexpr std::int32_t DrawOrder = 1;
        static constexpr std::int32_t TabOrder = 2;

        explicit ChildControlList(LControl& owner) : m_owner(&owner) {}
        ~ChildControlList();
        ChildControlList(const ChildControlList&) = delete;
        ChildControlList& operator=(const ChildControlList&) = delete;

        // E_INVALIDARG for null, E_FAIL when a child of that name is there already.
        VXRESULT Add(const ConstRCPtr<LControl>& child) { return AddControl(child.Get()); }
        // -1 when the child is not in the list.
        VXRESULT Remove(const ConstRCPtr<LControl>& child);
        void RemoveAll();
        std::uint32_t GetCount() const { return m_controls.GetCount(); }
        // Throws for an index at or past the count or an order other than 0, 1 or 2.
        RCPtr<LControl>& GetAt(std::uint32_t index, std::int32_t order = StoredOrder);
        const RCPtr<LControl>& GetAtConst(std::uint32_t index, std::int32_t order = StoredOrder) const;
        // The children in stored order, and in the draw or tab order as indices into them
        // (sorted first when the list changed; null for the stored order): a walk asks once,
        // not once per child. Throws for an order other than 0, 1 or 2.
        const RCPtr<LControl>* GetStoredData() const { return m_controls.GetDataConst(); }
        const std::uint32_t* GetOrderIndices(std::int32_t order) const;
        // The child's index in the order, -1 when it is not in the list.
        std::int32_t IndexOf(const LControl* child, std::int32_t order = StoredOrder) const;
        bool Contains(const LControl* child) const { return IndexOf(child) >= 0; }
        // The views re-sort at their next use.
        void MarkChanged() { ++m_changeCounter; }
        std::int32_t GetChangeCounter() const { return m_changeCounter; }
        // 1 when the name is the child's already, E_INVALIDARG when the child is not in the
        // list, E_FAIL when another child has the name; else the child takes it.
        VXRESULT Rename(const ConstRCPtr<LControl>& child, const String& name);
        // Room for count children in all, so that adding them up to there allocates nothing.
        void Reserve(std::uint32_t count)
        {
            m_controls.Reserve(count);
            m_nameKeys.reserve(count);
        }

    private:
        friend class LControl;
        // Takes no reference of its own on a refused child, so that a control still under
        // construction is not released by its own attempt to join the list.
        VXRESULT AddControl(LControl* child);
        void RemoveAt(std::uint32_t index);
        void SortViews() const;
        void CheckAt(std::uint32_t index, std::int32_t order, int indexLine, int orderLine) const;
        static std::uint32_t NameKey(const String& name);
        // The index of a child other than except named name, -1 when there is none.
        std::int32_t FindNameClash(const String& name, std::uint32_t key, const LControl* except) const;

        // What a walk reads first, the digests last.
        RCPtrArray<LControl> m_controls;
        // The draw order, then the tab order, each as indices into m_controls.
        mutable std::vector<std::uint32_t> m_views;
        std::int32_t m_changeCounter = 0;
        mutable std::int32_t m_sortedAt = -1;
        LControl* m_owner;
        // A digest of each child's name, beside m_controls: a name is looked for among the
        // siblings without reaching into each of them, and compared only where a digest matches.
        std::vector<std::uint32_t> m_nameKeys;
    };

    // Per axis (X, then Y) state of timed scrolling.
    struct AxisScroll
    {
        bool active = false;
        double startTime = 0.0; // seconds; the last tick
        double speed = 0.0;     // units per second
        double lowest = 0.0;
        double highest = 0.0;
        RCPtr<LControl> control; // re-driven with DragTo while the content moves
    };
    struct AxisAnimation
    {
        bool active = false;
        std::int32_t lastMs = 0;
    };
    struct MoveAnimation
    {
        PointT<double> target;
        PointT<double> reached;
        std::int32_t lastMs = 0;
        bool active = false;
    };
    // Where a drag started: the control's bounds, its parent's scroll offset and its placement
    // (X position, Y position, X size, Y size), and what the drag changed and gives back at
    // its end (unclipped, X docked, Y docked).
    struct DragStart
    {
        PointT<double> size;
        PointT<double> position;
        PointT<double> parentScroll;
        double placement[4] = {0.0, 0.0, 0.0, 0.0};
        bool saved[3] = {false, false, false};
    };
    struct DragTimes
    {
        std::int32_t pressMs = 0;
        std::int32_t releaseMs = 0;
        bool momentum[2] = {false, false};
        PointT<double> speed;
    };

    // parent may be null. Only create functions and derived constructors call it.
    LControl(const ConstRCPtr<LControl>& parent, const String& name);
    ~LControl() override;
    LControl(const LControl&) = delete;
    LControl& operator=(const LControl&) = delete;

    // ---- the virtual interface, in table order

    // 0 changed, 1 equal.
    virtual VXRESULT SetText(const String& text);
    // Returns the stored position.
    virtual double SetNormalizedValue(double position);
    virtual void OnValueChanged();
    // scale 0 linear, 1 logarithmic (both bounds above 0); E_INVALIDARG otherwise.
    virtual VXRESULT SetValueRange(double minimum, double maximum, std::int32_t scale);
    virtual void OnBoundsChanging();
    virtual void OnBoundsChanged();
    // SetScrollOffset tells the control that its client area moved.
    virtual void UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    virtual std::int32_t InvalidateChildArea(const ConstRCPtr<LControl>& child);
    virtual void GetPreferredSize(PointT<double>& size);
    virtual void GetMaxSize(PointT<double>& size);
    // Returns the stored value.
    virtual bool SetClipToParent(bool clip);
    // Returns the stored (rounded) offset.
    virtual PointT<double> SetScrollOffset(const PointT<double>& offset);
    virtual RCPtr<LStringTable> GetStringTable();
    virtual bool IsEditTarget();
    virtual RCPtr<LControl> GetEditTarget();
    // operation: 0 delete, 1 cut, 2 copy, 3 paste.
    virtual bool CanPerformEdit(std::int32_t operation);
    virtual VXRESULT PerformEdit(std::int32_t operation);
    virtual VXRESULT SetDragMode(std::int32_t mode, std::int32_t axes);
    virtual void BeginDrag();
    virtual void RebaseDrag();
    virtual void DragTo(const ConstRCPtr<LPointWithModifiersParam>& param);
    virtual void OnDragMoved(const ConstRCPtr<LPointWithModifiersParam>& param);
    virtual void EndDrag();
    virtual RCPtr<LControl> FindDropTarget(const ConstRCPtr<LControl>& dragged, const Point& point);
    virtual bool IsDropTarget(const ConstRCPtr<LControl>& dragged);
    virtual std::int32_t GetDropFlags(const ConstRCPtr<LControl>& dragged);
    virtual void GetScrollLimits(RectT<double>& limits);
    virtual void GetClientRect(RectT<double>& rect);
    virtual void GetDragRange(RectT<double>& range);
    virtual void OnDragEnter(const ConstRCPtr<LControl>& dragged);
    virtual void OnDragOver(const ConstRCPtr<LControl>& dragged, const Point& point);
    virtual void OnDragLeave(const ConstRCPtr<LControl>& dragged);
    virtual VXRESULT Drop(const ConstRCPtr<LControl>& dragged);
    virtual VXRESULT SetFocus(bool forward);
    virtual void SetNotFocusable(bool notFocusable);
    virtual bool CanTakeFocus();
    virtual void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions);
    virtual VXRESULT Destroy();
    virtual void OnWindowClosing();
    virtual void OnRootWindowAttached();
    virtual void OnChildRemoved(const ConstRCPtr<LControl>& child, std::uint32_t index);
    // Returns the effective visibility afterwards.
    virtual bool SetVisible(bool visible);
    virtual bool IsTransparentAt(const Point& point);
    virtual std::uint32_t GetColorAtPoint(std::int32_t lookIndex, const Point& point);
    // 1: not handled. sender is the menu descriptor, item its item index; state is the
    // MenuItemState of StandardControls.h.
    virtual std::int32_t QueryCommandState(const ConstRCPtr<LRefCountedObject>& sender, std::int32_t item,
                                           const String& command, MenuItemState* state);
    // The context menu's descriptor (a standard controls' LMenuDescriptor), not counted.
    virtual LRefCountedObject* GetContextMenu();
    virtual void PrepareContextMenu(const ConstRCPtr<LControl>& popupMenu);
    // SetLookWeight(index, 1, exclusive); the second argument is not used.
    virtual VXRESULT SelectLook(std::int32_t index, std::int32_t unused = 0);
    // Returns the new look's index.
    virtual std::int32_t AddLook(const ConstRCPtr<LLook>& look);
    // 1 when the rectangle was changed.
    virtual std::int32_t AdjustWindowRect(RectT<double>& rect);
    virtual void SetEnabled(bool enabled);
    virtual VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor);
    // E_INVALIDARG when asked to draw in the wrong pass.
    virtual VXRESULT Draw(const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty,
                          RCPtrArray<LControl>& unclipped, bool unclippedPass);
    // 1 when nothing reached the root window.
    virtual std::int32_t InvalidateRect(const RectT<double>& rect, bool clip, const RectT<double>& local);
    virtual void InvalidateInParent(const RectT<double>& rect, bool clip);
    virtual RCPtr<LControl> ControlFromPoint(const Point& point, bool insideClip, Point& outPoint,
                                             std::int32_t& depth);
    virtual void OnFontChanged();
    virtual VXRESULT ActivateOnMouseDown(const ConstRCPtr<LControl>& child);
    virtual void OnLeftButtonDown(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnLeftButtonUp(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnMiddleButtonDown(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnMiddleButtonUp(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnRightButtonDown(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnRightButtonUp(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param);
    // 0 handled, 1 not.
    virtual std::int32_t OnMouseWheel(const ConstRCPtr<LMouseWheelParam>& param);
    virtual std::int32_t OnMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param);
    virtual VXRESULT Click(const ConstRCPtr<LMouseButtonParam>& param);
    virtual VXRESULT LeftClick(const ConstRCPtr<LMouseButtonParam>& param);
    virtual VXRESULT MiddleClick(const ConstRCPtr<LMouseButtonParam>& param);
    virtual VXRESULT RightClick(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnLeftClick(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnMiddleClick(const ConstRCPtr<LMouseButtonParam>& param);
    virtual void OnRightClick(const ConstRCPtr<LMouseButtonParam>& param);
    virtual bool ContainsPoint(const Point& point);
    virtual RCPtr<LControl> GetNextTabStop(const ConstRCPtr<LControl>& from, bool backward);
    // 0 consumed, 1 not.
    virtual std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key);
    // 1 when nobody handled the key.
    virtual std::int32_t SendSiblingKey(const ConstRCPtr<LKeyParam>& key);
    virtual std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key);
    virtual void NavigateFocus(const ConstRCPtr<LKeyParam>& key);
    // Orders the "NID_SIBLING_KEY" clients; order receives indexes into clients.
    virtual void SortChildrenByPosition(const ConstRCPtr<LKeyParam>& key,
                                        const std::vector<RCPtr<LNotificationReceiver>>& clients,
                                        std::vector<std::int32_t>& order);
    virtual VXRESULT UpdateFont();
    virtual VXRESULT OnParentScrolled(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    virtual VXRESULT OnChildBoundsChanged(const ConstRCPtr<LControl>& child);
    virtual void OnIdle();
    virtual VXRESULT DrawContent(const ConstRCPtr<LRenderer>& context);
    virtual VXRESULT DrawOverlay(const ConstRCPtr<LRenderer>& context);
    virtual VXRESULT CreateChildren(const ConstRCPtr<LControlDescriptor>& descriptor);
    virtual VXRESULT Initialize();
    virtual VXRESULT ApplyCreateParams();
    // E_FAIL for a null child or descriptor.
    virtual VXRESULT AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor);
    virtual VXRESULT OnInitialized();
    virtual void GetToolTipText(String& text);
    virtual VXRESULT ShowToolTip(bool show);
    virtual void GetVisibleClientRect(RectT<double>& rect);
    // A press is about to reach pressed, which lies outside this control, while this control holds
    // or contains the focus: before the press moves the focus. Nothing by default.
    virtual void OnPressOutside(const ConstRCPtr<LControl>& pressed);

    // ---- UITarget
    std::int32_t HandleMouseEnter() override;
    std::int32_t HandleMouseMove(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    VXRESULT HandleMouseDown(const ConstRCPtr<LMouseButtonParam>& param) override;
    VXRESULT HandleMouseUp(const ConstRCPtr<LMouseButtonParam>& param) override;
    std::int32_t HandleMouseLeave() override;
    std::int32_t HandleDragStart(std::int32_t button, std::int32_t x, std::int32_t y) override;
    std::int32_t HandleCaptureLost() override;
    void HandleKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    std::int32_t HandleMouseWheel(const ConstRCPtr<LMouseWheelParam>& param) override;
    std::int32_t HandleMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param) override;
    std::int32_t HandleResize(const Point& size) override;
    bool CanLoseFocus() override;
    bool HandleFocusLost() override;
    bool CanAcceptDroppedFiles(const StringArray& files) override;
    std::int32_t DropFiles(const StringArray& files) override;

    // ---- inherited parts
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

    // ---- the tree
    // 1 when the parent is this one already.
    VXRESULT SetParent(const ConstRCPtr<LControl>& parent);
    // The direct child of that name, searched last to first; the shared null pointer if none.
    const RCPtr<LControl>& FindChildControl(const String& name) const;
    // The same, looked for first at hint, which then holds where the child was found: layout
    // asks for the same siblings on every pass, and siblings never share a name.
    const RCPtr<LControl>& FindChildControl(const String& name, std::uint32_t& hint) const;
    // The children in stored order.
    void CollectChildren(RCPtrArray<LControl>& out) const;
    // The root window of the top-level ancestor.
    const RCPtr<LRootWindow>& GetRootWindowRef() const;
    void IncrementUnclippedCount();
    void DecrementUnclippedCount();
    // Made on first use; it holds the control and counts as one of its internal references.
    const RCPtr<LMenuItemUpdater>& GetMenuItemUpdater();
    // axis 0 X, 1 Y. Stop answers 1 when the axis was not active.
    VXRESULT StartAxisScroll(std::int32_t axis, double speed, double highest, double lowest,
                             const ConstRCPtr<LControl>& control);
    VXRESULT StopAxisScroll(std::int32_t axis);
    ChildControlList& GetChildren() { return mChildren; }
    const ChildControlList& GetChildren() const { return mChildren; }

    // ---- looks
    // A valid index gives that entry (maybe null); any other the first weighted look, else
    // the first look there is, else the shared null look.
    const RCPtr<LLook>& GetLook(std::int32_t index) const;
    // The first existing look with a weight above 0; -1 when none.
    std::int32_t GetActiveLookIndex() const;
    // The client part of GetLook(index); (0, 0, width, height) without a look.
    RectT<double> GetLookRect(std::int32_t index) const;
    std::uint32_t GetLookCount() const { return mLooks.GetCount(); }
    float GetLookWeight(std::uint32_t index) const;
    // E_INVALIDARG for an index past the looks; a weight outside 0..1 is ignored.
    VXRESULT SetLookWeight(std::uint32_t index, float weight, bool exclusive);
    VXRESULT DrawLook(std::int32_t index, const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty);
    void ClearLookRegion(std::int32_t index);
    void ClearLookRegions();
    VXRESULT SetLookRegionRect(std::int32_t lookA, std::int32_t lookB);
    VXRESULT SetLookRegion(std::int32_t index, const Array<Rect>& rectangles);
    // A negative index means the active look.
    VXRESULT SetLookClientPart(const ConstRCPtr<LVisualPart>& part, std::int32_t index);
    // 1 when nothing changed, E_FAIL without that look.
    VXRESULT SetLookOverlay(std::int32_t index, const ConstRCPtr<LBitmap>& bitmap);

    // ---- layout
    // E_FAIL without a layout or without any root window for a top-level control; else 1
    // when the bounds stayed, 0 when they changed.
    VXRESULT UpdateLayout();
    // Position and size per axis from the rules against the reference frames.
    static void CalculateFrame(const LLayoutDescriptor& layout, const LControl* parent, const RectT<double>& screen,
                               const PointT<double>& windowSize, const PointT<double>& pointer, RectT<double>& out);
    bool ApplyMinimum(PointT<double>& position, PointT<double>& size);
    bool ApplyMaximum(PointT<double>& position, PointT<double>& size);
    double GetChildrenExtent(std::int32_t first, std::int32_t last, std::int32_t axis);
    void UnionChildFrame(const LControl& child, RectT<double>& rect) const;

    // ---- drawing and hit testing
    std::int32_t GetEffectiveZOrder() const;
    std::int32_t CollectUnclipped(RCPtrArray<LControl>& list, bool stopAtHidden, bool includeSelf);

    // ---- geometry, value and tree queries
    RectT<double> GetRootRect() const;
    PointT<double> GetPositionInParent() const;
    std::int32_t GetOriginFromRoot(PointT<double>& origin) const;
    RectT<double> GetParentArea() const;
    // A point in other's coordinates becomes a point in this control's.
    void ConvertPointFrom(const LControl& other, PointT<double>& point) const;
    // The same conversion under its other name.
    void GetOffsetTo(const LControl& other, PointT<double>& point) const { ConvertPointFrom(other, point); }
    bool IsEffectivelyVisible(bool withAncestors) const;
    // The own enabled byte, and with the flag every ancestor's.
    bool IsEnabled(bool withAncestors) const;
    RCPtr<LControl> GetTopLevel() const;
    RCPtr<LControl> GetRootControl() const { return GetTopLevel(); }
    double ValueFromPosition(double position) const;
    double PositionFromValue(double value) const;
    bool IsFocusTarget();
    // IsFocusTarget() || CanTakeFocus(), asking CanTakeFocus once: it walks the whole subtree.
    bool TakesFocus();
    const RCPtr<LControl>& FindFocusCandidate();
    const RCPtr<LControl>& FindLastFocusCandidate();
    const RCPtr<LControl>& GetFocusedChild() const;
    ConstRCPtr<LFont>* GetFontField() { return &mFont; }
    // The first key bound to the command, 0x80000000 (none) when there is none.
    VXRESULT GetHotKeysFor(const String& command, KeyCode& firstKey) const;
    bool HasHotKey(const String& command) const;

    // ---- invalidation
    void InvalidateUnclippedDescendants();
    // (0, 0, width, height) in the parent with the ClipToParent flag, then the unclipped
    // descendants.
    void InvalidateWhole();

    // ---- conditions
    std::uint32_t GetConditionFlags() const;
    void UpdateConditions();
    void SetStateFlag(bool highlighted);
    void SetCursorId(std::int32_t cursorId);

    // ---- focus
    bool PropagateFocusUp(const ConstRCPtr<LControl>& child);

    // ---- state setters
    bool AssignText(const String& text, bool relayout);
    VXRESULT SetFont(const ConstRCPtr<LFont>& font);
    VXRESULT ApplyFontSpec(const String& name, float size, std::int32_t style, bool sizeIsRelative);
    bool SetPositionSpec(std::int32_t axis, const AxisPosition& position, const AxisSize& size);
    bool SetPlacement(const AxisPosition& xPosition, const AxisSize& xSize, const AxisPosition& yPosition,
                      const AxisSize& ySize);
    bool SetSizeLimits(std::int32_t axis, const SizeLimit& minimum, const SizeLimit& maximum);
    // 1 when unchanged.
    VXRESULT SetBounds(const PointT<double>& position, const PointT<double>& size);
    // E_FAIL for a control with a parent.
    VXRESULT SetRootWindow(const ConstRCPtr<LRootWindow>& rootWindow);
    // A non-negative integer property, 1 after construction.
    VXRESULT SetIntProperty(std::int32_t value);
    std::int32_t GetIntProperty() const { return mIntProperty; }

    // ---- input
    // The key-down of a virtual key.
    static bool IsVirtualKeyDown(std::uint32_t keyWord);

    // ---- dragging and idle work
    VXRESULT SetDragThreshold(std::int32_t pixels);
    VXRESULT RequestIdle();
    VXRESULT ReleaseIdle();
    VXRESULT DestroyPendingControls();

    // ---- removal and renaming
    // The child is hidden and destroyed at the next idle tick.
    VXRESULT RemoveChild(const ConstRCPtr<LControl>& child);
    VXRESULT RenameChild(const ConstRCPtr<LControl>& child, const String& name);

    // ---- context menus and tool tips
    VXRESULT SetContextMenu(const ConstRCPtr<LRefCountedObject>& menu);
    VXRESULT LoadContextMenus(RCPtrArray<LRefCountedObject>& menus);
    VXRESULT ApplyContextMenuParams(RCPtrArray<LRefCountedObject>& menus) { return LoadContextMenus(menus); }
    VXRESULT ShowContextMenu(const ConstRCPtr<LRefCountedObject>& menu);
    bool IsTextClipped() const;

    // ---- plain accessors
    const String& GetName() const { return mName; }
    const RCPtr<LControl>& GetParent() const { return mParent; }
    const RCPtr<LControlDescriptor>& GetDescriptor() const { return mDescriptor; }
    const RCPtr<LLayoutDescriptor>& GetLayout() const { return mLayout; }
    const PointT<double>& GetPosition() const { return mPosition; }
    const PointT<double>& GetSize() const { return mSize; }
    const PointT<double>& GetScrollOffset() const { return mScrollOffset; }
    std::int32_t GetUnclippedCount() const { return mUnclippedCount; }
    const String& GetText() const { return mText; }
    const String& GetToolTip() const { return mToolTip; }
    double GetNormalizedValue() const { return mNormalizedValue; }
    float GetOpacity() const { return mOpacity; }
    const ConstRCPtr<LFont>& GetFont() const { return mFont; }
    bool IsInitialized() const { return mInitialized; }
    // The create function's last step: notifications reach the handler from now on.
    void MarkInitialized() { mInitialized = true; }
    bool IsNotFocusable() const { return mNotFocusable; }
    bool WantsTab() const { return mWantsTab; }
    bool UsesParentToolTip() const { return mUseParentToolTip; }
    bool HasFocus() const { return mHasFocus; }
    bool ContainsFocus() const { return mContainsFocus; }
    bool IsHovered() const { return mHover; }
    bool HasCapture() const { return mHasCapture; }
    std::int32_t GetIdleRequests() const { return mIdleRequests; }
    std::int32_t GetCursorId() const { return mCursorId; }
    const RCPtr<LNotificationCenter>& GetNotificationCenter() const { return mNotificationCenter; }
    const RCPtr<LNotificationHandler<LControl>>& GetNotificationHandler() const { return mNotificationHandler; }
    // Made at the first change of the condition word, or at the first call.
    const RCPtr<LConditionsParam>& GetConditionsParam() const;
    bool IsHitTestExcluded() const { return mHitTestExcluded; }
    void SetHitTestExcluded(bool excluded) { mHitTestExcluded = excluded; }
    bool IsActivationBoundary() const { return mActivationBoundary; }
    void SetActivationBoundary(bool boundary) { mActivationBoundary = boundary; }
    void SetTextScrolls(bool scrolls) { mTextScrolls = scrolls; }
    void SetUseParentToolTip(bool use) { mUseParentToolTip = use; }

protected:
    // After SetParent moved the control: what it hears from its parent moves with it. The old
    // parent may be null, as may the new one.
    virtual void OnParentChanged(LControl* oldParent);
    // The absolute maximum of each axis (0: none) for a control the rules would give size: by
    // default the skin's. A control whose largest useful size depends on the room it is given (a
    // window's content that scrolls on one axis only) widens it here. An axis whose limit is
    // measured on a control keeps that rule.
    virtual PointT<double> GetMaximumFor(const PointT<double>& size);
    // The "NID_IDLE" handler of the root window.
    VXRESULT OnIdleNotification(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    // The "NID_SIBLING_KEY" handler of the local hot keys.
    VXRESULT OnLocalHotKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // The handler of a context-menu command that has a hot key.
    VXRESULT OnMenuCommand(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT DrawChildren(const ConstRCPtr<LRenderer>& context, const LRectRegion& dirty, std::int32_t lookIndex,
                          RCPtrArray<LControl>& unclipped);
    // Sets mWeightedFrom and mWeightedTo after the weights changed.
    void FindWeightedLooks();
    // The children at this moment in stored order, held, for loops that call out of the
    // control (detail/ChildSnapshot.h).
    detail::ChildSnapshot SnapshotChildren() const;
    // True while child is still a child of this control.
    bool IsChild(const LControl* child) const { return child && child->mParent.Get() == this; }
    // The start of the drag, made on first use.
    DragStart& GetDragStart()
    {
        if (!mDragStart)
            mDragStart = std::make_unique<DragStart>();
        return *mDragStart;
    }
    // The scrolling of an axis (0 or 1), made at the first; none yet is none active.
    AxisScroll& GetAxisScroll(std::int32_t axis)
    {
        if (!mAxisScroll)
            mAxisScroll = std::make_unique<AxisScroll[]>(2);
        return mAxisScroll[axis];
    }
    bool IsAxisScrolling(std::int32_t axis) const { return mAxisScroll && mAxisScroll[axis].active; }
    // Sends name with payload through the control's own distributor.
    VXRESULT Notify(const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload = nullptr);

    // Fields, grouped by size so that a control fits the allocator's small blocks. Subclasses
    // read and set them directly, as the control base does. What a paint reads of every
    // control comes first, in as few cache lines as hold it: a full repaint visits every
    // control, and finds little of it still cached.
    RCPtr<LLayoutDescriptor> mLayout;
    PointT<double> mPosition;
    PointT<double> mSize;
    PointT<double> mScrollOffset;
    std::int32_t mUnclippedCount = 0;
    float mOpacity = 1.0f;
    // Every look weighing more than 0 lies from mWeightedFrom up to mWeightedTo: a paint looks
    // no further, for most looks of a control wait at 0 for their state.
    std::uint32_t mWeightedFrom = 0;
    std::uint32_t mWeightedTo = 0;
    bool mTextScrolls = false;
    // The class draws no content (no overlay) of its own: its DrawContent (DrawOverlay) is
    // LControl's. Known only where the class is known as it is made (CreateControlOf);
    // false, so the pass runs, for every control made otherwise.
    bool mNoContentPass = false;
    bool mNoOverlayPass = false;
    RCPtrArray<LLook> mLooks;
    // Inline: a control seldom has more looks, and each would otherwise cost an allocation.
    ArrayBufferM<float, 4> mLookWeights;
    ChildControlList mChildren;
    RCPtr<LNotificationHandler<LControl>> mNotificationHandler;
    String mName;
    RCPtr<LControlDescriptor> mDescriptor;
    mutable RCPtr<LConditionsParam> mConditionsParam;
    RCPtr<LControl> mPressTarget;
    Point mPressTargetPoint;
    RCPtr<LMouseButtonParam> mPressParam;
    PointT<double> mPointerPos;
    RCPtr<LControl> mDropTarget;
    PointT<double> mDragOffset;
    double mNormalizedValue = 0.0;
    double mValueMin = 0.0;
    double mValueMax = 0.0;
    RCPtr<LControl> mParent;
    RCPtr<LRootWindow> mRootWindow;
    RCPtr<LStringTable> mStringTable;
    HotKeyTable mHotKeys;
    ConstRCPtr<LFont> mFont;
    String mText;
    ConstRCPtr<LRefCountedObject> mContextMenu;
    String mToolTip;
    MoveAnimation mMoveAnimation;
    DragTimes mDragTimes;
    double mMomentumDeceleration = 1000.0;
    RCPtrArray<LControl> mPendingDestroy;
    RCPtr<LMenuItemUpdater> mMenuItemUpdater;
    RCPtr<LNotificationCenter> mNotificationCenter;
    // Where drags started; made at the first.
    std::unique_ptr<DragStart> mDragStart;
    // Scrolling while a drag holds the pointer at an edge, or with momentum; made at the first.
    std::unique_ptr<AxisScroll[]> mAxisScroll;
    // Where the siblings that the position and size rules name stood when last found (X
    // position, X size, Y position, Y size): layout asks for the same ones on every pass.
    std::uint32_t mReferenceHints[4] = {0, 0, 0, 0};
    AxisAnimation mGrowAnimation[2];
    AxisAnimation mShrinkAnimation[2];
    std::int32_t mPressTargetDepth = 0;
    std::int32_t mDragMode = 0; // 0 none, 1 move and drop, 2-5 range, edges, 6 drag-scroll
    std::int32_t mDragAxes = 0;
    std::int32_t mDragThreshold = 1;
    std::int32_t mMoveTime = 0;
    std::int32_t mLastDragUpdate = 0;
    std::int32_t mValueScale = 0;
    float mFontSize = 0.0f;
    std::int32_t mIdleRequests = 0;
    std::int32_t mCursorId = 0;
    std::int32_t mCursorToken = 0; // the cursor the root window reported as replaced
    std::int32_t mIntProperty = 1;
    std::int32_t mLocalHotKeyCount = 0;
    // The old and the new condition word while there is no mConditionsParam to hold them.
    std::int32_t mPrimedConditions[2] = {0, 0};
    bool mHasFocus = false;
    bool mContainsFocus = false;
    bool mHover = false;
    bool mHasCapture = false;
    bool mButtonDown[3] = {false, false, false}; // left, middle, right
    bool mDragging[3] = {false, false, false};
    bool mHighlight = false;
    bool mHitTestExcluded = false;
    bool mPressForwardPending = false;
    bool mDragMoving = false;
    bool mWantsTab = false;
    bool mNotFocusable = true;
    bool mActivationBoundary = false;
    // Follows the parent, name/size/style from the base font, size relative.
    bool mFontFlags[5] = {false, false, false, false, false};
    bool mUseParentToolTip = false;
    bool mInitialized = false;
    bool mInChildLayout = false;
    bool mBoundsFromRules = false; // UpdateLayout is handing SetBounds what the rules give
    bool mCreatingChildren = false; // CreateChildren lays the control out once they are all in
    // Its descriptor is being applied for the first time, which places it from nothing at the
    // end: setting its font meanwhile does not lay it out first.
    bool mInFirstApplication = false;
    bool mPlacedOnApply = false;    // placed by its first application, not moved since
    bool mIdleSuspended = false;
    bool mPressForwardIdle = false; // the pending press hand-over holds an idle request
    bool mInSyntheticMove = false;  // the move that opens a drag is being delivered

private:
    friend class ChildControlList;
    template <class T>
    friend void CreateControlOf(RCPtr<LControl>& out, LControl* parent, LControlDescriptor& descriptor);
    // The look list of the current skin for the descriptor, looks made and added in order.
    void CreateLooks(const LControlDescriptor& descriptor);
    // Descriptor steps shared by the first and the re-skin application.
    void ApplyDescriptorBase(const ConstRCPtr<LControlDescriptor>& descriptor);
    VXRESULT ReapplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor);
    // FindFocusCandidate from the first child in tab order forward, or from the last backward.
    const RCPtr<LControl>& FindFocusCandidateFrom(bool last);
    // No ancestor up to the activation boundary is not focusable.
    bool NoAncestorRefusesFocus() const;
    // Gives this subtree's idle registrations with root back, keeping the counts for the
    // window it joins next.
    void LeaveIdleTicks(LRootWindow& root);
    // Makes the window's capture control give the capture up when it is this control or one
    // of its descendants: a subtree on its way out must not keep the pointer.
    void ReleaseCaptureWithin();
    // Adds or drops the command handlers of a context menu's items that have hot keys.
    void BindMenuCommands(LRefCountedObject* menu, bool bind);
    void BindMenuLevel(IMenuLevel& level, bool bind);
    // The drag modes of DragTo, each given the pointer's move since the drag began: over drop
    // targets (1), moving or resizing inside the parent's range (2 to 5), scrolling the content (6).
    void DragToDropTarget(const PointT<double>& move, const Point& windowPoint);
    void DragInsideRange(PointT<double> move, const PointT<double>& point);
    void DragScrollContent(PointT<double> move);
    // The move kept inside the parent's drag range, edge by edge when resizing.
    PointT<double> ClampToDragRange(const PointT<double>& move);
    // Moves or resizes the control by the move, from where the drag began.
    void PlaceDragged(const PointT<double>& move);
};

// What every create function does: construct with (parent, the descriptor's name), apply the
// descriptor, create the children, initialise, then mark the control initialised.
template <class T>
void CreateControlOf(RCPtr<LControl>& out, LControl* parent, LControlDescriptor& descriptor)
{
    T* const made = new T(RCPtr<LControl>(parent), descriptor.GetName());
    RCPtr<LControl> control(made);
    // Named through T, a pass is LControl's own only when no class on the way overrides it.
    using DrawPass = VXRESULT (LControl::*)(const ConstRCPtr<LRenderer>&);
    made->mNoContentPass = std::is_same_v<decltype(&T::DrawContent), DrawPass>;
    made->mNoOverlayPass = std::is_same_v<decltype(&T::DrawOverlay), DrawPass>;
    const RCPtr<LControlDescriptor> held(&descriptor);
    made->ApplyDescriptor(held);
    made->CreateChildren(held);
    made->Initialize();
    made->OnInitialized();
    made->MarkInitialized();
    out = std::move(control);
}

} // namespace VX
