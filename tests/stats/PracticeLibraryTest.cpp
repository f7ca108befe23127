/*
 * Checks the practice library list from the plain functions up to clicks on real rows. Fake
 * aggregates and a fake custom text source first go straight into the functions that build
 * entries, row models, figures and colours. The later tests load a session history into the
 * practice model, build the list widget over it and send mouse events to its rows. A click is
 * followed through to the selected word set id, and from there back to the row colours. Reduce
 * motion is a shared preference, so the click tests set it before they rely on it and switch it
 * off again at the end.
 */
#include "StatsTabsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/ShakeHost.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeId.h"
#include "stats/WordSetLibraryRows.h"
#include "stats/views/WordSetLibraryListView.h"
#include "support/ManualAnimationDriver.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A library of the given live texts that knows the given other names.
class FakeLibrary final : public CustomLibrarySource {
public:
    // The order matters: customLibraryEntries keeps live texts in the order given here.
    QList<CustomText> live;
    // Maps a text id to its name for texts that have sessions but are no longer live.
    QHash<QString, QString> names;

    QList<CustomText> practiceSources() const override { return live; }
    std::optional<QString> textName(const QString& id) const override
    {
        // An unknown id has to give nullopt and not an empty string, since the entry then gets the
        // title "Custom Text (unavailable)".
        if (names.contains(id))
            return names.value(id);
        return std::nullopt;
    }
};

// Sets the id and the name and leaves the other fields at their defaults, since the entries
// compared here hold just id, name and the dimmed flag.
CustomText libraryText(const QString& id, const QString& name)
{
    CustomText text;
    text.id = id;
    text.name = name;
    return text;
}

// Three sessions and non-zero figures make a row count as having statistics. Tests that look at
// the figures pass their own speed and accuracy.
PracticeWordSetAggregate libraryAggregate(const QString& id, qint64 bestWpm = 40, double accuracy = 96)
{
    PracticeWordSetAggregate a;
    a.wordSetId = id;
    a.sessions = 3;
    a.bestWpm = bestWpm;
    a.avgAccuracy = accuracy;
    return a;
}

// The code and the variant are enough to form the id, so "en" and "200" give the "en_200" that the
// aggregates and row lookups use. The language name stays unset, yet the tooltips still say
// "English", so that word comes from the code.
WordSet librarySet(const QString& code, const QString& variant)
{
    WordSet set;
    set.languageCode = code;
    set.variant = variant;
    return set;
}

}  // namespace

// Live texts must not be sorted, which is why "Second" is listed before "First". The dimmed ones
// are sorted by name.
TEST(PracticeLibraryEntries, LiveTextsThenTheDimmedByCodePoint)
{
    FakeLibrary library;
    library.live = {libraryText(QStringLiteral("custom_b"), QStringLiteral("Second")),
                    libraryText(QStringLiteral("custom_a"), QStringLiteral("First"))};
    library.names = {{QStringLiteral("custom_del"), QStringLiteral("alpha")},
                     {QStringLiteral("custom_short"), QStringLiteral("Zeta")},
                     {QStringLiteral("custom_other"), QStringLiteral("Mid")}};
    WordSetAggregateMap aggregates;
    // "custom_a" is live and has statistics too, and must come out once and undimmed.
    // "custom_gone" has no name anywhere, and "en_200" is a word set, so it must stay out of the
    // custom entries.
    for (const char* id : {"custom_a", "custom_del", "custom_short", "custom_other", "custom_gone", "en_200"})
        aggregates.insert(QLatin1String(id), libraryAggregate(QLatin1String(id)));

    const QList<CustomLibraryEntry> entries = customLibraryEntries(library, aggregates);
    // The four dimmed names sort by their first letters: C is 67, M is 77, Z is 90 and a is 97. A
    // sort that ignores case would put "alpha" first.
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
    // "en_200" and "custom_n" have statistics and "de_200" has none, which decides which of the
    // tooltips below carry the help sentence.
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
    // The third argument of wordSetRow is the selected id and the last one says whether the row
    // has to name its language.
    EXPECT_TRUE(en.isSelected);
    EXPECT_TRUE(en.aggregate.has_value());
    EXPECT_EQ(libraryRowTooltip(en), QString());
    const WordSetRowModel de = wordSetRow(librarySet(QStringLiteral("de"), QStringLiteral("200")), aggregates,
                                          QStringLiteral("en_200"), false);
    EXPECT_FALSE(de.isSelected);
    EXPECT_EQ(libraryRowTooltip(de),
              QStringLiteral("<html>Finish a session in this word set to see its stats here.</html>"));
    // Unfiltered: the language tells the two "Top 200" rows apart.
    EXPECT_EQ(libraryRowTooltip(
                  wordSetRow(librarySet(QStringLiteral("en"), QStringLiteral("200")), aggregates, std::nullopt, true)),
              QStringLiteral("<html>English</html>"));
    // The language comes first and the help follows after a line break, because this row needs
    // both.
    EXPECT_EQ(libraryRowTooltip(
                  wordSetRow(librarySet(QStringLiteral("de"), QStringLiteral("200")), aggregates, std::nullopt, true)),
              QStringLiteral("<html>German<br>Finish a session in this word set to see its stats here.</html>"));
    // A stale selection selects nothing.
    EXPECT_FALSE(
        wordSetRow(librarySet(QStringLiteral("en"), QStringLiteral("200")), aggregates, QStringLiteral("fr_1k"), false)
            .isSelected);

    // A dimmed text: 55 %, its name alone, written as given.
    const WordSetRowModel notes =
        customTextRow({QStringLiteral("custom_n"), QStringLiteral("Notes <draft>"), true}, aggregates, std::nullopt);
    // The entry is marked as dimmed but has an aggregate, so it gets the lower opacity and no help
    // sentence.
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
    // A best speed of 0 counts as missing even though an accuracy is given; a best of 1 is already
    // shown.
    EXPECT_TRUE(allPracticeFigures(0, 95, SpeedUnit::wpm).missing);
    EXPECT_EQ(allPracticeFigures(1, 95, SpeedUnit::wpm).speed, QStringLiteral("1"));
}

TEST(PracticeLibraryRows, ColoursOfEveryState)
{
    // The colours are passed to libraryRowColors as an argument, so this test does not depend on
    // which theme is pinned.
    const ThemeColors c = ThemeId(ThemeId::dracula).colors();
    const QColor accent(107, 166, 255);
    // Multiplies the alpha the colour already has instead of replacing it, so a translucent theme
    // colour stays in proportion.
    auto a = [](QColor color, double alpha) {
        color.setAlphaF(float(color.alphaF() * alpha));
        return color;
    };
    using Opt = std::optional<QColor>;
    // The state flags stand for All Practice, has statistics, selected and hovered, followed by
    // the title opacity. Among the colours the first is the fill, the second the outline and the
    // last the count. The selected case is hovered as well and still expects the full fill, so
    // selection wins over the weaker hover fill of 0.4.
    const struct {
        const char* what;
        LibraryRowState state;
        LibraryRowColors colors;
    } cases[] = {
        {"no statistics",
         {false, false, false, false, 1},
         {Opt{}, Opt{}, a(c.textUntyped, 0.3), a(c.textUntyped, 0.5), a(c.textUntyped, 0.25)}},
        {"hovered",
         {false, true, false, true, 1},
         {a(c.rowActive, 0.4), Opt{}, a(c.textUntyped, 0.55), c.textUntyped, a(c.textUntyped, 0.55)}},
        {"selected",
         {false, true, true, true, 1},
         {c.rowActive, a(accent, 0.7), a(c.textUntyped, 0.9), c.textUntyped, a(c.textUntyped, 0.55)}},
        {"a dimmed text",
         {false, true, false, false, 0.55},
         {Opt{}, Opt{}, a(c.textUntyped, 0.55), a(c.textUntyped, 0.55), a(c.textUntyped, 0.55)}},
        {"All Practice selected",
         {true, true, true, false, 1},
         {c.rowActive, a(accent, 0.7), accent, c.textUntyped, a(c.textUntyped, 0.55)}},
        {"All Practice without sessions",
         {true, false, false, false, 1},
         {Opt{}, Opt{}, a(accent, 0.35), c.textUntyped, a(c.textUntyped, 0.25)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(libraryRowColors(k.state, c, accent), k.colors);
    }
}

namespace {

// The practice model over a history of "en_200" and "custom_gone" sessions.
struct LibraryListFixture : test::TabsFixture {
    // Shared with the list, so a test can change the live texts after the list is built and then
    // call libraryChanged().
    std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();

    LibraryListFixture()
    {
        // The row colours are compared with the current kit colours, so the theme must be fixed
        // before any widget is made.
        test::pinKitLook(ThemeId::dracula);
        // The fake library knows no name for "custom_gone", so that session gives the list a
        // dimmed row without any live text.
        loadHistory(
            {test::practiceAt(test::berlinTime(2025, 5, 30, 10), 62, QStringLiteral("en"), QStringLiteral("en_200")),
             test::practiceAt(test::berlinTime(2025, 5, 31, 10), 50, QStringLiteral("en"),
                              QStringLiteral("custom_gone"))});
        // The tests read the aggregates right after construction, so the pending work has to be
        // finished here.
        tasks.completeAll();
    }
    PracticeStatsTabViewModel& practice() { return model->practice(); }
    // The list works on the fixture's practice model by reference, so the fixture must outlive the
    // returned list. Declaring the fixture first in a test ensures that.
    std::unique_ptr<WordSetLibraryListView> make(QList<WordSet> catalog)
    {
        auto list = std::make_unique<WordSetLibraryListView>(practice(), std::move(catalog), SpeedUnit::wpm,
                                                             QColor(107, 166, 255), nullptr, library);
        list->resize(WordSetLibraryListView::kWidth, 400);
        return list;
    }
};

// Sends a press and a release to the middle of the widget. sendEvent delivers them before it
// returns, so a caller can check the selection on the next line without running the event loop.
void libraryClick(QWidget& widget)
{
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    // The buttons argument is the state after the event, so it is NoButton for a release while the
    // press above names the left button.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

}  // namespace

TEST(PracticeLibraryRows, StructureOfTheList)
{
    LibraryListFixture f;
    // The row counts below depend on both aggregates, so a history that did not load stops the
    // test here.
    ASSERT_TRUE(f.practice().wordSetAggregates().contains(QStringLiteral("en_200")));
    ASSERT_TRUE(f.practice().wordSetAggregates().contains(QStringLiteral("custom_gone")));
    // Word sets and a dimmed custom text: two dividers and the header.
    auto both = f.make({librarySet(QStringLiteral("en"), QStringLiteral("200")),
                        librarySet(QStringLiteral("en"), QStringLiteral("1k"))});
    // The rows are en_200, en_1k and custom_gone. The All Practice row is reached through
    // allPracticeRow() and is not counted.
    EXPECT_EQ(both->rows().size(), 3);
    EXPECT_EQ(both->dividerCount(), 2);
    EXPECT_NE(both->libraryHeader(), nullptr);
    EXPECT_EQ(both->emptyState(), nullptr);
    EXPECT_EQ(both->row(QStringLiteral("custom_gone"))->model().title, QStringLiteral("Custom Text (unavailable)"));
    EXPECT_EQ(both->row(QStringLiteral("custom_gone"))->model().titleOpacity, 0.55);
    EXPECT_EQ(both->width(), 310);

    // Custom entries alone: one divider and the header.
    auto custom = f.make({});
    EXPECT_EQ(custom->dividerCount(), 1);
    EXPECT_NE(custom->libraryHeader(), nullptr);
    // Word sets alone (a history without custom texts): one divider, no header.
    test::TabsFixture plain;
    // A second fixture is needed because the history of the first one has a custom session, which
    // would add a dimmed row.
    plain.loadHistory(
        {test::practiceAt(test::berlinTime(2025, 5, 30, 10), 62, QStringLiteral("en"), QStringLiteral("en_200"))});
    plain.tasks.completeAll();
    auto sets = std::make_unique<WordSetLibraryListView>(
        plain.model->practice(), QList<WordSet>{librarySet(QStringLiteral("en"), QStringLiteral("200"))},
        SpeedUnit::wpm, QColor(107, 166, 255), nullptr, std::make_shared<FakeLibrary>());
    EXPECT_EQ(sets->dividerCount(), 1);
    EXPECT_EQ(sets->libraryHeader(), nullptr);
    // Nothing at all: All Practice and the empty state only.
    auto none =
        std::make_unique<WordSetLibraryListView>(plain.model->practice(), QList<WordSet>{}, SpeedUnit::wpm,
                                                 QColor(107, 166, 255), nullptr, std::make_shared<FakeLibrary>());
    // The history still has sessions of "en_200", but a word set gets a row through the catalog,
    // and that is empty here.
    EXPECT_EQ(none->dividerCount(), 0);
    EXPECT_EQ(none->libraryHeader(), nullptr);
    EXPECT_NE(none->emptyState(), nullptr);
    EXPECT_TRUE(none->rows().isEmpty());
}

TEST(PracticeLibraryClicks, SelectShakeAndUpdateInPlace)
{
    LibraryListFixture f;
    // The shake is expected below, so the shared preference is set here instead of relying on what
    // an earlier test left.
    AccessibilityPrefs::shared().setReduceMotion(false);
    auto list = f.make({librarySet(QStringLiteral("en"), QStringLiteral("200")),
                        librarySet(QStringLiteral("en"), QStringLiteral("1k"))});
    // Kept as the baseline: a selection must leave this number unchanged, and a new live text must
    // raise it by one.
    const int builds = list->structureBuilds();
    LibraryRowControl* en200 = list->row(QStringLiteral("en_200"));
    ASSERT_NE(en200, nullptr);
    libraryClick(*en200);
    EXPECT_EQ(f.practice().selectedWordSetId(), QStringLiteral("en_200"));
    // A second click on the selected row must keep it selected; it does not toggle back to All
    // Practice.
    libraryClick(*en200);
    EXPECT_EQ(f.practice().selectedWordSetId(), QStringLiteral("en_200"));
    // The selection updated the rows in place.
    EXPECT_EQ(list->structureBuilds(), builds);
    // The same pointer shows that the row widget was reused. The test goes on using en200, which
    // would dangle if a selection rebuilt the rows.
    EXPECT_EQ(list->row(QStringLiteral("en_200")), en200);
    EXPECT_TRUE(en200->model().isSelected);
    EXPECT_FALSE(list->allPracticeRow()->colors().outline.has_value());

    // Without statistics: a shake, the selection kept.
    LibraryRowControl* en1k = list->row(QStringLiteral("en_1k"));
    libraryClick(*en1k);
    EXPECT_EQ(f.practice().selectedWordSetId(), QStringLiteral("en_200"));
    EXPECT_TRUE(list->shakeHost(QStringLiteral("en_1k"))->trigger());
    AccessibilityPrefs::shared().setReduceMotion(true);
    // The flag was left on by the first click, so it is cleared to show that a click under reduce
    // motion does not set it again.
    list->shakeHost(QStringLiteral("en_1k"))->setTrigger(false);
    libraryClick(*en1k);
    EXPECT_FALSE(list->shakeHost(QStringLiteral("en_1k"))->trigger());
    EXPECT_EQ(list->shakeHost(QStringLiteral("en_1k"))->offset(), 0);
    AccessibilityPrefs::shared().setReduceMotion(false);

    // The row without statistics, as drawn and told.
    EXPECT_EQ(en1k->toolTip(), QStringLiteral("<html>Finish a session in this word set to see its stats here.</html>"));
    EXPECT_TRUE(en1k->figures().missing);
    // The row has no aggregate at all, yet its count reads 0 and is drawn in the faintest of the
    // count colours.
    EXPECT_EQ(en1k->count(), 0);
    const ThemeColors c = kit::colors();
    EXPECT_EQ(en1k->colors().count, kit::withAlpha(c.textUntyped, 0.25));

    // A stale selection highlights nothing, All Practice included.
    f.practice().setSelectedWordSetId(QStringLiteral("fr_1k"));
    // All Practice stands for no selection. An id that matches no row is still a selection, so
    // this row must not light up as a fallback.
    EXPECT_FALSE(list->allPracticeRow()->colors().fill.has_value());
    for (LibraryRowControl* row : list->rows())
        EXPECT_FALSE(row->model().isSelected) << row->model().id.toStdString();

    // All Practice clears the selection.
    libraryClick(*list->allPracticeRow());
    EXPECT_EQ(f.practice().selectedWordSetId(), std::nullopt);
    EXPECT_EQ(list->allPracticeRow()->colors().fill, c.rowActive);

    // A library that gains a live text rebuilds its structure once.
    f.library->live = {libraryText(QStringLiteral("custom_new"), QStringLiteral("Notes <draft>"))};
    list->libraryChanged();
    EXPECT_EQ(list->structureBuilds(), builds + 1);
    // Index 2 follows the two word sets, en_200 and en_1k, so the live text stands ahead of the
    // dimmed "custom_gone".
    EXPECT_EQ(list->rows().at(2)->model().id, QStringLiteral("custom_new"));
    EXPECT_EQ(list->rows().at(2)->toolTip(),
              QStringLiteral("<html>Notes &lt;draft&gt;<br>Finish a session in this word set to see its stats "
                             "here.</html>"));
}

TEST(PracticeLibraryClicks, SelectionFadesUnlessMotionIsReduced)
{
    LibraryListFixture f;
    // Animation time moves by the advance() calls below, so the halfway state can be checked
    // without waiting.
    test::ManualAnimationDriver driver;
    AccessibilityPrefs::shared().setReduceMotion(false);
    auto list = f.make({librarySet(QStringLiteral("en"), QStringLiteral("200"))});
    // The list has to be visible to see the fade. In the test before this one the list is never
    // shown, and its rows have their final colours right after the click.
    list->show();
    QCoreApplication::processEvents();
    LibraryRowControl* row = list->row(QStringLiteral("en_200"));
    ASSERT_NE(row, nullptr);
    libraryClick(*row);
    EXPECT_EQ(f.practice().selectedWordSetId(), QStringLiteral("en_200"));
    driver.advance(75);
    // The wide bounds prove that the fade is under way without fixing its exact curve.
    EXPECT_GT(row->selectionProgress(), 0.1);
    EXPECT_LT(row->selectionProgress(), 0.9);
    const ThemeColors c = kit::colors();
    ASSERT_TRUE(row->colors().fill.has_value());
    // Partway through, the fill is the final colour at a lower alpha, so the row fades in and does
    // not jump.
    EXPECT_LT(row->colors().fill->alphaF(), c.rowActive.alphaF());
    // Brings the total to 275, past the end of the fade, where the progress must be exactly 1.
    driver.advance(200);
    EXPECT_EQ(row->selectionProgress(), 1);
    EXPECT_EQ(row->colors().fill, c.rowActive);
    // All Practice faded out meanwhile; with reduce motion the change is at once.
    EXPECT_EQ(list->allPracticeRow()->selectionProgress(), 0);
    AccessibilityPrefs::shared().setReduceMotion(true);
    libraryClick(*list->allPracticeRow());
    // No advance() comes between the click and these checks, so both rows must have jumped to
    // their end values.
    EXPECT_EQ(list->allPracticeRow()->selectionProgress(), 1);
    EXPECT_EQ(row->selectionProgress(), 0);
    AccessibilityPrefs::shared().setReduceMotion(false);
}
