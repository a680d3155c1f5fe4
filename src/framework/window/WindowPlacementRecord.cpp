/*
 * Turns a window placement into fixed-size records of 32-bit little-endian words and back, and
 * keeps them as values of one registry key. The encoders write through Put at multiples of four;
 * the decoders check the length before they call Get and answer null for values out of range. Save
 * writes the main record first, then writes or deletes those beside it. Load reads the key once
 * and checks the frame against the placement and the shift against the frame, so a rejected record
 * also drops what depends on it.
 */
#include "framework/window/WindowPlacementRecord.h"

#include "framework/core/detail/VariantBytes.h"

#include <array>

namespace VX::WindowPlacementRecord
{

namespace
{

// The caller sizes out beforehand: four bytes from offset must lie inside it. The cast keeps the
// bits of negative values, so -1 is stored as four 0xFF bytes.
void Put(std::string& out, std::size_t offset, std::int32_t value)
{
    detail::StoreLE32(reinterpret_cast<std::uint8_t*>(out.data() + offset), static_cast<std::uint32_t>(value));
}

// Does no bounds check: the caller has to know that four bytes follow offset. The cast brings back
// the sign that Put stored.
std::int32_t Get(std::string_view in, std::size_t offset)
{
    return static_cast<std::int32_t>(detail::LoadLE32(reinterpret_cast<const std::uint8_t*>(in.data() + offset)));
}

std::string SectionPath(std::string_view section)
{
    std::string path = kProfileKey;
    path += '/';
    path += section;
    return path;
}

std::shared_ptr<Platform::IRegistryStore> StoreOr(const std::shared_ptr<Platform::IRegistryStore>& store)
{
    return store ? store : Platform::GetRegistryStore();
}

} // namespace

std::string Encode(const Platform::WindowPlacement& placement)
{
    std::string out(kSize, '\0');
    const Platform::Rect& r = placement.normal;
    // The index in this list times four is the byte offset Decode reads: the show command at index
    // 2 lies at 8, the rectangle at index 7 starts at 28. Edges are stored, not sizes: x 100 with
    // width 800 gives a right of 900.
    const std::array<std::int32_t, 11> fields = {
        static_cast<std::int32_t>(kSize),
        0, // flags
        static_cast<std::int32_t>(placement.show),
        -1, -1, // minimised position: none kept
        -1, -1, // maximised position: none kept
        r.x, r.y, static_cast<std::int32_t>(r.Right()), static_cast<std::int32_t>(r.Bottom())};
    for (std::size_t i = 0; i < fields.size(); ++i)
        Put(out, 4 * i, fields[i]);
    return out;
}

std::optional<Platform::WindowPlacement> Decode(std::string_view bytes)
{
    // The real length is tested first, so the short circuit keeps Get from reading past short
    // input.
    if (bytes.size() != kSize || Get(bytes, 0) != static_cast<std::int32_t>(kSize))
        return std::nullopt;
    const std::int32_t show = Get(bytes, 8);
    // Checked as a plain number before the cast below, so no value outside this range becomes a
    // ShowCommand.
    if (show < static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal) ||
        show > static_cast<std::int32_t>(Platform::ShowCommand::Restore))
        return std::nullopt;
    // 64 bits, because the difference of two 32-bit edges can overflow: from -2147483648 to
    // 2147483647 is 4294967295, which is then rejected as too wide.
    const std::int64_t left = Get(bytes, 28);
    const std::int64_t top = Get(bytes, 32);
    const std::int64_t right = Get(bytes, 36);
    const std::int64_t bottom = Get(bytes, 40);
    const std::int64_t width = right - left;
    const std::int64_t height = bottom - top;
    if (width <= 0 || height <= 0 || width > Platform::kMaxCoordinate || height > Platform::kMaxCoordinate)
        return std::nullopt;
    // The flags and the minimised and maximised positions are not read back. Frame, shift and size
    // are not set here; Load fills them in from their own values.
    Platform::WindowPlacement placement;
    placement.show = static_cast<Platform::ShowCommand>(show);
    placement.normal = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(width),
                        static_cast<std::int32_t>(height)};
    return placement;
}

std::string EncodeFrame(const Platform::FrameExtents& frame)
{
    std::string out(kFrameSize, '\0');
    // Opposite sides come in pairs here, unlike the left, top, right, bottom of the main record.
    // DecodeFrame reads the same order.
    const std::array<std::int32_t, 4> sides = {frame.left, frame.right, frame.top, frame.bottom};
    for (std::size_t i = 0; i < sides.size(); ++i)
        Put(out, 4 * i, sides[i]);
    return out;
}

std::optional<Platform::FrameExtents> DecodeFrame(std::string_view bytes, const Platform::Rect& normal)
{
    if (bytes.size() != kFrameSize)
        return std::nullopt;
    const Platform::FrameExtents frame{Get(bytes, 0), Get(bytes, 4), Get(bytes, 8), Get(bytes, 12)};
    if (frame.left < 0 || frame.right < 0 || frame.top < 0 || frame.bottom < 0)
        return std::nullopt;
    // At least one pixel of client area must remain: in a rectangle 800 wide, sides adding up to
    // 799 pass and 800 do not. The 64-bit sum keeps huge stored sides from wrapping round to a
    // small one.
    if (std::int64_t(frame.left) + frame.right >= normal.width || std::int64_t(frame.top) + frame.bottom >= normal.height)
        return std::nullopt;
    return frame;
}

std::string EncodeShift(const Platform::ManagerShift& shift)
{
    // Written as earlier versions read it unless the manager puts a hanging frame on the area.
    std::string out(shift.ontoArea ? kShiftWithAreaSize : kShiftSize, '\0');
    const std::array<std::int32_t, 4> offsets = {shift.atMap.x, shift.atMap.y, shift.afterMap.x, shift.afterMap.y};
    for (std::size_t i = 0; i < offsets.size(); ++i)
        Put(out, 4 * i, offsets[i]);
    // The fifth word follows the four offsets, at byte 16. DecodeShift tells the two forms apart
    // by length alone.
    if (shift.ontoArea)
        Put(out, kShiftSize, 1);
    return out;
}

std::optional<Platform::ManagerShift> DecodeShift(std::string_view bytes, const Platform::FrameExtents& frame)
{
    if (bytes.size() != kShiftSize && bytes.size() != kShiftWithAreaSize)
        return std::nullopt;
    // The short form counts as 0, and the fifth word is read only where the length proves it is
    // there. Values other than 0 and 1 are refused, not taken as true.
    const std::int32_t ontoArea = bytes.size() == kShiftWithAreaSize ? Get(bytes, kShiftSize) : 0;
    if (ontoArea != 0 && ontoArea != 1)
        return std::nullopt;
    const Platform::ManagerShift shift{{Get(bytes, 0), Get(bytes, 4)}, {Get(bytes, 8), Get(bytes, 12)}, ontoArea == 1};
    if (!shift.Fits(frame))
        return std::nullopt;
    return shift;
}

std::string EncodeSize(const Platform::Point& size)
{
    std::string out(kSizeSize, '\0');
    Put(out, 0, size.x);
    Put(out, 4, size.y);
    return out;
}

std::optional<Platform::Point> DecodeSize(std::string_view bytes)
{
    if (bytes.size() != kSizeSize)
        return std::nullopt;
    const Platform::Point size{Get(bytes, 0), Get(bytes, 4)};
    if (size.x < 1 || size.y < 1 || size.x > Platform::kMaxCoordinate || size.y > Platform::kMaxCoordinate)
        return std::nullopt;
    return size;
}

// Each failed write ends the call with E_FAIL, and what was written before it stays. Results of
// the deletes are ignored, so a value that could not be removed does not fail the save.
VXRESULT Save(std::string_view section, const Platform::WindowPlacement& placement,
              const std::shared_ptr<Platform::IRegistryStore>& store)
{
    const std::shared_ptr<Platform::IRegistryStore> target = StoreOr(store);
    const std::string path = SectionPath(section);
    const Platform::RegistryValue value{Platform::RegistryValueKind::Record, Encode(placement)};
    if (!target->WriteValue(Platform::RegistryRoot::CurrentUser, path, kValueName, value).Ok())
        return E_FAIL;
    // The size is handled before the frame because the paths without a frame or shift return
    // early, and it has to be written or removed on those too.
    if (!placement.size)
        (void)target->DeleteValue(Platform::RegistryRoot::CurrentUser, path, kSizeValueName);
    else if (const Platform::RegistryValue size{Platform::RegistryValueKind::Record, EncodeSize(*placement.size)};
             !target->WriteValue(Platform::RegistryRoot::CurrentUser, path, kSizeValueName, size).Ok())
        return E_FAIL;
    // A frame or a rule that does not belong to the record must not stay beside it.
    if (!placement.frame)
    {
        (void)target->DeleteValue(Platform::RegistryRoot::CurrentUser, path, kFrameValueName);
        (void)target->DeleteValue(Platform::RegistryRoot::CurrentUser, path, kShiftValueName);
        return S_OK;
    }
    const Platform::RegistryValue frame{Platform::RegistryValueKind::Record, EncodeFrame(*placement.frame)};
    if (!target->WriteValue(Platform::RegistryRoot::CurrentUser, path, kFrameValueName, frame).Ok())
        return E_FAIL;
    if (!placement.shift)
    {
        (void)target->DeleteValue(Platform::RegistryRoot::CurrentUser, path, kShiftValueName);
        return S_OK;
    }
    const Platform::RegistryValue shift{Platform::RegistryValueKind::Record, EncodeShift(*placement.shift)};
    return target->WriteValue(Platform::RegistryRoot::CurrentUser, path, kShiftValueName, shift).Ok() ? S_OK : E_FAIL;
}

std::optional<Platform::WindowPlacement> Load(std::string_view section,
                                              const std::shared_ptr<Platform::IRegistryStore>& store)
{
    Platform::RegistryKeyContents contents;
    if (!StoreOr(store)->ReadKey(Platform::RegistryRoot::CurrentUser, SectionPath(section), contents).Ok())
        return std::nullopt;
    const Platform::RegistryValue* value = contents.FindValue(kValueName);
    if (!value || value->kind != Platform::RegistryValueKind::Record)
        return std::nullopt;
    // A null from Decode makes the tests below skip the other records, and null is returned.
    std::optional<Platform::WindowPlacement> placement = Decode(value->bytes);
    const Platform::RegistryValue* frame = contents.FindValue(kFrameValueName);
    // A frame that DecodeFrame refuses leaves the placement usable without one.
    if (placement && frame && frame->kind == Platform::RegistryValueKind::Record)
        placement->frame = DecodeFrame(frame->bytes, placement->normal);
    const Platform::RegistryValue* shift = contents.FindValue(kShiftValueName);
    // Has to come after the frame: the shift is taken only beside a frame that was accepted.
    if (placement && placement->frame && shift && shift->kind == Platform::RegistryValueKind::Record)
        placement->shift = DecodeShift(shift->bytes, *placement->frame);
    const Platform::RegistryValue* size = contents.FindValue(kSizeValueName);
    // Depends on the placement alone, so a chosen size survives a missing or refused frame.
    if (placement && size && size->kind == Platform::RegistryValueKind::Record)
        placement->size = DecodeSize(size->bytes);
    return placement;
}

} // namespace VX::WindowPlacementRecord
