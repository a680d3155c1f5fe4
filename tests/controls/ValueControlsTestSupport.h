/*
 * Feeds wheel and key events in at the window and turns what the controls answer into short
 * strings that a test can compare in one line. A test loads a skin built from the macros, calls
 * Watch on the controls it cares about, sends input and then reads Said. Watch gathers the
 * notifications as text in one string shared by all watched controls; Said hands that string over
 * and empties it. Keys that reach a KeyRoot are noted apart from this, in the root itself.
 */
#pragma once
// Shared by the slider, knob, combo and centred-slider tests: the controls fixture with keys the
// test holds down, key and wheel events, and the value notifications in short.

#include "ControlsTestSupport.h"

#include "framework/controlbase/WindowOSServices.h"
#include "framework/core/Holder.h"
#include "framework/skin/KeyCode.h"
#include "platform/VirtualKeys.h"

#include <cmath>
#include <sstream>
#include <string>

namespace ValueControlsTest
{

using ControlTest::Utf8;
using ControlTest::W;

// A solid look for every control, so that hit testing finds them; sliders get three (normal,
// focused, disabled) and combos seven, told apart by their colours.
#define VX_VALUE_LOOKS                                                                                                \
    "<Colorizers>"                                                                                                    \
    "<Colorizer Name=\"Grey\" ColorType=\"SolidFill\" Color=\"0xFF808080\"/>"                                         \
    "<Colorizer Name=\"Blue\" ColorType=\"SolidFill\" Color=\"0xFF2040C0\"/>"                                         \
    "<Colorizer Name=\"Red\" ColorType=\"SolidFill\" Color=\"0xFFC02020\"/>"                                          \
    "</Colorizers>"                                                                                                   \
    "<Parts>"                                                                                                         \
    "<Part Name=\"Grey\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"Grey\"/>"                    \
    "<Part Name=\"Blue\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"Blue\"/>"                    \
    "<Part Name=\"Red\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"Red\"/>"                      \
    "</Parts>"                                                                                                        \
    "<Looks>"                                                                                                         \
    "<Look Name=\"Grey\"><ClientPart Name=\"Grey\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""                \
    " OffsetBottom=\"0\"/></Look>"                                                                                    \
    "<Look Name=\"Blue\"><ClientPart Name=\"Blue\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""                \
    " OffsetBottom=\"0\"/></Look>"                                                                                    \
    "<Look Name=\"Red\"><ClientPart Name=\"Red\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""                  \
    " OffsetBottom=\"0\"/></Look>"                                                                                    \
    "</Looks>"                                                                                                        \
    "<LookLists>"                                                                                                     \
    "<LookList Name=\"Solid\" NumLooks=\"1\"><Look Name=\"Grey\" Index=\"0\"/></LookList>"                            \
    "<LookList Name=\"Slider\" NumLooks=\"3\"><Look Name=\"Grey\" Index=\"0\"/><Look Name=\"Blue\" Index=\"1\"/>"     \
    "<Look Name=\"Red\" Index=\"2\"/></LookList>"                                                                     \
    "<LookList Name=\"Combo\" NumLooks=\"7\"><Look Name=\"Grey\" Index=\"0\"/><Look Name=\"Grey\" Index=\"1\"/>"      \
    "<Look Name=\"Grey\" Index=\"2\"/><Look Name=\"Grey\" Index=\"3\"/><Look Name=\"Blue\" Index=\"4\"/>"             \
    "<Look Name=\"Blue\" Index=\"5\"/><Look Name=\"Red\" Index=\"6\"/></LookList>"                                    \
    "</LookLists>"

// A focusable solid button of 10 x 10 at (x, y), as the skins mark the ends of a track.
#define VX_ANCHOR(name, x, y)                                                                                         \
    "<SubControl Class=\"Framework.Button\" Name=\"" name "\" XPositionAbs=\"" #x "\" YPositionAbs=\"" #y "\""        \
    " XSizeAbs=\"10\" YSizeAbs=\"10\"><Skin Name=\"" name "\" LookList=\"Solid\"/>"                                   \
    "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList></SubControl>"

// A root that notes the keys its children pass up to it.
class KeyRoot : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    // Notes the key in its text form, separated by spaces, and answers 1 whatever the key is.
    std::int32_t HandleHotKey(const VX::ConstRCPtr<VX::LKeyParam>& key) override
    {
        keys += (keys.empty() ? "" : " ") + Utf8(VX::KeyCode::ToString(key->Key));
        return 1;
    }
    // Grows over the whole life of the root; nothing here empties it, so a test that checks in
    // steps has to clear it in between.
    std::string keys;
};

class ValueFixture : public ControlsTest::ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // Has to be done before a test opens a skin that names the class Test.KeyRoot.
        m_factory->RegisterControlCreateFunction(L"Test.KeyRoot", &VX::CreateControlOf<KeyRoot>);
    }

    void Wheel(std::int32_t x, std::int32_t y, std::int32_t direction)
    {
        window->HandleMouseWheel(VX::Point(x, y), 0, direction);
    }
    // A key event to the focus control.
    void Key(std::uint32_t virtualKey, bool down, std::uint32_t modifiers = 0)
    {
        // One call is one event, so a full keystroke takes two calls, down and then up. A test can
        // look at the state between them.
        window->DispatchKey(VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(virtualKey, down, 0, modifiers), 1));
    }

    // Every notification a control sends that names a value, with its payload in short:
    // "VALUE 0.6", "CAPTURE true", "KEY_DOWN", "KEY_UP -" (no payload).
    void Watch(VX::LControl& control)
    {
        // May be called for several controls: each call adds its control to the ear and sets the
        // same handler again. The text does not say which control spoke, only what and in which
        // order.
        for (const wchar_t* name : {L"NID_VALUE_CHANGE", L"NID_VALUE_CHANGE_CAPTURE", L"NID_VALUE_CHANGE_KEY_DOWN",
                                    L"NID_VALUE_CHANGE_KEY_UP", L"NID_DROPDOWN_OPENING"})
            ear->Listen(control, name);
        ear->onHeard = [this](VX::LNotificationDistributor*, VX::LNotification* notification) {
            std::string text = Utf8(VX::String(notification->GetIdentifier()));
            // The bare name is compared first because it lacks the final underscore of the longer
            // ones. That prefix has 17 characters, so NID_VALUE_CHANGE_KEY_UP becomes KEY_UP; any
            // other name loses just its NID_, which gives DROPDOWN_OPENING.
            text = text == "NID_VALUE_CHANGE" ? "VALUE" : text.rfind("NID_VALUE_CHANGE_", 0) == 0 ? text.substr(17) : text.substr(4);
            // The payload's type decides the suffix. Only a KEY_UP with no payload at all gets the
            // dash, which tells it from one that carries a value; other notifications without a
            // payload stay bare.
            if (const auto value = notification->GetPayloadAs<VX::LValueParam>())
                text += " " + Number(value->NormalizedValue);
            else if (const auto flag = notification->GetPayloadAs<VX::LHolder<bool>>())
                text += flag->GetValue() ? " true" : " false";
            else if (text == "KEY_UP" && !notification->GetPayload())
                text += " -";
            said += (said.empty() ? "" : ", ") + text;
        };
    }
    std::string Said()
    {
        std::string text;
        // The swap leaves the collected text empty, so each call answers only what came since the
        // one before. The ear's own record is cleared along with it.
        text.swap(said);
        ear->heard.clear();
        return text;
    }

    // Shortest text of a value to 4 decimals.
    static std::string Number(double value)
    {
        std::ostringstream text;
        // Rounding first removes the noise of binary fractions: 0.1 + 0.2 gives "0.3" and a third
        // "0.3333". The stream's default of six digits is enough for four decimals below 100.
        text << std::round(value * 10000.0) / 10000.0;
        return text.str();
    }
    static std::string At(const VX::PointT<double>& p)
    {
        return "(" + Number(p.x) + "," + Number(p.y) + ")";
    }

    RootWindowTest::FakeApplication application;
    // Declared after the application it refers to, so that it is built later and gone earlier.
    VX::RootWindowApplication::Scoped applicationScope{application};
    std::string said;
};

} // namespace ValueControlsTest
