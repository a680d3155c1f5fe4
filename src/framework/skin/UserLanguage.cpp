/*
 * Works out the user's Windows-style language identifier from the POSIX locale variables.
 * GetUserLcid reads the environment, UserLcidFromLocaleVariables picks the variable that decides,
 * and LcidFromLocaleName normalises its value to a table key and looks it up. Inside this chain 0
 * means "not recognised", and it is turned into LcidEnglishUS before GetUserLcid returns.
 * PrimaryLanguageOf separately reduces an identifier to its language.
 */
#include "framework/skin/UserLanguage.h"

#include <cstdlib>
#include <string>

namespace VX
{

namespace
{

// Lookup compares names exactly, so an entry needs a lower-case language and an upper-case
// territory joined by '_', and a non-zero lcid, since 0 reports a miss.
struct LocaleEntry
{
    const char* name; // language, or language "_" territory
    std::int32_t lcid;
};

// A bare language names the identifier a user of that language most likely runs.
constexpr LocaleEntry Locales[] = {
    {"ar", 0x0401},    {"ar_SA", 0x0401}, {"ar_EG", 0x0C01}, {"bg", 0x0402},    {"bg_BG", 0x0402},
    {"ca", 0x0403},    {"ca_ES", 0x0403}, {"cs", 0x0405},    {"cs_CZ", 0x0405}, {"da", 0x0406},
    {"da_DK", 0x0406}, {"de", 0x0407},    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07},
    {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"el", 0x0408},    {"el_GR", 0x0408}, {"en", 0x0409},
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"en_SG", 0x4809}, {"es", 0x0C0A},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_CO", 0x240A}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A},
    {"es_US", 0x540A}, {"et", 0x0425},    {"et_EE", 0x0425}, {"fi", 0x040B},    {"fi_FI", 0x040B},
    {"fr", 0x040C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"he", 0x040D},    {"he_IL", 0x040D}, {"hi", 0x0439},    {"hi_IN", 0x0439},
    {"hr", 0x041A},    {"hr_HR", 0x041A}, {"hu", 0x040E},    {"hu_HU", 0x040E}, {"id", 0x0421},
    {"id_ID", 0x0421}, {"is", 0x040F},    {"is_IS", 0x040F}, {"it", 0x0410},    {"it_IT", 0x0410},
    {"it_CH", 0x0810}, {"ja", 0x0411},    {"ja_JP", 0x0411}, {"ko", 0x0412},    {"ko_KR", 0x0412},
    {"lt", 0x0427},    {"lt_LT", 0x0427}, {"lv", 0x0426},    {"lv_LV", 0x0426}, {"ms", 0x043E},
    {"ms_MY", 0x043E}, {"nb", 0x0414},    {"nb_NO", 0x0414}, {"nl", 0x0413},    {"nl_NL", 0x0413},
    {"nl_BE", 0x0813}, {"nn", 0x0814},    {"nn_NO", 0x0814}, {"no", 0x0414},    {"no_NO", 0x0414},
    {"pl", 0x0415},    {"pl_PL", 0x0415}, {"pt", 0x0816},    {"pt_PT", 0x0816}, {"pt_BR", 0x0416},
    {"ro", 0x0418},    {"ro_RO", 0x0418}, {"ru", 0x0419},    {"ru_RU", 0x0419}, {"sk", 0x041B},
    {"sk_SK", 0x041B}, {"sl", 0x0424},    {"sl_SI", 0x0424}, {"sv", 0x041D},    {"sv_SE", 0x041D},
    {"sv_FI", 0x081D}, {"th", 0x041E},    {"th_TH", 0x041E}, {"tr", 0x041F},    {"tr_TR", 0x041F},
    {"uk", 0x0422},    {"uk_UA", 0x0422}, {"vi", 0x042A},    {"vi_VN", 0x042A}, {"zh", 0x0804},
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
};

std::int32_t Lookup(const std::string& key)
{
    for (const LocaleEntry& entry : Locales)
        if (key == entry.name)
            return entry.lcid;
    return 0;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::int32_t LcidFromLocaleName(std::string_view name)
{
    // Drops the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE".
    const std::size_t end = name.find_first_of(".@");
    if (end != std::string_view::npos)
        name = name.substr(0, end);
    // Either separator is accepted, so "en-us" and "en_US" reach the same entry. Without one,
    // split is npos and the whole name is the language.
    const std::size_t split = name.find_first_of("_-");
    const std::string_view language = name.substr(0, split);
    const std::string_view territory = split == std::string_view::npos ? std::string_view() : name.substr(split + 1);
    // Names such as "C" and "POSIX" fail here on the language length. A name with a script part,
    // such as "zh_Hant_TW", fails on the territory, which is everything after the first separator.
    if (language.size() < 2 || language.size() > 3 || territory.size() > 3)
        return 0;
    std::string key;
    for (char c : language)
    {
        if (!IsAsciiLetter(c))
            return 0;
        // Setting bit 0x20 lower-cases an ASCII letter; it would alter other characters, hence the
        // letter check first.
        key += static_cast<char>(c | 0x20);
    }
    if (!territory.empty())
    {
        std::string withTerritory = key + "_";
        // Only 'a' to 'z' change, so digits survive: "es_419" stays as it is, misses the table and
        // falls back to "es".
        for (char c : territory)
            withTerritory += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
        if (const std::int32_t lcid = Lookup(withTerritory))
            return lcid;
    }
    return Lookup(key);
}

std::int32_t UserLcidFromLocaleVariables(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : {lcAll, lcMessages, lang})
    {
        // The first variable that is set and not empty decides alone, even when its value is not
        // recognised: LC_ALL "C" with LANG "de_DE" gives LcidEnglishUS, not German. Null stands
        // for an unset variable, as std::getenv returns it.
        if (value && *value)
        {
            const std::int32_t lcid = LcidFromLocaleName(value);
            return lcid ? lcid : LcidEnglishUS;
        }
    }
    return LcidEnglishUS;
}

std::int32_t GetUserLcid()
{
    return UserLcidFromLocaleVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::int32_t PrimaryLanguageOf(std::int32_t lcid)
{
    // These three Chinese identifiers share the low byte 0x04 with 0x0804 and 0x1004, so the mask
    // below would merge them; they must be picked out first.
    if (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404)
        return LcidChineseTraditional;
    // The low byte drops the regional part: 0x0407 and 0x0C07 both give 0x07.
    return lcid & 0xFF;
}

} // namespace VX
