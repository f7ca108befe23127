// Custom-text names in the statistics' word-set list: whole while they fit
// the row beside the figures as drawn, else cut at their end, never into the
// figures. The Practice tab as the statistics window shows it, at the two
// window widths of the report.
#include "StatsTabsTestSupport.h"

#include "kit/KitTestSupport.h"
#include "settings/ThemeId.h"
#include "stats/WordSetLibraryRows.h"
#include "stats/views/PracticeStatsTab.h"
#include "stats/views/WordSetLibraryListView.h"
#include "text/WordListProvider.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// A library whose texts are whatever the test puts into its list. textName finds nothing, so the
// names can reach the rows only through practiceSources.
class NamedTexts final : public CustomLibrarySource {
public:
    QList<CustomText> live;
    QList<CustomText> practiceSources() const override { return live; }
    std::optional<QString> textName(const QString&) const override { return std::nullopt; }
};

CustomText namedText(const QString& id, const QString& name)
{
    CustomText text;
    text.id = id;
    text.name = name;
    return text;
}

WordSet englishSet(const QString& variant)
{
    WordSet set;
    set.language = QStringLiteral("English");
    set.languageCode = QStringLiteral("en");
    set.variant = variant;
    set.words = {QStringLiteral("word")};
    return set;
}

// Two names that must fit their row whole, and below them one far too long for it.
const QString kClockmaker = QStringLiteral("Die Uhrmacherin");
const QString kGospel = QStringLiteral("The Gospel of John");
const QString kLong = QStringLiteral("Die Geschichte der Uhrmacherin von Zürich und ihrer sieben Lehrlinge");

// The tab comes last so that it is destroyed first, before the word lists and the library it uses.
struct PracticeTabWithTexts : test::TabsFixture {
    WordListProvider words{QStringLiteral("en_200")};
    std::shared_ptr<NamedTexts> library = std::make_shared<NamedTexts>();
    std::unique_ptr<PracticeStatsTab> tab;

    PracticeTabWithTexts()
    {
        // Comes before any widget is made, so that all of them are drawn in the same look.
        test::pinKitLook(ThemeId::dracula);
        words.setAllWordSets({englishSet(QStringLiteral("200")), englishSet(QStringLiteral("1k")),
                              englishSet(QStringLiteral("10k")), englishSet(QStringLiteral("quotes"))});
        library->live = {namedText(QStringLiteral("custom_clock"), kClockmaker),
                         namedText(QStringLiteral("custom_gospel"), kGospel),
                         namedText(QStringLiteral("custom_long"), kLong)};
        QList<SessionResult> history;
        int day = 1;
        // One session per id on consecutive days, at the same speed, so that the three custom
        // texts have figures for their names to share a row with.
        for (const char* id : {"en_200", "en_1k", "custom_clock", "custom_gospel", "custom_long"})
            history << test::practiceAt(test::berlinTime(2025, 5, day++, 10), 52, QStringLiteral("en"),
                                        QLatin1String(id));
        loadHistory(history);
        // Runs the held work now, so the figures are ready before the tab is built.
        tasks.completeAll();
    }

    // Builds the tab with a list that reads the test's library, and shows it at the given size.
    // The returned list belongs to the tab and goes with it, also when a second call replaces the
    // tab.
    WordSetLibraryListView& showTab(QSize size)
    {
        PracticeStatsTabFactories factories;
        factories.wordSetList = [this](PracticeStatsTabViewModel& practice, const QList<WordSet>& catalog,
                                       SpeedUnit unit, QColor accent) {
            return new WordSetLibraryListView(practice, catalog, unit, accent, nullptr, library);
        };
        tab = std::make_unique<PracticeStatsTab>(*model, *s.store, &words, onViewSession(), SpeedUnit::wpm,
                                                 std::move(factories));
        test::showAt(*tab, size);
        auto* list = tab->findChild<WordSetLibraryListView*>();
        EXPECT_TRUE(list);
        return *list;
    }
};

// The first and last columns of the title's ink and of the figures' ink in
// a row: the title's is what the row drawn without its title lacks.
struct RowInk {
    // -1 means that no ink was found.
    int titleRight = -1;
    int figuresLeft = -1;
};

// Any pixel that differs between the two pictures counts as title ink, so the bare copy must match
// the row in all else: same figures, same size and the same drawing.
RowInk inkOf(LibraryRowControl& row)
{
    LibraryRowControl untitled(false);
    WordSetRowModel model = row.model();
    model.title.clear();
    untitled.setModel(model, SpeedUnit::wpm, QColor(107, 166, 255));
    untitled.resize(row.size());
    const QImage with = row.grab().toImage();
    const QImage without = untitled.grab().toImage();
    RowInk ink;
    // Starts behind the padding and the marker, whose pixels would otherwise pass for figures.
    const int start = LibraryRowControl::kPadX + LibraryRowControl::kMarkerWidth;
    for (int x = start; x < with.width() - 1; ++x) {
        for (int y = 3; y < with.height() - 3; ++y) {
            // Columns run left to right, so the last hit stays as the right end. The figures keep
            // their first hit instead.
            if (with.pixel(x, y) != without.pixel(x, y))
                ink.titleRight = x;
            // Compares with the start of the same pixel line, so a background that changes from
            // top to bottom is not taken for ink.
            if (ink.figuresLeft < 0 && without.pixel(x, y) != without.pixel(start, y))
                ink.figuresLeft = x;
        }
    }
    return ink;
}

TEST(NamesCutOnlyWhenNeeded, ACustomTextNameIsCutOnlyWhenItsRowLacksTheRoomAndThenAtItsEnd)
{
    for (const QSize window : {QSize(1150, 560), QSize(1600, 880)}) {
        SCOPED_TRACE(window.width());
        PracticeTabWithTexts f;
        WordSetLibraryListView& list = f.showTab(window);
        // The list keeps its width at both window sizes, so the room for a name should be the same
        // in each.
        ASSERT_EQ(list.width(), WordSetLibraryListView::kWidth);

        for (const QString& name : {kClockmaker, kGospel}) {
            const LibraryRowControl* row =
                list.row(name == kClockmaker ? QStringLiteral("custom_clock") : QStringLiteral("custom_gospel"));
            ASSERT_TRUE(row);
            // A row without figures would leave more room, and the name fitting would prove
            // nothing.
            ASSERT_FALSE(row->figures().missing);
            EXPECT_EQ(row->shownTitle(), name)
                << "whole beside " << row->figures().speed.toStdString() << " · "
                << row->figures().accuracy.toStdString() << " in " << row->width() << " px";
        }

        LibraryRowControl* longRow = list.row(QStringLiteral("custom_long"));
        ASSERT_TRUE(longRow);
        const QString shown = longRow->shownTitle();
        // 0x2026 is the single ellipsis character. It is chopped off below, and what remains must
        // be the beginning of the full name.
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(kLong.startsWith(shown.chopped(1))) << "cut at its end: " << shown.toStdString();
        // Drawn up to the figures, never into them, and cut no more than
        // a letter's width short of them.
        const RowInk ink = inkOf(*longRow);
        // Rules out -1 on either side, which would make the gap meaningless.
        ASSERT_GE(ink.titleRight, 0);
        ASSERT_GT(ink.figuresLeft, 0);
        const int gap = ink.figuresLeft - ink.titleRight;
        // A gap of 2 leaves one blank column, as with ink ending at 100 and figures starting at
        // 102. The upper bound below catches a name cut too early.
        EXPECT_GE(gap, 2) << "title ink ends at " << ink.titleRight << ", figures start at " << ink.figuresLeft;
        EXPECT_LE(gap, 20) << "title ink ends at " << ink.titleRight << ", figures start at " << ink.figuresLeft;
    }
}

}  // namespace
}  // namespace tavlo
