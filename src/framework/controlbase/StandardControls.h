#pragma once
// What the control base asks of the standard controls above it: the menu descriptor it walks
// and builds from text, the pop-up menu and the tool tip it makes from the skin, and the scroll
// bars of a scroll view. The standard controls implement these interfaces on their classes; the
// control base finds those objects by the skin's class names through the control factory and
// reaches them only through what is declared here. UI thread only.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/StringTable.h"

#include <cstdint>

namespace VX
{

class LControlFactory;

// An item's state as a menu reads it and a control answers QueryCommandState.
struct MenuItemState
{
    bool Enabled = false;
    bool Checked = false;
    String Caption;
};

// One menu level, as the control base walks it to bind commands.
class IMenuLevel
{
public:
    virtual std::uint32_t GetMenuItemCount() const = 0;
    // Empty for separators and items that open a submenu.
    virtual String GetMenuItemCommand(std::uint32_t index) const = 0;
    // Null for a leaf or past the end.
    virtual IMenuLevel* GetMenuItemSubmenu(std::uint32_t index) const = 0;

protected:
    ~IMenuLevel() = default;
};

// A menu bar as the control that owns it sees it: it asks that control, through the updater,
// for the state of its items (QueryCommandState) before it shows them.
class IMenuBarControl
{
public:
    virtual void SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater) = 0;

protected:
    ~IMenuBarControl() = default;
};

// The pop-up menu made from the skin's "contextMenu".
class IContextMenuPopup
{
public:
    // E_INVALIDARG for null or an object that is no menu descriptor; the pop-up shows a copy.
    virtual VXRESULT SetMenuDescriptor(const ConstRCPtr<LRefCountedObject>& menu) = 0;
    // Places the pop-up at the pointer inside its window, shows it and gives it the focus.
    virtual VXRESULT PlaceOnScreen() = 0;

protected:
    ~IContextMenuPopup() = default;
};

// The tip made from the skin's "toolTip".
class IToolTipControl
{
public:
    // Starts the tip that has just been made and given its text; it shows after its delay.
    virtual VXRESULT Show() = 0;
    // Ends the tip; it leaves its parent.
    virtual VXRESULT Hide() = 0;

protected:
    ~IToolTipControl() = default;
};

// A scroll bar as its scroll view drives it. Steps and the visible fraction are shares of the
// range (0..1); range and value go through the control's own SetValueRange and
// SetNormalizedValue, and the bar sends "NID_VALUE_CHANGE" when its value changes.
class IScrollBarControl
{
public:
    virtual double GetLineStep() const = 0;
    virtual void SetLineStep(double step) = 0;
    virtual double GetPageStep() const = 0;
    virtual void SetPageStep(double step) = 0;
    virtual double GetVisibleFraction() const = 0;
    virtual void SetVisibleFraction(double fraction) = 0;
    // The thumb follows the visible fraction.
    virtual void UpdateThumbSize() = 0;

protected:
    ~IScrollBarControl() = default;
};

namespace StandardControls
{

// Builds a menu descriptor from (item name, value) pairs in name order; null when it cannot.
using MenuLoader = RCPtr<LRefCountedObject> (*)(const StringPairArray& items);

// The standard controls install their loader when they register (null removes it); without
// one, no menu can be read and LoadContextMenus answers E_NOTIMPL.
void SetMenuLoader(MenuLoader loader);
MenuLoader GetMenuLoader();

} // namespace StandardControls

} // namespace VX
