// The skin writer: what it writes is what the skin loader reads, and a description that the
// loader would quietly misread (a name used before its definition, or defined twice) is refused.
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"
#include "skins/SkinDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Skins::Dock;
using Skins::Resize;
namespace Platform = VX::Platform;

std::string Narrow(const VX::String& text)
{
    return text.ToNarrow().GetText();
}

// Passes the length explicitly, as a 32-bit count, instead of relying on a terminator.
VX::String W(const std::string& text)
{
    VX::String wide;
    wide.AssignFromNarrow(text.c_str(), static_cast<std::int32_t>(text.size()));
    return wide;
}

// Builds the description that the loading test reads back. The order matters, because a name must
// be defined before it is used: colorizer, part, look, look list, and then the controls that use
// the list.
void Describe(Skins::SkinDocument& document)
{
    document.Colorizer("Fill", 0xFF102030);
    document.ColourPart("FillPart", 1, 1, Resize::Tile, "Fill");
    // Everything below is defined once for each density. Name gives each its own name,
    // "Pad.HighDPI" and "Pad", and the call operator scales a length: 4 becomes 8 for HighDPI and
    // stays 4 for the other.
    for (const Skins::Density* d : {&Skins::kHighDPI, &Skins::kSkin1})
    {
        document.ImagePart(d->Name("Pad"), d->Image("Pad"), d->operator()(4), 0, d->operator()(76), d->operator()(76),
                           Resize::Center);
        document.AddLook(d->Name("Panel"))
            .Client("FillPart", 1, 2, 3, 4)
            .NonClient(d->Name("Pad"), Dock{.left = d->operator()(6), .top = d->operator()(20)})
            .NonClient("FillPart", Dock{.bottom = -2, .height = 2})
            .Text("FillPart", Skins::TextArea{d->operator()(5), 1, 3, 0, 0.0, 0.5});
        // The empty name keeps a slot without a look, so the panel's look has index 1.
        document.LookList(d->Name("Panels"), {"", d->Name("Panel")});
    }
    for (const Skins::Density* d : {&Skins::kHighDPI, &Skins::kSkin1})
    {
        // Skin begins the skin of a density with its first top-level control. TopLevel, further
        // down, adds to that skin and so has to come after it.
        Skins::Control& main = document.Skin(*d, "PresetEditor.MainControl", "mainControl");
        main.Position(40, 40).Size(1280, 550).Looks(d->Name("Panels"));
        // The ampersand and the quotes have meaning in XML, so the value survives only if it is
        // escaped when written.
        main.Child("PresetEditor.Pad", "pad1").Position(498, 122).Size(186, 162).Param("NAME", "Pad & \"one\"");
        // The second Position replaces the first. Its 0 must also remove the 5 given earlier, or
        // the control would load at the old offset.
        main.Child("Framework.Label", "corner").Position(5, 5).Position(0, 12);
        // a length given twice keeps the second: XML takes an attribute once
        document.TopLevel(*d, "Framework.ToolTip", "toolTip").Size(20, 20).Length("XSizeAbs", 30);
    }
}

TEST(SkinDocument, what_it_writes_loads_as_described)
{
    Skins::SkinDocument document("PresetEditor");
    Describe(document);
    const std::string text = document.Write();
    // Read after Write, so a complaint from either the description or the writing shows up here.
    ASSERT_EQ(document.Errors(), std::vector<std::string>{});
    // The text reaches the loader as a resource: "::WRITTEN" below asks for it by this name.
    const auto registration = Platform::RegisterResource(Platform::kDocumentResourceType, "WRITTEN", text);
    auto documents = VX::RCPtr<VX::LSkinDocuments>::New(W("PresetEditor"));
    ASSERT_EQ(documents->LoadSkins(W("::WRITTEN")), S_OK);

    const auto part = documents->FindVisualPart(W("Pad.HighDPI"));
    ASSERT_TRUE(part);
    // the loader lower-cases the file name
    EXPECT_EQ(Narrow(part->Image.Path), "pad_2x.png");
    // The HighDPI lengths are doubled: 4 gives 8, and the width of 76 gives 152.
    EXPECT_EQ(part->Image.X, 8);
    EXPECT_EQ(part->Image.Width, 152);
    EXPECT_EQ(part->ResizeType, 2);
    ASSERT_TRUE(documents->FindVisualPart(W("FillPart")));
    EXPECT_TRUE(documents->FindVisualPart(W("FillPart"))->GetColorizer());

    const auto look = documents->FindLook(W("Panel"));
    ASSERT_TRUE(look);
    ASSERT_TRUE(look->GetClientPart());
    EXPECT_EQ(look->GetClientPart()->OffsetBottom, 4);
    ASSERT_EQ(look->GetNonClientParts().GetCount(), 2u);
    const VX::LDockedPart& pad = *look->GetNonClientParts().GetAtConst(0);
    // Left and top were given, and together they make 0x3.
    EXPECT_EQ(pad.DockFlags, 0x3);
    EXPECT_EQ(pad.OffsetLeft, 6);
    EXPECT_EQ(pad.OffsetTop, 20);
    const VX::LDockedPart& line = *look->GetNonClientParts().GetAtConst(1);
    // The bottom edge alone makes 0x8. The height adds no flag of its own and is marked by
    // HasHeight instead.
    EXPECT_EQ(line.DockFlags, 0x8);
    EXPECT_EQ(line.OffsetBottom, -2);
    EXPECT_EQ(line.HasHeight, 1);
    EXPECT_EQ(line.Height, 2);

    const VX::LookTextProperties& area = look->GetTextProperties();
    EXPECT_EQ(area.TextLeftAbs, 5);
    EXPECT_EQ(area.TextTopAbs, 1);
    // A right margin is stored relative to the right edge: the margin of 3 becomes the whole width
    // (1.0) less 3. The bottom margin of 0 becomes 1.0 in the same way.
    EXPECT_EQ(area.TextRightRel, 1.0f);
    EXPECT_EQ(area.TextRightAbs, -3);
    EXPECT_EQ(area.TextBottomRel, 1.0f);
    EXPECT_EQ(area.TextHAlign, 0.0f);
    EXPECT_EQ(area.TextVAlign, 0.5f);
    // The look must refer to the very part that is found by name.
    EXPECT_EQ(look->GetTextForegroundPart(), documents->FindVisualPart(W("FillPart")));

    const auto list = documents->FindLookList(W("Panels.HighDPI"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2u);
    // The empty name loads as a null entry and not as a missing one, so the indexes of the later
    // looks hold.
    EXPECT_FALSE(list->GetAtConst(0));
    EXPECT_EQ(list->GetAtConst(1), documents->FindLook(W("Panel.HighDPI")));

    const auto& roots = documents->GetSkinRoots();
    // The roots keep the order in which the skins were begun, so index 0 is HighDPI.
    ASSERT_EQ(roots.GetCount(), 2u);
    EXPECT_EQ(Narrow(roots.GetAtConst(0)->GetSkinDescriptor()->Name), "HighDPI");
    EXPECT_EQ(roots.GetAtConst(0)->GetSkinDescriptor()->FontSize, 18.0f);
    const VX::LControlDescriptor& main = *roots.GetAtConst(0)->GetSubControls().GetAtConst(0);
    // The control names the list of its own density, so it must get "Panels.HighDPI" and not
    // "Panels".
    EXPECT_EQ(main.GetSkinDescriptor()->LookList, list);
    const VX::LControlDescriptor& pad1 = *main.GetSubControls().GetAtConst(0);
    EXPECT_EQ(Narrow(pad1.GetClass()), "PresetEditor.Pad");
    // Positions and sizes are given unscaled and doubled for this density: 498 gives 996, and the
    // height of 162 gives 324.
    EXPECT_EQ(pad1.GetLayout()->Position[0].Absolute, 996.0);
    EXPECT_EQ(pad1.GetLayout()->Size[1].Absolute, 324.0);
    // an offset of 0 is left out, also in place of an earlier one, and reads as 0
    const VX::LControlDescriptor& corner = *main.GetSubControls().GetAtConst(1);
    EXPECT_EQ(corner.GetLayout()->Position[0].Absolute, 0.0);
    EXPECT_EQ(corner.GetLayout()->Position[1].Absolute, 24.0);
    // Looks through the whole text, so a zero position written for another control would fail here
    // too.
    EXPECT_EQ(text.find("PositionAbs=\"0\""), std::string::npos);
    // further top-level controls join the skin begun for their density
    for (std::uint32_t skin = 0; skin < 2; ++skin)
    {
        const auto& tops = roots.GetAtConst(skin)->GetSubControls();
        ASSERT_EQ(tops.GetCount(), 2u);
        EXPECT_EQ(Narrow(tops.GetAtConst(1)->GetName()), "toolTip");
        // The width comes from the later Length of 30, doubled to 60 in the first skin; the 20
        // given by Size is gone.
        EXPECT_EQ(tops.GetAtConst(1)->GetLayout()->Size[0].Absolute, skin == 0 ? 60.0 : 30.0);
    }
    VX::String value;
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_TRUE(pad1.GetCreateParams());
    EXPECT_TRUE(pad1.GetCreateParams()->GetString(W("NAME"), value));
    EXPECT_EQ(Narrow(value), "Pad & \"one\"");
}

TEST(SkinDocument, names_used_early_or_defined_twice_are_refused)
{
    // The descriptions are lambdas without captures, which convert to a plain function pointer.
    struct Case
    {
        const char* what;
        void (*describe)(Skins::SkinDocument&);
        const char* error;
    };
    // Each row makes a single mistake, so the complete list of errors can be compared with one
    // message.
    const Case cases[] = {
        {"colorizer", [](Skins::SkinDocument& d) { d.ColourPart("P", 1, 1, Resize::Stretch, "Later"); },
         "the colorizer \"Later\" is used before it is defined"},
        {"part", [](Skins::SkinDocument& d) { d.AddLook("L").Client("Later"); },
         "the part \"Later\" is used before it is defined"},
        {"non-client part", [](Skins::SkinDocument& d) { d.AddLook("L").NonClient("Later", Dock{}); },
         "the part \"Later\" is used before it is defined"},
        {"look", [](Skins::SkinDocument& d) { d.LookList("List", {"Later"}); },
         "the look \"Later\" is used before it is defined"},
        {"look list", [](Skins::SkinDocument& d) { d.Skin(Skins::kSkin1, "C", "c").Looks("Later"); },
         "the look list \"Later\" is used before it is defined"},
        {"top level", [](Skins::SkinDocument& d) { d.TopLevel(Skins::kSkin1, "C", "c"); },
         "\"c\" comes before its skin \"Skin1\""},
        {"twice", [](Skins::SkinDocument& d) {
             // The two differ in colour, so it is the shared name that is refused.
             d.Colorizer("C", 0);
             d.Colorizer("C", 1);
         },
         "a second colorizer named \"C\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new document for each row keeps the names and errors of one out of the next.
        Skins::SkinDocument document("PresetEditor");
        c.describe(document);
        // The errors are already there before Write is called: they are collected while the
        // document is being described.
        EXPECT_EQ(document.Errors(), std::vector<std::string>{c.error});
        // One error is enough to hold back the whole text, so no partly correct document comes
        // out.
        EXPECT_EQ(document.Write(), "");
    }
}

} // namespace
