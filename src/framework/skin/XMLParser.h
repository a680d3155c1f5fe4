#pragma once
// One parse of a whole XML document with Expat (UTF-8, or UTF-16 with a byte-order mark),
// handing elements and text to a handler. Runs on the caller's thread; one parser per call.

#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace VX
{

// The attributes of one start element, in UTF-8 as the parser hands them over; valid only
// during the start-element call.
class XMLAttributes
{
public:
    // Expat's list: name, value, name, value, ..., null.
    explicit XMLAttributes(const char* const* list) : m_list(list) {}

    // The value of an attribute, or null when the element does not have it.
    const char* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The value as wide text; false and out unchanged when absent.
    bool GetText(std::string_view name, String& out) const;
    // Calls visit(name, value) for every attribute in document order.
    template <class F>
    void ForEach(F&& visit) const
    {
        if (m_list)
            for (const char* const* entry = m_list; entry[0]; entry += 2)
                visit(std::string_view(entry[0]), entry[1]);
    }

private:
    const char* const* m_list;
};

// Receives a document's elements in order. Names and text are UTF-8; text may come in several
// pieces (around entity references and line breaks). A handler may throw: the parse then
// stops and fails with the exception's message.
class IXMLElementHandler
{
public:
    virtual void XMLStartElement(std::string_view name, const XMLAttributes& attributes) = 0;
    virtual void XMLEndElement(std::string_view name) = 0;
    virtual void XMLCharacterData(std::string_view text) = 0;

protected:
    ~IXMLElementHandler() = default;
};

struct XMLParseError
{
    String text;
    std::int32_t line = 0;
};

// Untrusted documents are bounded; the shipped skin is 2.8 MB and nests far less deeply.
struct XMLParseLimits
{
    std::size_t maxBytes = 16u * 1024u * 1024u;
    std::uint32_t maxDepth = 256;
};

// S_OK, or E_FAIL with error filled when the document is empty, too large, too deep, not
// well-formed, or a handler threw.
VXRESULT ParseXMLDocument(const void* bytes, std::size_t length, IXMLElementHandler& handler, XMLParseError& error,
                          const XMLParseLimits& limits = {});

} // namespace VX
