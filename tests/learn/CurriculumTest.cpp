/*
 * Pins down the teaching stages of Curriculum by stage index and language code: index to phase and
 * id, id back to phase, and index plus language to letters, characters, key labels and names.
 * Indexes 0 to 10 are letter groups, 11 to 15 the advanced phases and 16 the final test; other
 * indexes must give a defined fallback. Expected sets are written as space-separated literals, and
 * several are compared as sorted lists because a set has no fixed order. The tests share no state
 * except the localized lookup, which one of them replaces and must put back.
 */
#include "model/Curriculum.h"
#include "platform/Localized.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Skipping empty parts lets a literal start with a space or hold two in a row without adding an
// empty string. For the same reason the space itself can never be a member here; a test that
// expects it has to insert it.
QSet<QString> setOf(const QString& spaceSeparated)
{
    const QStringList list = spaceSeparated.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

// QSet iterates in an unspecified order, so sorting makes a failure message readable and the same
// on each run.
QStringList sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

}  // namespace

TEST(Curriculum, PhaseIdsOfStageIndexes)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "letter_g0"},      {10, "letter_g10"}, {11, "phase_capitals"}, {12, "phase_symbols_basics"},
        {15, "phase_numbers"}, {16, "final_test"}, {17, "idx_17"},         {-1, "idx_-1"},
    };
    for (const auto& [index, id] : cases)
        EXPECT_EQ(Curriculum::phaseId(index), QLatin1String(id)) << index;

    // An index outside the known stages survives just as text inside the phase: -1 becomes an
    // "other" phase holding "idx_-1".
    EXPECT_EQ(CurriculumPhase::init(-1), CurriculumPhase::other(QStringLiteral("idx_-1")));
    EXPECT_EQ(CurriculumPhase::init(16), CurriculumPhase::advanced(CurriculumPhase::AdvancedKind::finalTest));
    EXPECT_EQ(CurriculumPhase::init(4), CurriculumPhase::letterGroup(4));
}

TEST(Curriculum, FromIdNamesThePhaseAndRoundTrips)
{
    using K = CurriculumPhase::AdvancedKind;
    // The whole rest after "letter_g" must parse as a 64-bit number. An empty rest, a letter, a
    // trailing space or a 20-digit value that overflows turns the id into an "other" phase that
    // keeps the text. "idx_5" is not read back as stage 5 either.
    const std::pair<const char*, CurriculumPhase> cases[] = {
        {"letter_g3", CurriculumPhase::letterGroup(3)},
        {"letter_g12", CurriculumPhase::letterGroup(12)},  // no range check
        {"letter_g-2", CurriculumPhase::letterGroup(-2)},
        {"letter_gx", CurriculumPhase::other(QStringLiteral("letter_gx"))},
        {"letter_g", CurriculumPhase::other(QStringLiteral("letter_g"))},
        {"letter_g3 ", CurriculumPhase::other(QStringLiteral("letter_g3 "))},
        {"letter_g99999999999999999999", CurriculumPhase::other(QStringLiteral("letter_g99999999999999999999"))},
        {"idx_5", CurriculumPhase::other(QStringLiteral("idx_5"))},
        {"phase_numbers", CurriculumPhase::advanced(K::numbers)},
        {"final_test", CurriculumPhase::advanced(K::finalTest)},
        {"", CurriculumPhase::other(QString())},
    };
    for (const auto& [id, phase] : cases) {
        const QString text = QString::fromUtf8(id);
        EXPECT_EQ(CurriculumPhase::fromId(text), phase) << id;
        // The round trip holds for ids in their plain form. "letter_g+3" is checked outside this
        // table because its phase gives back "letter_g3", not the text that went in.
        EXPECT_EQ(CurriculumPhase::fromId(text).id(), text) << id;
    }
    // A sign is accepted and read as the number.
    EXPECT_EQ(CurriculumPhase::fromId(QStringLiteral("letter_g+3")), CurriculumPhase::letterGroup(3));
    // The variants differ even where the ids could look alike.
    EXPECT_NE(CurriculumPhase::other(QStringLiteral("letter_g3")), CurriculumPhase::letterGroup(3));
}

TEST(Curriculum, UnknownLanguageBehavesAsEnglish)
{
    const QString xx = QStringLiteral("xx");
    const QString en = QStringLiteral("en");
    EXPECT_EQ(Curriculum::letterGroups(xx), Curriculum::letterGroups(en));
    EXPECT_EQ(Curriculum::vowels(xx), setOf(QStringLiteral("a e i o u")));
    // Stages 13 and 14 are left out because their characters are picked by language code, so an
    // unknown code need not match English there.
    for (qint64 stage : {0, 10, 11, 12, 15})
        EXPECT_EQ(Curriculum::stageCharacters(stage, xx), Curriculum::stageCharacters(stage, en)) << stage;
    // The quote and symbol stages go by the apostrophe languages, which name
    // codes, not tables.
    EXPECT_EQ(Curriculum::stageCharacters(13, xx), Curriculum::stageCharacters(13, QStringLiteral("de")));
    // The version map has no row for the unknown code, so the 15 below comes from a fallback,
    // while "cs" shows a stored value being returned.
    EXPECT_FALSE(Curriculum::versions().contains(xx));
    EXPECT_EQ(Curriculum::version(xx), 15);
    EXPECT_EQ(Curriculum::version(QStringLiteral("cs")), 18);
}

TEST(Curriculum, UnlockedLettersAlwaysHoldTheSpaceAndClampTheIndex)
{
    const QString en = QStringLiteral("en");
    const QString all = QStringLiteral(" e t n o a h s i r l d u c m w y f p g k b v j x q z");
    // Letters add up over the groups: index 5 gives the 14 letters of groups 0 to 5. A negative
    // index acts as 0, and 11 or 40 acts as the last group, so the advanced stages keep the full
    // alphabet.
    const std::pair<qint64, QString> cases[] = {
        {0, QStringLiteral("e t n o")},
        {-3, QStringLiteral("e t n o")},
        {5, QStringLiteral("e t n o a h s i r l d u c m")},
        {11, all},
        {40, all},
    };
    for (const auto& [index, letters] : cases) {
        QSet<QString> expected = setOf(letters);
        expected.insert(QStringLiteral(" "));
        EXPECT_EQ(sorted(Curriculum::unlockedLetters(index, en)), sorted(expected)) << index;
    }
    // 26 letters and the space.
    EXPECT_EQ(Curriculum::unlockedLetters(40, en).size(), 27);
}

TEST(Curriculum, CapitalsStageUsesFullLocaleIndependentUpperCase)
{
    // Stage 11 is no letter group, so it has no group letters; its characters are the capitals of
    // the letters unlocked before it, without the space.
    EXPECT_TRUE(Curriculum::groupLetters(11, QStringLiteral("en")).isEmpty());
    EXPECT_EQ(Curriculum::stageCharacters(11, QStringLiteral("en")).size(), 26);

    // Full case mapping turns ß into the two-character string "SS", so an entry of this set can be
    // longer than one character. Code that takes the first character of an entry would lose half
    // of it.
    const QSet<QString> de = Curriculum::stageCharacters(11, QStringLiteral("de"));
    EXPECT_TRUE(de.contains(QStringLiteral("SS")));
    EXPECT_FALSE(de.contains(QStringLiteral("ß")));
    EXPECT_TRUE(de.contains(QStringLiteral("Ä")));
    EXPECT_EQ(de.size(), 30);  // every letter has an upper-case form of its own

    // σ and ς share the capital Σ, so the set shrinks by one besides the space that is dropped.
    const QSet<QString> gr = Curriculum::stageCharacters(11, QStringLiteral("gr"));
    EXPECT_TRUE(gr.contains(QStringLiteral("Σ")));
    EXPECT_FALSE(gr.contains(QStringLiteral("σ")));
    EXPECT_FALSE(gr.contains(QStringLiteral("ς")));
    EXPECT_EQ(gr.size(), Curriculum::unlockedLetters(10, QStringLiteral("gr")).size() - 2);  // space, σ/ς

    const QSet<QString> tr = Curriculum::stageCharacters(11, QStringLiteral("tr"));
    EXPECT_TRUE(tr.contains(QStringLiteral("I")));
    EXPECT_FALSE(tr.contains(QStringLiteral("İ")));
    EXPECT_EQ(tr.size(), 31);  // ı and i share I

    for (const QString& lang : Curriculum::versions().keys())
        EXPECT_TRUE(Curriculum::stageCharacters(16, lang).isEmpty()) << qPrintable(lang);
    // Past the final test the result is empty; the index is not clamped as it is for
    // unlockedLetters().
    EXPECT_TRUE(Curriculum::stageCharacters(17, QStringLiteral("en")).isEmpty());
}

TEST(Curriculum, AdvancedPhaseCharactersDependOnTheLanguage)
{
    auto chars = [](qint64 stage, const char* lang) {
        return sorted(Curriculum::stageCharacters(stage, QLatin1String(lang)));
    };
    EXPECT_EQ(chars(12, "es"), sorted(setOf(QStringLiteral(". , ! ? \u00A1 \u00BF"))));
    EXPECT_EQ(chars(12, "pt"), sorted(setOf(QStringLiteral(". , ! ?"))));
    EXPECT_EQ(chars(12, "en"), chars(12, "pt"));  // only "es" gets the inverted marks
    // The hyphen is taught once per language: "de" meets it at stage 13 and no longer at 14, while
    // "it" meets it at 14. "fr" has the apostrophe in its place at 13.
    EXPECT_EQ(chars(13, "de"), sorted(setOf(QStringLiteral("\" -"))));
    EXPECT_EQ(chars(13, "fr"), sorted(setOf(QStringLiteral("' \""))));
    EXPECT_EQ(chars(14, "it"), sorted(setOf(QStringLiteral("; : ( ) -"))));
    EXPECT_EQ(chars(14, "de"), sorted(setOf(QStringLiteral("; : ( )"))));
    EXPECT_EQ(chars(15, "gr"), sorted(setOf(QStringLiteral("0 1 2 3 4 5 6 7 8 9"))));
}

TEST(Curriculum, KeyLabelsAndPhaseNames)
{
    const QString es = QStringLiteral("es");
    // The labels are a short form for display, not the full character set: the ellipsis stands for
    // the digits 3 to 8. They are compared as lists, so their order counts too.
    EXPECT_EQ(Curriculum::phaseKeyLabels(15, es),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("\u2026"),
                           QStringLiteral("9")}));
    EXPECT_EQ(Curriculum::phaseKeyLabels(12, es),
              (QStringList{QStringLiteral("."), QStringLiteral(","), QStringLiteral("!"), QStringLiteral("?"),
                           QStringLiteral("\u00A1"), QStringLiteral("\u00BF")}));
    EXPECT_EQ(Curriculum::phaseKeyLabels(11, es), (QStringList{QStringLiteral("Shift"), QStringLiteral("letter")}));
    // No labels is an empty optional, not an empty list. That goes for letter groups, the final
    // test and indexes out of range.
    for (qint64 index : {0, 10, 16, 17, -1})
        EXPECT_FALSE(Curriculum::phaseKeyLabels(index, es).has_value()) << index;

    EXPECT_EQ(Curriculum::phaseName(14), QStringLiteral("Extra Symbols"));
    for (qint64 index : {10, 16, -1}) {
        EXPECT_FALSE(Curriculum::phaseName(index).has_value()) << index;
        EXPECT_FALSE(Curriculum::compactPhaseName(index).has_value()) << index;
    }

    // Show the keys: only 12 to 14 have compact keys of their own.
    setLocalizedLookup([](const QString& key, const QString&) { return key; });
    EXPECT_EQ(Curriculum::phaseName(12), QStringLiteral("learn.phase.symbolsBasics"));
    EXPECT_EQ(Curriculum::compactPhaseName(12), QStringLiteral("learn.phase.symbolsBasics.compact"));
    EXPECT_EQ(Curriculum::compactPhaseName(14), QStringLiteral("learn.phase.symbolsAdvanced.compact"));
    // Phases 11 and 15 ask for their ordinary key when a compact name is wanted, where 12 asks for
    // its key with ".compact" added.
    EXPECT_EQ(Curriculum::compactPhaseName(11), QStringLiteral("learn.phase.capitals"));
    EXPECT_EQ(Curriculum::compactPhaseName(15), QStringLiteral("learn.phase.numbers"));
    EXPECT_EQ(Curriculum::phaseKeyLabels(11, es), (QStringList{QStringLiteral("learn.phase.capitals.detail.shift"),
                                                               QStringLiteral("learn.phase.capitals.detail.letter")}));
    // The lookup outlives this test, so leaving it in place would make later tests in the same
    // process see keys where they expect English text. The checks above are EXPECT and do not
    // leave the test on failure, so this line is still reached; an ASSERT there could skip it.
    setLocalizedLookup(nullptr);
}

TEST(Curriculum, LetterTableHoldsTheRightCodePoints)
{
    const auto& table = Curriculum::letterGroupTable();
    ASSERT_EQ(table.size(), 21);
    // A new language needs a row in both maps, the letters and the versions, or this fails.
    EXPECT_EQ(QSet<QString>(table.keyBegin(), table.keyEnd()),
              QSet<QString>(Curriculum::versions().keyBegin(), Curriculum::versions().keyEnd()));

    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString& lang = it.key();
        // One group for each letter stage, 0 to 10. It is an ASSERT because the later lookups by
        // group number rely on it.
        ASSERT_EQ(it->size(), 11) << qPrintable(lang);
        QSet<QString> seen;
        for (const QStringList& group : *it) {
            for (const QString& letter : group) {
                // One precomposed code point, no duplicates across groups.
                ASSERT_EQ(letter.size(), 1) << qPrintable(lang) << " " << qPrintable(letter);
                // The size check stops a letter written as base plus combining mark. This one
                // stops a single code point that has a canonical replacement, such as Greek
                // U+1F71, which normalizes to U+03AC.
                EXPECT_EQ(letter.normalized(QString::NormalizationForm_C), letter);
                EXPECT_FALSE(seen.contains(letter)) << qPrintable(lang) << " " << qPrintable(letter);
                seen.insert(letter);
                // The block check finds look-alikes: a Latin a (U+0061) in a Russian row looks
                // like the Cyrillic а (U+0430) but would never match the key typed.
                const char16_t c = letter.at(0).unicode();
                if (lang == QLatin1String("bg") || lang == QLatin1String("ru") || lang == QLatin1String("ua"))
                    EXPECT_TRUE(c >= 0x0400 && c <= 0x04FF) << qPrintable(lang) << " U+" << std::hex << int(c);
                else if (lang == QLatin1String("gr"))
                    EXPECT_TRUE(c >= 0x0370 && c <= 0x03FF) << "U+" << std::hex << int(c);
                else
                    EXPECT_LT(c, 0x0370) << qPrintable(lang) << " U+" << std::hex << int(c);
            }
        }
    }

    const auto ro = Curriculum::letterGroups(QStringLiteral("ro"));
    EXPECT_TRUE(ro[6].contains(QString(QChar(0x021B))));  // ț comma below
    EXPECT_TRUE(ro[7].contains(QString(QChar(0x0219))));  // ș comma below
    // The cedilla letters would pass the loop above, being single normalized code points below
    // U+0370, and they look nearly the same as the comma forms. So they are ruled out by value.
    const QSet<QString> roAll = Curriculum::unlockedLetters(10, QStringLiteral("ro"));
    EXPECT_FALSE(roAll.contains(QString(QChar(0x0163))));  // cedilla forms
    EXPECT_FALSE(roAll.contains(QString(QChar(0x015F))));

    // ı and i are separate letters taught in different groups; swapping them would go unnoticed by
    // the loop above.
    const auto tr = Curriculum::letterGroups(QStringLiteral("tr"));
    EXPECT_TRUE(tr[1].contains(QString(QChar(0x0131))));
    EXPECT_TRUE(tr[2].contains(QStringLiteral("i")));

    const QSet<QString> gr = Curriculum::unlockedLetters(10, QStringLiteral("gr"));
    for (char16_t c : {u'σ', u'ς', u'ΐ', u'ά', u'ώ', u'ϋ'})
        EXPECT_TRUE(gr.contains(QString(QChar(c)))) << std::hex << int(c);
}

TEST(Curriculum, GroupSizesVowelsAndDefaultLayouts)
{
    // The two lists name 8 and 13 languages, together the 21 of the letter table. The unknown "xx"
    // gets 4, as English does.
    for (const char* lang : {"es", "pt", "fr", "gr", "cs", "sk", "hu", "pl"})
        EXPECT_EQ(Curriculum::maxGroupSize(QLatin1String(lang)), 5) << lang;
    for (const char* lang : {"en", "de", "nl", "sv", "no", "da", "fi", "it", "tr", "ro", "bg", "ua", "ru", "xx"})
        EXPECT_EQ(Curriculum::maxGroupSize(QLatin1String(lang)), 4) << lang;

    // Compared as a list, so the order inside a group is fixed as well. This is one of the groups
    // that fill the French maximum of five.
    EXPECT_EQ(Curriculum::groupLetters(10, QStringLiteral("fr")),
              (QStringList{"y", "z", "w", "k", QStringLiteral("ï")}));
    EXPECT_TRUE(Curriculum::groupLetters(11, QStringLiteral("fr")).isEmpty());
    EXPECT_TRUE(Curriculum::vowels(QStringLiteral("tr")).contains(QString(QChar(0x0131))));
    EXPECT_TRUE(Curriculum::vowels(QStringLiteral("ru")).contains(QStringLiteral("ё")));

    // Layout ids follow no single pattern ("en" gives qwerty_en, "pt" gives brazilian_pro_pt), so
    // they cannot be built from the language code.
    const std::pair<const char*, const char*> layouts[] = {
        {"es", "qwerty_iso_es"}, {"pt", "brazilian_pro_pt"}, {"fr", "azerty_fr"},
        {"de", "qwertz_de"},     {"en", "qwerty_en"},        {"gr", "qwerty_gr"},
    };
    for (const auto& [lang, layout] : layouts)
        EXPECT_EQ(Curriculum::defaultLayoutId(QLatin1String(lang)), QLatin1String(layout)) << lang;
}
