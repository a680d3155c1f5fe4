#pragma once
// The user's language as a Windows language identifier (LCID), read from the POSIX locale
// variables. Only the names are read: the process's C locale is never changed.

#include <cstdint>
#include <string_view>

namespace VX
{

inline constexpr std::int32_t LcidEnglishUS = 0x0409;
inline constexpr std::int32_t LcidEnglish = 0x0009;
// The primary language of the three Chinese-traditional identifiers.
inline constexpr std::int32_t LcidChineseTraditional = 0x7C04;

// A locale name such as "de_AT.UTF-8" or "pt_BR@euro" (codeset and modifier are ignored; a
// language without a known territory gives its main identifier); 0 when it is not known.
std::int32_t LcidFromLocaleName(std::string_view name);

// The first of the three that is set and not empty decides, as it would for messages;
// 0x0409 when none is set or the deciding one is not known ("C", "POSIX" included).
std::int32_t UserLcidFromLocaleVariables(const char* lcAll, const char* lcMessages, const char* lang);

// From LC_ALL, LC_MESSAGES and LANG.
std::int32_t GetUserLcid();

// The language of the second pass of a string document: the primary language of lcid, with
// 0x7C04 for Chinese (Taiwan, Hong Kong, Macao).
std::int32_t PrimaryLanguageOf(std::int32_t lcid);

} // namespace VX
