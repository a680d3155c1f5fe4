/*
 * Checks a tree of typed nodes in three parts: the writer that turns it into property list XML,
 * the loader that reads such text back, and the tree operations themselves. Small helpers build
 * trees, write them to a string and load text under a fixed document name. Writer tests compare
 * exact bytes, loader tests compare values and debug lines, and round trips tie the two together.
 * The tree tests cover key lookup, paths, change marks and shared ownership, on which both other
 * parts rest.
 */
#include "framework/application/XNode.h"
#include "platform/DebugOutput.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>

namespace
{

using VX::XNode;
using VX::Platform::Testing::CapturingDebugOutput;
using VX::Platform::Testing::TempFolder;

// Leaves the plist element open; the expected texts close it after the root value.
const std::string Frame = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";

// WriteTo returns 0 on success and more than 0 once something went wrong, so a text is worth
// comparing only after that check.
std::string Written(const XNode& root, std::uint32_t options = XNode::WriteFrame)
{
    XNode::OutputString output;
    EXPECT_EQ(root.WriteTo(output, options), 0u);
    return output.GetText();
}

// The constructor hooks the new node into the container, which then owns it. The returned pointer
// is borrowed and ends with the node's last holder, so callers must not delete it.
XNode* Add(XNode& container, XNode::Type type, const std::string& key = {})
{
    auto* node = new XNode(&container, type);
    node->SetKey(key);
    return node;
}

std::unique_ptr<XNode> Load(const std::string& text)
{
    // The name given here is no file on disk. It is what the debug lines start with, and the
    // refusal tests look for it.
    return XNode::LoadFromText(text.data(), text.size(), "test.plist");
}

// Collects the debug lines written while it lives.
class DebugLines
{
public:
    DebugLines() : m_output(std::make_shared<CapturingDebugOutput>()) { VX::Platform::SetDebugOutput(m_output); }
    // The output is set for the whole process, so it is reset here to keep later tests from
    // writing into this capture.
    ~DebugLines() { VX::Platform::SetDebugOutput(nullptr); }

    // Joins the captured pieces in order, because a line may be handed over in several parts. The
    // text grows for as long as the object lives.
    std::string Text() const
    {
        std::string text;
        for (const std::string& piece : m_output->DebuggerPieces())
            text += piece;
        return text;
    }

private:
    std::shared_ptr<CapturingDebugOutput> m_output;
};

// ---- writer

TEST(XNodeWriter, writes_each_document_byte_for_byte)
{
    // Each case gets a new, empty dictionary as its root, which build fills. The options choose
    // the frame, the volatile entries and the diagnostic attributes, and expected is the whole
    // output.
    struct Case
    {
        const char* name;
        std::function<void(XNode&)> build;
        std::uint32_t options;
        std::string expected;
    } cases[] = {
        {"the stored skin index",
         [](XNode& root) {
             Add(root, XNode::TypeString, "Application")->SetString("Kestrel II Program Editor");
             // A dot separates the steps of a path, so the version is spelled with underscores to
             // stay one key. The missing dictionary is created on the way, and the new last node
             // gets its type from SetInteger.
             root.GetNodeByPath("1_0_0.CurrentSkinIndex", XNode::PathCreate)->SetInteger(2);
         },
         XNode::WriteFrame,
         Frame + "<dict>\n"
                 "\t<key>Application</key><string>Kestrel II Program Editor</string>\n"
                 "\t<key>1_0_0</key><dict>\n"
                 "\t\t<key>CurrentSkinIndex</key><integer>2</integer>\n"
                 "\t</dict>\n"
                 "</dict>\n"
                 "</plist>\n"},
        {"every type",
         [](XNode& root) {
             Add(root, XNode::TypeString, "s")->SetString("text");
             Add(root, XNode::TypeBoolean, "t")->SetBoolean(true);
             // Nothing is set here: a new boolean is false, just as the empty containers further
             // down are valid values.
             Add(root, XNode::TypeBoolean, "f");
             // The lowest 32-bit integer is written as a difference because 2147483648 itself does
             // not fit an int.
             Add(root, XNode::TypeInteger, "i")->SetInteger(-2147483647 - 1);
             Add(root, XNode::TypeReal, "r")->SetReal(0.5f);
             // Reals are written with six decimals, so a value this small comes out as 0.000000
             // and would be read back as 0.
             Add(root, XNode::TypeReal, "tiny")->SetReal(0.0000004f);
             Add(root, XNode::TypeReal, "negative")->SetReal(-1234.25f);
             Add(root, XNode::TypeData, "d")->AppendValueText("raw");
             Add(root, XNode::TypeDictionary, "emptyDict");
             Add(root, XNode::TypeArray, "emptyArray");
             XNode* list = Add(root, XNode::TypeArray, "list");
             // Entries of an array have no key in the file; one that was set is passed over by the
             // writer.
             Add(*list, XNode::TypeString, "ignored")->SetString("a");
             Add(*Add(*list, XNode::TypeDictionary), XNode::TypeInteger, "n")->SetInteger(7);
             Add(root, XNode::TypeNone, "none");
         },
         XNode::WriteFrame,
         Frame + "<dict>\n"
                 "\t<key>s</key><string>text</string>\n"
                 "\t<key>t</key><true/>\n"
                 "\t<key>f</key><false/>\n"
                 "\t<key>i</key><integer>-2147483648</integer>\n"
                 "\t<key>r</key><real>0.500000</real>\n"
                 "\t<key>tiny</key><real>0.000000</real>\n"
                 "\t<key>negative</key><real>-1234.250000</real>\n"
                 "\t<key>d</key><data>raw</data>\n"
                 "\t<key>emptyDict</key><dict/>\n"
                 "\t<key>emptyArray</key><array/>\n"
                 "\t<key>list</key><array>\n"
                 "\t\t<string>a</string>\n"
                 "\t\t<dict>\n"
                 "\t\t\t<key>n</key><integer>7</integer>\n"
                 "\t\t</dict>\n"
                 "\t</array>\n"
                 "\t" // a node without type leaves only its indentation
                 "</dict>\n"
                 "</plist>\n"},
        {"escapes and characters XML does not allow",
         [](XNode& root) {
             // Keys are escaped like values. The carriage return is written as a character
             // reference because an XML parser turns a raw one into a line feed, while line feed
             // and tab can stand as they are.
             Add(root, XNode::TypeString, "a&b")->SetString("<\"it's\">\r\n\tok");
             // The explicit length of 5 carries the zero byte into the string. The three control
             // characters each become one U+FFFD, the replacement character.
             Add(root, XNode::TypeString, "control")->SetString(std::string("a\x01\x1F\0z", 5));
             // Broken UTF-8 is replaced byte by byte. C3 is followed by a bracket instead of a
             // continuation byte, so it becomes one replacement and the bracket is kept. The six
             // bytes after it, a cut-off sequence, a stray FF and an encoded surrogate, become six
             // replacements.
             Add(root, XNode::TypeString, "broken")->SetString("\xC3(\xE2\x82\xFF\xED\xA0\x80");
             // U+FFFE and U+FFFF are not allowed in XML and are replaced. The third character is
             // U+FFFD itself, which passes, so the output shows three alike.
             Add(root, XNode::TypeString, "nonchar")->SetString("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD");
             Add(root, XNode::TypeString, "fine")->SetString("\xC3\xA9\xF0\x9F\x8E\xB9\x7F");
             Add(root, XNode::TypeData, "data")->AppendValueText("1<2&3");
         },
         XNode::WriteFrame,
         Frame + "<dict>\n"
                 "\t<key>a&amp;b</key><string>&lt;&quot;it&apos;s&quot;&gt;&#13;\n\tok</string>\n"
                 "\t<key>control</key><string>a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz</string>\n"
                 "\t<key>broken</key><string>\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                 "\xEF\xBF\xBD</string>\n"
                 "\t<key>nonchar</key><string>\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD</string>\n"
                 "\t<key>fine</key><string>\xC3\xA9\xF0\x9F\x8E\xB9\x7F</string>\n"
                 "\t<key>data</key><data>1&lt;2&amp;3</data>\n"
                 "</dict>\n"
                 "</plist>\n"},
        {"attributes, and a keyed root without the frame",
         [](XNode& root) {
             root.SetKey("top");
             root.SetFlag(XNode::FlagVisible, true);
             XNode* entry = Add(root, XNode::TypeInteger, "x");
             // Set before the visible flag but written after it: the order of attributes is the
             // writer's own and does not depend on the calls.
             entry->SetFlag(XNode::FlagLocked, true);
             entry->SetFlag(XNode::FlagVisible, true);
         },
         0,
         "<key>top</key><dict visible=\"true\">\n"
         "\t<key>x</key><integer visible=\"true\" locked=\"true\">0</integer>\n"
         "</dict>\n"},
        {"volatile entries are left out",
         [](XNode& root) {
             root.GetNodeByPath("v", XNode::PathCreateVolatile)->SetInteger(1);
             // The dictionary on the way is an ordinary one. With its single entry left out it is
             // written as empty, not dropped.
             root.GetNodeByPath("inner.w", XNode::PathCreate)->SetFlag(XNode::FlagVolatile, true);
         },
         XNode::WriteFrame,
         Frame + "<dict>\n"
                 "\t<key>inner</key><dict/>\n"
                 "</dict>\n"
                 "</plist>\n"},
        {"volatile entries with the diagnostic attributes",
         [](XNode& root) {
             root.GetNodeByPath("v", XNode::PathCreateVolatile)->SetInteger(1);
             // Clears the marks left by building, so that what is dirty afterwards comes from the
             // next line alone: the new node and the root above it. The volatile entry stays
             // without the mark.
             root.SetChanged(false);
             root.GetNodeByPath("c", XNode::PathCreate)->SetBoolean(true);
         },
         XNode::WriteDiagnostics | XNode::WriteVolatile,
         "<dict dirty=\"true\">\n"
         "\t<key>v</key><integer volatile=\"true\">1</integer>\n"
         "\t<key>c</key><true dirty=\"true\"/>\n"
         "</dict>\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XNode root(nullptr, XNode::TypeDictionary);
        c.build(root);
        EXPECT_EQ(Written(root, c.options), c.expected);
    }
}

TEST(XNodeWriter, a_long_value_is_written_whole)
{
    XNode root(nullptr, XNode::TypeDictionary);
    // Long enough to show any fixed-size buffer on the way out, and the last check does the same
    // for the way back in.
    const std::string value(40000, 'v');
    Add(root, XNode::TypeString, "long")->SetString(value);
    const std::string text = Written(root);
    EXPECT_NE(text.find("<string>" + value + "</string>"), std::string::npos);
    EXPECT_EQ(Load(text)->FindChild("long")->GetStringValue(), value);
}

// Nested dictionaries "k" down to the given level, where an integer "leaf" sits.
std::unique_ptr<XNode> Nested(int leafLevel)
{
    auto root = std::make_unique<XNode>(nullptr, XNode::TypeDictionary);
    XNode* node = root.get();
    // The root is level 0. For a leaf level of 3 the loop adds two dictionaries, at levels 1 and
    // 2, and the leaf goes to level 3.
    for (int level = 1; level < leafLevel; ++level)
        node = Add(*node, XNode::TypeDictionary, "k");
    Add(*node, XNode::TypeInteger, "leaf")->SetInteger(5);
    return root;
}

TEST(XNodeWriter, writes_the_deepest_tree_the_loader_reads_and_refuses_a_deeper_one)
{
    // With the root at level 0, a leaf at level MaxDepth - 1 makes exactly MaxDepth nested values.
    // The plist element around them does not count, since the framed text still loads.
    const std::unique_ptr<XNode> deepest = Nested(XNode::MaxDepth - 1);
    const std::string text = Written(*deepest);
    const std::unique_ptr<XNode> loaded = Load(text);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Written(*loaded), text);

    XNode::OutputString tooDeep;
    // Writer and loader must keep the same limit, or a saved document could become one that cannot
    // be opened. The refusal is reported by the result, and the value beyond the limit is not in
    // the output.
    EXPECT_GT(Nested(XNode::MaxDepth)->WriteTo(tooDeep, XNode::WriteFrame), 0u);
    EXPECT_EQ(tooDeep.GetText().find("leaf"), std::string::npos);
}

TEST(XNodeWriter, stops_at_the_first_failed_write)
{
    // Accepts the first write and reports an error from the second on, in the way a disk does when
    // it fills up.
    class FailingOutput : public XNode::Output
    {
    public:
        void Write(const char*, std::size_t) override
        {
            if (++writes >= 2)
                AddError();
        }
        int writes = 0;
    } output;
    EXPECT_GT(Nested(10)->WriteTo(output, XNode::WriteFrame), 0u);
    // Exactly 2 means that the writer made no further call after the error, although most of the
    // ten levels were still to come.
    EXPECT_EQ(output.writes, 2);
}

// ---- loader

TEST(XNodeLoader, reads_what_the_writer_wrote_back_to_the_same_bytes)
{
    // The texts are already in the writer's own layout, as the comparison by bytes requires. The
    // three roots are a dictionary, an array and an empty plist, which loads as a node and not as
    // a failure.
    const std::string documents[] = {
        Frame + "<dict>\n"
                "\t<key>Application</key><string>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;&#13;\n\tf</string>\n"
                "\t<key>1_0_0</key><dict>\n"
                "\t\t<key>CurrentSkinIndex</key><integer>255</integer>\n"
                "\t\t<key>flags</key><array>\n"
                "\t\t\t<true/>\n"
                "\t\t\t<false visible=\"true\" locked=\"true\"/>\n"
                "\t\t\t<real>-0.125000</real>\n"
                "\t\t\t<array/>\n"
                "\t\t\t<dict/>\n"
                "\t\t</array>\n"
                "\t</dict>\n"
                "\t<key>d</key><data>\xC3\xA9</data>\n"
                "</dict>\n"
                "</plist>\n",
        Frame + "<array>\n\t<string></string>\n</array>\n</plist>\n",
        Frame + "</plist>\n",
    };
    for (const std::string& text : documents)
    {
        const std::unique_ptr<XNode> root = Load(text);
        ASSERT_NE(root, nullptr) << text;
        EXPECT_EQ(Written(*root), text);
        // Loading builds the tree through many small changes, yet the result must count as
        // unchanged, or merely opening a document would make it look edited.
        EXPECT_FALSE(root->IsChanged());
    }
    // The referenced carriage return comes back as one, which is why the writer uses the
    // reference. The lookup also shows that the case of the key does not matter.
    EXPECT_EQ(Load(documents[0])->FindChild("application")->GetStringValue(), "a & b <c> \"d\" 'e'\r\n\tf");
}

TEST(XNodeLoader, accepts_what_other_writers_produce)
{
    // Element and attribute names may be in any case. Integers follow the C prefixes, so 0x1F is
    // 31 and 017 is 15, and spaces around the number are ignored. An unknown element is skipped
    // without using up its key, so "other" belongs to the string behind it.
    const std::unique_ptr<XNode> root = Load("<DICT><Key>Hex</Key><INTEGER>0x1F</INTEGER>"
                                             "<key>Octal</key><integer>017</integer>"
                                             "<key>spaced</key><integer> -42 </integer>"
                                             "<key>Yes</key><TRUE/><key>no</key><False/>"
                                             "<key>Real</key><real>2.5e1</real>"
                                             "<key>visible</key><string VISIBLE=\"TRUE\">v</string>"
                                             "<key>other</key><unknown/><string>kept</string>"
                                             "<key>crlf</key><string>a\r\nb</string></DICT>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(root->FindChild("hex")->GetInteger(), 31);
    EXPECT_EQ(root->FindChild("octal")->GetInteger(), 15);
    EXPECT_EQ(root->FindChild("spaced")->GetInteger(), -42);
    EXPECT_TRUE(root->FindChild("yes")->GetBoolean());
    EXPECT_EQ(root->FindChild("no")->GetType(), XNode::TypeBoolean);
    EXPECT_FALSE(root->FindChild("no")->GetBoolean());
    EXPECT_EQ(root->FindChild("real")->GetReal(), 25.0f);
    EXPECT_TRUE(root->FindChild("visible")->GetFlags() & XNode::FlagVisible);
    EXPECT_EQ(root->FindChild("other")->GetStringValue(), "kept");
    // The XML parser itself turns a raw CR LF into one line feed.
    EXPECT_EQ(root->FindChild("crlf")->GetStringValue(), "a\nb");

    const std::unique_ptr<XNode> framed = Load("<plist version=\"1.0\"><dict><key>k</key><integer>1</integer></dict></plist>");
    ASSERT_NE(framed, nullptr);
    // The plist element is a wrapper and leaves no node: the dictionary inside it is the root that
    // is returned.
    EXPECT_EQ(framed->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(framed->FindChild("k")->GetInteger(), 1);
}

TEST(XNodeLoader, reads_a_number_or_key_from_its_whole_text)
{
    // Character references make the parser hand the text over in pieces.
    const std::unique_ptr<XNode> root =
        Load("<dict><key>Cur&#114;ent</key><integer>1&#50;3</integer><key>r</key><real>0&#46;75</real></dict>");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->FindChild("current"), nullptr);
    // The text arrives as "1", "2" and "3". Converting each piece as it comes would leave 1 or 3
    // instead of 123, so conversion has to wait for the end of the element.
    EXPECT_EQ(root->FindChild("current")->GetInteger(), 123);
    EXPECT_EQ(root->FindChild("r")->GetReal(), 0.75f);
}

TEST(XNodeLoader, keeps_numbers_in_range)
{
    // Numbers stop at the nearest limit and do not wrap: 0xFFFFFFFF gives 2147483647, not -1, and
    // 1e300 gives FLT_MAX, not infinity. 09 is read as octal, where 9 is no digit, so 0 remains.
    // Both getters are checked for each element because they do not convert: an integer node has
    // real value 0 and the other way round.
    struct Case
    {
        const char* element;
        std::int32_t integer;
        float real;
    } cases[] = {
        {"<integer>2147483647</integer>", 2147483647, 0},
        {"<integer>2147483648</integer>", 2147483647, 0},
        {"<integer>0xFFFFFFFF</integer>", 2147483647, 0},
        {"<integer>-2147483648</integer>", -2147483647 - 1, 0},
        {"<integer>-99999999999999999999999</integer>", -2147483647 - 1, 0},
        {"<integer>0x</integer>", 0, 0},
        {"<integer>09</integer>", 0, 0},
        {"<integer>text</integer>", 0, 0},
        {"<real>1e300</real>", 0, FLT_MAX},
        {"<real>-1e300</real>", 0, -FLT_MAX},
        {"<real>1e-300</real>", 0, 0},
        {"<real>none</real>", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        const std::unique_ptr<XNode> root = Load(std::string("<dict><key>v</key>") + c.element + "</dict>");
        ASSERT_NE(root, nullptr);
        const XNode* value = root->FindChild("v");
        EXPECT_EQ(value->GetInteger(), c.integer);
        EXPECT_EQ(value->GetReal(), c.real);
    }
}

TEST(XNodeLoader, refuses_broken_or_hostile_text_with_a_debug_line)
{
    // Builds MaxDepth dictionaries with a value inside, one level more than the loader takes.
    std::string deep;
    for (int level = 0; level < XNode::MaxDepth; ++level)
        deep += "<dict><key>k</key>";
    deep += "<true/>";
    for (int level = 0; level < XNode::MaxDepth; ++level)
        deep += "</dict>";
    // Nested entities multiply: a is 10 characters, b is 8 times a, and four uses of b make 320.
    // The text is still small, so it is the declaration that gets it refused, not the size
    // reached.
    std::string laughs = "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                         "<dict><key>k</key><string>&b;&b;&b;&b;</string></dict>";
    struct Case
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"<dict><key>k</key><string>v</dict>", "test.plist:1: mismatched tag"},
        {"<dict><key>k</key>\n<integer>1</integ", "test.plist:2: unclosed token"},
        {"", "test.plist:1: no element found"},
        {"not xml", "test.plist:1: syntax error"},
        {deep, "test.plist:1: nesting deeper than 64 levels"},
        {laughs, "test.plist:1: entity declarations are not allowed"},
        {"<dict>" + std::string(XNode::MaxDocumentSize, ' ') + "</dict>", "test.plist:0: document larger than"},
        // UTF-16LE "<dict>\n<key>" and a high surrogate before "A": the "A" would be lost.
        {std::string("\xFF\xFE<\0d\0i\0c\0t\0>\0\n\0<\0k\0e\0y\0>\0\x3D\xD8" "A\0", 30),
         "test.plist:2: UTF-16 surrogate without its partner"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Created anew for each case, so the text cannot begin with a line from the case before.
        DebugLines lines;
        XNode error;
        EXPECT_EQ(XNode::LoadFromText(c.text.data(), c.text.size(), "test.plist", &error), nullptr);
        EXPECT_EQ(lines.Text().rfind(c.message, 0), 0u) << lines.Text();
        // The caller's node is turned into a string that holds the reason, so a failure can be
        // shown without the debug output.
        EXPECT_EQ(error.GetType(), XNode::TypeString);
        EXPECT_EQ(error.GetStringValue().rfind("XML Load Error \"", 0), 0u);
    }

    // One level less is read.
    const std::string shallower = deep.substr(std::string("<dict><key>k</key>").size());
    EXPECT_NE(Load(shallower.substr(0, shallower.size() - 7)), nullptr);
}

TEST(XNodeLoader, reads_files_and_refuses_empty_oversized_and_missing_ones)
{
    TempFolder folder;
    const std::string good = folder.WriteFile("good.plist", Frame + "<dict>\n\t<key>k</key><integer>3</integer>\n</dict>\n</plist>\n");
    const std::unique_ptr<XNode> root = XNode::LoadFile(good);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FindChild("k")->GetInteger(), 3);

    // Starts after the successful load and is shared by the calls below. The check for an empty
    // text must therefore come before the calls that report something, and those search the text
    // instead of comparing it.
    DebugLines lines;
    EXPECT_EQ(XNode::LoadFile(folder.Path() + "/missing.plist"), nullptr);
    EXPECT_EQ(XNode::LoadFile(folder.Path()), nullptr);
    // A missing file or a folder is an ordinary case and gives a null result without a debug line.
    // A file that exists but cannot be used is named.
    EXPECT_EQ(lines.Text(), "");
    EXPECT_EQ(XNode::LoadFile(folder.WriteFile("empty.plist", "")), nullptr);
    EXPECT_NE(lines.Text().find("empty.plist: is empty"), std::string::npos);
    // One byte over the limit is the smallest size that must be refused.
    EXPECT_EQ(XNode::LoadFile(folder.WriteFile("big.plist", std::string(XNode::MaxDocumentSize + 1, ' '))), nullptr);
    EXPECT_NE(lines.Text().find("big.plist: larger than"), std::string::npos);
    EXPECT_EQ(XNode::LoadFile(folder.WriteFile("bad.plist", "<dict>")), nullptr);
    EXPECT_NE(lines.Text().find("bad.plist:1: "), std::string::npos);
}

// ---- tree

TEST(XNodeTree, keys_match_without_regard_to_case_through_their_hash)
{
    // Fixes the hash to exact numbers: a is 97 and b is 98 in ASCII, and the sum comes to 9800. A
    // change to the formula would show here even if lookups still worked.
    EXPECT_EQ(XNode::HashKey("ab", 2), 98u + 99u * 98u);
    EXPECT_EQ(XNode::HashKey("AB", 2), XNode::HashKey("ab", 2));
    // The byte enters the sum as a negative number, which wraps to 4294967268 in 32 bits. The
    // result must not depend on whether char is signed.
    EXPECT_EQ(XNode::HashKey("\xC3", 1), static_cast<std::uint32_t>(-28));

    XNode root(nullptr, XNode::TypeDictionary);
    // The second key differs from the first in case alone. Duplicates are allowed in the tree, and
    // lookup returns the one added first.
    XNode* first = Add(root, XNode::TypeInteger, "CurrentSkinIndex");
    Add(root, XNode::TypeInteger, "currentskinindex");
    Add(root, XNode::TypeInteger, "CurrentSkinIndeX2");
    EXPECT_EQ(root.FindChild("CURRENTSKININDEX"), first);
    EXPECT_EQ(root.FindChild("CurrentSkin"), nullptr);
    // An integer has no children, and asking it for one gives null, so callers need not check the
    // type before a lookup.
    EXPECT_EQ(first->FindChild("x"), nullptr);
}

TEST(XNodeTree, resolves_paths_creating_what_is_missing)
{
    XNode root(nullptr, XNode::TypeDictionary);
    // An empty path stands for the node it is asked of.
    EXPECT_EQ(root.GetNodeByPath("", 0), &root);
    EXPECT_EQ(root.GetNodeByPath("a.b", 0), nullptr);
    // The failed lookup must not leave a half-built "a" behind: without PathCreate the tree is not
    // touched.
    EXPECT_EQ(root.GetChildCount(), 0);

    XNode* b = root.GetNodeByPath("a.b", XNode::PathCreate);
    ASSERT_NE(b, nullptr);
    // The last node stays without a type because the path cannot tell what the caller will store.
    // The step before it must hold a child, so it becomes a dictionary.
    EXPECT_EQ(b->GetType(), XNode::TypeNone);
    EXPECT_EQ(root.FindChild("a")->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(root.GetNodeByPath("A.B", 0), b);

    // A value in the way becomes a dictionary.
    b->SetInteger(4);
    XNode* c = root.GetNodeByPath("a.b.c", XNode::PathCreate);
    // The node is converted in place. The pointer b stays valid, but the 4 it held gives way to
    // the dictionary.
    EXPECT_EQ(b->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(b->FindChild("c"), c);

    // Indexes make arrays of dictionaries.
    XNode* item = root.GetNodeByPath("list[2].name", XNode::PathCreate);
    const XNode* list = root.FindChild("list");
    ASSERT_EQ(list->GetType(), XNode::TypeArray);
    // Index 2 needs three entries, and those before it are filled with dictionaries too. The dot
    // after the closing bracket may be left out, as the lookup further down shows.
    EXPECT_EQ(list->GetChildCount(), 3);
    EXPECT_EQ(list->GetChild(0)->GetType(), XNode::TypeDictionary);
    EXPECT_EQ(list->GetChild(2)->FindChild("name"), item);
    EXPECT_EQ(root.GetNodeByPath("list[2]name", 0), item);
    EXPECT_EQ(root.GetNodeByPath("list[3]", 0), nullptr);
    // The index is beyond a 32-bit integer. Cutting it down would pick some other entry, so the
    // whole path is refused.
    EXPECT_EQ(root.GetNodeByPath("list[99999999999]", XNode::PathCreate), nullptr);

    // An index that lands on an empty entry is not filled.
    XNode* sparse = root.GetNodeByPath("sparse", XNode::PathCreate);
    sparse->SetType(XNode::TypeArray);
    // Resizing adds empty entries that hold no node, unlike growth by a path, which fills them
    // with dictionaries.
    sparse->ResizeArray(3);
    EXPECT_EQ(root.GetNodeByPath("sparse[1]", XNode::PathCreate), nullptr);
    EXPECT_EQ(sparse->GetChildCount(), 3);

    // Removal.
    EXPECT_EQ(root.GetNodeByPath("a.b", XNode::PathRemove), nullptr);
    EXPECT_EQ(root.GetNodeByPath("a.b", 0), nullptr);
    EXPECT_EQ(root.FindChild("a")->GetChildCount(), 0);
}

TEST(XNodeTree, volatile_nodes_created_by_path_mark_nothing_changed)
{
    XNode root(nullptr, XNode::TypeDictionary);
    root.GetNodeByPath("keep", XNode::PathCreate);
    root.SetChanged(false);
    // "keep" exists already and stays ordinary, although it is turned into a holder on the way.
    // Volatile is just what this call creates, and neither creating nor setting it may mark the
    // tree, or temporary values would cause a save.
    XNode* last = root.GetNodeByPath("keep.temp", XNode::PathCreateVolatile);
    EXPECT_TRUE(last->IsVolatile());
    EXPECT_FALSE(root.FindChild("keep")->IsVolatile());
    last->SetInteger(3);
    EXPECT_FALSE(last->IsChanged());
    EXPECT_FALSE(root.IsChanged());
}

TEST(XNodeTree, change_marks_climb_to_every_holder_and_clear_downwards)
{
    XNode first(nullptr, XNode::TypeDictionary);
    XNode second(nullptr, XNode::TypeArray);
    XNode* shared = Add(*Add(first, XNode::TypeDictionary, "inner"), XNode::TypeString, "s");
    // The node now sits in two trees at once. Each of them counts as a holder, and a change has to
    // reach both roots.
    ASSERT_TRUE(shared->AppendTo(second));
    EXPECT_EQ(shared->GetHolderCount(), 2);
    first.SetChanged(false);
    second.SetChanged(false);
    EXPECT_FALSE(shared->IsChanged());

    shared->SetString("x");
    EXPECT_TRUE(shared->IsChanged());
    EXPECT_TRUE(first.FindChild("inner")->IsChanged());
    EXPECT_TRUE(first.IsChanged());
    EXPECT_TRUE(second.IsChanged());

    // Clearing goes down through everything below this root, shared nodes included, even though
    // another tree holds the node as well.
    first.SetChanged(false);
    EXPECT_FALSE(shared->IsChanged());
    EXPECT_FALSE(first.FindChild("inner")->IsChanged());

    // A node cannot come to hold itself.
    EXPECT_FALSE(first.AppendTo(*first.FindChild("inner")));
    EXPECT_FALSE(first.AppendTo(first));

    // Setting an unchanged integer is no change.
    XNode* number = Add(first, XNode::TypeInteger, "n");
    // Brings the node to 0 before the marks are cleared, so that the next call really stores the
    // same value. The settings store is stricter: there, storing an equal value still counts as a
    // change.
    number->SetInteger(0);
    first.SetChanged(false);
    number->SetInteger(0);
    EXPECT_FALSE(first.IsChanged());
    number->SetInteger(1);
    EXPECT_TRUE(first.IsChanged());
}

TEST(XNodeTree, an_entry_lives_as_long_as_its_last_holder)
{
    XNode array(nullptr, XNode::TypeArray);
    // Held by pointer so that the test can destroy this holder while the array lives on.
    auto dictionary = std::make_unique<XNode>(nullptr, XNode::TypeDictionary);
    XNode* shared = Add(*dictionary, XNode::TypeString, "s");
    shared->SetString("still here");
    // Setting index 2 of an empty array makes it three long; the two entries before it hold null.
    ASSERT_TRUE(array.SetArrayItem(2, shared));
    EXPECT_EQ(array.GetChildCount(), 3);
    EXPECT_EQ(array.GetChild(0), nullptr);

    dictionary.reset();
    EXPECT_EQ(array.GetChild(2)->GetStringValue(), "still here");
    // The count went from 2 to 1 when the dictionary was destroyed, so the node and its text
    // remain.
    EXPECT_EQ(shared->GetHolderCount(), 1);

    // Replacing or removing the last holder's entry deletes the node (ASan sees a leak or a
    // double free otherwise).
    ASSERT_TRUE(array.SetArrayItem(2, new XNode(nullptr, XNode::TypeInteger)));
    EXPECT_EQ(array.GetChild(2)->GetType(), XNode::TypeInteger);
    // Removing an empty entry works like removing a node: the rest moves down and the integer is
    // now at index 1.
    EXPECT_TRUE(array.RemoveChildAt(0));
    EXPECT_EQ(array.GetChildCount(), 2);
    EXPECT_TRUE(array.ResizeArray(0));
    EXPECT_EQ(array.GetChildCount(), 0);
    EXPECT_FALSE(array.RemoveChildAt(0));

    // Changing the type frees the entries.
    XNode* child = Add(array, XNode::TypeString);
    (void)child;
    // Returns 1 when the type really changed and 0 when it was already the one asked for. The
    // child is deleted with the old type, so its pointer ends here.
    EXPECT_EQ(array.SetType(XNode::TypeString), 1);
    EXPECT_EQ(array.GetChildCount(), 0);
    EXPECT_EQ(array.SetType(XNode::TypeString), 0);
}

TEST(XNodeTree, applies_text_to_values_by_type)
{
    XNode node(nullptr, XNode::TypeBoolean);
    // A length of 0 means the whole text up to its end. A boolean looks at the first four letters
    // in any case, so "TRUEly" is true, while "tru" is too short and sets it back to false.
    node.AppendValueText("TRUEly", 0);
    EXPECT_TRUE(node.GetBoolean());
    node.AppendValueText("tru", 0);
    EXPECT_FALSE(node.GetBoolean());

    node.SetType(XNode::TypeString);
    node.AppendValueText("ab", 0);
    // Strings grow with each call. Here the length takes two of the four characters, which makes
    // "ab" and "cd" into "abcd".
    node.AppendValueText("cdef", 2);
    EXPECT_EQ(node.GetStringValue(), "abcd");

    node.SetType(XNode::TypeData);
    node.AppendValueText("one", 0);
    node.AppendValueText("two", 0);
    // Data is replaced by each call and not extended, unlike a string.
    EXPECT_EQ(node.GetStringValue(), "two");

    node.SetType(XNode::TypeInteger);
    // A number has no string value; the getter gives an empty text instead of formatting it.
    EXPECT_EQ(node.GetStringValue(), "");
    // The sign comes before the prefix and applies to the hexadecimal value: 0x10 is 16, so the
    // result is -16.
    node.AppendValueText("-0x10", 0);
    EXPECT_EQ(node.GetInteger(), -16);
}

} // namespace
