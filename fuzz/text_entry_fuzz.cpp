// Typed and pasted text reaches a text box and a numeric up-down unit by unit: whatever arrives,
// caret and selection stay inside the text, typing keeps the maximum length, and the up-down's
// value stays a finite number inside its range.

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controls/Clipboard.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/controls/TextBox.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "platform/Resources.h"
#include "platform/testing/MemoryClipboard.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// The harness looks up "root", "box" and "number" by these names and aborts when one is missing,
// so a rename here has to be made in LLVMFuzzerTestOneInput too.
constexpr const char* kSkin =
    "<R><Application Name=\"Product\"><Looks/><LookLists/><Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Framework.Panel\" Name=\"root\" XSizeAbs=\"300\" YSizeAbs=\"100\">"
    "<SubControl Class=\"Framework.TextBox\" Name=\"box\" XSizeAbs=\"200\" YSizeAbs=\"20\"/>"
    "<SubControl Class=\"Framework.NumericUpDown\" Name=\"number\" YPositionAbs=\"40\" XSizeAbs=\"80\" YSizeAbs=\"20\">"
    "<SubControl Class=\"Framework.TextBox\" Name=\"textBox\" XSizeAbs=\"60\" YSizeAbs=\"20\"/>"
    "<SubControl Class=\"Framework.Button\" Name=\"buttonUp\" XPositionAbs=\"60\" XSizeAbs=\"20\" YSizeAbs=\"10\"/>"
    "<SubControl Class=\"Framework.Button\" Name=\"buttonDown\" XPositionAbs=\"60\" YPositionAbs=\"10\""
    " XSizeAbs=\"20\" YSizeAbs=\"10\"/>"
    "</SubControl></SubControl></Skin></Skins></Application></R>";

// Fixed widths: the fonts of the system are not what is being fed.
class FixedWidthRenderer : public VX::LMeasurementRenderer
{
public:
    // The three numbers agree with each other: a baseline 12 below the top and 4 above the bottom
    // makes 4 - (-12) = 16 for the height.
    VXRESULT GetFontMetrics(const VX::ConstRCPtr<VX::LFont>&, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override
    {
        height = 16;
        ascent = -12;
        descent = 4;
        return S_OK;
    }
    // Width is 7 per unit of text and nothing else, so three units measure 21 and an empty text
    // measures 0, on every machine.
    void MeasureText(VX::RectT<float>& out, const VX::String& text, const VX::ConstRCPtr<VX::LFont>&) override
    {
        out = VX::RectT<float>(0.0f, -12.0f, 7.0f * static_cast<float>(text.GetLength()), 16.0f);
    }
};

struct World
{
    // Order matters: both documents are registered before the loads that name them, and the
    // control classes are registered with the factory before any control is created from the skin.
    World()
    {
        VX::AppServices::SetStandInRenderer(VX::ConstRCPtr<VX::LMeasurementRenderer>(new FixedWidthRenderer));
        skin.emplace_back(VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_SKIN", kSkin));
        skin.emplace_back(VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_STRINGS", "<Root/>"));
        VX::LControlFactory::SetInstance(factory);
        VX::RegisterStandardControls(*factory);
        VX::RegisterControlBaseClasses(*factory);
        factory->LoadStringTables(L"::FUZZ_STRINGS", L"::FUZZ_NONE", 0x0409);
        factory->LoadSkins(L"::FUZZ_SKIN");
        factory->SetCurrentSkinIndex(0);
        application = VX::LClipboard::Create(clipboard);
        VX::LClipboard::SetApplicationClipboard(application);
    }

    // Keeps the registrations alive as long as the factory that loads from them. Declared first,
    // they are destroyed last.
    std::vector<VX::Platform::ResourceRegistration> skin;
    VX::RCPtr<VX::LControlFactory> factory = VX::RCPtr<VX::LControlFactory>::New(VX::String(L"Product"));
    // Held by its concrete type as well as through the application clipboard, so that operation 2
    // can play another program copying text.
    std::shared_ptr<VX::Platform::Testing::MemoryClipboard> clipboard =
        std::make_shared<VX::Platform::Testing::MemoryClipboard>();
    VX::RCPtr<VX::LClipboard> application;
};

// The caret may stand after the last unit, so its range includes the length itself. With three
// units of text, caret 3 passes and a selection of 2 from 1 passes, while 2 from 2 ends at 4 and
// aborts.
void Check(const VX::LTextBox& box)
{
    const std::int32_t length = static_cast<std::int32_t>(box.GetText().GetLength());
    if (box.GetCaret() < 0 || box.GetCaret() > length || box.GetSelectionStart() < 0 ||
        box.GetSelectionLength() < 0 || box.GetSelectionStart() + box.GetSelectionLength() > length)
        std::abort();
}

} // namespace

// Operations one after another: a byte chooses the operation (bit 7: on the up-down's box), the
// bytes after it are its argument.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built by the first input and shared by all later ones; only the control tree is made anew
    // for each input.
    static World world;
    VX::RCPtr<VX::LControl> root;
    world.factory->CreateTopLevelControl(VX::String(L"root"), root);
    if (!root)
        std::abort();
    // The cast gives null both for a child that is missing and for one of another class, and the
    // test below catches either.
    const VX::RCPtr<VX::LTextBox> box(dynamic_cast<VX::LTextBox*>(root->FindChildControl(VX::String(L"box")).Get()));
    const VX::RCPtr<VX::LNumericUpDown> number(
        dynamic_cast<VX::LNumericUpDown*>(root->FindChildControl(VX::String(L"number")).Get()));
    if (!box || !number || !number->GetTextBox())
        std::abort();
    // These bounds must match the ones tested at the end of the loop.
    number->SetValueRange(-64, 63, 0);

    std::size_t at = 0;
    // Reads little-endian, so the bytes 34 12 give 0x1234. Past the end it supplies zeros, which
    // lets a cut-off last operation still run. A count above 4 would shift beyond the 32 bits.
    const auto next = [&](std::size_t count) -> std::uint32_t {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint32_t>(at < size ? data[at++] : 0) << (8 * i);
        return value;
    };
    // Every pass takes at least the operation byte, so the loop ends.
    while (at < size)
    {
        const std::uint32_t op = next(1);
        VX::LTextBox& target = (op & 0x80) ? *number->GetTextBox() : *box;
        const std::int32_t lengthBefore = static_cast<std::int32_t>(target.GetText().GetLength());
        switch (op & 0x7F)
        {
        case 0: {
            const wchar_t unit = static_cast<wchar_t>(next(2));
            target.OnKeyDown(VX::LKeyParam::Create(VX::KeyCode(unit, 0), 0));
            // Only a positive limit counts. Operation 6 may set a limit below the length of text
            // already there, so a text that was too long before the key is not held against
            // typing. With limit 4, going from 4 to 5 units aborts; going from 9 to 10 does not.
            const std::int32_t limit = target.GetMaxLength();
            if (limit > 0 && lengthBefore <= limit && static_cast<std::int32_t>(target.GetText().GetLength()) > limit)
                std::abort();
            break;
        }
        // All 32 bits of the code come from the input, so this also sends keys that operation 0
        // cannot express.
        case 1: {
            VX::KeyCode key;
            key.Code = next(4);
            target.OnKeyDown(VX::LKeyParam::Create(key, 0));
            break;
        }
        case 2: {
            const std::size_t count = std::min<std::size_t>(next(1), size - std::min(at, size));
            world.clipboard->OtherCopiesText(std::string(reinterpret_cast<const char*>(data + at), count));
            at += count;
            target.PerformEdit(VX::kEditPaste);
            break;
        }
        case 3:
            target.PerformEdit(static_cast<std::int32_t>(next(1) % 5));
            break;
        case 4:
            target.Validate();
            break;
        // Signed bytes give negative and reversed ends, such as 0xFF for -1. The two reads are
        // separate statements because the order in which call arguments are evaluated is
        // unspecified, and the bytes could otherwise swap.
        case 5: {
            const auto first = static_cast<std::int8_t>(next(1));
            const auto last = static_cast<std::int8_t>(next(1));
            target.SetSelection(first, last);
            break;
        }
        // Limits run from 0 to 15, small enough for a few keys to reach them; 0 switches off the
        // length test in operation 0.
        case 6:
            target.SetMaxLength(static_cast<std::int32_t>(next(1) % 16));
            break;
        case 7:
            target.SetCaret(static_cast<std::int8_t>(next(1)));
            break;
        // Codes 8 to 127 change nothing and use up one byte.
        default:
            break;
        }
        // Both boxes are checked whichever was the target.
        Check(*box);
        Check(*number->GetTextBox());
        // The finiteness test is needed beside the range: a NaN compares false with both bounds
        // and would pass them.
        const double value = number->GetValue();
        if (!std::isfinite(value) || value < -64 || value > 63)
            std::abort();
    }
    root->Destroy();
    return 0;
}
