// Font files come from any folder the user or a package fills: whatever their bytes, indexing
// must answer their names or skip them, never read outside them, crash or allocate without
// bound.
//
// Random bytes rarely reach a 'name' table, so an even first byte edits a sound collection made
// here instead: (offset high, offset low, value) triples written over its bytes.

#include "framework/render/FontFileInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class MemoryBytes : public VX::detail::IFontBytes
{
public:
    MemoryBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint64_t GetSize() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* out, std::uint32_t count) override
    {
        // The parser checks before it reads; a read past the end is a fault of the parser.
        if (offset > m_size || count > m_size - offset)
            std::abort();
        std::memcpy(out, m_data + offset, count);
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    Put16(out, at, v >> 16);
    Put16(out, at + 2, v & 0xFFFF);
}

// A collection of two faces, each with a 'name' table of a Macintosh and a Windows pair.
std::vector<std::uint8_t> MakeTemplate()
{
    std::vector<std::uint8_t> file(12 + 8, 0);
    std::memcpy(file.data(), "ttcf", 4);
    Put32(file, 4, 0x00020000);
    Put32(file, 8, 2);
    const char* styles[2] = {"Regular", "Bold"};
    for (int face = 0; face < 2; ++face)
    {
        const std::size_t base = file.size();
        Put32(file, 12 + 4 * face, static_cast<std::uint32_t>(base));
        file.resize(base + 12 + 16, 0);
        Put32(file, base, 0x00010000);
        Put16(file, base + 4, 1);
        std::memcpy(&file[base + 12], "name", 4);
        const std::size_t table = file.size();
        Put32(file, base + 12 + 8, static_cast<std::uint32_t>(table));
        const std::string family = "Fuzz";
        const std::string style = styles[face];
        file.resize(table + 6 + 4 * 12, 0);
        Put16(file, table + 2, 4);
        Put16(file, table + 4, 6 + 4 * 12);
        std::vector<std::uint8_t> strings;
        const std::string texts[4] = {family, style, family, style};
        for (int r = 0; r < 4; ++r)
        {
            const std::size_t at = table + 6 + 12 * r;
            const bool windows = r >= 2;
            Put16(file, at, windows ? 3 : 1);
            Put16(file, at + 4, windows ? 0x0409 : 0);
            Put16(file, at + 6, 1 + (r & 1));
            const std::size_t offset = strings.size();
            for (char c : texts[r])
            {
                if (windows)
                    strings.push_back(0);
                strings.push_back(static_cast<std::uint8_t>(c));
            }
            Put16(file, at + 8, static_cast<std::uint32_t>(strings.size() - offset));
            Put16(file, at + 10, static_cast<std::uint32_t>(offset));
        }
        file.insert(file.end(), strings.begin(), strings.end());
        Put32(file, base + 12 + 12, static_cast<std::uint32_t>(file.size() - table));
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> sound = MakeTemplate();
    std::vector<std::uint8_t> bytes;
    if (size > 0 && (data[0] & 1) == 0)
    {
        bytes = sound;
        for (std::size_t i = 1; i + 2 < size; i += 3)
        {
            const std::size_t at = (std::size_t(data[i]) << 8 | data[i + 1]) % bytes.size();
            bytes[at] = data[i + 2];
        }
    }
    else if (size > 0)
        bytes.assign(data + 1, data + size);

    MemoryBytes source(bytes.data(), bytes.size());
    std::vector<VX::detail::FontFaceName> names;
    if (!VX::detail::ReadFontFaceNames(source, names) && !names.empty())
        std::abort();
    for (const VX::detail::FontFaceName& name : names)
        if (name.family.IsEmpty() || name.style.IsEmpty())
            std::abort();
    return 0;
}
