/*
 * Checks the XML parser through the events it hands to a handler and the error it fills in. A
 * recorder turns each callback into a line of text, so a whole parse compares with a list of
 * strings. The tests cover both encodings, the message and line of each kind of failure, the size
 * and depth limits, handlers that throw, and documents long enough to be parsed in pieces. Where a
 * parse fails midway, they also check which events had already been delivered.
 */
#include "framework/skin/XMLParser.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using SkinTest::Utf16Document;
using SkinTest::Utf8;

// Writes every event as one line: "<name a=v>", "</name>", "'text'".
class Recorder final : public VX::IXMLElementHandler
{
public:
    std::vector<std::string> events;
    // The start of an element with this name throws. Left unset it matches nothing, since an
    // element name has at least one character.
    std::string throwOn;

    void XMLStartElement(std::string_view name, const VX::XMLAttributes& attributes) override
    {
        // Throws before the event is stored, so a refused element leaves no line in events.
        if (name == throwOn)
            throw std::runtime_error("Runtime Error : refused " + std::string(name));
        std::string line = "<" + std::string(name);
        // Looks up two fixed names, so the line does not depend on the order in the document;
        // other attributes are not recorded.
        for (const char* attribute : {"a", "b"})
            if (const char* value = attributes.Find(attribute))
                line += std::string(" ") + attribute + "=" + value;
        events.push_back(line + ">");
    }
    void XMLEndElement(std::string_view name) override { events.push_back("</" + std::string(name) + ">"); }
    void XMLCharacterData(std::string_view text) override { events.push_back("'" + std::string(text) + "'"); }
};

VXRESULT Parse(const std::string& bytes, Recorder& recorder, VX::XMLParseError& error,
               const VX::XMLParseLimits& limits = {})
{
    // The length is passed along with the pointer because UTF-16 text contains zero bytes: '<' is
    // 3C 00 in little-endian order.
    return VX::ParseXMLDocument(bytes.data(), bytes.size(), recorder, error, limits);
}

TEST(XMLParser, reads_utf8_and_utf16_with_a_byte_order_mark_alike)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"%s\"?>\n"
                                 "<r><e a=\"\xC3\xA9t\xC3\xA9\" b='2'>x\xE2\x82\xAC</e></r>";
    // Fills in the declared encoding, so the declaration agrees with the bytes that follow.
    auto with = [&](const char* encoding) {
        std::string text = document;
        text.replace(text.find("%s"), 2, encoding);
        return text;
    };
    Recorder utf8;
    Recorder utf16;
    VX::XMLParseError error;
    ASSERT_EQ(Parse(with("UTF-8"), utf8, error), S_OK) << Utf8(error.text);
    ASSERT_EQ(Parse(Utf16Document(with("UTF-16")), utf16, error), S_OK) << Utf8(error.text);
    EXPECT_EQ(utf8.events, (std::vector<std::string>{"<r>", "<e a=\xC3\xA9t\xC3\xA9 b=2>", "'x\xE2\x82\xAC'",
                                                     "</e>", "</r>"}));
    // The handler gets UTF-8 whatever the document's encoding. The line break after the
    // declaration lies outside the root and gives no event.
    EXPECT_EQ(utf16.events, utf8.events);
}

TEST(XMLParser, failures_report_their_message_and_line)
{
    const struct
    {
        const char* name;
        std::string bytes;
        std::int32_t line;
        const char* message;
    } cases[] = {
        {"mismatched tag", "<r>\n<a>\n</b></r>", 3, "mismatched tag"},
        {"unclosed root", "<r>\n<a/>\n", 3, "no element found"},
        {"text only", "just text", 1, "syntax error"},
        {"two roots", "<r/><s/>", 1, "junk after document element"},
        {"bad entity", "<r>&nope;</r>", 1, "undefined entity"},
        {"unterminated", "<r a=\"x", 1, "unclosed token"},
    };
    for (const auto& c : cases)
    {
        Recorder recorder;
        VX::XMLParseError error;
        EXPECT_EQ(Parse(c.bytes, recorder, error), E_FAIL) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
        EXPECT_NE(Utf8(error.text).find(c.message), std::string::npos) << c.name << ": " << Utf8(error.text);
    }
}

// A surrogate without its partner would be joined with the next character, which is then lost.
TEST(XMLParser, refuses_utf16_with_an_unpaired_surrogate_naming_its_line)
{
    // Little-endian units, with a byte-order mark or without one.
    const auto le = [](std::initializer_list<unsigned> units, bool mark = true) {
        std::string bytes = mark ? "\xFF\xFE" : "";
        // Appends the low byte first, so 0xD83D becomes 3D D8.
        for (unsigned unit : units)
            bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        return bytes;
    };
    const auto be = [&](std::initializer_list<unsigned> units) {
        std::string bytes = le(units);
        // Swaps the mark along with the text: FF FE becomes FE FF and still matches the byte
        // order. The length is even, as each unit adds two bytes, so i + 1 stays in range.
        for (std::size_t i = 0; i < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        return bytes;
    };
    // Named so that a row reads as a document: r, t, c is "<r>" and r, e, t, c is "</r>".
    const unsigned r = '<', t = 'r', c = '>', e = '/', n = '\n', a = 'A';
    // The expected line is one more than the line breaks before the bad unit. "high at the end"
    // has its surrogate after the closed root, so the text there is checked as well. In "two
    // highs" the second has a partner, but the first does not.
    const struct
    {
        const char* name;
        std::string bytes;
        std::int32_t line; // 0: accepted
    } cases[] = {
        {"high then a letter", le({r, t, c, 0xD83D, a, r, e, t, c}), 1},
        {"low alone", le({r, t, c, n, n, 0xDE00, r, e, t, c}), 3},
        {"high at the end", le({r, t, c, r, e, t, c, n, 0xD83D}), 2},
        {"two highs", le({r, t, c, 0xD83D, 0xD83D, 0xDE00, r, e, t, c}), 1},
        {"big-endian high then a letter", be({r, t, c, n, 0xD83D, a, r, e, t, c}), 2},
        {"without a mark", le({r, t, c, 0xDE00, r, e, t, c}, false), 1},
        {"a pair", le({r, t, c, 0xD83D, 0xDE00, r, e, t, c}), 0},
        {"a big-endian pair", be({r, t, c, 0xD83D, 0xDE00, r, e, t, c}), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        VX::XMLParseError error;
        EXPECT_EQ(Parse(c.bytes, recorder, error), c.line ? E_FAIL : S_OK) << Utf8(error.text);
        if (c.line)
        {
            EXPECT_EQ(Utf8(error.text), "UTF-16 surrogate without its partner");
            EXPECT_EQ(error.line, c.line);
            // Even the "<r>" before the bad unit is not delivered: the document is refused before
            // the handler sees any of it.
            EXPECT_TRUE(recorder.events.empty());
        }
        else
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"<r>", "'\xF0\x9F\x98\x80'", "</r>"}));
    }
}

TEST(XMLParser, refuses_empty_oversized_and_too_deep_documents)
{
    Recorder recorder;
    VX::XMLParseError error;
    EXPECT_EQ(VX::ParseXMLDocument(nullptr, 0, recorder, error), E_FAIL);
    EXPECT_EQ(VX::ParseXMLDocument("", 0, recorder, error), E_FAIL);
    EXPECT_EQ(Utf8(error.text), "empty document");

    VX::XMLParseLimits limits;
    // The document below has 3 + 10 + 4 = 17 bytes, one more than allowed.
    limits.maxBytes = 16;
    EXPECT_EQ(Parse("<r>0123456789</r>", recorder, error, limits), E_FAIL);
    EXPECT_NE(Utf8(error.text).find("larger than the limit"), std::string::npos);
    // The recorder has served all the calls so far, so this also shows that the empty documents
    // delivered nothing.
    EXPECT_TRUE(recorder.events.empty());

    // Restores the default size limit; the next document has 18 bytes and would be refused for its
    // size at 16.
    limits = {};
    limits.maxDepth = 3;
    // The root counts as depth 1, so "c" is at depth 3, just within the limit.
    EXPECT_EQ(Parse("<a><b><c/></b></a>", recorder, error, limits), S_OK);
    recorder.events.clear();
    // "d" is the fourth level and stands on the second line. The elements opened before it get no
    // end events.
    EXPECT_EQ(Parse("<a>\n<b><c><d><e/></d></c></b></a>", recorder, error, limits), E_FAIL);
    EXPECT_EQ(Utf8(error.text), "elements nested deeper than 3");
    EXPECT_EQ(error.line, 2);
    // nothing is delivered after the refusal
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<a>", "'\n'", "<b>", "<c>"}));
}

TEST(XMLParser, a_throwing_handler_stops_the_parse_with_its_message)
{
    Recorder recorder;
    recorder.throwOn = "bad";
    VX::XMLParseError error;
    // The exception does not leave the parser: its text becomes the error message, and the line is
    // that of the element being handled.
    EXPECT_EQ(Parse("<r>\n\n<ok/><bad/><after/></r>", recorder, error), E_FAIL);
    EXPECT_EQ(Utf8(error.text), "Runtime Error : refused bad");
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<r>", "'\n'", "'\n'", "<ok>", "</ok>"}));
}

// The parser takes a long document in pieces: what it reports must not depend on where they end.
TEST(XMLParser, a_document_longer_than_one_piece_reads_as_one)
{
    std::string body;
    std::int32_t lines = 1;
    // Each pass adds one line, and the count starts at 1 for the "<r>" line. After N passes lines
    // is N + 1, so there are lines - 1 elements and whatever follows the body is on line lines +
    // 1.
    for (int i = 0; body.size() < 200 * 1024; ++i, ++lines)
        body += "<e a='" + std::to_string(i) + "'>text " + std::to_string(i) + "</e>\n";
    const std::string whole = "<r>\n" + body + "<last a='end'/></r>";
    Recorder recorder;
    VX::XMLParseError error;
    ASSERT_EQ(Parse(whole, recorder, error), S_OK) << Utf8(error.text);
    // Text is joined before it is searched, because one run of text may arrive as several events.
    std::string text;
    std::size_t elements = 0;
    for (const std::string& event : recorder.events)
        if (event.front() == '\'')
            text += event.substr(1, event.size() - 2);
        else if (event.rfind("<e a=", 0) == 0)
            ++elements;
    EXPECT_EQ(elements, static_cast<std::size_t>(lines - 1));
    EXPECT_NE(text.find("text 4000\n"), std::string::npos);
    // The last three events are the start of "last", its end and the end of "r".
    EXPECT_EQ(recorder.events.end()[-3], "<last a=end>");

    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } failures[] = {
        {"mismatched tag at the end", "<r>\n" + body + "</wrong>", "mismatched tag"},
        {"cut short", "<r>\n" + body, "no element found"},
    };
    // The body ends with a line break, so a wrong end tag and a missing one are both reported on
    // line lines + 1.
    for (const auto& c : failures)
    {
        Recorder failing;
        EXPECT_EQ(Parse(c.bytes, failing, error), E_FAIL) << c.name;
        EXPECT_EQ(error.line, lines + 1) << c.name;
        EXPECT_NE(Utf8(error.text).find(c.message), std::string::npos) << c.name << ": " << Utf8(error.text);
    }

    Recorder throwing;
    throwing.throwOn = "last";
    // The added line break must not move the reported line, which is where the handler threw and
    // not where the document ends.
    EXPECT_EQ(Parse(whole + "\n", throwing, error), E_FAIL);
    EXPECT_EQ(Utf8(error.text), "Runtime Error : refused last");
    EXPECT_EQ(error.line, lines + 1);
    // Missing are the start and end of "last" and the end of "r".
    EXPECT_EQ(throwing.events.size(), recorder.events.size() - 3) << "nothing is delivered after the refusal";
}

TEST(XMLParser, text_around_entities_and_line_breaks_comes_in_pieces)
{
    Recorder recorder;
    VX::XMLParseError error;
    ASSERT_EQ(Parse("<r>a &amp; b\nc</r>", recorder, error), S_OK);
    // Where the text is cut is left open: just the joined text and a count above one are checked.
    std::string joined;
    int pieces = 0;
    for (const std::string& event : recorder.events)
        if (event.front() == '\'')
        {
            joined += event.substr(1, event.size() - 2);
            ++pieces;
        }
    EXPECT_EQ(joined, "a & b\nc");
    EXPECT_GT(pieces, 1); // the loader has to join them
}

} // namespace
