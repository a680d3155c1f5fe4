// Random bytes as a value record, and as the payload of packed lists.

#include "framework/core/ParamValues.h"
#include "framework/core/Variant.h"
#include "framework/core/VariantEx.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using VX::Variant;
    const auto available = static_cast<std::uint32_t>(size);

    // Whatever the reader accepts, the writer writes a record that reads back to the same record.
    Variant value;
    // Bytes the reader refuses are no error; value is still used further down.
    if (Variant::ReadRecord(value, data, available) == S_OK)
    {
        // Static because 256 KiB is a lot for a stack. Left-over content does no harm, since only
        // the n bytes just written are compared.
        static std::uint8_t first[1 << 17];
        static std::uint8_t second[1 << 17];
        const VXRESULT written = Variant::WriteRecord(value, first, sizeof first);
        Variant again;
        if (written > 0)
        {
            const auto n = static_cast<std::uint32_t>(written);
            // The second write gets exactly n bytes of room and must return the same size, so a
            // record that grows or shrinks on the second trip is caught before the contents are
            // compared.
            if (Variant::ReadRecord(again, first, n) != S_OK || Variant::WriteRecord(again, second, n) != written ||
                std::memcmp(first, second, n) != 0)
                __builtin_trap();
        }
    }

    Variant list;
    // Here the input skips ReadRecord and becomes the packed payload directly, so the count and
    // the element sizes are whatever the bytes say.
    list.SetTyped(VX::VariantTag::Array, data, available);
    const std::uint32_t count = list.GetPackedCount();
    Variant element;
    Variant previous;
    // Goes one index past the end on purpose: a count of 3 asks for 0 to 3, and an empty list is
    // still asked for 0. The cap of 64 bounds the time a huge count can take.
    for (std::uint32_t i = 0; i <= count && i < 64; ++i)
    {
        list.GetPackedElement(i, element);
        element.GetPackedCount();
        (void)(element < previous);
        (void)(previous < element);
        previous = element;
    }

    // A string record's text is parsed by the getters.
    const VX::VariantEx text(value);
    (void)text.GetBool();
    (void)text.GetInt8();
    (void)text.GetInt32();
    (void)text.GetUInt32();
    (void)text.GetInt64();
    (void)text.GetUInt64();
    (void)text.GetDouble();
    (void)text.GetFloat();
    text.ToString();
    VX::VariantEx(list).ToString();

    VX::ParamValues values;
    // Assigning through the base reference puts the same unchecked list under each of the three
    // typed views.
    static_cast<Variant&>(values) = list;
    VX::ParamDescriptors descriptors;
    static_cast<Variant&>(descriptors) = list;
    VX::ParamRanges ranges;
    static_cast<Variant&>(ranges) = list;
    for (std::uint32_t i = 0; i <= count && i < 64; ++i)
    {
        Variant qualifier;
        std::int32_t id = 0;
        values.GetAt(i, element, id, qualifier);
        descriptors.GetParamValueAt(i, id, qualifier);
        VX::ParamRange range;
        ranges.GetRangeAt(i, range);
    }
    return 0;
}
