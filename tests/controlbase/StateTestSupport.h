#pragma once
// Shared by the condition, focus and setter tests: a control that writes what happens to it into
// one journal, a listener that writes the notifications it hears into the same journal, and a
// root window that counts its hit tests.

#include "ControlTreeSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ControlTest
{

// "name:what", in the order it happened.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

inline std::string Hex(std::int32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(word));
    return text;
}

// Takes what the journal holds and empties it.
inline std::vector<std::string> TakeJournal()
{
    std::vector<std::string> taken;
    taken.swap(Journal());
    return taken;
}

class StateControl : public TreeControl
{
public:
    using TreeControl::TreeControl;

    void OnConditionsChanged(const VX::ConstRCPtr<VX::LConditionsParam>& conditions) override
    {
        Journal().push_back(Utf8(GetName()) + ":changed " + Hex(conditions->OldConditions) + ">" +
                            Hex(conditions->NewConditions));
        if (onConditions)
            onConditions(*this);
    }
    void BeginDrag() override { Journal().push_back(Utf8(GetName()) + ":begin drag"); }
    void EndDrag() override { Journal().push_back(Utf8(GetName()) + ":end drag"); }
    void OnValueChanged() override { Journal().push_back(Utf8(GetName()) + ":value changed"); }
    void OnFontChanged() override { Journal().push_back(Utf8(GetName()) + ":font changed"); }
    bool CanLoseFocus() override { return canLoseFocus; }
    void InvalidateInParent(const VX::RectT<double>& rect, bool clip) override
    {
        ++invalidations;
        TreeControl::InvalidateInParent(rect, clip);
    }
    VXRESULT OnParentScrolled(const VX::PointT<double>& oldOffset, const VX::PointT<double>& newOffset) override
    {
        Journal().push_back(Utf8(GetName()) + ":parent scrolled");
        return TreeControl::OnParentScrolled(oldOffset, newOffset);
    }

    // Bits 0-9 of the condition word set the flags behind them, bit 12 the highlight.
    void SetFlags(std::uint32_t bits)
    {
        mHasFocus = bits & ConditionHasFocus;
        mContainsFocus = bits & ConditionContainsFocus;
        mHover = bits & ConditionHover;
        mHasCapture = bits & ConditionCapture;
        for (int b = 0; b < 3; ++b)
        {
            mButtonDown[b] = bits & (ConditionLeftPressed << b);
            mDragging[b] = bits & (ConditionLeftDragging << b);
        }
        mHighlight = bits & ConditionHighlight;
    }
    std::uint32_t GetFlags() const { return GetConditionFlags(); }
    void SetFontFollowsParent(bool follows) { mFontFlags[0] = follows; }

    std::function<void(StateControl&)> onConditions;
    bool canLoseFocus = true;
    int invalidations = 0;
};

// Hears the notifications it is registered for on any control and journals them as
// "control:NAME", the name without "NID_" and "_CONDITION_CHANGE".
class Listener : public VX::LNotificationClient
{
public:
    static VX::RCPtr<Listener> Create() { return VX::RCPtr<Listener>(new Listener); }

    // The nine groups, the change itself, and the value and scroll notifications.
    void Watch(VX::LControl& control)
    {
        static const char* const names[] = {
            "NID_CONDITION_CHANGE",          "NID_HAS_FOCUS_CONDITION_CHANGE", "NID_CONTAINS_FOCUS_CONDITION_CHANGE",
            "NID_HOVER_CONDITION_CHANGE",    "NID_CAPTURE_CONDITION_CHANGE",   "NID_LEFT_DRAG_CONDITION_CHANGE",
            "NID_MIDDLE_DRAG_CONDITION_CHANGE", "NID_RIGHT_DRAG_CONDITION_CHANGE", "NID_ENABLED_CONDITION_CHANGE",
            "NID_VISIBLITY_CONDITION_CHANGE", "NID_VALUE_CHANGE",              "NID_SCROLL_OFFSET_CHANGE",
        };
        for (const char* name : names)
        {
            const std::wstring wide(name, name + std::char_traits<char>::length(name));
            const VX::NotificationID id = RegisterNotification(
                VX::ConstRCPtr<VX::LNotificationDistributor>(&control), wide.c_str());
            std::string label = name + 4;
            const std::string suffix = "_CONDITION_CHANGE";
            if (label.size() > suffix.size() && label.ends_with(suffix))
                label.resize(label.size() - suffix.size());
            m_labels[id] = label;
        }
    }

    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>& sender,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        auto* control = dynamic_cast<VX::LControl*>(sender.Get());
        const std::string from = control ? Utf8(control->GetName()) : "?";
        const std::string label = m_labels[notification->GetIdentifier()];
        std::string entry = from + ":" + label;
        if (const auto value = notification->GetPayloadAs<VX::LValueParam>())
            entry += " " + std::to_string(value->NormalizedValue) + " " + std::to_string(value->Value);
        Journal().push_back(entry);
        if (onNotification)
            onNotification(*control, label);
        return S_OK;
    }

    std::function<void(VX::LControl&, const std::string&)> onNotification;

private:
    Listener() = default;
    std::map<VX::NotificationID, std::string> m_labels;
};

// A window (without an operating-system window unless given one) that counts the hit tests it
// is asked for.
class ProbeWindow : public VX::LRootWindow
{
public:
    static VX::RCPtr<ProbeWindow> Create(const VX::ConstRCPtr<VX::LRenderer>& renderer,
                                         VX::IWindowOSServices* services = nullptr)
    {
        return VX::RCPtr<ProbeWindow>(new ProbeWindow(renderer, services));
    }
    VX::RCPtr<VX::LControl> FindControlAt(const VX::Point& point, VX::Point& local, bool updateHover) override
    {
        ++hitTests;
        return LRootWindow::FindControlAt(point, local, updateHover);
    }
    int hitTests = 0;

private:
    ProbeWindow(const VX::ConstRCPtr<VX::LRenderer>& renderer, VX::IWindowOSServices* services)
        : LRootWindow(renderer, services)
    {
    }
};

// Fixed system font "Base Face" 10 pt, and the recording renderer.
class StateServices : public VX::LDefaultApplicationServices
{
public:
    VX::ConstRCPtr<VX::LMeasurementRenderer> GetRenderer() override { return renderer; }
    void GetSystemFont(VX::String& face, float& size, std::int32_t& style) override
    {
        face = W("Base Face");
        size = 10.0f;
        style = 0;
    }

    VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
};

// A tree of StateControls in a probe window; the journal starts empty.
class StateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LiveControls() = 0;
        Journal().clear();
        root = Add(nullptr, "root", 0);
        root->SetRootWindow(VX::ConstRCPtr<VX::LRootWindow>(window.Get()));
        Journal().clear();
    }
    void TearDown() override
    {
        for (auto& control : controls)
            control->onConditions = nullptr;
        controls.clear();
        if (root)
            root->SetRootWindow(nullptr);
        // Lets go of the focus, hover and capture controls it remembers.
        window->SetRootControl(nullptr);
        window->ReleaseInternalReferences();
        root = nullptr;
        listener->onNotification = nullptr;
        listener->UnregisterAll();
        EXPECT_EQ(LiveControls(), 0) << "controls outlived the test";
    }

    // A 100 x 100 focusable control watched by the listener.
    VX::RCPtr<StateControl> Add(VX::LControl* parent, const char* name, int tabStop)
    {
        auto control = Place<StateControl>(parent, name, {.x = 0, .y = 0, .width = 100, .height = 100, .tabStop = tabStop});
        control->SetNotFocusable(tabStop < 0);
        // Placing it made it visible without announcing it; start from what it is now.
        control->UpdateConditions();
        listener->Watch(*control);
        controls.push_back(control);
        return control;
    }

    StateServices services;
    VX::AppServices::ScopedServices scope{services};
    VX::RCPtr<ProbeWindow> window = ProbeWindow::Create(services.renderer);
    VX::RCPtr<Listener> listener = Listener::Create();
    std::vector<VX::RCPtr<StateControl>> controls;
    VX::RCPtr<StateControl> root;
};

} // namespace ControlTest
