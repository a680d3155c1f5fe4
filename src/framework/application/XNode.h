#pragma once
// One node of a settings document: a tree of keyed values kept as an XML property list, with its
// reader and writer. A node may be held by several containers and is deleted with its last
// holder; a root (no holder) belongs to whoever made or loaded it. UI thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VX
{

class XNode
{
public:
    enum Type : std::uint32_t
    {
        TypeNone = 0,
        TypeString = 1,
        TypeBoolean = 2,
        TypeInteger = 3,
        TypeReal = 4,
        TypeDictionary = 5,
        TypeArray = 6,
        TypeData = 7,
    };

    // Flag word bits above the type.
    static constexpr std::uint32_t FlagTypeMask = 0x0F;
    static constexpr std::uint32_t FlagChanged = 0x10;
    static constexpr std::uint32_t FlagVolatile = 0x20; // not written, never marks a holder changed
    static constexpr std::uint32_t FlagVisible = 0x40;
    static constexpr std::uint32_t FlagLocked = 0x80;

    // GetNodeByPath flags.
    static constexpr std::uint32_t PathCreate = 1;
    static constexpr std::uint32_t PathCreateVolatile = 2;
    static constexpr std::uint32_t PathRemove = 4;

    // WriteTo options.
    static constexpr std::uint32_t WriteFrame = 1;
    static constexpr std::uint32_t WriteDiagnostics = 2;
    static constexpr std::uint32_t WriteVolatile = 4;

    // Levels of the writer, the loader and the change walk; the root is level 0.
    static constexpr int MaxDepth = 64;
    // Larger documents are refused by the loader.
    static constexpr std::size_t MaxDocumentSize = 1u << 20;
    // No array grows beyond this many entries.
    static constexpr std::size_t MaxEntries = 1u << 20;

    // The byte sink of the writer. A sink that cannot take bytes counts an error; the writer
    // stops at the next node once errors are counted.
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void Write(const char* bytes, std::size_t length) = 0;

        std::uint32_t GetOptions() const { return m_options; }
        const XNode* GetNode() const { return m_node; }
        std::uint32_t GetErrorCount() const { return m_errors; }
        void AddError() { ++m_errors; }

    private:
        friend class XNode;
        std::uint32_t m_options = 0;
        const XNode* m_node = nullptr;
        std::uint32_t m_errors = 0;
    };

    class OutputString final : public Output
    {
    public:
        void Write(const char* bytes, std::size_t length) override { m_text.append(bytes, length); }
        const std::string& GetText() const { return m_text; }

    private:
        std::string m_text;
    };

    // Appended to container when it is a dictionary or an array; otherwise unattached.
    explicit XNode(XNode* container = nullptr, Type type = TypeNone);
    // Only a node without holders is deleted from outside; entries go with their last holder.
    ~XNode();
    XNode(const XNode&) = delete;
    XNode& operator=(const XNode&) = delete;

    // ---- type and flags
    Type GetType() const { return static_cast<Type>(m_flags & FlagTypeMask); }
    bool IsContainer() const { return GetType() == TypeDictionary || GetType() == TypeArray; }
    // 1 when the type changed (the old value is freed), 0 when it was the type already.
    int SetType(Type type);
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsChanged() const { return (m_flags & FlagChanged) != 0; }
    bool IsVolatile() const { return (m_flags & FlagVolatile) != 0; }
    // Visible, locked and volatile; the type and the changed mark have their own calls.
    void SetFlag(std::uint32_t flag, bool set);
    // Setting climbs to every holder up to the root (not from a volatile or changed node);
    // clearing walks the whole tree below.
    void SetChanged(bool changed);

    // ---- key
    const std::string& GetKey() const { return m_key; }
    std::uint32_t GetKeyHash() const { return m_keyHash; }
    void SetKey(const char* bytes, std::size_t length);
    void SetKey(std::string_view key) { SetKey(key.data(), key.size()); }
    static std::uint32_t HashKey(const char* bytes, std::size_t length);

    // ---- values
    // Freed and of the new type: the value of that type starts empty, 0 or false.
    void SetInteger(std::int32_t value);
    void SetBoolean(bool value);
    void SetReal(float value);
    void SetString(std::string_view text);
    // Applies text to the value by its type: strings append, data is replaced, booleans are
    // true for "true" in any case, integers read decimal, "0x" hexadecimal or leading-0 octal
    // (saturating at 32 bits), reals read in the C locale (saturating at the float range).
    // Marks the node changed. length 0 reads up to the first zero byte.
    void AppendValueText(const char* bytes, std::size_t length);
    void AppendValueText(std::string_view text);

    std::int32_t GetInteger() const { return m_integer; }
    bool GetBoolean() const { return m_boolean; }
    float GetReal() const { return m_real; }
    // The text of a string or data node; empty for any other.
    const std::string& GetStringValue() const;

    // ---- entries of dictionaries and arrays
    int GetChildCount() const { return IsContainer() ? static_cast<int>(m_entries.size()) : 0; }
    int CountChildren(bool includeVolatile) const;
    // None when out of range or the entry is empty.
    XNode* GetChild(int index) const;
    // First entry whose key equals key after case folding.
    XNode* FindChild(const char* key, std::size_t length) const;
    XNode* FindChild(std::string_view key) const { return FindChild(key.data(), key.size()); }
    // Appends this node to a dictionary or array; false for any other container, or when it
    // would make the node hold itself.
    bool AppendTo(XNode& container);
    // The first occurrence; the node is deleted when this was its last holder.
    void RemoveChild(XNode* node);
    // Arrays and dictionaries: entry index goes (later entries move down); false when out of range.
    bool RemoveChildAt(int index);
    // Arrays: grows with empty entries up to index + 1 and stores node there (it may be null).
    bool SetArrayItem(int index, XNode* node);
    // Arrays: growing adds empty entries, shrinking removes from the end.
    bool ResizeArray(int count);
    int GetHolderCount() const { return static_cast<int>(m_holders.size()); }

    // ---- paths: "a.b[2].c"; keys match without regard to case
    XNode* GetNodeByPath(std::string_view path, std::uint32_t flags = 0);

    // ---- reading and writing
    // The error count of the output (the writer stops at the first error).
    std::uint32_t WriteTo(Output& output, std::uint32_t options) const;
    // Written to a new file beside path that then replaces it; 0 or an error number. The old
    // file stays as it was unless the whole document was written.
    int SaveFile(const std::string& path, std::uint32_t options) const;
    // The root of the document, or none when the text is not a well-formed property list; the
    // error is written as a debug line and, with errorNode, stored there as its text. length 0
    // reads up to the first zero byte.
    static std::unique_ptr<XNode> LoadFromText(const char* text, std::size_t length, const char* path,
                                               XNode* errorNode = nullptr);
    // None for a missing, empty, oversized or unreadable file or a parse error; problem (when
    // given) then says which.
    static std::unique_ptr<XNode> LoadFile(const std::string& path, std::string* problem = nullptr);

private:
    void FreeValue();
    void MarkContainerChanged(const XNode& entry);
    void AddHolder(XNode& container) { m_holders.push_back(&container); }
    // Drops container from the holders; true when the node is to be deleted.
    bool DropHolder(const XNode& container);
    bool IsBelow(const XNode& node) const;
    void ClearChangedBelow();

    std::vector<XNode*> m_holders;
    std::uint32_t m_flags = 0;
    std::string m_key;
    std::uint32_t m_keyHash = 0;
    std::string m_text;             // string and data
    std::vector<XNode*> m_entries;  // dictionary and array; array entries may be null
    std::int32_t m_integer = 0;
    float m_real = 0;
    bool m_boolean = false;
};

} // namespace VX
