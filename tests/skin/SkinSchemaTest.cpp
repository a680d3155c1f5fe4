/*
 * Loads skin documents through LSkinDocuments and checks what comes out: colourisers, visual
 * parts, looks, look lists and one control tree per skin. The documents come from the resource
 * table that SetUp installs, from text registered under the name SKIN, or from files in a
 * temporary folder. Results are then looked up by name, and comparing raw pointers shows that a
 * look or part refers to the very object the lookup returns. The bad input cases keep two outcomes
 * apart: an element that is left out while the load still returns S_OK, and an error that ends the
 * load with E_FAIL.
 */
#include "framework/render/Colorizer.h"
#include "framework/skin/SkinDocuments.h"

#include "SkinTestSupport.h"
#include "platform/Resources.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Declared by hand here and again in the string document tests, so a change of its signature has
// to be made in both places.
std::span<const VX::Platform::ResourceEntry> VXTestSkinResources();

namespace
{

using SkinTest::Utf8;
using SkinTest::W;
using VX::LControlDescriptor;
using VX::LSkinDocuments;
using VX::RCPtr;
namespace Platform = VX::Platform;

const LControlDescriptor& Child(const LControlDescriptor& parent, std::uint32_t index)
{
    // The index has to be below the count, since the entry is dereferenced unchecked. The
    // reference does not keep the control alive, so the calling test has to hold on to its
    // documents object.
    return *parent.GetSubControls().GetAtConst(index);
}

// Joining the names lets one comparison check the number of children and their order together, as
// in "first,later,tieA,tieB".
std::string ChildNames(const LControlDescriptor& parent)
{
    std::string names;
    for (std::uint32_t i = 0; i < parent.GetSubControls().GetCount(); ++i)
        names += (i ? "," : "") + Utf8(Child(parent, i).GetName());
    return names;
}

// Expected channels are written to three decimals, so 128/255 = 0.50196 appears as 0.502. The
// tolerance of 0.001 covers that rounding and is still smaller than one 8-bit step, 1/255 =
// 0.0039, so a neighbouring value fails.
void ExpectColor(const VX::Color& color, float red, float green, float blue, float alpha, const char* label)
{
    EXPECT_NEAR(color.red, red, 0.001f) << label;
    EXPECT_NEAR(color.green, green, 0.001f) << label;
    EXPECT_NEAR(color.blue, blue, 0.001f) << label;
    EXPECT_NEAR(color.alpha, alpha, 0.001f) << label;
}

class SkinSchema : public ::testing::Test
{
protected:
    // Resource lookup goes through a table shared by the process. TearDown replaces it with an
    // empty one, so no document carries over into the next test.
    void SetUp() override { Platform::InstallResourceTable(VXTestSkinResources()); }
    void TearDown() override { Platform::InstallResourceTable({}); }

    // Loads the fixture skin after the test string documents, as the application does.
    RCPtr<LSkinDocuments> LoadFixture()
    {
        // A fresh object, so the member of the fixture stays untouched. The check below is an
        // EXPECT because the ASSERT macros return without a value and cannot be used in a function
        // that returns one; after a failure the caller goes on with whatever was loaded.
        auto documents = RCPtr<LSkinDocuments>::New(W("Product"));
        EXPECT_EQ(documents->LoadStringTablesAndSkins(W("::"), 0x0409), S_OK)
            << Utf8(documents->GetLastParseError().text) << " line " << documents->GetLastParseError().line;
        return documents;
    }

    // A skin document given as text, loaded on its own.
    VXRESULT LoadText(const std::string& text)
    {
        // Kept in a named local so that the text is still registered while LoadSkins reads it; the
        // registration ends with this function.
        const auto registration = Platform::RegisterResource(Platform::kDocumentResourceType, "SKIN", text);
        return documents->LoadSkins(W("::SKIN"));
    }

    // GoogleTest builds a new fixture object for each test, so this starts without any loaded
    // skins. Tests that load several times replace it, because a failed load keeps what it had
    // already read.
    RCPtr<LSkinDocuments> documents = RCPtr<LSkinDocuments>::New(W("Product"));
};

TEST_F(SkinSchema, colourisers_read_colours_types_and_gradients)
{
    const auto loaded = LoadFixture();
    const auto red = loaded->FindColorizer(W("Red"));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->GetColorType(), 0);
    // the first definition of a name stays
    ExpectColor(red->GetColor(), 0.933f, 0.910f, 0.667f, 1.0f, "Red");
    // Black at alpha 128/255, which is what a colour word of only two digits such as 0x80 stands
    // for.
    ExpectColor(loaded->FindColorizer(W("Alpha"))->GetColor(), 0.0f, 0.0f, 0.0f, 0.502f, "Alpha");

    const auto linear = loaded->FindColorizer(W("Linear"));
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->GetColorType(), 1);
    ExpectColor(linear->GetEndColor(), 1.0f, 1.0f, 1.0f, 1.0f, "Linear end");
    // The points are compared exactly, which works because 0.25, 0.75 and 1.0 have exact binary
    // forms.
    EXPECT_EQ(linear->GetStartY(), 0.25f);
    EXPECT_EQ(linear->GetEndX(), 1.0f);
    EXPECT_EQ(linear->GetEndY(), 0.75f);

    // a gradient without all its points falls back to a solid fill and keeps the points it read
    const auto half = loaded->FindColorizer(W("HalfRadial"));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetColorType(), 0);
    // Red with alpha 0 is what a six-digit colour word gives: FF0000 is read as 0x00FF0000, not as
    // opaque red.
    ExpectColor(half->GetColor(), 1.0f, 0.0f, 0.0f, 0.0f, "HalfRadial");
    ExpectColor(half->GetEndColor(), 0.0f, 0.0f, 0.0f, 0.0f, "HalfRadial end");
    EXPECT_EQ(half->GetStartX(), 0.5f);
    EXPECT_EQ(half->GetStartY(), 0.5f);
    EXPECT_EQ(half->GetEndX(), 0.0f);
    // Unlike the incomplete gradient above, which is kept as a solid fill, this one is not
    // registered at all and the lookup gives null.
    EXPECT_FALSE(loaded->FindColorizer(W("NoColor")));
}

TEST_F(SkinSchema, parts_read_images_masks_and_colourisers)
{
    const auto loaded = LoadFixture();
    const auto back = loaded->FindVisualPart(W("Back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(Utf8(back->ToString()), "Back");
    EXPECT_EQ(back->ResizeType, 1);
    EXPECT_EQ(back->Width, 16);
    EXPECT_EQ(back->Height, 8);
    // image names are lower-cased under the base folder; the mask keeps its case
    EXPECT_EQ(Utf8(back->Image.Path), "::session skin 2b.png");
    // MidToEnd(2) drops the leading "::" before the name is converted. Letters become upper case,
    // and the spaces and the dot become underscores, which gives the key an image is registered
    // under.
    EXPECT_EQ(Platform::MakeResourceName(Utf8(back->Image.Path.MidToEnd(2))), "SESSION_SKIN_2B_PNG");
    EXPECT_EQ(back->Image.X, 4);
    EXPECT_EQ(back->Image.Y, 32);
    EXPECT_EQ(back->Image.Width, 16);
    EXPECT_EQ(back->Image.Height, 8);
    // Comparing the pointers proves that the part shares the registered colouriser; an equal copy
    // would not pass.
    EXPECT_EQ(back->GetColorizer().Get(), loaded->FindColorizer(W("Red")).Get());
    EXPECT_EQ(back->AlphaModifier, 0.5f);
    EXPECT_EQ(Utf8(back->Mask.Path), "::Mask File.png");
    EXPECT_EQ(back->Mask.X, 1);
    EXPECT_EQ(back->Mask.Y, 2);
    EXPECT_EQ(back->Mask.Width, 16);
    EXPECT_FALSE(back->VisualPart);

    // Fill has no image path and Centered below has no colouriser. Both are registered, so one of
    // the two is enough for a part.
    const auto fill = loaded->FindVisualPart(W("Fill"));
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->Image.Path.IsEmpty());
    EXPECT_EQ(fill->Width, 3);
    EXPECT_EQ(fill->Height, 5);
    EXPECT_EQ(fill->ResizeType, 0);
    EXPECT_EQ(fill->AlphaModifier, 1.0f);
    EXPECT_TRUE(fill->Mask.Path.IsEmpty());

    const auto centered = loaded->FindVisualPart(W("Centered"));
    ASSERT_TRUE(centered);
    EXPECT_EQ(centered->ResizeType, 2);
    EXPECT_FALSE(centered->GetColorizer());
    EXPECT_EQ(Utf8(centered->Image.Path), "::ce.png");

    // neither a known colouriser nor a placed image, or a required attribute missing
    for (const char* name : {"Orphan", "NoLocation", "NoSize"})
        EXPECT_FALSE(loaded->FindVisualPart(W(name))) << name;
}

TEST_F(SkinSchema, looks_dock_their_parts_and_place_their_text)
{
    const auto loaded = LoadFixture();
    const auto button = loaded->FindLook(W("Button"));
    ASSERT_TRUE(button);
    const auto& client = button->GetClientPart();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->Part.Get(), loaded->FindVisualPart(W("Fill")).Get());
    // 15 is 1 | 2 | 4 | 8, so the four dock bits are set together; the parts further down use 1 |
    // 8 and 4.
    EXPECT_EQ(client->DockFlags, 15);
    // Putting the four offsets into one vector makes a failure print them together. They are all
    // different, so two swapped sides are noticed.
    EXPECT_EQ((std::vector<int>{client->OffsetLeft, client->OffsetTop, client->OffsetRight, client->OffsetBottom}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(client->HasWidth, 0);
    EXPECT_EQ(client->HasHeight, 0);

    // the unknown part is left out; the second "Button" look is not registered
    ASSERT_EQ(button->GetNonClientParts().GetCount(), 2u);
    const auto& back = *button->GetNonClientParts().GetAtConst(0);
    EXPECT_EQ(back.Part.Get(), loaded->FindVisualPart(W("Back")).Get());
    EXPECT_EQ(back.DockFlags, 1 | 8);
    EXPECT_EQ(back.OffsetBottom, -2);
    // The flag tells a height that was given from one that was not. HasWidth stays 0 for this
    // part, so its Width carries no setting.
    EXPECT_EQ(back.HasHeight, 1);
    EXPECT_EQ(back.Height, 6);
    EXPECT_EQ(back.HasWidth, 0);
    // Index 1 counts only the parts that were kept; the unknown part leaves no empty entry behind.
    const auto& centered = *button->GetNonClientParts().GetAtConst(1);
    EXPECT_EQ(centered.DockFlags, 4);
    EXPECT_EQ(centered.OffsetRight, 5);
    EXPECT_EQ(centered.HasWidth, 1);
    EXPECT_EQ(centered.Width, 12);
    EXPECT_EQ(centered.HasHeight, 0);

    ASSERT_TRUE(button->HasTextProperties());
    const auto& text = button->GetTextProperties();
    // 0.1 has no exact binary form, so the exact comparison passes only if the reader yields the
    // same nearest float as the literal.
    EXPECT_EQ(text.TextLeftRel, 0.1f);
    EXPECT_EQ(text.TextLeftAbs, 2);
    EXPECT_EQ(text.TextRightRel, 0.9f);
    EXPECT_EQ(text.TextRightAbs, -2);
    EXPECT_EQ(text.TextHAlign, 0.5f);
    EXPECT_EQ(text.TextTopRel, 0.0f);
    EXPECT_EQ(text.TextTopAbs, 1);
    EXPECT_EQ(text.TextBottomRel, 1.0f);
    EXPECT_EQ(text.TextBottomAbs, -1);
    EXPECT_EQ(text.TextVAlign, 0.5f);
    EXPECT_EQ(button->GetTextForegroundPart().Get(), loaded->FindVisualPart(W("Fill")).Get());

    // a client part without all four offsets and text without a foreground part are ignored
    const auto plain = loaded->FindLook(W("Plain"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->GetClientPart());
    EXPECT_FALSE(plain->HasTextProperties());
}

TEST_F(SkinSchema, look_lists_fill_by_index_once)
{
    const auto loaded = LoadFixture();
    const auto list = loaded->FindLookList(W("ButtonLooks"));
    ASSERT_TRUE(list);
    EXPECT_EQ(Utf8(list->ToString()), "ButtonLooks");
    // The list has its full length even though slot 1 was never filled. Such a slot holds null, so
    // code that walks a list has to test each entry.
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetAtConst(0).Get(), loaded->FindLook(W("Button")).Get());
    EXPECT_FALSE(list->GetAtConst(1));
    EXPECT_EQ(list->GetAtConst(2).Get(), loaded->FindLook(W("Plain")).Get());
    // A refused list is not registered as an empty one; the lookup itself gives null.
    EXPECT_FALSE(loaded->FindLookList(W("Huge")));
}

TEST_F(SkinSchema, skins_build_one_control_tree_each)
{
    const auto loaded = LoadFixture();
    EXPECT_EQ(Utf8(loaded->GetApplicationName()), "PresetEditor");
    EXPECT_EQ(loaded->GetCurrentSkinIndex(), 0);
    // Checked with ASSERT because entries 0 and 1 are dereferenced below.
    ASSERT_EQ(loaded->GetSkinRoots().GetCount(), 2u);
    const LControlDescriptor& high = *loaded->GetSkinRoots().GetAtConst(0);
    // The root of a tree stands for the application and carries its name. The name of the skin is
    // found in the skin descriptor of that root.
    EXPECT_EQ(Utf8(high.GetClass()), "Application");
    EXPECT_EQ(Utf8(high.GetName()), "PresetEditor");
    EXPECT_EQ(high.GetParent(), nullptr);
    EXPECT_EQ(Utf8(high.GetSkinDescriptor()->Name), "HighDPI");
    EXPECT_EQ(Utf8(high.GetSkinDescriptor()->FontName), "Arial");
    EXPECT_EQ(high.GetSkinDescriptor()->FontSize, 18.0f);
    EXPECT_EQ(high.GetSkinDescriptor()->FontStyle, -1);
    EXPECT_EQ(ChildNames(high), "mainControl,toolTip");

    const LControlDescriptor& main = Child(high, 0);
    EXPECT_EQ(Utf8(main.GetClass()), "PresetEditor.MainControl");
    // The parent is a link back to the same root object, compared by address.
    EXPECT_EQ(main.GetParent(), &high);
    const VX::LLayoutDescriptor& layout = *main.GetLayout();
    // a top-level control keeps its tab stop and visibility
    EXPECT_EQ(layout.TabStop, 0);
    EXPECT_TRUE(layout.IsVisible);
    EXPECT_FALSE(layout.ClipToParent);
    EXPECT_EQ(layout.Z_Order, 0);
    EXPECT_EQ(layout.LayoutOrder, 16);
    // Entries 0 and 1 of Position, Size, MinSize and MaxSize are given different values
    // throughout, so a reader that mixes up the two fails here.
    EXPECT_EQ(layout.Position[0].Anchor, 0.5f);
    EXPECT_EQ(layout.Position[1].Anchor, 1.0f);
    EXPECT_TRUE(layout.Position[0].IsDocked);
    EXPECT_FALSE(layout.Position[1].IsDocked);
    EXPECT_EQ(layout.Position[0].Kind, 0);
    EXPECT_EQ(layout.Position[1].Kind, 1);
    EXPECT_EQ(layout.Position[0].Relative, 0.25f);
    EXPECT_EQ(layout.Position[1].Relative, 0.75f);
    EXPECT_EQ(layout.Position[0].Absolute, -15.0);
    EXPECT_EQ(layout.Position[1].Absolute, 2.0);
    EXPECT_EQ(layout.Size[0].Kind, 0);
    // Kind 3 comes with the name of another control in Control. MinSize and MaxSize have no such
    // check of a kind below; there HasControl says whether the name counts.
    EXPECT_EQ(layout.Size[1].Kind, 3);
    EXPECT_EQ(Utf8(layout.Size[1].Control), "sibling");
    EXPECT_EQ(layout.Size[0].Relative, 1.0f);
    EXPECT_EQ(layout.Size[1].Relative, 0.5f);
    EXPECT_EQ(layout.Size[0].Absolute, 100.0);
    // The largest 32-bit signed integer. A double holds it exactly, while a float would round it
    // up to 2147483648.
    EXPECT_EQ(layout.Size[1].Absolute, 2147483647.0);
    EXPECT_FALSE(layout.MinSize[0].HasControl);
    EXPECT_TRUE(layout.MinSize[1].HasControl);
    EXPECT_EQ(Utf8(layout.MinSize[1].Control), "other");
    EXPECT_TRUE(layout.MaxSize[0].HasControl);
    EXPECT_EQ(Utf8(layout.MaxSize[0].Control), "limit");
    EXPECT_FALSE(layout.MaxSize[1].HasControl);
    EXPECT_EQ((std::vector<float>{layout.MinSize[0].Relative, layout.MinSize[1].Relative, layout.MaxSize[0].Relative,
                                  layout.MaxSize[1].Relative}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ((std::vector<double>{layout.MinSize[0].Absolute, layout.MinSize[1].Absolute,
                                   layout.MaxSize[0].Absolute, layout.MaxSize[1].Absolute}),
              (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(Utf8(layout.TextDecoration), "underline");
    EXPECT_EQ(layout.TextOverflowXType, 2);
    EXPECT_EQ(layout.TextOverflowYType, 0); // "Wrap" is not a vertical overflow

    const VX::LSkinDescriptor& mainSkin = *main.GetSkinDescriptor();
    EXPECT_EQ(Utf8(mainSkin.Name), "CE.Main");
    EXPECT_EQ(Utf8(mainSkin.FontName), "Tahoma");
    EXPECT_EQ(mainSkin.FontSize, 1.5f);
    EXPECT_EQ(mainSkin.FontStyle, 2);
    EXPECT_TRUE(mainSkin.FontInheritsFromParent);
    EXPECT_TRUE(mainSkin.FontSizeIsRelative);
    EXPECT_EQ(mainSkin.LookList.Get(), loaded->FindLookList(W("ButtonLooks")).Get());
    // Null here rather than an empty list, so the pointer has to be tested before entries are read
    // from it.
    EXPECT_FALSE(main.GetCreateParams());

    // children by LayoutOrder, equal orders in document order
    EXPECT_EQ(ChildNames(main), "first,later,tieA,tieB");
    // Child indexes follow the sorted order checked above, so "first" is 0 and "later" is 1
    // wherever they stand in the document.
    const LControlDescriptor& later = Child(main, 1);
    EXPECT_EQ(later.GetLayout()->TabStop, 4);
    EXPECT_FALSE(later.GetLayout()->IsVisible);
    EXPECT_EQ(later.GetLayout()->TextOverflowXType, 1);
    EXPECT_EQ(later.GetLayout()->TextOverflowYType, 1);
    // The skin descriptor exists although it names no look list; only the reference inside it is
    // null.
    EXPECT_FALSE(later.GetSkinDescriptor()->LookList);
    EXPECT_TRUE(later.GetSkinDescriptor()->FontName.IsEmpty());
    EXPECT_EQ(later.GetSkinDescriptor()->FontStyle, -1);
    const auto& params = later.GetCreateParams();
    ASSERT_TRUE(params);
    VX::StringPairArray entries;
    // Sorting makes the expected order independent of the order in the document: "Caption" comes
    // before "Checked" because 'a' sorts before 'h'.
    params->GetSortedEntries(entries);
    ASSERT_EQ(entries.GetCount(), 2u);
    EXPECT_EQ(Utf8(entries.GetAtConst(0).first), "Caption");
    EXPECT_EQ(Utf8(entries.GetAtConst(0).second), "Save & send");
    EXPECT_EQ(Utf8(entries.GetAtConst(1).first), "Checked");
    EXPECT_EQ(Utf8(entries.GetAtConst(1).second), "true");

    // a control without a nested Skin has none; a relative size needs a size
    const LControlDescriptor& first = Child(main, 0);
    // The descriptor is null here, in contrast to "later", whose descriptor exists with an empty
    // font name.
    EXPECT_FALSE(first.GetSkinDescriptor());
    EXPECT_EQ(first.GetLayout()->Size[0].Absolute, 16.0);
    EXPECT_EQ(first.GetLayout()->Size[1].Absolute, 40.0);

    const LControlDescriptor& skin1 = *loaded->GetSkinRoots().GetAtConst(1);
    EXPECT_EQ(Utf8(skin1.GetSkinDescriptor()->Name), "Skin1");
    EXPECT_EQ(skin1.GetSkinDescriptor()->FontSize, 9.0f);
    EXPECT_TRUE(skin1.GetSkinDescriptor()->FontName.IsEmpty());
    // ASSERT, because child 0 is dereferenced in the last check.
    ASSERT_EQ(ChildNames(skin1), "mainControl");
    // the font translations of the loaded language: Tahoma became Verdana when the skin was
    // read, and Verdana Courier New when its translation came after
    EXPECT_EQ(Utf8(Child(skin1, 0).GetSkinDescriptor()->FontName), "Courier New");
}

TEST_F(SkinSchema, only_the_exact_base_marks_the_compiled_in_documents)
{
    // Folders named like the marker, relative to a working folder of their own.
    Platform::Testing::TempFolder temp;
    // The only locale is plain English, 9, while the loads below ask for 0x0409, so the text is
    // found through the language without its region.
    const std::string strings = "<R><StringTable ID='|Product'><String ID='S'><Locale LCID='9'>file"
                                "</Locale></String></StringTable></R>";
    // Both names begin with "::" without being equal to it. Treating the marker as a prefix would
    // read the compiled-in documents, and the text "file" and the skin named after its folder
    // would not turn up.
    for (const std::string folder : {":::", "::skins"})
    {
        ASSERT_EQ(::mkdir((temp.Path() + "/" + folder).c_str(), 0700), 0);
        temp.WriteFile(folder + "/StringTables.xml", strings);
        temp.WriteFile(folder + "/Skins.xml", "<R><Skins><Skin Name='" + folder + "'/></Skins></R>");
    }
    char previous[4096];
    // The working folder belongs to the whole process, so the old one is remembered before the
    // change, to return to it after the loop.
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(temp.Path().c_str()), 0);
    for (const std::string folder : {":::", "::skins"})
    {
        // A new object for each folder; otherwise the skin root of the first round would be
        // counted again in the second.
        documents = RCPtr<LSkinDocuments>::New(W("Product"));
        EXPECT_EQ(documents->LoadStringTablesAndSkins(W(folder), 0x0409), S_OK) << folder;
        // The load adds the trailing slash to the folder it was given.
        EXPECT_EQ(Utf8(documents->GetBaseFolder()), folder + "/");
        VX::String text;
        // The null test comes first so that a missing root table is reported as a failed check
        // instead of being dereferenced.
        EXPECT_TRUE(documents->GetRootStringTable() && documents->GetRootStringTable()->GetString(W("S"), text));
        EXPECT_EQ(Utf8(text), "file");
        ASSERT_EQ(documents->GetSkinRoots().GetCount(), 1u) << folder;
        EXPECT_EQ(Utf8(documents->GetSkinRoots().GetAtConst(0)->GetSkinDescriptor()->Name), folder);
    }
    ASSERT_EQ(::chdir(previous), 0);
}

TEST_F(SkinSchema, font_translations_of_another_language_are_ignored)
{
    // This local hides the fixture member of the same name, so the lines below work on the new
    // object.
    auto documents = RCPtr<LSkinDocuments>::New(W("Product"));
    ASSERT_EQ(documents->LoadStringTablesAndSkins(W("::"), 0x0407), S_OK);
    // The user language 0x0407 settles on plain German, 0x0007. With 0x0409 the same control ends
    // up with Courier New; here its font keeps the name Tahoma.
    ASSERT_EQ(documents->GetLanguage(), 0x0007);
    EXPECT_EQ(Utf8(Child(*documents->GetSkinRoots().GetAtConst(1), 0).GetSkinDescriptor()->FontName), "Tahoma");
}

TEST_F(SkinSchema, a_sub_control_without_class_or_name_stops_the_load)
{
    for (const char* missing : {"<SubControl Name='b'/>", "<SubControl Class='B'/>"})
    {
        documents = RCPtr<LSkinDocuments>::New(W("Product"));
        const std::string text = std::string("<R><Skins><Skin Name='S'>\n<SubControl Class='A' Name='a'/>\n") +
                                 missing + "\n<SubControl Class='C' Name='c'/></Skin></Skins></R>";
        EXPECT_EQ(LoadText(text), E_FAIL) << missing;
        // The message is compared literally. The number at its end belongs to the fixed text and
        // is unrelated to the line in the document, which is reported separately as 3.
        EXPECT_EQ(Utf8(documents->GetLastParseError().text),
                  "Runtime Error : Bad Subcontrol Element : VX::LControlFactory::XMLStartElement : "
                  "ControlBase\\ControlFactory : Line 1089");
        EXPECT_EQ(documents->GetLastParseError().line, 3);
        // what came before stays
        ASSERT_EQ(documents->GetSkinRoots().GetCount(), 1u);
        // "a" was added before the error and stays, while "c" is never reached. A caller that sees
        // E_FAIL may therefore still find a partly built tree.
        EXPECT_EQ(ChildNames(*documents->GetSkinRoots().GetAtConst(0)), "a");
    }
}

TEST_F(SkinSchema, missing_and_malformed_skins_fail)
{
    // A skin document that does not exist is an error, whereas LoadStringTables skips a missing
    // document and returns S_OK.
    EXPECT_EQ(documents->LoadSkins(W("::NO_SUCH_SKIN")), E_FAIL);
    EXPECT_EQ(documents->LoadSkins(W("/no/such/folder/Skins.xml")), E_FAIL);
    EXPECT_EQ(LoadText("<R>\n<Skins>\n<Skin Name='S'>\n</Skins>\n</R>"), E_FAIL);
    EXPECT_EQ(documents->GetLastParseError().line, 4);
    EXPECT_EQ(Utf8(documents->GetLastParseError().text), "mismatched tag");
}

TEST_F(SkinSchema, elements_without_their_current_object_are_ignored)
{
    // Most of these elements stand where the object they belong to is not open: parts and text
    // properties without a look, a look entry without a list, a parameter without a control. Part
    // P is valid, so the later ClientPart names something that exists and is dropped only because
    // the nameless Look opened nothing. NumLooks 65536 is one more than a list may have; 0xFFFF,
    // which is 65535, is accepted.
    const std::string text = "<R>\n"
                             "<ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' OffsetBottom='0'/>\n"
                             "<NonClientPart Name='P'/>\n"
                             "<TextProperties/>\n"
                             "<Look Name='L' Index='0'/>\n"
                             "<SubControl Class='A' Name='outside'><Skin Name='S'/></SubControl>\n"
                             "<FontXLat Name='A' XLat='B'/>\n"
                             "<CreateParamList><CreateParam ID='x'>1</CreateParam></CreateParamList>\n"
                             "<CreateParam ID='y'>2</CreateParam>\n"
                             "<Parts><Part Name='P' Width='1' Height='1' ResizeType='Tile' ImageFile='a.png' "
                             "ImageLocX='0' ImageLocY='0'/></Parts>\n"
                             "<Looks><Look/><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' "
                             "OffsetBottom='0'/></Looks>\n"
                             "<LookLists><LookList Name='LL' NumLooks='65536'/><LookList Name='Big' "
                             "NumLooks='0xFFFF'><Look Name='P' Index='0'/></LookList></LookLists>\n"
                             "<Skin/></R>";
    // Misplaced elements do not fail the load. The SubControl has both Class and Name, so it does
    // not run into the error for incomplete ones either.
    ASSERT_EQ(LoadText(text), S_OK) << Utf8(documents->GetLastParseError().text);
    // the stray Skin made a root; the SubControl before it had no skin to go into, and its own
    // Skin became a root of its own
    ASSERT_EQ(documents->GetSkinRoots().GetCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(documents->GetSkinRoots().GetAtConst(i)->GetSubControls().GetCount(), 0u);
    EXPECT_TRUE(documents->FindVisualPart(W("P")));
    // A Look without a name is not registered under the empty name.
    EXPECT_FALSE(documents->FindLook(W("")));
    EXPECT_FALSE(documents->FindLookList(W("LL")));
    const auto big = documents->FindLookList(W("Big"));
    ASSERT_TRUE(big);
    // The hexadecimal form is understood for the count, and the list gets its full length although
    // no look was put into it.
    EXPECT_EQ(big->GetCount(), 0xFFFFu);
    EXPECT_FALSE(big->GetAtConst(0)); // "P" is a part, not a look
}

TEST_F(SkinSchema, look_lists_together_are_bounded)
{
    std::string text = "<R><Looks><Look Name='L'/></Looks><LookLists>";
    // Each list takes 65535 entries. Sixteen of them make 1,048,560, which leaves 16 of the
    // 1,048,576 allowed, far too few for another one.
    for (int i = 0; i < 17; ++i)
        text += "<LookList Name='" + std::to_string(i) + "' NumLooks='65535'><Look Name='L' Index='65534'/></LookList>";
    // Going over the budget drops the list but does not fail the load.
    ASSERT_EQ(LoadText(text + "</LookLists></R>"), S_OK);
    // sixteen full lists fit the budget of 2^20 entries, the seventeenth does not
    for (int i = 0; i < 16; ++i)
    {
        const auto list = documents->FindLookList(W(std::to_string(i)));
        ASSERT_TRUE(list) << i;
        // 65534 is the last valid index, so finding the look there shows that the list was created
        // at its full length.
        EXPECT_EQ(list->GetAtConst(65534).Get(), documents->FindLook(W("L")).Get());
    }
    EXPECT_FALSE(documents->FindLookList(W("16")));
}

TEST_F(SkinSchema, development_files_take_their_images_from_the_folder)
{
    // The fixture document is fetched as raw bytes and written to disk below, so the file and the
    // resource have the same content.
    const auto& fixture = Platform::FindResource(Platform::kDocumentResourceType, "APP_SKINS");
    ASSERT_TRUE(fixture.found);
    Platform::Testing::TempFolder temp;
    const std::string folder = temp.Path();
    // The size is passed explicitly, so the copy does not depend on a terminating zero in the
    // resource.
    temp.WriteFile("Skins.xml", std::string(reinterpret_cast<const char*>(fixture.data), fixture.size));
    // Set before loading, because the image paths are put together with the base folder; LoadSkins
    // is handed only the path of the document.
    documents->SetBaseFolder(W(folder));
    ASSERT_EQ(documents->LoadSkins(W(folder + "/Skins.xml")), S_OK);
    // From the resource the same part gets "::session skin 2b.png". Only the prefix differs, and
    // the slash is added although the folder was set without one.
    EXPECT_EQ(Utf8(documents->FindVisualPart(W("Back"))->Image.Path), folder + "/session skin 2b.png");
    EXPECT_EQ(documents->GetSkinRoots().GetCount(), 2u);
}

} // namespace
