/*
 * Checks how the user's language is worked out from the locale settings of the environment. A
 * locale name is turned into a numeric language identifier, three variables are weighed in a fixed
 * order to pick one name, and an identifier is reduced to its primary language. The tests are
 * tables of input and expected result, so a new case is one more row.
 */
#include "framework/skin/UserLanguage.h"

#include <gtest/gtest.h>

namespace
{

TEST(UserLanguage, locale_names_map_to_language_identifiers)
{
    // The encoding after '.' and the modifier after '@' do not change the result. 0 means that the
    // name gave no language, and the caller has to choose a default.
    const struct
    {
        const char* name;
        std::int32_t lcid;
    } cases[] = {
        {"en_US.UTF-8", 0x0409},  {"en_GB", 0x0809},        {"de_DE.UTF-8", 0x0407}, {"de_AT.utf8", 0x0C07},
        {"de_CH", 0x0807},        {"fr_CA.UTF-8", 0x0C0C},  {"ja_JP.eucJP", 0x0411}, {"ko_KR.UTF-8", 0x0412},
        {"zh_CN.GB18030", 0x0804}, {"zh_TW.UTF-8", 0x0404}, {"zh_HK", 0x0C04},       {"zh_MO", 0x1404},
        {"zh_SG", 0x1004},        {"es_ES@euro", 0x0C0A},   {"es_MX", 0x080A},       {"it_IT", 0x0410},
        {"pt_BR", 0x0416},        {"pt_PT", 0x0816},        {"nl_BE", 0x0813},       {"sv_FI", 0x081D},
        // a language alone, or with a territory the table does not have, gives its main form
        {"de", 0x0407},           {"de_BR", 0x0407},        {"en_ZZ", 0x0409},       {"ja", 0x0411},
        // case and separator variants people write
        {"DE_de", 0x0407},        {"en-GB", 0x0809},
        // not known
        {"C", 0},                 {"POSIX", 0},             {"C.UTF-8", 0},          {"xx_XX", 0},
        {"", 0},                  {"e", 0},                 {"english", 0},          {"d3_DE", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX::LcidFromLocaleName(c.name), c.lcid) << c.name;
}

TEST(UserLanguage, the_first_variable_set_decides)
{
    // A null pointer stands for a variable that is not set, and an empty one counts the same: with
    // "" first, "de_DE" decides and gives 0x0407. A value that is set but unknown still ends the
    // search, so "xx_YY" gives 0x0409 and "de_DE" behind it is not tried.
    const struct
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::int32_t lcid;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x0409},
        {"", "", "", 0x0409},
        {nullptr, nullptr, "fr_FR.UTF-8", 0x040C},
        {nullptr, "de_DE", "fr_FR", 0x0407},
        {"ja_JP", "de_DE", "fr_FR", 0x0411},
        {"", "de_DE", "fr_FR", 0x0407},
        // "C" decides for English even when LANG names another language
        {"C", nullptr, "de_DE", 0x0409},
        {nullptr, "xx_YY", "de_DE", 0x0409},
    };
    // The message prints "-" for a null variable, to tell it from an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(VX::UserLcidFromLocaleVariables(c.lcAll, c.lcMessages, c.lang), c.lcid)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
}

TEST(UserLanguage, the_primary_language_of_traditional_chinese_is_its_own)
{
    // The primary language is normally the low ten bits: 0x0C07 & 0x3FF is 0x0007. For 0x0404 that
    // would give 0x0004, the same as for 0x0804, so the three Traditional Chinese identifiers are
    // expected to give 0x7C04 instead.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0x0407, 0x0007}, {0x0C07, 0x0007}, {0x0409, 0x0009}, {0x0804, 0x0004},
        {0x1004, 0x0004}, {0x0404, 0x7C04}, {0x0C04, 0x7C04}, {0x1404, 0x7C04},
    };
    for (const auto& [lcid, primary] : cases)
        EXPECT_EQ(VX::PrimaryLanguageOf(lcid), primary) << std::hex << lcid;
}

} // namespace
