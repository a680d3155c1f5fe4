// The tab control: selection by name and index, what listeners hear and how they redirect it,
// clicks on the tab buttons, the focus of the selected page, a skin change, and skins that give
// it no tabs.

#include "SkinnedControlFixture.h"

#include "framework/controls/Button.h"
#include "framework/controls/TabControl.h"
#include "framework/skin/EventParams.h"

namespace
{

using namespace SkinnedTest;
using VX::LControl;
using VX::LTabControl;
using VX::RCPtr;

// Both arguments must be string literals, x included, because they are joined to the literals
// around them.
#define VX_TAB_BUTTON(name, x)                                                                                       \
    "<SubControl Class=\"Test.Tab\" Name=\"" name "\" XPositionAbs=\"" x "\" XSizeAbs=\"50\" YSizeAbs=\"20\">"        \
    "<Skin Name=\"b\" LookList=\"GreyLooks\"/><CreateParamList><CreateParam ID=\"AUTO_VALUE_SET\">True</CreateParam>" \
    "<CreateParam ID=\"IS_RADIO\">True</CreateParam></CreateParamList></SubControl>"
// The second argument is raw attribute text placed right after a closing quote, so it is either
// empty or starts with a space, as in the extra page's IsVisible.
#define VX_PAGE(name, hidden)                                                                                        \
    "<SubControl Class=\"Framework.Panel\" Name=\"" name "\" XSizeAbs=\"300\" YSizeAbs=\"170\"" hidden ">"            \
    "<Skin Name=\"p\" LookList=\"DarkLooks\"/></SubControl>"
// Each argument is a whole run of elements; the commas inside the nested macro calls are within
// parentheses and do not split it. An empty string leaves that holder in place without children,
// which is how the "empty" root gets a tab control with a page but no button.
#define VX_TABS(buttons, pages)                                                                                      \
    "<SubControl Class=\"Framework.TabControl\" Name=\"tabs\" XSizeAbs=\"300\" YSizeAbs=\"200\">" VX_BACK             \
    " <SubControl Class=\"Framework.Panel\" Name=\"buttonHolder\" XSizeAbs=\"300\" YSizeAbs=\"20\">" VX_BACK buttons  \
    " </SubControl>"                                                                                                 \
    " <SubControl Class=\"Framework.Panel\" Name=\"pageHolder\" YPositionAbs=\"30\" XSizeAbs=\"300\""                  \
    "  YSizeAbs=\"170\">" VX_BACK pages "</SubControl>"                                                              \
    "</SubControl>"
// Leaves its element open: whoever uses it has to add the closing tag after the children.
#define VX_ROOT(name) "<SubControl Class=\"Test.Control\" Name=\"" name "\" XSizeAbs=\"400\" YSizeAbs=\"300\">" VX_BACK

// Three tabs over four pages: the fourth page has no button, and the skin hides it.
const std::string Skins = SkinDocument(
    "<Skin Name=\"First\">" VX_ROOT("root") VX_TABS(
        VX_TAB_BUTTON("one", "0") VX_TAB_BUTTON("two", "60") VX_TAB_BUTTON("three", "120"),
        VX_PAGE("page1", "") VX_PAGE("page2", "") VX_PAGE("page3", "") VX_PAGE("extra", " IsVisible=\"False\""))
    "</SubControl>"
    VX_ROOT("empty") VX_TABS("", VX_PAGE(
        "page1", "")) "<SubControl Class=\"Framework.TabControl\" Name=\"bare\" XSizeAbs=\"10\" YSizeAbs=\"10\"/>"
    "</SubControl></Skin>"
    "<Skin Name=\"Second\">" VX_ROOT("root") VX_TABS(
        VX_TAB_BUTTON("one", "10") VX_TAB_BUTTON("two", "70") VX_TAB_BUTTON("three", "130"),
        VX_PAGE("page1", "") VX_PAGE("page2", "") VX_PAGE("page3", "") VX_PAGE("extra", " IsVisible=\"False\""))
    "</SubControl></Skin>");

// A radio button that can take the name of another: the child list refuses a second child of
// one name, so only a renamed control can make two buttons share it.
class TabButton : public VX::LButton
{
public:
    using LButton::LButton;
    void TakeNameBehindTheListsBack(const char* name) { mName = W(name); }
};

class TabControlTest : public SkinnedFixture
{
protected:
    void SetUp() override
    {
        SkinnedFixture::SetUp();
        m_factory->RegisterControlCreateFunction(L"Test.Tab", &VX::CreateControlOf<TabButton>);
        LoadWith(Skins, "<Root/>", "<Root/>");
    }
    // Kept out of SetUp because one test opens the "empty" root instead. The listeners are
    // attached only after the window is open, so the selection made at start is not in the log and
    // the first Take() of a test begins with the test's own action.
    void OpenTabs()
    {
        Open("root");
        tabs = Find<LTabControl>("tabs");
        ASSERT_TRUE(tabs);
        ear->Listen(*tabs, L"NID_TAB_BUTTON_CLICKED");
        ear->Listen(*tabs, L"NID_TAB_BECOMING_UNSELECTED");
        ear->Listen(*tabs, L"NID_TAB_SELECTED");
        // Records one entry per finished selection, "-" when the payload holds no page. A test
        // that assigns its own handler loses this record unless it calls this one as well.
        ear->onHeard = [this](VX::LNotificationDistributor*, VX::LNotification* notification) {
            if (VX::String(notification->GetIdentifier()) == W("NID_TAB_SELECTED"))
            {
                const auto* page = dynamic_cast<LControl*>(notification->GetPayload().Get());
                selectedPages.push_back(page ? Utf8(page->GetName()) : "-");
            }
        };
    }
    void TearDown() override
    {
        tabs = nullptr;
        SkinnedFixture::TearDown();
    }

    // "1110": which of page1, page2, page3 and extra are visible.
    std::string Visible() const
    {
        std::string bits;
        for (const char* page : {"page1", "page2", "page3", "extra"})
            bits += Find("tabs/pageHolder/" + std::string(page))->IsEffectivelyVisible(false) ? '1' : '0';
        return bits;
    }
    // The tab button's middle in the window.
    void ClickTab(const char* name)
    {
        // Ten pixels in from the corner lies inside the 50 by 20 button: "three" starts at 120 in
        // its holder and is hit at 130. The rectangle is read at each click, so the position is
        // the one the current skin gives.
        const VX::RectT<double> rect = Find("tabs/buttonHolder/" + std::string(name))->GetRootRect();
        Click(static_cast<std::int32_t>(rect.x + 10), static_cast<std::int32_t>(rect.y + 10));
    }
    bool Focused(const char* page) const
    {
        const RCPtr<LControl> control = Find("tabs/pageHolder/" + std::string(page));
        // The focus may sit on the page itself or on a control inside it; either counts.
        return control->HasFocus() || control->ContainsFocus();
    }

    RCPtr<LTabControl> tabs;
    std::vector<std::string> selectedPages;
};

TEST_F(TabControlTest, the_first_tab_is_selected_at_start_and_pages_without_a_button_are_left_alone)
{
    OpenTabs();
    EXPECT_EQ(Utf8(tabs->GetSelectedTabName()), "one");
    EXPECT_EQ(tabs->GetTabCount(), 3);
    // The skin leaves page1 to page3 visible, so the two zeros after the first digit come from the
    // selection at start; only the last one comes from the skin.
    EXPECT_EQ(Visible(), "1000");
    // Pages belong to buttons by position, not by name: three buttons cover indexes 0 to 2, and
    // the page at 3 stays outside.
    EXPECT_FALSE(tabs->GetPageByIndex(3)) << "the fourth page has no tab";

    Find("tabs/pageHolder/extra")->SetVisible(true);
    // The unknown name "nothing" is in the list on purpose: it hides the tabs' pages, yet must not
    // touch the extra one. "one" comes last, so page1 is showing afterwards.
    for (const char* name : {"three", "two", "nothing", "one"})
        EXPECT_EQ(tabs->SelectTab(W(name)), S_OK) << name;
    EXPECT_EQ(Visible(), "1001") << "shown by someone else, the extra page stays so";
    Find("tabs/pageHolder/extra")->SetVisible(false);
    EXPECT_EQ(tabs->SelectTabByIndex(2), S_OK);
    EXPECT_EQ(Visible(), "0010");
}

TEST_F(TabControlTest, selecting_tells_listeners_before_and_after_and_an_unknown_name_hides_every_page)
{
    OpenTabs();
    EXPECT_EQ(tabs->SelectTab(W("three")), S_OK);
    EXPECT_EQ(ear->Take(), "tabs:NID_TAB_BECOMING_UNSELECTED tabs:NID_TAB_SELECTED");
    EXPECT_EQ(Visible(), "0010");
    EXPECT_EQ(tabs->GetSelectedIndex(), 2);
    EXPECT_EQ(tabs->GetSelectedPage().Get(), Find("tabs/pageHolder/page3").Get());
    EXPECT_EQ(tabs->GetTabButtonByName(W("two")).Get(), Find("tabs/buttonHolder/two").Get());
    EXPECT_EQ(tabs->GetPageByName(W("two")).Get(), Find("tabs/pageHolder/page2").Get());

    EXPECT_EQ(tabs->SelectTab(W("three")), S_OK);
    EXPECT_EQ(ear->Take(), "tabs:NID_TAB_SELECTED") << "the same tab again: nothing becomes unselected";

    // An unknown name is a valid request for no tab: the call succeeds, the index becomes -1 and
    // the listener gets a notification without a page, the "-" in the list below.
    EXPECT_EQ(tabs->SelectTab(W("nothing")), S_OK);
    EXPECT_EQ(Visible(), "0000");
    EXPECT_EQ(tabs->GetSelectedIndex(), -1);
    EXPECT_FALSE(tabs->GetPageByName(W("nothing")));
    EXPECT_EQ(selectedPages, (std::vector<std::string>{"page3", "page3", "-"}));
}

TEST_F(TabControlTest, indexes_outside_the_buttons_fail_negative_ones_too)
{
    OpenTabs();
    // The value just below the range, the first one past three buttons, and the smallest there is.
    // Unlike an unknown name, a bad index fails without a notification and leaves page1 showing.
    for (std::int32_t index : {-1, 3, INT32_MIN})
    {
        EXPECT_EQ(tabs->SelectTabByIndex(index), E_FAIL) << index;
        EXPECT_FALSE(tabs->GetTabButtonByIndex(index)) << index;
        EXPECT_FALSE(tabs->GetPageByIndex(index)) << index;
    }
    EXPECT_EQ(ear->Take(), "");
    EXPECT_EQ(Visible(), "1000");
}

TEST_F(TabControlTest, a_listener_that_redirects_to_the_old_tab_keeps_it_and_the_call_returns)
{
    OpenTabs();
    // Writes the current index over the requested one: going from "one" to "two", 1 becomes 0
    // again. Other notifications carry no such payload, so the test on params passes them by.
    const auto keep = [](VX::LNotificationDistributor*, VX::LNotification* notification) {
        if (const auto params = notification->GetPayloadAs<VX::LTabBecomingUnselectedParams>())
            params->RequestedIndex = params->CurrentIndex;
    };
    // Copied before the handler is replaced, so that the new one can still fill selectedPages;
    // calling ear->onHeard from inside it would call itself.
    const auto record = ear->onHeard;
    ear->onHeard = [&](VX::LNotificationDistributor* sender, VX::LNotification* notification) {
        keep(sender, notification);
        record(sender, notification);
    };
    // Shown by hand so that the check for "1000" proves something: page2 would be hidden anyway if
    // the redirected selection did no work.
    Find("tabs/pageHolder/page2")->SetVisible(true);
    EXPECT_EQ(tabs->SelectTab(W("two")), S_OK);
    EXPECT_EQ(Utf8(tabs->GetSelectedTabName()), "one");
    EXPECT_EQ(Visible(), "1000") << "the other pages are hidden again";
    EXPECT_EQ(ear->Take(), "tabs:NID_TAB_BECOMING_UNSELECTED tabs:NID_TAB_SELECTED");
    EXPECT_EQ(selectedPages, std::vector<std::string>{"page1"});
}

TEST_F(TabControlTest, a_listener_that_never_lets_a_selection_finish_is_cut_off)
{
    OpenTabs();
    ear->onHeard = [](VX::LNotificationDistributor*, VX::LNotification* notification) {
        // Picks the one index that is neither the current nor the requested one. With tab 0
        // current, a request for 1 becomes 2, since (1 + 1) % 3 is not 0; a request for 2 would
        // step to 0, so it becomes (2 + 2) % 3 = 1. The request swings between 1 and 2 and never
        // settles.
        if (const auto params = notification->GetPayloadAs<VX::LTabBecomingUnselectedParams>())
            params->RequestedIndex = (params->RequestedIndex + 1) % 3 == params->CurrentIndex
                                         ? (params->RequestedIndex + 2) % 3
                                         : (params->RequestedIndex + 1) % 3;
    };
    // The call has to come back with an error and the old tab still selected, rather than go round
    // for ever.
    EXPECT_EQ(tabs->SelectTab(W("two")), E_FAIL);
    EXPECT_EQ(Utf8(tabs->GetSelectedTabName()), "one");
    EXPECT_NE(DebugText().find("redirected"), std::string::npos);
}

TEST_F(TabControlTest, clicking_the_selected_tab_selects_it_again_and_focuses_its_page)
{
    OpenTabs();
    ClickTab("one");
    // The click is reported ahead of the selection it causes. "one" is already selected, so no tab
    // becomes unselected; the click on "three" below brings all three notifications.
    EXPECT_EQ(ear->Take(), "tabs:NID_TAB_BUTTON_CLICKED tabs:NID_TAB_SELECTED");
    EXPECT_TRUE(Focused("page1"));

    ClickTab("three");
    EXPECT_EQ(ear->Take(), "tabs:NID_TAB_BUTTON_CLICKED tabs:NID_TAB_BECOMING_UNSELECTED tabs:NID_TAB_SELECTED");
    EXPECT_EQ(Visible(), "0010");
    EXPECT_TRUE(Find<VX::LButton>("tabs/buttonHolder/three")->IsChecked());
    EXPECT_FALSE(Find<VX::LButton>("tabs/buttonHolder/one")->IsChecked());
    EXPECT_TRUE(Focused("page3"));
    EXPECT_FALSE(Focused("page1"));
}

TEST_F(TabControlTest, a_redirected_click_turns_the_selected_tabs_button_on)
{
    OpenTabs();
    // The click asks for index 2 and gets 1. Writing 1 again over a request that is already 1
    // changes nothing, so this redirect settles, unlike one that moves on each time.
    ear->onHeard = [](VX::LNotificationDistributor*, VX::LNotification* notification) {
        if (const auto params = notification->GetPayloadAs<VX::LTabBecomingUnselectedParams>())
            params->RequestedIndex = 1;
    };
    ClickTab("three");
    EXPECT_EQ(Utf8(tabs->GetSelectedTabName()), "two");
    EXPECT_EQ(Find("tabs/buttonHolder/two")->GetNormalizedValue(), 1.0);
    EXPECT_EQ(Find("tabs/buttonHolder/three")->GetNormalizedValue(), 0.0) << "its radio sibling went off";
    EXPECT_EQ(Visible(), "0100");
    EXPECT_TRUE(Focused("page2"));
}

TEST_F(TabControlTest, of_two_buttons_with_one_name_the_later_wins)
{
    OpenTabs();
    const RCPtr<TabButton> third = Find<TabButton>("tabs/buttonHolder/three");
    // The buttons are now named "one", "two", "one", so indexes 0 and 2 compete for the name.
    third->TakeNameBehindTheListsBack("one");
    EXPECT_EQ(tabs->GetTabIndex(W("one")), 2);
    EXPECT_EQ(tabs->GetTabButtonByName(W("one")).Get(), third.Get());
    EXPECT_EQ(tabs->SelectTab(W("one")), S_OK);
    EXPECT_EQ(Visible(), "0010") << "the page of the later button";
    // The click is resolved through the button's name. Taken by the button's own position it would
    // select index 0, and the result would be "1000".
    ClickTab("one");
    EXPECT_EQ(Visible(), "0010") << "the first button's click selects the later one's tab";
}

TEST_F(TabControlTest, a_skin_change_keeps_the_selected_tab)
{
    OpenTabs();
    // Any tab but the first will do: a skin change that fell back to the tab selected at start
    // would otherwise go unnoticed.
    ClickTab("two");
    m_factory->SetCurrentSkinIndex(1);
    ASSERT_EQ(m_factory->ApplySkinDescriptor(root.Get()), S_OK);
    // The same control object lives on through the change, so the reference held in tabs stays
    // usable. The second skin sets each button 10 further right, which is how 70 instead of 60
    // tells the two apart.
    EXPECT_EQ(Find("tabs").Get(), tabs.Get());
    EXPECT_EQ(Find("tabs/buttonHolder/two")->GetPosition().x, 70.0) << "the new skin is in place";
    EXPECT_EQ(Utf8(tabs->GetSelectedTabName()), "two");
    EXPECT_EQ(Visible(), "0100");
}

TEST_F(TabControlTest, without_buttons_or_holders_the_tab_control_stays_inert)
{
    // Two ways to have no tabs: "tabs" has both holders but no button, "bare" has no children at
    // all. The debug text names a different reason for each.
    Open("empty");
    for (const char* name : {"tabs", "bare"})
    {
        SCOPED_TRACE(name);
        const RCPtr<LTabControl> control = Find<LTabControl>(name);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->GetTabCount(), 0);
        EXPECT_EQ(control->GetSelectedIndex(), -1);
        EXPECT_EQ(control->SelectTabByIndex(0), E_FAIL);
        EXPECT_FALSE(control->GetSelectedPage());
    }
    // With the holders present an unknown name succeeds and selects nothing; without them even the
    // call by name fails.
    EXPECT_EQ(Find<LTabControl>("bare")->SelectTab(W("one")), E_FAIL) << "no holders";
    EXPECT_TRUE(Find("tabs/pageHolder/page1")->IsEffectivelyVisible(false)) << "nothing selected, nothing hidden";
    const std::string debug = DebugText();
    EXPECT_NE(debug.find("\"tabs\": no tab to select (no buttons)"), std::string::npos) << debug;
    EXPECT_NE(debug.find("\"bare\": no tab to select (no \"buttonHolder\")"), std::string::npos) << debug;
}

} // namespace
