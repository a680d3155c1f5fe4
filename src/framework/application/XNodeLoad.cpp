/*
 * Builds a node tree from property list text as Expat reports its tags and characters. LoadFile
 * reads the file and passes its bytes to LoadFromText, which refuses unsuitable text, parses the
 * rest in one call and then either takes the root from the Loader or discards everything built.
 * The Loader keeps a stack of levels, one for each open container plus the outermost. Text gathers
 * in the top level until the next tag, then becomes the key of a node without a type or the value
 * of one that has a type.
 */
#include "framework/application/XNode.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "platform/Files.h"

#include <expat.h>

#include <cstring>
#include <vector>

namespace VX
{

namespace
{

// expected is in lower case.
bool NameIs(const XML_Char* name, const char* expected)
{
    // The loop stops at the end of the shorter name, so both must have ended for a match:
    // "dictionary" does not pass for "dict". Only ASCII letters are folded, whatever the locale.
    for (; *name && *expected; ++name, ++expected)
    {
        const char c = *name >= 'A' && *name <= 'Z' ? static_cast<char>(*name + ('a' - 'A')) : *name;
        if (c != *expected)
            return false;
    }
    return *name == 0 && *expected == 0;
}

bool ValueIsTrue(const XML_Char* value)
{
    return NameIs(value, "true");
}

// Builds the tree while Expat reads the text. Each level is one container's entries; its
// current node is the entry being read, which takes text while inside a key or value element.
class Loader
{
public:
    // One level exists from the start and OnEnd does not pop it, so m_levels.back() is valid in
    // every handler.
    explicit Loader(XML_Parser parser) : m_parser(parser) { m_levels.emplace_back(); }

    ~Loader() { Discard(); }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Loader*>(data)->OnStart(name, attributes);
    }
    static void XMLCALL End(void* data, const XML_Char* name) { static_cast<Loader*>(data)->OnEnd(name); }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        static_cast<Loader*>(data)->OnText(text, length);
    }
    // A settings document has no use for entities of its own; refusing them keeps expansion out.
    static void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                          const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<Loader*>(data)->Abort("entity declarations are not allowed");
    }

    const std::string& GetAbortReason() const { return m_abortReason; }

    // The finished tree; nodes that found no place in it are deleted.
    std::unique_ptr<XNode> TakeRoot()
    {
        // Elements that follow the root at the outermost level have no container, so they belong
        // to no tree and would leak if not deleted here.
        for (XNode* node : m_orphans)
            if (node != m_root)
                delete node;
        m_orphans.clear();
        std::unique_ptr<XNode> root(m_root);
        // With the root and the orphan list cleared, the destructor's Discard cannot delete the
        // tree that was handed out.
        m_root = nullptr;
        return root;
    }

    // Deletes whatever was built.
    void Discard()
    {
        // The root is among the orphans, and attached nodes go with their holders, so this loop
        // reaches the whole tree.
        for (XNode* node : m_orphans)
            delete node;
        m_orphans.clear();
        m_root = nullptr;
    }

private:
    struct Level
    {
        XNode* node = nullptr;
        bool takesText = false;
        bool hasText = false;
        std::string text;
    };

    void OnStart(const XML_Char* name, const XML_Char** attributes)
    {
        // Gathered text is applied before this tag can give the node a type, since the type
        // decides whether the text is a key or a value.
        Flush(m_levels.back());
        // The stack holds one level more than there are open containers, so with 64 containers
        // open the next start tag ends the parse.
        if (static_cast<int>(m_levels.size()) > XNode::MaxDepth)
            return Abort("nesting deeper than 64 levels");
        Level& level = m_levels.back();
        // A node left from a key or from "plist" has no type yet and is used again, so a key and
        // its value share one node, and the first container in "plist" becomes the root.
        if (!level.node)
        {
            // The current node of the level below is the container that opened this one.
            XNode* container = m_levels.size() > 1 ? m_levels[m_levels.size() - 2].node : nullptr;
            auto node = std::make_unique<XNode>();
            if (container && container->IsContainer())
            {
                if (!node->AppendTo(*container))
                    return Abort("too many entries");
                level.node = node.release();
            }
            else
            {
                // A node with no place in the tree is kept only as the root.
                level.node = node.release();
                m_orphans.push_back(level.node);
                if (!m_root)
                    m_root = level.node;
            }
            level.takesText = false;
        }
        XNode& node = *level.node;
        // Expat passes names and values in turn, ended by a null pointer. They apply to the
        // current node, so attributes on a key and on its value land on the same node.
        for (const XML_Char** attribute = attributes; attribute[0] && attribute[1]; attribute += 2)
        {
            if (NameIs(attribute[0], "visible"))
                node.SetFlag(XNode::FlagVisible, ValueIsTrue(attribute[1]));
            else if (NameIs(attribute[0], "locked"))
                node.SetFlag(XNode::FlagLocked, ValueIsTrue(attribute[1]));
        }
        // A tag with any other name sets no type, so its node stays current and the next element
        // takes it over.
        if (NameIs(name, "plist"))
            level.takesText = false;
        else if (NameIs(name, "key"))
            level.takesText = true;
        else if (NameIs(name, "dict") || NameIs(name, "array"))
        {
            node.SetType(NameIs(name, "dict") ? XNode::TypeDictionary : XNode::TypeArray);
            // Push last: level refers into m_levels and may dangle once the vector grows.
            m_levels.emplace_back();
        }
        else if (NameIs(name, "integer") || NameIs(name, "real") || NameIs(name, "string") || NameIs(name, "data"))
        {
            node.SetType(NameIs(name, "integer") ? XNode::TypeInteger
                         : NameIs(name, "real")  ? XNode::TypeReal
                         : NameIs(name, "string") ? XNode::TypeString
                                                  : XNode::TypeData);
            level.takesText = true;
        }
        else if (NameIs(name, "true"))
        {
            node.SetType(XNode::TypeBoolean);
            node.AppendValueText("true");
        }
        else if (NameIs(name, "false"))
        {
            node.SetType(XNode::TypeBoolean);
            node.SetBoolean(false);
        }
    }

    void OnEnd(const XML_Char* name)
    {
        Flush(m_levels.back());
        // The closing "plist" normally finds just the outermost level, which the size test keeps.
        if ((NameIs(name, "plist") || NameIs(name, "dict") || NameIs(name, "array")) && m_levels.size() > 1)
            m_levels.pop_back();
        Level& level = m_levels.back();
        level.takesText = false;
        // After a key the node still has no type and stays current for its value. After a value it
        // is finished, and the next element starts a new node.
        if (level.node && level.node->GetType() != XNode::TypeNone)
            level.node = nullptr;
    }

    void OnText(const XML_Char* text, int length)
    {
        Level& level = m_levels.back();
        // This drops the line breaks and indentation between elements.
        if (!level.node || !level.takesText)
            return;
        // Expat hands text over in pieces (around references, at buffer ends): numbers and keys
        // are read from the whole text.
        level.text.append(text, static_cast<std::size_t>(length));
        level.hasText = true;
    }

    void Flush(Level& level)
    {
        if (!level.hasText)
            return;
        if (level.node)
        {
            // For a key "size" followed by the integer 12, the first flush finds no type and sets
            // the key; the second finds TypeInteger and parses "12".
            if (level.node->GetType() == XNode::TypeNone)
                level.node->SetKey(level.text);
            else
                level.node->AppendValueText(std::string_view(level.text));
        }
        level.text.clear();
        level.hasText = false;
    }

    void Abort(const char* reason)
    {
        // The first reason is kept, even if a handler aborts again before the parser stops.
        if (m_abortReason.empty())
            m_abortReason = reason;
        // XML_FALSE makes the stop final, and XML_Parse then reports an error, which leads
        // LoadFromText to discard the tree.
        XML_StopParser(m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    std::vector<Level> m_levels;
    XNode* m_root = nullptr;
    std::vector<XNode*> m_orphans; // unattached nodes, the root among them
    std::string m_abortReason;
};

} // namespace

std::unique_ptr<XNode> XNode::LoadFromText(const char* text, std::size_t length, const char* path,
                                           XNode* errorNode)
{
    if (length == 0 && text)
        length = std::strlen(text);
    const char* where = path ? path : "XML Load Error";
    const auto fail = [&](const std::string& error, unsigned long line) {
        if (errorNode)
            errorNode->SetString("XML Load Error \"" + error + "\" line " + std::to_string(line));
        WriteDebugLine(std::string(where) + ":" + std::to_string(line) + ": " + error);
    };
    // The size limit of 1048576 bytes also keeps the later cast of length to int in range.
    if (!text || length > MaxDocumentSize)
    {
        fail(text ? "document larger than " + std::to_string(MaxDocumentSize) + " bytes" : "no text", 0);
        return nullptr;
    }
    if (const std::int32_t line = FindUnpairedSurrogateLine(text, length))
    {
        fail("UTF-16 surrogate without its partner", static_cast<unsigned long>(line));
        return nullptr;
    }

    const XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
    {
        fail("out of memory", 0);
        return nullptr;
    }
    std::unique_ptr<XNode> root;
    {
        // The inner block destroys the loader, which holds the parser handle, before the parser is
        // freed.
        Loader loader(parser);
        XML_SetUserData(parser, &loader);
        XML_SetElementHandler(parser, &Loader::Start, &Loader::End);
        XML_SetCharacterDataHandler(parser, &Loader::Text);
        XML_SetEntityDeclHandler(parser, &Loader::EntityDeclaration);
        // XML_TRUE marks this as the last piece, so an element still open at the end is an error.
        const bool parsed = XML_Parse(parser, text, static_cast<int>(length), XML_TRUE) == XML_STATUS_OK;
        if (!parsed)
        {
            // After an abort Expat's own message would say only that parsing was stopped, so the
            // handler's reason comes first.
            const std::string error = !loader.GetAbortReason().empty()
                                          ? loader.GetAbortReason()
                                          : std::string(XML_ErrorString(XML_GetErrorCode(parser)));
            fail(error, XML_GetCurrentLineNumber(parser));
            loader.Discard();
        }
        else
            root = loader.TakeRoot();
    }
    XML_ParserFree(parser);
    // Building the tree set changed marks through the same calls an edit uses; a loaded document
    // starts without them.
    if (root)
        root->SetChanged(false);
    return root;
}

std::unique_ptr<XNode> XNode::LoadFile(const std::string& path, std::string* problem)
{
    const auto fail = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    std::string text;
    const Platform::ReadWholeStatus read = Platform::ReadWholeFile(path, MaxDocumentSize, text);
    // A file that cannot be opened is told only through problem, with no debug line.
    if (read == Platform::ReadWholeStatus::CannotOpen)
        return fail(Platform::GetPathKind(path) == Platform::PathKind::Folder ? "a folder" : "cannot be opened");
    // Empty text has to stop here, since LoadFromText takes length 0 as a request to measure the
    // text itself.
    if (read != Platform::ReadWholeStatus::Ok || text.empty())
    {
        using enum Platform::ReadWholeStatus;
        const std::string why = read == CannotRead ? "cannot be read"
                                : text.empty()     ? "is empty"
                                                   : "larger than " + std::to_string(MaxDocumentSize) + " bytes";
        WriteDebugLine(path + ": " + why);
        return fail(why);
    }
    XNode error(nullptr, TypeString);
    std::unique_ptr<XNode> root = LoadFromText(text.data(), text.size(), path.c_str(), &error);
    // LoadFromText has already written the debug line, so its message is only passed on.
    if (!root)
        return fail(error.GetStringValue());
    return root;
}

} // namespace VX
