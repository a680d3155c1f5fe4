#pragma once
// Shared by the tests that move whole programs between the engine and the controller: a program
// block unlike the defaults, and the engine's values read and written as one such block.

#include "device/ApplicationEngine.h"
#include "device/ProgramLayout.h"
#include "platform/testing/SimulatedKestrel.h"

#include <gtest/gtest.h>

namespace ProgramBlockTest
{

using Block = VX::Platform::Testing::SimulatedKestrel::Program;

// Every byte its own, all below 0x80.
inline Block Pattern(std::uint8_t seed)
{
    Block block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>((seed * 37 + i * 5) & 0x7F);
    return block;
}

// The engine's program values in the controller's block order.
inline Block ModelBlock(VX::LPresetEditorAppEngine& engine)
{
    VX::Array<VX::ParamValue> values;
    (void)engine.GetParamValues(VX::ParamRange{engine.GetRootModuleFirstParamID(), VX::ProgramLayout::ParamCount},
                                values, -1);
    Block block{};
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < values.GetCount(); ++i)
    {
        std::uint32_t size = 0;
        const std::uint8_t* data = values.GetAtConst(i).value.GetData(size);
        for (std::uint32_t k = 0; k < size && at < block.size(); ++k)
            block[at++] = data[k];
    }
    return block;
}

// One program parameter by its offset from the root module's first.
inline void SetValue(VX::LPresetEditorAppEngine& engine, std::int32_t offset, const VX::Variant& value)
{
    VX::ParamValue record;
    record.descriptor = VX::ParamDescriptor(engine.GetRootModuleFirstParamID() + offset);
    ASSERT_GE(engine.SetParamValue(record, value), 0);
}

inline void SetModelBlock(VX::LPresetEditorAppEngine& engine, const Block& block)
{
    for (const VX::ProgramParamInfo& info : VX::ProgramLayout::All())
    {
        VX::Variant value;
        value.SetBytes(block.data() + info.blockOffset, info.length);
        SetValue(engine, info.offset, value);
    }
}

} // namespace ProgramBlockTest
