/*
 * Keeps one page visible by pairing two child lists by index: button i belongs to page i. The
 * state that lasts is the selected name; indexes are looked up from it whenever they are needed.
 * Clicks arrive through OnNotification and the handler table, reach OnTabButtonClicked and end in
 * SelectTab, where selections by index, the first selection and skin changes end too. Initialize
 * must find both holders and select tab 0 before it registers the buttons.
 */
#include "framework/controls/TabControl.h"

#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "framework/skin/EventParams.h"

namespace VX
{

namespace
{

// The child at index, or null for an index outside the children.
RCPtr<LControl> ChildAt(const RCPtr<LControl>& holder, std::int32_t index)
{
    // The sign is tested before the cast, since -1 as unsigned would be a huge number; callers may
    // therefore pass a failed GetTabIndex straight in.
    if (!holder || index < 0 || static_cast<std::uint32_t>(index) >= holder->GetChildren().GetCount())
        return nullptr;
    return holder->GetChildren().GetAt(static_cast<std::uint32_t>(index));
}

} // namespace

LTabControl::LTabControl(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

LTabControl::~LTabControl() = default;

std::int32_t LTabControl::GetTabCount()
{
    return mButtonHolder ? static_cast<std::int32_t>(mButtonHolder->GetChildren().GetCount()) : 0;
}

std::int32_t LTabControl::GetTabIndex(const String& name)
{
    if (!mButtonHolder)
        return -1;
    const ChildControlList& buttons = mButtonHolder->GetChildren();
    // Counting down with i-- > 0 visits count - 1 to 0 and stops before the unsigned index is used
    // after wrapping; with buttons a, b, a the name a gives 2.
    for (std::uint32_t i = buttons.GetCount(); i-- > 0;)
        if (buttons.GetAtConst(i)->GetName() == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t LTabControl::GetSelectedIndex()
{
    return GetTabIndex(mSelectedName);
}

RCPtr<LControl> LTabControl::GetSelectedPage()
{
    return ChildAt(mPageHolder, GetSelectedIndex());
}

String LTabControl::GetSelectedTabName()
{
    return mSelectedName;
}

RCPtr<LControl> LTabControl::GetPageByName(const String& name)
{
    return GetPageByIndex(GetTabIndex(name));
}

RCPtr<LControl> LTabControl::GetPageByIndex(std::int32_t index)
{
    if (index >= GetTabCount())
        return nullptr;
    return ChildAt(mPageHolder, index);
}

RCPtr<LControl> LTabControl::GetTabButtonByName(const String& name)
{
    return GetTabButtonByIndex(GetTabIndex(name));
}

RCPtr<LControl> LTabControl::GetTabButtonByIndex(std::int32_t index)
{
    return ChildAt(mButtonHolder, index);
}

VXRESULT LTabControl::SelectTab(const String& name)
{
    if (!mButtonHolder || !mPageHolder)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const std::int32_t current = GetSelectedIndex();
    const std::int32_t wanted = GetTabIndex(name);
    // A selection with no current tab and a repeat of the current one skip the question: there is
    // no other tab to leave.
    if (current >= 0 && current != wanted)
    {
        const RCPtr<LTabBecomingUnselectedParams> params = LTabBecomingUnselectedParams::Create(current, wanted);
        Notify(L"NID_TAB_BECOMING_UNSELECTED", params);
        if (params->RequestedIndex != wanted)
        {
            // Listeners that redirect every selection they hear of would never let one finish.
            if (mRedirectDepth > GetTabCount())
            {
                WriteDebugLine("Tab control \"" + ToUtf8(mName) + "\": the selection was redirected " +
                               std::to_string(mRedirectDepth) + " times; the last one is refused");
                return E_FAIL;
            }
            // With 3 tabs the test above lets depths 0 to 3 redirect and refuses at 4, so four
            // nested redirections can pass. The counter goes back down on return, ready for the
            // next selection.
            ++mRedirectDepth;
            // The nested call does the whole selection, including its own notifications, so the
            // outer one must return its result and not go on to show its own page.
            const VXRESULT result = SelectTabByIndex(params->RequestedIndex);
            --mRedirectDepth;
            return result;
        }
    }
    // Only the pages that have a button are the tab control's to hide.
    for (std::int32_t i = GetTabCount(); i-- > 0;)
        if (i != wanted)
            if (const RCPtr<LControl> page = ChildAt(mPageHolder, i))
                page->SetVisible(false);
    // For a name without a button, wanted is -1: the loop above has hidden each page that has a
    // button, the name is still stored, and no page is shown below.
    mSelectedName = name;
    OnTabSelected(wanted);
    if (const RCPtr<LControl> page = ChildAt(mPageHolder, wanted))
        page->SetVisible(true);
    Notify(L"NID_TAB_SELECTED", GetSelectedPage());
    return S_OK;
}

VXRESULT LTabControl::SelectTabByIndex(std::int32_t index)
{
    // Cast to unsigned, a negative index becomes larger than any tab count, so one comparison
    // rejects both ends.
    if (!mButtonHolder || static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(GetTabCount()))
        return E_FAIL;
    // Going back through the name means that of two buttons with the same name the later is
    // selected, even when the index meant the earlier.
    const String name = mButtonHolder->GetChildren().GetAt(static_cast<std::uint32_t>(index))->GetName();
    return SelectTab(name);
}

void LTabControl::OnTabSelected(std::int32_t) {}

VXRESULT LTabControl::OnTabButtonClicked(const RCPtr<LNotificationDistributor>& sender,
                                         const RCPtr<LNotification>&)
{
    const RCPtr<LControl> button(dynamic_cast<LControl*>(sender.Get()));
    if (!button)
        return 1;
    const RCPtr<LControl> self(this);
    const String name = button->GetName();
    const std::int32_t clicked = GetTabIndex(name);
    if (clicked >= 0)
        Notify(L"NID_TAB_BUTTON_CLICKED", button);
    // The result is not used; the index read back afterwards tells which tab won, as a listener
    // may have redirected the selection or it may have been refused.
    SelectTab(name);
    const std::int32_t selected = GetSelectedIndex();
    if (selected >= 0)
    {
        // A redirected selection leaves the clicked button on; the selected tab's shows as on.
        if (clicked != selected)
            if (const RCPtr<LControl> selectedButton = GetTabButtonByIndex(selected))
                selectedButton->SetNormalizedValue(1.0);
        if (const RCPtr<LControl> page = ChildAt(mPageHolder, selected))
            page->SetFocus(true);
    }
    return 1;
}

void LTabControl::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    // Focus goes to the selected page only when the control turns from hidden to visible with a
    // root window, not on other condition changes.
    if (conditions && detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionVisible) &&
        mRootWindow)
        if (const RCPtr<LControl> page = GetSelectedPage())
            page->SetFocus(true);
    LPanel::OnConditionsChanged(conditions);
}

VXRESULT LTabControl::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> self(this);
    const VXRESULT result = LPanel::ApplyDescriptor(descriptor);
    if (mInitialized)
    {
        // The new skin may have left out a holder.
        mButtonHolder = FindChildControl(String(L"buttonHolder"));
        mPageHolder = FindChildControl(String(L"pageHolder"));
        // Both indexes in SelectTab come from the same stored name here, so they are equal and
        // listeners are not asked to let go of the tab; the call just applies visibility to the
        // pages found above.
        SelectTab(mSelectedName);
    }
    return result;
}

VXRESULT LTabControl::Initialize()
{
    if (VX_FAILED(LPanel::Initialize()))
        return E_FAIL;
    mButtonHolder = FindChildControl(String(L"buttonHolder"));
    mPageHolder = FindChildControl(String(L"pageHolder"));
    // Done before the handlers exist, and it doubles as the check for both holders and at least
    // one button.
    const VXRESULT selected = SelectTabByIndex(0);
    if (VX_FAILED(selected))
    {
        WriteDebugLine("Tab control \"" + ToUtf8(mName) + "\": no tab to select (" +
                       (!mButtonHolder  ? "no \"buttonHolder\""
                        : !mPageHolder  ? "no \"pageHolder\""
                                        : "no buttons") +
                       "); it stays inert");
        return selected;
    }
    mTabHandler = RCPtr<LNotificationHandler<LTabControl>>(new LNotificationHandler<LTabControl>(*this));
    const ChildControlList& buttons = mButtonHolder->GetChildren();
    for (std::uint32_t i = 0; i < buttons.GetCount(); ++i)
        mTabHandler->AddNotificationHandler(&LTabControl::OnTabButtonClicked, 0, buttons.GetAtConst(i),
                                            L"NID_LEFT_CLICK");
    return selected;
}

VXRESULT LTabControl::ReleaseInternalReferences()
{
    mTabHandler = nullptr;
    mButtonHolder = nullptr;
    mPageHolder = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LTabControl::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mTabHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LTabControl::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                             NotificationID identifier)
{
    if (mTabHandler)
        mTabHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
