/*
 * Passes language tags, a region, the supported codes, a detected keyboard and an input source to
 * resolveFirstLaunchDefaults() and compares the language, layout, keyboard shape and speed unit
 * that come back. All inputs are arguments, so no system locale has to be pinned here. The first
 * test varies them against one fixed list of codes, the second shrinks that list.
 */
#include "appmodel/FirstLaunchDefaults.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Greek and Ukrainian stand here as "gr" and "ua", not as the "el" and "uk" of language tags,
// which is why the table has alias rows.
const QStringList kSupported =
    QStringLiteral("en es pt fr de nl sv no da fi it gr tr cs sk hu ro bg pl ua ru").split(QLatin1Char(' '));
}

// A supported input source comes first, then the first tag that matches, then the region's
// language, then "en". For nb-NO no code "nb" exists, so region NO supplies "no".
TEST(FirstLaunchDefaults, ResolvesFromInputSourceTagsAndRegion)
{
    struct Case {
        const char* name;
        QStringList preferred;
        std::optional<QString> region;
        std::optional<PhysicalLayout> detected;
        std::optional<QString> sourceLanguage;
        std::optional<QString> sourceLayout;
        FirstLaunchDefaults expected;
    };
    using P = PhysicalLayout;
    using S = SpeedUnit;
    // Stands for an empty value in each of the optional columns, whatever its type.
    const std::nullopt_t none = std::nullopt;
    const Case cases[] = {
        {"input source wins over tags",
         {"en-US"},
         "US",
         none,
         "de",
         "qwertz_de_ch",
         {"de", "qwertz_de_ch", P::ansi, S::cpm}},
        {"alias uk", {"uk-UA"}, "UA", none, none, none, {"ua", "jcuken_win_ua", P::iso, S::cpm}},
        {"alias el", {"el-GR"}, none, none, none, none, {"gr", "greek_gr", P::ansi, S::wpm}},
        {"region only shapes the keyboard", {"en-US"}, "DE", none, none, none, {"en", "qwerty_en", P::iso, S::wpm}},
        {"unmatched tag, region language", {"nb-NO"}, "NO", none, none, none, {"no", "qwerty_no", P::iso, S::wpm}},
        {"nothing matches", {"ja-JP"}, "JP", none, none, none, {"en", "qwerty_en", P::ansi, S::wpm}},
        {"nothing at all", {}, none, none, none, none, {"en", "qwerty_en", P::ansi, S::wpm}},
        {"detection wins over region", {"fr-FR"}, "FR", P::ansi, none, none, {"fr", "azerty_fr", P::ansi, S::wpm}},
        {"region BE", {}, "BE", none, none, none, {"fr", "azerty_fr", P::iso, S::wpm}},
        {"region CH", {}, "ch", none, none, none, {"de", "qwertz_de", P::iso, S::cpm}},
        {"region CY", {}, "CY", none, none, none, {"gr", "greek_gr", P::iso, S::wpm}},
        {"unsupported input source is ignored",
         {"EN-gb", "ru"},
         "GB",
         P::iso,
         "ja",
         "kana",
         {"en", "qwerty_en", P::iso, S::wpm}},
        {"empty tags are skipped", {"-", "--bg-BG"}, none, none, none, none, {"bg", "bulgarian_bg", P::ansi, S::cpm}},
    };
    // The speed unit goes with the resolved language: de, ua and bg give cpm in the table, while
    // its other results give wpm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FirstLaunchDefaults result =
            resolveFirstLaunchDefaults(c.preferred, c.region, kSupported, c.detected, c.sourceLanguage, c.sourceLayout);
        EXPECT_EQ(result.language, c.expected.language);
        EXPECT_EQ(result.layoutId, c.expected.layoutId);
        EXPECT_EQ(result.physicalLayout, c.expected.physicalLayout);
        EXPECT_EQ(result.speedUnit, c.expected.speedUnit);
    }
}

TEST(FirstLaunchDefaults, FallsBackWithinTheSupportedCodes)
{
    // "ja" matches nothing and "en" is not on offer, so the first listed code, "ru", is taken and
    // brings its own speed unit.
    const auto noEnglish =
        resolveFirstLaunchDefaults({QStringLiteral("ja")}, std::nullopt, {QStringLiteral("ru"), QStringLiteral("de")},
                                   std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(noEnglish.language, QStringLiteral("ru"));
    EXPECT_EQ(noEnglish.speedUnit, SpeedUnit::cpm);
    // A region whose language is not supported does not choose it.
    const auto regionUnsupported = resolveFirstLaunchDefaults({}, QStringLiteral("DE"), {QStringLiteral("en")},
                                                              std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(regionUnsupported.language, QStringLiteral("en"));
    // Even an empty list of codes yields a usable result.
    const auto empty = resolveFirstLaunchDefaults({}, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(empty.language, QStringLiteral("en"));
    EXPECT_EQ(empty.layoutId, QStringLiteral("qwerty_en"));
}
