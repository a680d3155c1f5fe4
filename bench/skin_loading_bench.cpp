// Loading generated skin and string documents of the shipped size (2.8 MB) through the loader,
// against Expat on the same bytes building the same result in standard containers: the string
// tables of the language asked for, and a tree of the skin document's elements with their values
// (numbers as numbers, text in wide strings). The ratios are printed at the end.
#include "Ratios.h"

#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace
{

// Generates a string document and a skin document of about this many bytes and times loading each
// through LSkinDocuments and through Expat. On the Expat side, Parse feeds the whole document to a
// builder whose static handlers receive it as user data: StringTableBuilder keeps one language's
// strings, TreeBuilder keeps a tree of elements. All four benchmarks go through LoadRepeatedly,
// which needs a pointer-like result that is null on failure and releases it with the clock
// stopped. The documents are built on first use, before the timed loop starts.
constexpr std::size_t DocumentSize = 2800 * 1024;

// Writes the little-endian byte order mark, then each character followed by a zero byte: AB
// becomes FF FE 41 00 42 00. This holds for ASCII input only.
std::string Utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + ascii.size() * 2);
    for (char c : ascii)
    {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Tables of strings, each with nine languages, as the framework document has them.
const std::string& StringDocument()
{
    // Built by the first caller and kept, so the loader and the Expat baseline read the same
    // bytes.
    static const std::string document = [] {
        const char* languages[] = {"0x0009", "0x000A", "0x0007", "0x0011", "0x000C",
                                   "0x0010", "0x0012", "0x7c04", "0x0004"};
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Vexar_StringTable_Definitions>\n"
                           "  <Application Name=\"PresetEditor\">\n";
        // The size is measured as encoded, two bytes per character plus the mark. Only whole
        // tables are added, so the document ends somewhat past DocumentSize.
        for (int table = 0; Utf16(text).size() < DocumentSize; ++table)
        {
            text += "    <StringTable ID=\"PresetEditor.Panel" + std::to_string(table) + "|control\">\n";
            // A table has 20 strings in nine languages, 180 Locale elements, of which a load for
            // one language keeps 20.
            for (int id = 0; id < 20; ++id)
            {
                text += "      <String ID=\"STRING_" + std::to_string(id) + "\">\n";
                // The escaped ampersand makes Expat hand over the text in several pieces, so the
                // handler has to append rather than assign.
                for (const char* language : languages)
                    text += std::string("        <Locale LCID=\"") + language +
                            "\">Text of the string &amp; its language</Locale>\n";
                text += "      </String>\n";
            }
            text += "    </StringTable>\n";
        }
        text += "  </Application>\n</Vexar_StringTable_Definitions>\n";
        return Utf16(text);
    }();
    return document;
}

// The shape of the shipped skin: colourisers, parts, looks and look lists, then two skins of
// nested SubControls with their layouts, fonts, look lists and create parameters.
const std::string& SkinDocument()
{
    static const std::string document = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexar_Skin_Definitions>\n"
                           "  <Application Name=\"PresetEditor\">\n    <Colorizers>\n";
        // 100000 + i stays at six digits, so with the leading FF each colour has eight: 0xFF100000
        // to 0xFF100031.
        for (int i = 0; i < 32; ++i)
            text += "      <Colorizer Name=\"C" + std::to_string(i) +
                    "\" ColorType=\"SolidFill\" Color=\"0xFF" + std::to_string(100000 + i) + "\"/>\n";
        text += "    </Colorizers>\n    <Parts>\n";
        // The names have to fit what refers to them: colouriser numbers wrap at 32, and the looks
        // below use P0 to P132 of these 197 parts. Width is decimal and Height hexadecimal, so
        // both notations get parsed.
        for (int i = 0; i < 197; ++i)
            text += "      <Part Name=\"P" + std::to_string(i) + "\" Width=\"12\" Height=\"0x20\" ResizeType=\"" +
                    (i % 3 ? "Stretch" : "Tile") + "\" ImageFile=\"Session Skin " + std::to_string(i % 4) +
                    ".png\" ImageLocX=\"" + std::to_string(i * 12) + "\" ImageLocY=\"0\" ColorizerName=\"C" +
                    std::to_string(i % 32) + "\" ColorizerAlphaMod=\"0.75\"/>\n";
        text += "    </Parts>\n    <Looks>\n";
        for (int i = 0; i < 132; ++i)
        {
            const std::string part = std::string("P").append(std::to_string(i));
            text += "      <Look Name=\"L" + std::to_string(i) + "\">\n        <ClientPart Name=\"" + part +
                    "\" OffsetLeft=\"2\" OffsetTop=\"2\" OffsetRight=\"2\" OffsetBottom=\"2\"/>\n"
                    "        <NonClientParts>\n          <NonClientPart Name=\"P" + std::to_string(i + 1) +
                    "\" OffsetLeft=\"0\" OffsetTop=\"0\" Width=\"2\"/>\n        </NonClientParts>\n"
                    "        <TextProperties TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" "
                    "TextRightAbs=\"-4\" TextHAlign=\"0.5\" TextTopRel=\"0\" TextTopAbs=\"2\" "
                    "TextBottomRel=\"1\" TextBottomAbs=\"-2\" TextVAlign=\"0.5\" TextForegroundPart=\"" +
                    part + "\"/>\n      </Look>\n";
        }
        text += "    </Looks>\n    <LookLists>\n";
        for (int i = 0; i < 51; ++i)
        {
            text += "      <LookList Name=\"LL" + std::to_string(i) + "\" NumLooks=\"6\">\n";
            // Six consecutive looks per list; the highest is L55, in list 50 at index 5, well
            // within the 132 defined.
            for (int j = 0; j < 6; ++j)
                text += "        <Look Name=\"L" + std::to_string((i + j) % 132) + "\" Index=\"" +
                        std::to_string(j) + "\"/>\n";
            text += "      </LookList>\n";
        }
        text += "    </LookLists>\n    <Skins>\n";
        int control = 0;
        // Each control: its layout, font and look list, three children two levels down.
        auto subControl = [&](auto& self, int depth, const std::string& indent) -> void {
            // n is the number before the increment, while the attributes below use control after
            // it: control0 gets LayoutOrder 1 and look list LL1.
            const std::string n = std::to_string(control++);
            text += indent + "<SubControl Class=\"Framework.Button\" Name=\"control" + n + "\" LayoutOrder=\"" +
                    std::to_string(control % 5) + "\" TabStop=\"1\" IsVisible=\"True\" ClipToParent=\"True\" "
                    "XPlacementAnchor=\"0.5\" YPlacementAnchor=\"0\" XPositionToControl=\"Client\" "
                    "YPositionToControl=\"sibling" + n + "\" XPositionRel=\"0.5\" YPositionRel=\"1\" "
                    "XPositionAbs=\"-40\" YPositionAbs=\"12\" XSizeToControl=\"Self\" YSizeToControl=\"Parent\" "
                    "XSizeRel=\"0\" YSizeRel=\"0.25\" XSizeAbs=\"80\" YSizeAbs=\"24\" XMinSizeToControl=\"Self\" "
                    "XMinSizeAbs=\"20\" XMaxSizeToControl=\"Self\" XMaxSizeRel=\"1\" TextOverflowXType=\"Wrap\" "
                    "FontName=\"Arial\" FontSize=\"9.5\" FontStyle=\"1\" FontSizeIsRelative=\"False\">\n" +
                    indent + "  <Skin Name=\"CE.Control" + n + "\" LookList=\"LL" + std::to_string(control % 51) +
                    "\">\n";
            // Depths 0 and 1 have three children each, so one top-level call writes 1 + 3 + 9 = 13
            // controls. The lambda gets itself as an argument because its own name cannot be used
            // inside it while its type is still being deduced.
            if (depth < 2)
                for (int i = 0; i < 3; ++i)
                    self(self, depth + 1, indent + "    ");
            text += indent + "  </Skin>\n";
            // Tested after the children, when control has moved past all of them. Numbers 8 and 5
            // both close with control at 9, so both get a parameter list, while number 0 closes at
            // 13 and gets none.
            if (control % 3 == 0)
                text += indent + "  <CreateParamList>\n" + indent +
                        "    <CreateParam ID=\"Checked\" Type=\"Boolean\">true</CreateParam>\n" + indent +
                        "    <CreateParam ID=\"ITEM.1\">First &amp; second</CreateParam>\n" + indent +
                        "  </CreateParamList>\n";
            text += indent + "</SubControl>\n";
        };
        // The size is checked only between whole control trees, so every element is closed and the
        // document runs past DocumentSize by less than one tree and the closing tags. A skin holds
        // at most 40 trees, 520 controls.
        for (int skin = 0; text.size() < DocumentSize; ++skin)
        {
            text += "      <Skin Name=\"Skin" + std::to_string(skin) + "\" FontName=\"Arial\" FontSize=\"9\">\n";
            for (int i = 0; i < 40 && text.size() < DocumentSize; ++i)
                subControl(subControl, 0, "        ");
            text += "      </Skin>\n";
        }
        text += "    </Skins>\n  </Application>\n</Vexar_Skin_Definitions>\n";
        return text;
    }();
    return document;
}

std::wstring Widen(const char* utf8, std::size_t length)
{
    std::wstring text;
    // Enough for any input, since each character takes at least one byte.
    text.reserve(length);
    for (std::size_t i = 0; i < length;)
    {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits: 0xC3
        // 0xA9 has one extra byte, 0xC3 & 0x1F gives 3, and 3 << 6 | 0x29 gives 0xE9.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        // The length test stops the reading at the end of the buffer if a sequence is cut short.
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        text += static_cast<wchar_t>(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return text;
}

std::wstring Widen(const char* utf8)
{
    return Widen(utf8, std::strlen(utf8));
}

// The skin document's result as the loader keeps it: its elements known by a fixed set of
// names (the loader dispatches on them, keeping none), numbers as numbers, other values and
// text other than layout white space in wide strings.
using Value = std::variant<double, std::wstring>;
struct Element
{
    int tag = 0;
    // Pairs of a name's number from Names and the parsed value, in document order.
    std::vector<std::pair<int, Value>> attributes;
    std::wstring text;
    std::vector<std::unique_ptr<Element>> children;
};

// The names of elements and attributes, known before loading as the loader's schema is.
class Names
{
public:
    int Find(std::string_view name)
    {
        // The transparent comparator lets the map search by string_view, so a string is made only
        // for a name not met before.
        const auto found = m_ids.find(name);
        if (found != m_ids.end())
            return found->second;
        // The size before insertion becomes the number, so names are numbered 0, 1, 2 in the order
        // they first appear.
        return m_ids.emplace(std::string(name), static_cast<int>(m_ids.size())).first->second;
    }

private:
    std::map<std::string, int, std::less<>> m_ids;
};

// Builds the element tree from Expat's callbacks. Names is held by reference and has to outlive
// the builder.
struct TreeBuilder
{
    explicit TreeBuilder(Names& names) : names(names) {}

    static Value Parse(const char* text)
    {
        char* end = nullptr;
        const double number = std::strtod(text, &end);
        // A number only if strtod read something and stopped at the terminating zero: 0x20 gives
        // 32 and 9.5 gives 9.5, while Arial or an empty value stays text.
        if (end != text && *end == 0)
            return number;
        return Widen(text);
    }
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<TreeBuilder*>(data);
        auto element = std::make_unique<Element>();
        element->tag = self->names.Find(name);
        // Expat passes names and values alternately and ends the list with a null name.
        for (const XML_Char** a = attributes; a[0]; a += 2)
            element->attributes.emplace_back(self->names.Find(a[0]), Parse(a[1]));
        // Taken before the move below gives the element to its parent or to root; the address
        // stays valid when the vector of children grows, as only the unique_ptr moves.
        Element* raw = element.get();
        if (self->open.empty())
            self->root = std::move(element);
        else
            self->open.back()->children.push_back(std::move(element));
        self->open.push_back(raw);
    }
    static void XMLCALL End(void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->open.pop_back(); }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        auto* self = static_cast<TreeBuilder*>(data);
        const std::string_view piece(text, static_cast<std::size_t>(length));
        // Drops pieces made up wholly of white space, such as the indentation between elements; a
        // piece with anything else in it is kept with its blanks.
        if (!self->open.empty() && piece.find_first_not_of(" \t\r\n") != std::string_view::npos)
            self->open.back()->text += Widen(text, piece.size());
    }

    Names& names;
    std::unique_ptr<Element> root;
    // The path from the root to the current element, innermost last. The pointers own nothing; the
    // tree does.
    std::vector<Element*> open;
};

// The string document's result, as the loader keeps it: per table, the text of each string in
// the one language asked for.
using StringTables = std::map<std::wstring, std::map<std::wstring, std::wstring>>;

// Gathers the strings of one language. A StringTable start picks the table, a String start the
// key, and a matching Locale start the text to fill; with text null, character data is ignored.
struct StringTableBuilder
{
    explicit StringTableBuilder(long language) : language(language) {}

    static const char* Find(const XML_Char** attributes, const char* name)
    {
        for (const XML_Char** a = attributes; a[0]; a += 2)
            if (std::strcmp(a[0], name) == 0)
                return a[1];
        return nullptr;
    }
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<StringTableBuilder*>(data);
        if (std::strcmp(name, "StringTable") == 0)
        {
            const char* id = Find(attributes, "ID");
            // Points into the map, whose entries stay in place when others are added. A missing ID
            // counts as an empty one.
            self->table = &(*self->tables)[Widen(id ? id : "")];
            self->text = nullptr;
        }
        else if (std::strcmp(name, "String") == 0)
        {
            const char* id = Find(attributes, "ID");
            self->id = Widen(id ? id : "");
        }
        else if (std::strcmp(name, "Locale") == 0)
        {
            const char* lcid = Find(attributes, "LCID");
            // Base 0 reads the 0x prefix, so 0x0009 compares equal to 9. Nothing is gathered for a
            // Locale outside a table or for a string without an ID.
            if (lcid && std::strtol(lcid, nullptr, 0) == self->language && self->table && !self->id.empty())
                self->text = &(*self->table)[self->id];
        }
    }
    static void XMLCALL End(void* data, const XML_Char* name)
    {
        auto* self = static_cast<StringTableBuilder*>(data);
        // Any end tag stops the gathering, so the white space after a Locale is not added to its
        // string.
        self->text = nullptr;
        if (std::strcmp(name, "StringTable") == 0)
            self->table = nullptr;
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        auto* self = static_cast<StringTableBuilder*>(data);
        if (self->text)
            *self->text += Widen(text, static_cast<std::size_t>(length));
    }

    long language;
    // Held by pointer, so a benchmark can move the result out and have it released outside the
    // timing.
    std::unique_ptr<StringTables> tables = std::make_unique<StringTables>();
    std::map<std::wstring, std::wstring>* table = nullptr;
    std::wstring id;
    std::wstring* text = nullptr;
};

// Loads the document once per iteration; the result is torn down outside the timing, as the
// program keeps what it loaded to the end and tearing it down is not part of loading.
template <class Load>
void LoadRepeatedly(benchmark::State& state, const std::string& document, Load load)
{
    for (auto _ : state)
    {
        auto result = load();
        if (!result)
        {
            state.SkipWithError("the document did not load");
            // After SkipWithError the loop has to be left explicitly.
            break;
        }
        // Clearing the pointer frees the whole result while the clock is stopped; its destruction
        // at the end of the loop body then has nothing left to do.
        state.PauseTiming();
        result = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

// Serves both builders, each providing static Start, End and Text handlers that cast the user data
// back to the builder. Returns false if the document is not well formed, in which case the builder
// may be partly filled.
template <class Builder>
bool Parse(const std::string& document, Builder& builder)
{
    // Without a named encoding Expat goes by the document itself, so the same code reads the
    // UTF-16 strings and the UTF-8 skin.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &Builder::Start, &Builder::End);
    XML_SetCharacterDataHandler(parser, &Builder::Text);
    // The whole document goes in as one final piece, so all handlers have run when this returns.
    const XML_Status status = XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
    XML_ParserFree(parser);
    return status == XML_STATUS_OK;
}

void StringDocument_ExpatTables(benchmark::State& state)
{
    const std::string& document = StringDocument();
    LoadRepeatedly(state, document, [&]() -> std::unique_ptr<StringTables> {
        // A new builder per load, so no state carries over from one iteration to the next.
        StringTableBuilder builder(0x0009);
        // Finding the first table shows that the parse gathered something; otherwise null makes
        // LoadRepeatedly report the failure.
        return Parse(document, builder) && builder.tables->count(L"PresetEditor.Panel0|control") ? std::move(builder.tables)
                                                                                                 : nullptr;
    });
}

void StringDocument_Loader(benchmark::State& state)
{
    // Kept in a variable for the whole function, so it lasts through every load.
    const auto registration =
        VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "BENCH_STRINGS", StringDocument());
    LoadRepeatedly(state, StringDocument(), [] {
        auto documents = VX::RCPtr<VX::LSkinDocuments>::New(VX::String(L"PresetEditor"));
        // English itself matches in the first pass, so this is one parse like the baseline's; a
        // user of 0x0409 pays a second pass (0x0409 finds nothing, its primary language does).
        if (documents->LoadStringTables(VX::String(L"::BENCH_STRINGS"), VX::String(L"::NONE"), 0x0009) != S_OK ||
            !documents->GetStringTableByKey(VX::String(L"PresetEditor.Panel0|control")))
            documents = nullptr;
        return documents;
    });
}

void SkinDocument_ExpatTree(benchmark::State& state)
{
    const std::string& document = SkinDocument();
    // Outlives the builders, so numbers stay the same from one load to the next. The list below
    // holds element names; attribute names are added during the first load and found in later
    // ones.
    Names names;
    for (const char* name : {"Vexar_Skin_Definitions", "Application", "Colorizers", "Colorizer", "Parts", "Part", "Looks",
                             "Look", "ClientPart", "NonClientParts", "NonClientPart", "TextProperties", "LookLists",
                             "LookList", "Skins", "Skin", "SubControl", "CreateParamList", "CreateParam"})
        names.Find(name);
    LoadRepeatedly(state, document, [&]() -> std::unique_ptr<Element> {
        TreeBuilder builder(names);
        return Parse(document, builder) ? std::move(builder.root) : nullptr;
    });
}

void SkinDocument_Loader(benchmark::State& state)
{
    const auto registration =
        VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "BENCH_SKINS", SkinDocument());
    LoadRepeatedly(state, SkinDocument(), [] {
        auto documents = VX::RCPtr<VX::LSkinDocuments>::New(VX::String(L"PresetEditor"));
        documents->SetBaseFolder(VX::String(L"::"));
        // Success alone is not enough: at least one skin root has to be there, or the load counts
        // as failed.
        if (documents->LoadSkins(VX::String(L"::BENCH_SKINS")) != S_OK || documents->GetSkinRoots().GetCount() == 0)
            documents = nullptr;
        return documents;
    });
}

// Wall time, like the other benchmarks of this set, so each ratio compares like with like.
BENCHMARK(StringDocument_ExpatTables)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StringDocument_Loader)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SkinDocument_ExpatTree)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SkinDocument_Loader)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"string document: loader / Expat tables", "StringDocument_Loader", "StringDocument_ExpatTables"},
                              {"skin document: loader / Expat tree", "SkinDocument_Loader", "SkinDocument_ExpatTree"})
