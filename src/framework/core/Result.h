#pragma once
// Result codes in the manner of HRESULT: 0 or more is success, below 0 is failure.

#include <cstdint>
#include <string>

using VXRESULT = std::int32_t;

inline constexpr VXRESULT S_OK = 0;
inline constexpr VXRESULT S_FALSE = 1;
inline constexpr VXRESULT E_FAIL = static_cast<VXRESULT>(0x80004005u);
inline constexpr VXRESULT E_INVALIDARG = static_cast<VXRESULT>(0x80070057u);
inline constexpr VXRESULT E_NOTIMPL = static_cast<VXRESULT>(0x80004001u);
inline constexpr VXRESULT E_OUTOFMEMORY = static_cast<VXRESULT>(0x8007000Eu);

// Millisecond time-outs; INFINITE waits for ever.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

inline constexpr bool VX_SUCCEEDED(VXRESULT r) { return r >= 0; }
inline constexpr bool VX_FAILED(VXRESULT r) { return r < 0; }

namespace VX
{
// "VXRESULT = " followed by the code in upper-case hexadecimal (two's complement).
std::string FormatResult(VXRESULT code);
}

// Returns from the calling function when an expression yields a failure.
#define VX_RETURN_IF_FAILED(expr)                                                                   \
    do                                                                                              \
    {                                                                                               \
        const VXRESULT vxResult_ = (expr);                                                          \
        if (vxResult_ < 0)                                                                          \
            return vxResult_;                                                                       \
    } while (0)
