/*
 * Turns a whole XML document in memory into calls on a handler, with Expat doing the parsing.
 * ParseXMLDocument turns away empty, oversized and wrongly paired UTF-16 input before a parser
 * exists, then runs an ExpatSession, which feeds the bytes in pieces and relays Expat's callbacks.
 * The session's stop reason ties the two sides together: once a throwing handler or too deep a
 * nesting has set it, later callbacks no longer reach the handler, and Run reports that reason
 * instead of Expat's own error.
 */
#include "framework/skin/XMLParser.h"

#include "framework/core/StringConversion.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace VX
{

namespace
{

// Without measuring text first: elements of a skin are looked up by dozens of names.
bool NameEquals(std::string_view name, const char* text)
{
    // Both strings advance together. If text is the shorter one, its terminator differs from c and
    // ends the loop, so nothing behind it is read; name must hold no null character itself.
    for (char c : name)
        if (*text++ != c)
            return false;
    // The name is used up here, and text must end as well: "id" does not match "idx".
    return *text == 0;
}

} // namespace

const char* XMLAttributes::Find(std::string_view name) const
{
    if (!m_list)
        return nullptr;
    for (const char* const* entry = m_list; entry[0]; entry += 2)
        if (NameEquals(name, entry[0]))
            return entry[1];
    return nullptr;
}

bool XMLAttributes::GetText(std::string_view name, String& out) const
{
    const char* value = Find(name);
    if (!value)
        return false;
    (void)out.AssignFromUtf8(value, -1);
    return true;
}

namespace
{

// One parser for one parse. Expat keeps this object's address as its user data and the destructor
// frees the parser, so a copy would get no callbacks and free the parser twice.
class ExpatSession
{
public:
    static constexpr std::size_t kPieceBytes = 64u * 1024u;

    ExpatSession(IXMLElementHandler& handler, const XMLParseLimits& limits)
        : m_handler(handler), m_limits(limits), m_parser(XML_ParserCreate(nullptr))
    {
        // A constructor cannot answer a failure, so the null parser stays and Run reports it as
        // out of memory.
        if (!m_parser)
            return;
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &ExpatSession::OnStart, &ExpatSession::OnEnd);
        XML_SetCharacterDataHandler(m_parser, &ExpatSession::OnText);
    }
    ~ExpatSession()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }
    ExpatSession(const ExpatSession&) = delete;
    ExpatSession& operator=(const ExpatSession&) = delete;

    VXRESULT Run(const char* bytes, std::size_t length, XMLParseError& error)
    {
        if (!m_parser)
            return Fail(error, "out of memory", 0);
        // Fed in pieces through the parser's own buffer: handed whole, it would copy the whole
        // document into a buffer as large (the shipped skin is over a megabyte).
        XML_Status status = XML_STATUS_OK;
        std::size_t done = 0;
        // With 150000 bytes the pieces are 65536, 65536 and 18928; only the third is marked as
        // last, which lets Expat report a document that breaks off early.
        do
        {
            const std::size_t piece = std::min(length - done, kPieceBytes);
            const bool last = done + piece == length;
            void* buffer = XML_GetBuffer(m_parser, static_cast<int>(piece));
            if (!buffer)
            {
                if (m_stopReason.empty())
                    return Fail(error, XML_ErrorString(XML_GetErrorCode(m_parser)),
                                static_cast<std::int32_t>(XML_GetCurrentLineNumber(m_parser)));
                break;
            }
            std::memcpy(buffer, bytes + done, piece);
            done += piece;
            status = XML_ParseBuffer(m_parser, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE);
        } while (status == XML_STATUS_OK && done < length);
        // Asked before the status: a stopped parser also answers an error, but its text would say
        // only that parsing was aborted.
        if (!m_stopReason.empty())
            return Fail(error, m_stopReason, m_stopLine);
        if (status != XML_STATUS_OK)
            return Fail(error, XML_ErrorString(XML_GetErrorCode(m_parser)),
                        static_cast<std::int32_t>(XML_GetCurrentLineNumber(m_parser)));
        return S_OK;
    }

private:
    static VXRESULT Fail(XMLParseError& error, const std::string& text, std::int32_t line)
    {
        error.text.AssignFromNarrow(text.c_str(), -1);
        error.line = line;
        return E_FAIL;
    }

    // Handlers must not unwind through the parser's C frames: an exception stops the parser.
    template <class F>
    void Guarded(F&& call)
    {
        // Expat may still deliver a few callbacks after being stopped; the handler must not see
        // them after it has failed.
        if (!m_stopReason.empty())
            return;
        try
        {
            call();
        }
        catch (const std::exception& e)
        {
            // An empty message needs a substitute, because a non-empty m_stopReason is what marks
            // the parse as stopped.
            Stop(*e.what() ? e.what() : "handler failed");
        }
        catch (...)
        {
            Stop("handler failed");
        }
    }

    void Stop(std::string reason)
    {
        m_stopReason = std::move(reason);
        m_stopLine = static_cast<std::int32_t>(XML_GetCurrentLineNumber(m_parser));
        XML_StopParser(m_parser, XML_FALSE);
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<ExpatSession*>(data);
        if (!self->m_stopReason.empty())
            return;
        // The root counts as depth 1, so with the default limit of 256 the 257th level stops the
        // parse before the handler hears of that element.
        if (++self->m_depth > self->m_limits.maxDepth)
        {
            self->Stop("elements nested deeper than " + std::to_string(self->m_limits.maxDepth));
            return;
        }
        self->Guarded([&] { self->m_handler.XMLStartElement(name, XMLAttributes(attributes)); });
    }

    static void XMLCALL OnEnd(void* data, const XML_Char* name)
    {
        auto* self = static_cast<ExpatSession*>(data);
        --self->m_depth;
        self->Guarded([&] { self->m_handler.XMLEndElement(name); });
    }

    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        auto* self = static_cast<ExpatSession*>(data);
        self->Guarded([&] {
            self->m_handler.XMLCharacterData(std::string_view(text, static_cast<std::size_t>(length)));
        });
    }

    IXMLElementHandler& m_handler;
    // A reference is enough: the session lives inside ParseXMLDocument's call, and even a
    // defaulted argument lasts that long.
    const XMLParseLimits& m_limits;
    XML_Parser m_parser;
    std::uint32_t m_depth = 0;
    std::string m_stopReason;
    std::int32_t m_stopLine = 0;
};

} // namespace

VXRESULT ParseXMLDocument(const void* bytes, std::size_t length, IXMLElementHandler& handler, XMLParseError& error,
                          const XMLParseLimits& limits)
{
    error = XMLParseError();
    if (!bytes || length == 0)
    {
        error.text = L"empty document";
        return E_FAIL;
    }
    // The second bound holds even when a caller raises maxBytes, since Expat takes its sizes as
    // int.
    if (length > limits.maxBytes || length > 0x7FFFFFFFu)
    {
        error.text = String::Format(L"document of %I64u bytes is larger than the limit of %I64u",
                                    static_cast<std::uint64_t>(length), static_cast<std::uint64_t>(limits.maxBytes));
        return E_FAIL;
    }
    if (const std::int32_t line = FindUnpairedSurrogateLine(bytes, length))
    {
        error.text = L"UTF-16 surrogate without its partner";
        error.line = line;
        return E_FAIL;
    }
    ExpatSession session(handler, limits);
    return session.Run(static_cast<const char*>(bytes), length, error);
}

} // namespace VX
