#include "StatsTestSupport.h"

#include "settings/ThemeColors.h"
#include "settings/ThemeId.h"
#include "stats/WordSetLibraryRows.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A library of the given live texts that knows the given other names.
class FakeLibrary final : public CustomLibrarySource {
public:
    QList<CustomText> live;
    QHash<QString, QString> names;

    QList<CustomText> practiceSources() const override { return live; }
    std::optional<QString> textName(const QString& id) const override
    {
        if (names.contains(id))
            return names.value(id);
        return std::nullopt;
    }
};

CustomText libraryText(const QString& id, const QString& name)
{
    CustomText text;
    text.id = id;
    text.name = name;
    return text;
}

PracticeWordSetAggregate libraryAggregate(const QString& id, qint64 bestWpm = 40, double accuracy = 96)
{
    PracticeWordSetAggregate a;
    a.wordSetId = id;
    a.sessions = 3;
    a.bestWpm = bestWpm;
    a.avgAccuracy = accuracy;
    return a;
}

WordSet librarySet(const QString& code, const QString& variant)
{
    WordSet set;
    set.languageCode = code;
    set.variant = variant;
    return set;
}

}  // namespace

TEST(PracticeLibraryEntries, LiveTextsThenTheDimmedByCodePoint)
{
    FakeLibrary library;
    library.live = {libraryText(QStringLiteral("custom_b"), QStringLiteral("Second")),
                    libraryText(QStringLiteral("custom_a"), QStringLiteral("First"))};
    library.names = {{QStringLiteral("custom_del"), QStringLiteral("alpha")},
                     {QStringLiteral("custom_short"), QStringLiteral("Zeta")},
                     {QStringLiteral("custom_other"), QStringLiteral("Mid")}};
    WordSetAggregateMap aggregates;
    for (const char* id : {"custom_a", "custom_del", "custom_short", "custom_other", "custom_gone", "en_200"})
        aggregates.insert(QLatin1String(id), libraryAggregate(QLatin1String(id)));

    const QList<CustomLibraryEntry> entries = customLibraryEntries(library, aggregates);
    const QList<CustomLibraryEntry> expected = {
        {QStringLiteral("custom_b"), QStringLiteral("Second"), false},
        {QStringLiteral("custom_a"), QStringLiteral("First"), false},
        {QStringLiteral("custom_gone"), QStringLiteral("Custom Text (unavailable)"), true},
        {QStringLiteral("custom_other"), QStringLiteral("Mid"), true},
        {QStringLiteral("custom_short"), QStringLiteral("Zeta"), true},  // "Zeta" before "alpha"
        {QStringLiteral("custom_del"), QStringLiteral("alpha"), true},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(customLibraryEntries(FakeLibrary{}, {}).isEmpty());
}

TEST(PracticeLibraryRows, RowsTooltipsAndFigures)
{
    WordSetAggregateMap aggregates{{QStringLiteral("en_200"), libraryAggregate(QStringLiteral("en_200"), 62, 97.34)},
                                   {QStringLiteral("custom_n"), libraryAggregate(QStringLiteral("custom_n"))}};
    struct IconCase {
        const char* variant;
        const char* icon;
    };
    for (const IconCase& c : {IconCase{"quotes", "film"}, IconCase{"book_quotes", "book.closed"},
                              IconCase{"misspelled", "exclamationmark.triangle"}, IconCase{"200", "list.bullet"}})
        EXPECT_EQ(wordSetIcon(QLatin1String(c.variant)), QLatin1String(c.icon)) << c.variant;

    // Filtered: a set with statistics has no tooltip; without, the help.
    const WordSetRowModel en = wordSetRow(librarySet(QStringLiteral("en"), QStringLiteral("200")), aggregates,
                                          QStringLiteral("en_200"), false);
    EXPECT_TRUE(en.isSelected);
    EXPECT_TRUE(en.aggregate.has_value());
    EXPECT_EQ(libraryRowTooltip(en), QString());
    const WordSetRowModel de = wordSetRow(librarySet(QStringLiteral("de"), QStringLiteral("200")), aggregates,
                                          QStringLiteral("en_200"), false);
    EXPECT_FALSE(de.isSelected);
    EXPECT_EQ(libraryRowTooltip(de),
              QStringLiteral("<html>Finish a session in this word set to see its stats here.</html>"));
    // Unfiltered: the language tells the two "Top 200" rows apart.
    EXPECT_EQ(libraryRowTooltip(wordSetRow(librarySet(QStringLiteral("en"), QStringLiteral("200")), aggregates,
                                           std::nullopt, true)),
              QStringLiteral("<html>English</html>"));
    EXPECT_EQ(libraryRowTooltip(wordSetRow(librarySet(QStringLiteral("de"), QStringLiteral("200")), aggregates,
                                           std::nullopt, true)),
              QStringLiteral("<html>German<br>Finish a session in this word set to see its stats here.</html>"));
    // A stale selection selects nothing.
    EXPECT_FALSE(wordSetRow(librarySet(QStringLiteral("en"), QStringLiteral("200")), aggregates,
                            QStringLiteral("fr_1k"), false)
                     .isSelected);

    // A dimmed text: 55 %, its name alone, written as given.
    const WordSetRowModel notes =
        customTextRow({QStringLiteral("custom_n"), QStringLiteral("Notes <draft>"), true}, aggregates, std::nullopt);
    EXPECT_EQ(notes.icon, QStringLiteral("doc.text"));
    EXPECT_EQ(notes.title, QStringLiteral("Notes <draft>"));
    EXPECT_EQ(notes.titleOpacity, 0.55);
    EXPECT_EQ(libraryRowTooltip(notes), QStringLiteral("<html>Notes &lt;draft&gt;</html>"));

    // Figures: cpm five times, accuracy short only from 100.
    const struct {
        qint64 best;
        double accuracy;
        SpeedUnit unit;
        const char* speed;
        const char* acc;
    } figures[] = {{62, 97.34, SpeedUnit::cpm, "310", "97.3%"},
                   {62, 100, SpeedUnit::wpm, "62", "100%"},
                   {62, 99.96, SpeedUnit::wpm, "62", "100.0%"},
                   {12345, 90, SpeedUnit::wpm, "12345", "90.0%"}};
    for (const auto& f : figures) {
        SCOPED_TRACE(f.speed);
        const LibraryFigureTexts t = libraryFigures(libraryAggregate(QStringLiteral("x"), f.best, f.accuracy), f.unit);
        EXPECT_FALSE(t.missing);
        EXPECT_EQ(t.speed, QLatin1String(f.speed));
        EXPECT_EQ(t.accuracy, QLatin1String(f.acc));
    }
    EXPECT_TRUE(libraryFigures(std::nullopt, SpeedUnit::wpm).missing);
    EXPECT_TRUE(allPracticeFigures(0, 95, SpeedUnit::wpm).missing);
    EXPECT_EQ(allPracticeFigures(1, 95, SpeedUnit::wpm).speed, QStringLiteral("1"));
}

TEST(PracticeLibraryRows, ColoursOfEveryState)
{
    const ThemeColors c = ThemeId(ThemeId::dracula).colors();
    const QColor accent(107, 166, 255);
    auto a = [](QColor color, double alpha) {
        color.setAlphaF(float(color.alphaF() * alpha));
        return color;
    };
    using Opt = std::optional<QColor>;
    const struct {
        const char* what;
        LibraryRowState state;
        LibraryRowColors colors;
    } cases[] = {
        {"no statistics", {false, false, false, false, 1},
         {Opt{}, Opt{}, a(c.textUntyped, 0.3), a(c.textUntyped, 0.5), a(c.textUntyped, 0.25)}},
        {"hovered", {false, true, false, true, 1},
         {a(c.rowActive, 0.4), Opt{}, a(c.textUntyped, 0.55), c.textUntyped, a(c.textUntyped, 0.55)}},
        {"selected", {false, true, true, true, 1},
         {c.rowActive, a(accent, 0.7), a(c.textUntyped, 0.9), c.textUntyped, a(c.textUntyped, 0.55)}},
        {"a dimmed text", {false, true, false, false, 0.55},
         {Opt{}, Opt{}, a(c.textUntyped, 0.55), a(c.textUntyped, 0.55), a(c.textUntyped, 0.55)}},
        {"All Practice selected", {true, true, true, false, 1},
         {c.rowActive, a(accent, 0.7), accent, c.textUntyped, a(c.textUntyped, 0.55)}},
        {"All Practice without sessions", {true, false, false, false, 1},
         {Opt{}, Opt{}, a(accent, 0.35), c.textUntyped, a(c.textUntyped, 0.25)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(libraryRowColors(k.state, c, accent), k.colors);
    }
}
