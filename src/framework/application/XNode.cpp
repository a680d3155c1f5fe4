/*
 * Keeps a tree of typed, keyed values in which links run both ways: a container lists its entries
 * and an entry lists its holders, once for each place it fills. The append, store and remove calls
 * update both lists together, and a node is deleted when its last holder lets go. Changes climb
 * the holder lists through SetChanged, while volatile nodes stay out of that. GetNodeByPath walks
 * down by name and index, and can create nodes on the way or remove the one it finds. The walks up
 * and down end because the tree is kept free of loops.
 */
#include "framework/application/XNode.h"
#include "framework/core/StringConversion.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace VX
{

namespace
{

// Setting bit 0x20 folds ASCII letters, so 'A' (0x41) becomes 97. SameKey must fold the same way,
// or FindChild would reject equal keys by their hash. Bytes from 0x80 up come out negative.
int Fold(unsigned char c)
{
    return static_cast<signed char>(c | 0x20);
}

bool SameKey(const std::string& key, const char* bytes, std::size_t length)
{
    if (key.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(key[i]) | 0x20) != (static_cast<unsigned char>(bytes[i]) | 0x20))
            return false;
    return true;
}

// A character that is no digit is worth more than any base, which ends the digits.
int DigitValue(char c)
{
    const int value = Platform::HexDigitValue(c);
    return value < 0 ? 99 : value;
}

// Decimal, "0x" hexadecimal or leading-0 octal, as a 32-bit integer: a value out of range
// saturates, as a 32-bit "long" does.
std::int32_t ParseInteger(std::string_view text)
{
    // "0x1F" gives 31, "010" gives 8 and "-0x10" gives -16. A bare "0x" fails the hexadecimal
    // test, is read as octal and stops at the 'x' with 0, as does text without digits.
    std::size_t i = 0;
    while (i < text.size() && Platform::IsAsciiBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) < 16)
    {
        base = 16;
        i += 2;
    }
    else if (i < text.size() && text[i] == '0')
        base = 8;
    // Capping at 2^32 in every round keeps the 64-bit product from overflowing however many digits
    // follow. The cap lies beyond both 32-bit ends, so the final clamp still sees the excess:
    // "4294967295" becomes 2147483647.
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t(1) << 32;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i)
        value = std::min(limit, value * base + DigitValue(text[i]));
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// As "%f" of scanf in the C locale; false when no number starts the text. A finite value
// beyond the float range saturates instead of being converted.
bool ParseReal(std::string_view text, float& out)
{
    // A string_view need not end in a zero byte, which strtod_l relies on, hence the copy.
    const std::string terminated(text);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, ClassicLocale());
    if (end == terminated.c_str())
        return false;
    // Converting a finite double outside the float range is undefined, so "1e39" becomes FLT_MAX
    // here. Infinities and NaN skip this branch and convert as they are.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        out = value < 0 ? -FLT_MAX : FLT_MAX;
    else
        out = static_cast<float>(value);
    return true;
}

bool ParseIndex(std::string_view& rest, std::size_t& index)
{
    index = 0;
    std::size_t i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
    {
        // The limit is tested after each digit, so index cannot overflow. "12].c" gives 12 and
        // leaves "].c"; no digits at all give index 0. On failure rest is not moved.
        index = index * 10 + static_cast<std::size_t>(rest[i] - '0');
        if (index >= XNode::MaxEntries)
            return false;
    }
    rest.remove_prefix(i);
    return true;
}

} // namespace

// When the container refuses the node, nothing is reported; the node just has no holder and stays
// with its maker.
XNode::XNode(XNode* container, Type type) : m_flags(type & FlagTypeMask)
{
    if (container)
        AppendTo(*container);
}

XNode::~XNode()
{
    // A node deleted while still held leaves no dangling entry behind.
    for (XNode* holder : m_holders)
    {
        // An array keeps an empty slot so that the later indexes stay valid, while a dictionary
        // closes the gap.
        auto& table = holder->m_entries;
        std::replace(table.begin(), table.end(), this, static_cast<XNode*>(nullptr));
        if (holder->GetType() == TypeDictionary)
            table.erase(std::remove(table.begin(), table.end(), nullptr), table.end());
    }
    // Entries go with their last holder.
    std::vector<XNode*> entries;
    entries.swap(m_entries);
    for (XNode* entry : entries)
        if (entry && entry->DropHolder(*this))
            delete entry;
}

// ---- type and flags

int XNode::SetType(Type type)
{
    // Only the value goes: key, holders and the other flags survive. The changed mark is set here
    // only if FreeValue drops a non-volatile entry, so the value setters set it themselves.
    if (GetType() == (type & FlagTypeMask))
        return 0;
    FreeValue();
    m_flags = (m_flags & ~FlagTypeMask) | (type & FlagTypeMask);
    return 1;
}

void XNode::FreeValue()
{
    m_text.clear();
    m_text.shrink_to_fit();
    m_integer = 0;
    m_real = 0;
    m_boolean = false;
    std::vector<XNode*> entries;
    entries.swap(m_entries);
    bool removed = false;
    for (XNode* entry : entries)
    {
        if (!entry)
            continue;
        // Volatility is read before DropHolder, because the entry may be deleted right after it.
        removed = removed || !entry->IsVolatile();
        if (entry->DropHolder(*this))
            delete entry;
    }
    if (removed)
        SetChanged(true);
}

void XNode::SetFlag(std::uint32_t flag, bool set)
{
    flag &= FlagVisible | FlagLocked | FlagVolatile;
    m_flags = set ? (m_flags | flag) : (m_flags & ~flag);
}

void XNode::SetChanged(bool changed)
{
    if (!changed)
    {
        ClearChangedBelow();
        return;
    }
    // A node already changed ends the climb, since its holders were marked when it was or when it
    // was attached. This also stops a holder reached by two routes from being climbed twice.
    std::vector<XNode*> pending{this};
    while (!pending.empty())
    {
        XNode* node = pending.back();
        pending.pop_back();
        if (node->IsChanged() || node->IsVolatile())
            continue;
        node->m_flags |= FlagChanged;
        pending.insert(pending.end(), node->m_holders.begin(), node->m_holders.end());
    }
}

void XNode::ClearChangedBelow()
{
    // Volatile entries are cleared too, and a shared node is visited once for each route to it.
    std::vector<XNode*> pending{this};
    while (!pending.empty())
    {
        XNode* node = pending.back();
        pending.pop_back();
        node->m_flags &= ~FlagChanged;
        for (XNode* entry : node->m_entries)
            if (entry)
                pending.push_back(entry);
    }
}

void XNode::MarkContainerChanged(const XNode& entry)
{
    if (!entry.IsVolatile())
        SetChanged(true);
}

// ---- key

std::uint32_t XNode::HashKey(const char* bytes, std::size_t length)
{
    std::uint32_t hash = 0;
    int previous = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const int folded = Fold(static_cast<unsigned char>(bytes[i]));
        // Multiplying by the previous character makes order count: "ab" gives 98 * 1 + 99 * 98 =
        // 9800, "ba" gives 99 * 1 + 98 * 99 = 9801. Negative products wrap in the unsigned sum.
        hash += static_cast<std::uint32_t>((folded + 1) * (previous + 1));
        previous = folded;
    }
    return hash;
}

void XNode::SetKey(const char* bytes, std::size_t length)
{
    if (length == 0)
    {
        m_key.clear();
        m_key.shrink_to_fit();
        m_keyHash = 0;
        return;
    }
    // FindChild compares the stored hash first, so key and hash must be set together. The empty
    // key has hash 0, which is also what HashKey returns for length 0.
    m_key.assign(bytes, length);
    m_keyHash = HashKey(bytes, length);
}

// ---- values

void XNode::SetInteger(std::int32_t value)
{
    // SetType has to run first: after a change of type the value is already 0, and setting 0 must
    // still mark the node.
    if (!SetType(TypeInteger) && m_integer == value)
        return;
    m_integer = value;
    SetChanged(true);
}

void XNode::SetBoolean(bool value)
{
    if (!SetType(TypeBoolean) && m_boolean == value)
        return;
    m_boolean = value;
    SetChanged(true);
}

void XNode::SetReal(float value)
{
    SetType(TypeReal);
    m_real = value;
    SetChanged(true);
}

void XNode::SetString(std::string_view text)
{
    // SetType would keep the text of a node that is a string already, and the new text would be
    // appended to it. The old value is freed before text is read, so text must not view this
    // node's own value.
    FreeValue();
    m_flags = (m_flags & ~FlagTypeMask) | TypeString;
    AppendValueText(text);
    // An empty text still makes a new value.
    SetChanged(true);
}

void XNode::AppendValueText(const char* bytes, std::size_t length)
{
    if (length == 0 && bytes)
        length = std::strlen(bytes);
    AppendValueText(std::string_view(bytes ? bytes : "", length));
}

void XNode::AppendValueText(std::string_view text)
{
    switch (GetType())
    {
    case TypeString:
        m_text.append(text);
        break;
    case TypeBoolean:
        // Only the first four bytes count, so "TRUE" with a line break after it is still true;
        // shorter text is false.
        m_boolean = text.size() >= 4 && SameKey("true", text.data(), 4);
        break;
    case TypeInteger:
        m_integer = ParseInteger(text);
        break;
    case TypeReal:
        // Text that starts with no number leaves the previous value in place.
        ParseReal(text, m_real);
        break;
    case TypeData:
        m_text.assign(text);
        break;
    default:
        break;
    }
    SetChanged(true);
}

const std::string& XNode::GetStringValue() const
{
    static const std::string empty;
    return GetType() == TypeString || GetType() == TypeData ? m_text : empty;
}

// ---- entries

int XNode::CountChildren(bool includeVolatile) const
{
    if (!IsContainer())
        return 0;
    if (includeVolatile)
        return static_cast<int>(m_entries.size());
    // An empty array slot counts as a non-volatile entry because it still holds a position.
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const XNode* entry) { return !entry || !entry->IsVolatile(); }));
}

XNode* XNode::GetChild(int index) const
{
    if (!IsContainer() || index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)];
}

XNode* XNode::FindChild(const char* key, std::size_t length) const
{
    if (!IsContainer())
        return nullptr;
    const std::uint32_t hash = HashKey(key, length);
    // The hash screens out most entries cheaply; the key comparison is still needed because
    // different keys can share a hash.
    for (XNode* entry : m_entries)
        if (entry && entry->m_keyHash == hash && SameKey(entry->m_key, key, length))
            return entry;
    return nullptr;
}

bool XNode::IsBelow(const XNode& node) const
{
    // The climb starts at this node itself, so a node counts as below itself and AppendTo refuses
    // to put it into itself.
    std::vector<const XNode*> pending{this};
    while (!pending.empty())
    {
        const XNode* current = pending.back();
        pending.pop_back();
        if (current == &node)
            return true;
        pending.insert(pending.end(), current->m_holders.begin(), current->m_holders.end());
    }
    return false;
}

bool XNode::AppendTo(XNode& container)
{
    // On false the caller still owns the node; on success it lives as long as it has a holder.
    if (!container.IsContainer() || container.IsBelow(*this) || container.m_entries.size() >= MaxEntries)
        return false;
    container.m_entries.push_back(this);
    AddHolder(container);
    container.MarkContainerChanged(*this);
    return true;
}

bool XNode::DropHolder(const XNode& container)
{
    // One occurrence goes per call, so a node stored twice in the same container survives the
    // first removal.
    const auto found = std::find(m_holders.begin(), m_holders.end(), &container);
    if (found != m_holders.end())
        m_holders.erase(found);
    return m_holders.empty();
}

void XNode::RemoveChild(XNode* node)
{
    if (!IsContainer())
        return;
    const auto found = std::find(m_entries.begin(), m_entries.end(), node);
    if (found != m_entries.end())
        RemoveChildAt(static_cast<int>(found - m_entries.begin()));
}

bool XNode::RemoveChildAt(int index)
{
    if (!IsContainer() || index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return false;
    XNode* entry = m_entries[static_cast<std::size_t>(index)];
    m_entries.erase(m_entries.begin() + index);
    const bool isVolatile = entry && entry->IsVolatile();
    if (entry && entry->DropHolder(*this))
        delete entry;
    if (!isVolatile)
        SetChanged(true);
    return true;
}

bool XNode::SetArrayItem(int index, XNode* node)
{
    if (GetType() != TypeArray || index < 0 || static_cast<std::size_t>(index) >= MaxEntries ||
        (node && IsBelow(*node)))
        return false;
    const auto slot = static_cast<std::size_t>(index);
    if (m_entries.size() <= slot)
        m_entries.resize(slot + 1, nullptr);
    XNode* old = m_entries[slot];
    // The new holder is added before the old entry is dropped. Storing a node in the slot it
    // already fills takes its holders from 1 to 2 and back to 1; the other order would delete it.
    if (node)
        node->AddHolder(*this);
    m_entries[slot] = node;
    if (old && old->DropHolder(*this))
        delete old;
    if (!node || !node->IsVolatile())
        SetChanged(true);
    return true;
}

bool XNode::ResizeArray(int count)
{
    if (GetType() != TypeArray || count < 0 || static_cast<std::size_t>(count) > MaxEntries)
        return false;
    const auto size = static_cast<std::size_t>(count);
    if (size == m_entries.size())
        return true;
    // Removing through RemoveChildAt lets each entry drop its holder and be deleted if it was the
    // last; going from the end moves no others.
    while (m_entries.size() > size)
        RemoveChildAt(static_cast<int>(m_entries.size()) - 1);
    if (m_entries.size() < size)
    {
        m_entries.resize(size, nullptr);
        SetChanged(true);
    }
    return true;
}

// ---- paths

XNode* XNode::GetNodeByPath(std::string_view path, std::uint32_t flags)
{
    const bool create = (flags & (PathCreate | PathCreateVolatile)) != 0;
    const bool makeVolatile = (flags & PathCreateVolatile) != 0;
    XNode* node = this;
    XNode* container = nullptr;
    std::string_view rest = path;
    while (!rest.empty())
    {
        // "a.b[2].c" is taken as name "a", name "b", index 2, name "c". At the last name nothing
        // is found and length becomes the rest of the path.
        const std::size_t length = std::min(rest.find_first_of(".["), rest.size());
        if (length > 0)
        {
            XNode* child = node->FindChild(rest.data(), length);
            if (!child)
            {
                if (!create)
                    return nullptr;
                // A node of another type loses its value here, array entries included.
                node->SetType(TypeDictionary);
                auto made = std::make_unique<XNode>();
                made->SetKey(rest.data(), length);
                // Only the last name becomes volatile; containers made on the way do not. The flag
                // is set before AppendTo, which reads it to decide whether the container is marked
                // changed.
                made->SetFlag(FlagVolatile, makeVolatile && length == rest.size());
                if (!made->AppendTo(*node))
                    return nullptr;
                child = made.release();
            }
            container = node;
            node = child;
        }
        rest.remove_prefix(length);
        if (rest.empty())
            break;
        if (rest.front() == '.')
        {
            rest.remove_prefix(1);
            continue;
        }
        rest.remove_prefix(1); // "["
        std::size_t index = 0;
        if (!ParseIndex(rest, index))
            return nullptr;
        XNode* entry = node->GetChild(static_cast<int>(index));
        if (!entry)
        {
            if (!create)
                return nullptr;
            // The count is 0 for plain values as well as empty containers, so both become arrays.
            // A dictionary with entries stays one and gets entries without keys.
            if (node->GetChildCount() == 0)
                node->SetType(TypeArray);
            // The slot exists but is empty, and creation does not fill it.
            if (node->m_entries.size() > index)
                return nullptr;
            // Index 2 in an array of one entry adds two dictionaries, and the last one made is the
            // entry asked for.
            while (node->m_entries.size() <= index)
            {
                auto made = std::make_unique<XNode>(nullptr, TypeDictionary);
                made->SetFlag(FlagVolatile, makeVolatile);
                if (!made->AppendTo(*node))
                    return nullptr;
                entry = made.release();
            }
        }
        container = node;
        node = entry;
        if (!rest.empty() && rest.front() == ']')
            rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '.')
            rest.remove_prefix(1);
    }
    // The node may be deleted by the removal, so none is returned, just as when the path is not
    // found. An empty path removes nothing.
    if ((flags & PathRemove) && container && node != this)
    {
        container->RemoveChild(node);
        return nullptr;
    }
    return node;
}

} // namespace VX
