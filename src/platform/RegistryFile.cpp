/*
 * Turns a registry tree into line-based text and back. The text is a header line, key lines each
 * followed by the values of that key, and a closing "end" line. ParseRegistryFile cuts the text
 * into lines, reads each through a LineCursor and fills the tree as it goes, so a failure leaves
 * the entries read before it in the tree. FormatRegistryFile walks the tree with AppendKey, and
 * its quoting and hexadecimal forms must stay in step with what LineCursor accepts.
 */
#include "platform/detail/RegistryFile.h"

#include "platform/AsciiText.h"

#include <vector>

namespace VX::Platform::detail
{

namespace
{

constexpr std::string_view Magic = "VXREG";
constexpr std::string_view Version = "1";
constexpr char HexDigits[] = "0123456789abcdef";

// Reads the tokens of one line; every reader reports what it expected in m_error.
class LineCursor
{
public:
    explicit LineCursor(std::string_view line) : m_line(line) {}

    // Skips blanks first, so after a false result the position is on a real character.
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos == m_line.size();
    }
    // Has no bounds check: call it only after AtEnd has returned false.
    char Peek() const { return m_line[m_pos]; }

    // The result is a view into the line, empty when nothing is left; no error is set, so callers
    // judge the word themselves.
    std::string_view Word()
    {
        SkipBlanks();
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t')
            ++m_pos;
        return m_line.substr(start, m_pos - start);
    }

    // Undoes AppendQuoted. On failure out may hold the part read so far, so use it only after
    // true.
    bool Quoted(std::string& out)
    {
        SkipBlanks();
        out.clear();
        if (m_pos == m_line.size() || m_line[m_pos] != '"')
            return Expected("a quoted text");
        for (++m_pos; m_pos < m_line.size(); ++m_pos)
        {
            const char c = m_line[m_pos];
            if (c == '"')
            {
                ++m_pos;
                return true;
            }
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
            // negative and be refused as a control character.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return Expected("an escape in place of a control character");
            if (c != '\\')
            {
                out += c;
                continue;
            }
            // A backslash that ends the line leaves the loop and is reported as a missing closing
            // quote.
            if (++m_pos == m_line.size())
                break;
            switch (m_line[m_pos])
            {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x':
            {
                const int high = m_pos + 1 < m_line.size() ? HexDigitValue(m_line[m_pos + 1]) : -1;
                const int low = m_pos + 2 < m_line.size() ? HexDigitValue(m_line[m_pos + 2]) : -1;
                if (high < 0 || low < 0)
                    return Expected("two hexadecimal digits after \\x");
                out += static_cast<char>(high * 16 + low);
                // Moves to the second digit; the loop's own step then passes it. For \x41 the byte
                // is 4 * 16 + 1 = 65, the letter A.
                m_pos += 2;
                break;
            }
            default: return Expected("a known escape (\\\\ \\\" \\n \\r \\t \\xHH)");
            }
        }
        return Expected("a closing quote");
    }

    // No digits at all is valid and gives an empty record, which is how AppendKey writes one.
    // "0aff" gives the two bytes 0x0A and 0xFF.
    bool Hex(std::string& out)
    {
        const std::string_view digits = Word();
        out.clear();
        if (digits.size() % 2 != 0)
            return Expected("an even number of hexadecimal digits");
        out.reserve(digits.size() / 2);
        for (std::size_t i = 0; i < digits.size(); i += 2)
        {
            const int high = HexDigitValue(digits[i]);
            const int low = HexDigitValue(digits[i + 1]);
            if (high < 0 || low < 0)
                return Expected("hexadecimal digits");
            out += static_cast<char>(high * 16 + low);
        }
        return true;
    }

    bool End() { return AtEnd() || Expected("the end of the line"); }

    const std::string& Error() const { return m_error; }

private:
    void SkipBlanks()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }
    // Returns false in every case, so readers can set the error and fail in one expression.
    // Columns count from 1.
    bool Expected(const char* what)
    {
        m_error = std::string("expected ") + what + " at column " + std::to_string(m_pos + 1);
        return false;
    }

    std::string_view m_line;
    std::size_t m_pos = 0;
    std::string m_error;
};

// Line breaks must be escaped because the parser splits the text at '\n' before it looks at
// quotes.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F)
            {
                out += "\\x";
                // The unsigned byte keeps the index within the table: 0x1F gives 1 and 15, written
                // as \x1f.
                out += HexDigits[byte >> 4];
                out += HexDigits[byte & 15];
            }
            else
                out += c;
        }
    }
    out += '"';
}

// Keys that only lead to others are implied by the deeper key lines; writing them too would make
// a deep path cost the square of its length.
void AppendKey(std::string& out, const RegistryNode& node, const std::string& path)
{
    // A key without values or sub-keys needs its own line or it would be lost; an empty root is
    // left out because it needs no line. With one value in a/b and none in a, only "a/b" is
    // written.
    if (!node.values.empty() || (node.subKeys.empty() && !path.empty()))
    {
        out += "key ";
        AppendQuoted(out, path);
        out += '\n';
    }
    // Values follow their key line and precede the sub-keys, since the parser gives each value to
    // the latest key line.
    for (const auto& [folded, entry] : node.values)
    {
        const auto& [name, value] = entry;
        const bool isString = value.kind == RegistryValueKind::String;
        out += isString ? "string " : "record ";
        AppendQuoted(out, name);
        out += ' ';
        if (isString)
            AppendQuoted(out, value.bytes);
        else
            for (const char c : value.bytes)
            {
                out += HexDigits[static_cast<unsigned char>(c) >> 4];
                out += HexDigits[static_cast<unsigned char>(c) & 15];
            }
        out += '\n';
    }
    for (const auto& [folded, sub] : node.subKeys)
        AppendKey(out, *sub, path.empty() ? sub->name : path + "/" + sub->name);
}

} // namespace

// Values join those already in the tree, and a name already present under the same key counts as
// given twice.
bool ParseRegistryFile(std::string_view text, RegistryTree& tree, std::string& error)
{
    if (text.size() > MaxRegistryFileSize)
    {
        error = "larger than " + std::to_string(MaxRegistryFileSize) + " bytes";
        return false;
    }
    std::size_t lineNumber = 0;
    const auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };

    bool sawHeader = false;
    bool sawEnd = false;
    RegistryNode* key = nullptr;
    std::vector<std::string_view> steps;
    std::string path, name, bytes, splitError;
    std::size_t pos = 0;
    while (pos < text.size())
    {
        std::size_t eol = text.find('\n', pos);
        // The last line may lack a newline; pos then passes the end of the text and the loop
        // stops.
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        // Accepts lines that end in "\r\n" as well.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        LineCursor cursor(line);
        // Blank lines and # lines are skipped anywhere, even before the header and after "end",
        // but still count in the line numbers of errors.
        if (cursor.AtEnd() || cursor.Peek() == '#')
            continue;
        if (sawEnd)
            return fail("text after \"end\"");
        const std::string_view word = cursor.Word();
        if (!sawHeader)
        {
            if (word != Magic)
                return fail("not a registry store (no \"VXREG\" header)");
            if (cursor.Word() != Version)
                return fail("unknown store version");
            if (!cursor.End())
                return fail(cursor.Error());
            sawHeader = true;
        }
        else if (word == "key")
        {
            if (!cursor.Quoted(path) || !cursor.End())
                return fail(cursor.Error());
            if (!SplitRegistryPath(path, steps, splitError))
                return fail(splitError);
            // Stays the current key until the next key line. Each path starts at the root, not at
            // the key before it.
            key = tree.Find(steps, true);
        }
        else if (word == "string" || word == "record")
        {
            const bool isString = word == "string";
            if (!key)
                return fail("value before any key");
            if (!cursor.Quoted(name) || !(isString ? cursor.Quoted(bytes) : cursor.Hex(bytes)) || !cursor.End())
                return fail(cursor.Error());
            // The slot is looked up by the folded name, so "Size" and "size" collide; the name as
            // written is stored beside the value.
            const auto [slot, added] = key->values.try_emplace(FoldRegistryName(name));
            if (!added)
                return fail("value \"" + name + "\" given twice");
            slot->second = {name, {isString ? RegistryValueKind::String : RegistryValueKind::Record, bytes}};
        }
        else if (word == "end")
        {
            if (!cursor.End())
                return fail(cursor.Error());
            sawEnd = true;
        }
        else
            return fail("unknown line \"" + std::string(word.substr(0, 32)) + "\"");
    }
    // Reached when the text is empty or holds only blank and # lines, so no line number is given.
    if (!sawHeader)
    {
        error = "not a registry store (empty)";
        return false;
    }
    // Catches a file cut off exactly between two lines, where every remaining line still reads
    // well.
    if (!sawEnd)
        return fail("cut short: no \"end\" line");
    return true;
}

// An empty tree gives just the header and "end" lines, which ParseRegistryFile accepts.
std::string FormatRegistryFile(const RegistryTree& tree)
{
    std::string out;
    out += Magic;
    out += ' ';
    out += Version;
    out += '\n';
    AppendKey(out, tree.Root(), std::string());
    out += "end\n";
    return out;
}

} // namespace VX::Platform::detail
