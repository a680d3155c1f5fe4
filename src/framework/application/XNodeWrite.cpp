/*
 * Serialises an XNode tree as property-list XML into an Output, and can save that text to a file.
 * WriteTo hands the tree to a Writer, which walks it depth first with its own stack of open
 * containers instead of recursing, and passes keys and string values through AppendEscaped. The
 * walk ends as soon as the output counts an error, so a failed write leaves incomplete text.
 * SaveFile builds the whole document in memory first and replaces the file only if no error was
 * counted.
 */
#include "framework/application/XNode.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "platform/Files.h"

#include <cerrno>
#include <charconv>
#include <vector>

namespace VX
{

namespace
{

constexpr std::string_view FrameStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                        "<plist version=\"1.0\">\n";
constexpr std::string_view FrameEnd = "</plist>\n";
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // Bytes below 0xC2 are ASCII, continuation bytes or leads of overlong forms, and those from
    // 0xF5 up would pass U+10FFFF, so none of them can start a multi-byte sequence.
    const std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // The size test must come first: it keeps the legality check from reading past the end of a
    // cut-off sequence.
    if (length == 0 || text.size() - i < length ||
        !IsLegalUTF8(reinterpret_cast<const unsigned char*>(text.data() + i), static_cast<std::int32_t>(length)))
        return 0;
    return length;
}

// Keeps the output well-formed: the markup characters and CR (which a reader would turn into a
// line feed) as references; characters XML does not allow and broken UTF-8 as U+FFFD.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            switch (c)
            {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;
            case '\t':
            case '\n': out += c; break;
            // Tab, LF and CR have their own cases above, so this replaces just the remaining
            // control characters below 0x20.
            default: byte < 0x20 ? out += Replacement : out += c; break;
            }
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(text, i);
        // U+FFFE and U+FFFF are not characters either.
        if (length == 0 || (length == 3 && byte == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                            static_cast<unsigned char>(text[i + 2]) >= 0xBE))
        {
            out += Replacement;
            // A broken byte is skipped alone, so reading resumes at the very next one: E2 82
            // followed by '<' gives two U+FFFD and then the escaped '<', which is not swallowed.
            i += length == 0 ? 1 : length;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
}

// Holds the output by reference, so the output must outlive it. An error can leave entries on
// m_stack, so one Writer serves one Write call.
class Writer
{
public:
    Writer(XNode::Output& output, std::uint32_t options) : m_output(output), m_options(options) {}

    void Write(const XNode& root)
    {
        if (m_options & XNode::WriteFrame)
            Emit(FrameStart);
        // The root is pushed only if Open left it open. A scalar, an empty container or a volatile
        // root that is not wanted leaves the stack empty, and the loop is skipped.
        if (Writable(&root) && Open(root, 0, nullptr))
            m_stack.push_back({&root, 0});
        while (!m_stack.empty() && m_output.GetErrorCount() == 0)
        {
            Level& top = m_stack.back();
            const int next = NextWritable(*top.container, top.next);
            if (next < 0)
            {
                // The container at stack index k was opened at level k, so the closing tag gets
                // the same indent as the opening one.
                const int level = static_cast<int>(m_stack.size()) - 1;
                std::string line(static_cast<std::size_t>(level), '\t');
                line += top.container->GetType() == XNode::TypeDictionary ? "</dict>\n" : "</array>\n";
                m_stack.pop_back();
                Emit(line);
                continue;
            }
            // Saved before the child is opened, so the scan resumes behind it once its subtree is
            // done. With children A (volatile, not wanted), B and C, the first scan returns 1 and
            // next becomes 2.
            top.next = next + 1;
            const XNode* container = top.container;
            const int level = static_cast<int>(m_stack.size());
            // The level equals the number of open containers, so the deepest entry written is at
            // MaxDepth - 1. One more level counts an error and abandons the document without its
            // closing tags.
            if (level >= XNode::MaxDepth)
            {
                m_output.AddError();
                return;
            }
            const XNode& entry = *container->GetChild(next);
            if (Open(entry, level, container))
                m_stack.push_back({&entry, 0});
        }
        if ((m_options & XNode::WriteFrame) && m_output.GetErrorCount() == 0)
            Emit(FrameEnd);
    }

private:
    // An opened container whose closing tag is still due, and the index at which the search for
    // its next child starts. The pointer refers into the tree, which must not change during the
    // walk.
    struct Level
    {
        const XNode* container;
        int next;
    };

    bool Writable(const XNode* node) const
    {
        return node && (!node->IsVolatile() || (m_options & XNode::WriteVolatile));
    }

    int NextWritable(const XNode& container, int from) const
    {
        for (int i = from; i < container.GetChildCount(); ++i)
            if (Writable(container.GetChild(i)))
                return i;
        return -1;
    }

    // Writes the node, or the start of a container that has entries to write (then true).
    bool Open(const XNode& node, int level, const XNode* container)
    {
        std::string attributes;
        const std::uint32_t flags = node.GetFlags();
        if (flags & XNode::FlagVisible)
            attributes += " visible=\"true\"";
        if (flags & XNode::FlagLocked)
            attributes += " locked=\"true\"";
        if (m_options & XNode::WriteDiagnostics)
        {
            if (flags & XNode::FlagVolatile)
                attributes += " volatile=\"true\"";
            if (flags & XNode::FlagChanged)
                attributes += " dirty=\"true\"";
        }

        std::string line(static_cast<std::size_t>(level), '\t');
        const XNode::Type type = node.GetType();
        // A key is written for an entry of a dictionary, and for the root when there is no frame,
        // which keeps the root's key in a fragment. Array entries get none, even if they have a
        // key.
        const bool keyed = (level == 0 && !(m_options & XNode::WriteFrame)) ||
                           (container && container->GetType() == XNode::TypeDictionary);
        if (type != XNode::TypeNone && !node.GetKey().empty() && keyed)
        {
            line += "<key>";
            AppendEscaped(line, node.GetKey());
            line += "</key>";
        }
        bool opened = false;
        switch (type)
        {
        case XNode::TypeString:
        case XNode::TypeData:
        {
            // Data goes out as its string value with the same escaping as a string; no encoding is
            // applied here.
            const char* name = type == XNode::TypeString ? "string" : "data";
            line += '<';
            line += name;
            line += attributes;
            line += '>';
            AppendEscaped(line, node.GetStringValue());
            line += "</";
            line += name;
            line += ">\n";
            break;
        }
        case XNode::TypeBoolean:
            line += node.GetBoolean() ? "<true" : "<false";
            line += attributes;
            line += "/>\n";
            break;
        case XNode::TypeInteger:
            line += "<integer" + attributes + ">" + std::to_string(node.GetInteger()) + "</integer>\n";
            break;
        case XNode::TypeReal:
        {
            char number[128];
            // std::to_chars ignores the locale, so the decimal separator is a point everywhere:
            // 0.5 becomes 0.500000.
            const auto result = std::to_chars(number, number + sizeof number, static_cast<double>(node.GetReal()),
                                              std::chars_format::fixed, 6);
            line += "<real" + attributes + ">";
            line.append(number, result.ptr);
            line += "</real>\n";
            break;
        }
        case XNode::TypeDictionary:
        case XNode::TypeArray:
        {
            // Tests for children that will be written, not for children as such: a dictionary
            // holding just unwanted volatile entries becomes a self-closed element.
            opened = NextWritable(node, 0) >= 0;
            line += type == XNode::TypeDictionary ? "<dict" : "<array";
            line += attributes;
            line += opened ? ">\n" : "/>\n";
            break;
        }
        default:
            break;
        }
        Emit(line);
        // True obliges the caller to push the node, since the closing tag is written when it is
        // popped.
        return opened && m_output.GetErrorCount() == 0;
    }

    void Emit(std::string_view text)
    {
        if (!text.empty())
            m_output.Write(text.data(), text.size());
    }

    XNode::Output& m_output;
    const std::uint32_t m_options;
    std::vector<Level> m_stack;
};

} // namespace

std::uint32_t XNode::WriteTo(Output& output, std::uint32_t options) const
{
    // Both fields are set before the writer runs, so they are in place at the first call of
    // output.Write.
    output.m_options = options;
    output.m_node = this;
    Writer(output, options).Write(*this);
    return output.GetErrorCount();
}

int XNode::SaveFile(const std::string& path, std::uint32_t options) const
{
    OutputString output;
    if (WriteTo(output, options | WriteFrame) != 0)
    {
        WriteDebugLine("Settings not saved to " + path + ": the document is nested too deeply");
        return EIO;
    }
    std::string error;
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    if (!Platform::ReplaceFile(path, output.GetText().data(), output.GetText().size(), &error))
    {
        // Falls back to EIO when errno was not set, so a failed save cannot return 0, which means
        // success.
        const int number = errno != 0 ? errno : EIO;
        WriteDebugLine("Settings not saved: " + error);
        return number;
    }
    return 0;
}

} // namespace VX
