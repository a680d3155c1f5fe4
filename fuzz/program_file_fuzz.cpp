// Random bytes as a program file. A file the reader loads holds only values the program and the
// controller take, and a program made of them is written and read back unchanged.

#include "device/ProgramLayout.h"
#include "editor/ProgramFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the input as a program file, lays the loaded values over a program of defaults, then
// writes that program and reads it back to compare. Refused input ends the run once the refusal
// itself is checked; a broken rule traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace ProgramFile = VX::ProgramFile;
    namespace ProgramLayout = VX::ProgramLayout;

    const ProgramFile::Contents contents = ProgramFile::Read(data, size);
    if (contents.result != ProgramFile::Loaded)
    {
        // A refusal must give a reason and leave no half-read values behind.
        if (!contents.values.empty() || contents.reason.empty())
            __builtin_trap();
        return 0;
    }

    // Defaults go in first, so a parameter the file leaves out still has a value to write and
    // compare.
    std::vector<VX::ParamValue> program;
    for (const VX::ProgramParamInfo& info : ProgramLayout::All())
    {
        VX::Variant value;
        value.SetBytes(info.defaults.data(), info.length);
        program.push_back(VX::ParamValue{VX::ParamDescriptor(info.offset), value});
    }
    for (const VX::ParamValue& entry : contents.values)
    {
        const VX::ProgramParamInfo* info = ProgramLayout::Find(entry.descriptor.id);
        std::uint32_t length = 0;
        const std::uint8_t* bytes = entry.value.GetData(length);
        if (!info || entry.value.GetType() != VX::VariantTag::Bytes || length != info->length)
            __builtin_trap();
        // Program bytes are 7-bit: 0x7F passes, 0x80 traps.
        for (std::uint32_t i = 0; i < length; ++i)
            if (bytes[i] > 0x7F)
                __builtin_trap();
        // The id doubles as the index, which needs All() to list parameters by offset from 0
        // without gaps. A repeated id keeps its last value.
        program[static_cast<std::size_t>(entry.descriptor.id)].value = entry.value;
    }

    const std::vector<std::uint8_t> file = ProgramFile::Write(program);
    const ProgramFile::Contents back = ProgramFile::Read(file.data(), file.size());
    if (back.result != ProgramFile::Loaded || back.values.size() != program.size())
        __builtin_trap();
    for (std::size_t i = 0; i < program.size(); ++i)
        if (back.values[i].descriptor.id != static_cast<std::int32_t>(i) || back.values[i].value != program[i].value)
            __builtin_trap();
    return 0;
}
