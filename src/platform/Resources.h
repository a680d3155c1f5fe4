#pragma once
// Resources compiled into the program (skin and string documents, images, cursors, icon), found
// by type and name. Names are upper-cased with "." and " " turned into "_" ("Btn Off.png" is
// "BTN_OFF_PNG"). Lookups may run on any thread.
//
// A program that ships resources links the generated library vx_resources and installs its table
// once at start-up:
//     VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
// Libraries never link the table; they only look resources up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VX::Platform
{

// Resource types of the table.
inline constexpr std::string_view kImageResourceType = "GDIPLUS";
inline constexpr std::string_view kDocumentResourceType = "VXXML";
inline constexpr std::string_view kCursorResourceType = "CURSOR";
inline constexpr std::string_view kIconResourceType = "ICON";

// One compiled entry. The bytes are followed by a zero byte that size does not count.
struct ResourceEntry
{
    const char* type;
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
};

// Defined by the generated library vx_resources (built from resources/**).
std::span<const ResourceEntry> GetCompiledResources();

// Replaces the table lookups search (empty by default). The entries must live as long as the
// table is installed; the compiled table always does.
void InstallResourceTable(std::span<const ResourceEntry> table);

// "." and " " become "_", ASCII letters upper case; other bytes are kept.
std::string MakeResourceName(std::string_view name);

// The bytes of a resource: registered entries first, then the installed table. The name is
// made a resource name first, so "btn_off.png" finds "BTN_OFF_PNG"; the type is matched as
// given. Empty data (and found false) when there is none. Compiled bytes live for the whole
// run; registered ones until their registration ends.
struct ResourceBytes
{
    bool found = false;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::span<const std::uint8_t> Span() const { return {data, size}; }
};
ResourceBytes FindResource(std::string_view type, std::string_view name);

// Test hook: registers an entry beside the table, shadowing a table entry of the same type and
// name, until the returned registration is destroyed. A later registration of the same type and
// name shadows an earlier one.
class ResourceRegistration
{
public:
    ResourceRegistration(ResourceRegistration&&) noexcept;
    ResourceRegistration& operator=(ResourceRegistration&&) noexcept;
    ~ResourceRegistration();

private:
    friend ResourceRegistration RegisterResource(std::string_view, std::string_view, std::vector<std::uint8_t>);
    explicit ResourceRegistration(std::uint64_t id) : m_id(id) {}
    std::uint64_t m_id = 0;
};
[[nodiscard]] ResourceRegistration RegisterResource(std::string_view type, std::string_view name,
                                                    std::vector<std::uint8_t> bytes);
[[nodiscard]] ResourceRegistration RegisterResource(std::string_view type, std::string_view name,
                                                    std::string_view bytes);

} // namespace VX::Platform
