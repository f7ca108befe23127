/*
 * Builds the typo-key list, single rows and the column header from made-up entries, then checks
 * their texts, geometry, accessible names and painted colours. Expected cell positions come from
 * the same column function for rows and header, so a test can look for a colour inside one cell of
 * a rendered image. Theme and accessibility preference are shared by the whole process, so each
 * test creates the fixture before any widget and lets it put the preference back.
 */
#include "StatsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "stats/TopTypoColumns.h"
#include "stats/views/PracticeTopTypoKeysView.h"

#include <QAccessible>
#include <QLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

using TypoKey = PracticeWordSetAggregate::TopTypoKey;

TypoKey typoKey(const QString& key, qint64 typed, double accuracy, qint64 typos)
{
    return TypoKey{key, typed, accuracy, typos};
}

// The first pixel of a band colour inside `area` of `image` (drawn at 2×).
bool typoHasColour(const QImage& image, const QRectF& area, const QColor& colour)
{
    // Callers pass widget coordinates while the image has two pixels per unit: a cell at (12, 3)
    // sized 56×14 becomes (24, 6) sized 112×28. Cutting the result to the image keeps pixelColor()
    // within bounds, and an area wholly outside gives an empty loop and false.
    const QRect r = QRectF(area.topLeft() * 2, area.size() * 2).toAlignedRect() & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor px = image.pixelColor(x, y);
            // Text edges are blended with the background, so one nearly opaque pixel within 9
            // steps per channel is enough for a match.
            if (px.alpha() > 200 && std::abs(px.red() - colour.red()) < 10 && std::abs(px.green() - colour.green()) < 10
                && std::abs(px.blue() - colour.blue()) < 10)
                return true;
        }
    return false;
}

// The destructor resets the preference even when an ASSERT leaves the test early, so a failure in
// one test does not switch symbols on in the next.
struct TypoFixture {
    TypoFixture()
    {
        test::pinKitLook(ThemeId::dracula);
        AccessibilityPrefs::shared().setDifferentiateWithoutColor(false);
    }
    ~TypoFixture() { AccessibilityPrefs::shared().setDifferentiateWithoutColor(false); }
};

}  // namespace

TEST(TopTypoKeysRows, EveryEntryInItsOrder)
{
    TypoFixture f;
    TopTypoKeyList entries;
    // The accuracies run 90, 91, 92, 90 and so on, so a view that sorted by accuracy would break
    // the comparison below.
    for (int i = 0; i < 12; ++i)
        entries << typoKey(QString(QChar(u'a' + i)), 100 - i, 90.0 + i % 3, 12 - i);
    PracticeTopTypoKeysView view(entries);
    view.resize(420, view.sizeHint().height());
    const QList<TopTypoKeyRowView*> rows = view.rows();
    ASSERT_EQ(rows.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rows[i]->entry(), entries[i]);
    EXPECT_EQ(view.emptyState(), nullptr);
    EXPECT_EQ(view.layout()->spacing(), 8);
    EXPECT_EQ(view.layout()->contentsMargins().bottom(), 8);

    // Back to nothing: the empty state alone; then rows again.
    view.setEntries({});
    EXPECT_TRUE(view.rows().isEmpty());
    // ASSERT rather than EXPECT, because the next check dereferences the pointer.
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.emptyState()->layout()->contentsMargins(), QMargins(16, 18, 16, 18));
    view.setEntries({typoKey(QStringLiteral("e"), 120, 93.5, 8)});
    EXPECT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.emptyState(), nullptr);
}

TEST(TopTypoKeysRows, TextsChipsAndNames)
{
    TypoFixture f;
    // A capital letter is shown as the shift chip plus its lower-case form, accented letters
    // included; characters without a capital form here, such as "7", ";" and the space, stay one
    // chip.
    const struct {
        QString key;
        QStringList chips;
    } keys[] = {{QStringLiteral("A"), {QStringLiteral("⇧"), QStringLiteral("a")}},
                {QStringLiteral("É"), {QStringLiteral("⇧"), QStringLiteral("é")}},
                {QStringLiteral("a"), {QStringLiteral("a")}},
                {QStringLiteral("7"), {QStringLiteral("7")}},
                {QStringLiteral(" "), {QStringLiteral(" ")}},
                {QStringLiteral(";"), {QStringLiteral(";")}}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key.toStdString());
        EXPECT_EQ(TopTypoColumns::keyChips(k.key), k.chips);
    }
    // The decimal is dropped only from 100 upwards, where the value is also capped: 120 gives
    // "100". 99.96 is still below 100, so it keeps its decimal and rounds to "100.0".
    const std::pair<double, const char*> accuracies[] = {
        {100, "100"}, {120, "100"}, {99.96, "100.0"}, {93.5, "93.5"}, {0, "0.0"}};
    for (const auto& [value, text] : accuracies)
        EXPECT_EQ(TopTypoColumns::accuracyNumber(value), QLatin1String(text)) << value;

    TopTypoKeyRowView e(typoKey(QStringLiteral("e"), 120, 93.5, 8));
    EXPECT_EQ(e.accessibleText(), QStringLiteral("e: 120 typed, 93.5% accuracy, 8 typos"));
    TopTypoKeyRowView upper(typoKey(QStringLiteral("A"), 12345, 100, 3));
    EXPECT_EQ(upper.accessibleText(), QStringLiteral("A: 12345 typed, 100% accuracy, 3 typos"));
    upper.resize(400, upper.sizeHint().height());
    const QList<QRectF> chips = upper.chipRects();
    ASSERT_EQ(chips.size(), 2);
    // QRectF::right() is left plus width, so the difference is the gap itself, with no correction
    // of one as QRect would need.
    EXPECT_NEAR(chips[1].left() - chips[0].right(), 3, 0.01);
    EXPECT_EQ(chips[0].left(), 12);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&upper);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), upper.accessibleText());
    // The row is one accessible item: a screen reader gets the full sentence as its name, and the
    // chips are not exposed as children.
    EXPECT_EQ(a11y->childCount(), 0);
}

TEST(TopTypoKeysRows, BandColoursAndSymbols)
{
    TypoFixture f;
    const ThemeColors colors = kit::colors();
    // 95 and 85 are the lowest values of their bands, and 84.99 falls just under the second limit,
    // so a changed comparison at either limit shows up here.
    const struct {
        double accuracy;
        QColor colour;
        const char* symbol;
    } bands[] = {{95, colors.accuracyGood, "checkmark.seal.fill"},
                 {85, colors.accuracyMedium, "minus.circle.fill"},
                 {84.99, colors.accuracyLow, "exclamationmark.triangle.fill"}};
    for (const auto& b : bands) {
        SCOPED_TRACE(b.accuracy);
        TopTypoKeyRowView row(typoKey(QStringLiteral("k"), 40, b.accuracy, 4));
        row.resize(420, row.sizeHint().height());
        // Taken before the preference changes, to show that the symbol adds nothing to the spoken
        // name.
        const QString name = row.accessibleText();
        const std::array<QRectF, 4> cells = TopTypoColumns::cellRects(row.width(), row.height());
        EXPECT_TRUE(row.accuracySymbol().isEmpty());
        EXPECT_TRUE(typoHasColour(test::renderAt(row, 2), cells[2], b.colour));
        // The symbol sits left of the text, outside the text's own width.
        const QRectF symbolArea(cells[2].right() - 60, 0, 22, row.height());
        EXPECT_FALSE(typoHasColour(test::renderAt(row, 2), symbolArea, b.colour));

        // The row already exists at this point, so it has to follow the changed preference without
        // being rebuilt.
        AccessibilityPrefs::shared().setDifferentiateWithoutColor(true);
        EXPECT_EQ(row.accuracySymbol(), QLatin1String(b.symbol));
        EXPECT_EQ(row.accessibleText(), name);
        const QImage withSymbol = test::renderAt(row, 2);
        EXPECT_TRUE(typoHasColour(withSymbol, symbolArea, b.colour));
        // The next pass starts by expecting no symbol, so the preference must be off again.
        AccessibilityPrefs::shared().setDifferentiateWithoutColor(false);
    }
    // TYPOS in the error colour, TYPED not.
    TopTypoKeyRowView row(typoKey(QStringLiteral("k"), 888, 90, 888));
    row.resize(420, row.sizeHint().height());
    const QImage image = test::renderAt(row, 2);
    const std::array<QRectF, 4> cells = TopTypoColumns::cellRects(row.width(), row.height());
    EXPECT_TRUE(typoHasColour(image, cells[3], colors.textError));
    EXPECT_FALSE(typoHasColour(image, cells[1], colors.textError));
}

TEST(TopTypoKeysHeader, LinesUpWithTheRows)
{
    TypoFixture f;
    // The caller owns the returned widget, hence the unique_ptr.
    std::unique_ptr<QWidget> header(PracticeTopTypoKeysView::columnHeader());
    auto* typed = dynamic_cast<TopTypoKeysHeaderView*>(header.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(TopTypoKeysHeaderView::texts(), QStringLiteral("KEY TYPED ACCURACY TYPOS").split(u' '));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(header.get());
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Top typo keys header"));

    for (qreal width : {300.0, 520.0}) {
        SCOPED_TRACE(width);
        const std::array<QRectF, 4> cells = TopTypoColumns::cellRects(width, 20);
        EXPECT_EQ(cells[0], QRectF(12, 3, 56, 14));
        // The key column is fixed at 56 and there is an inset of 12 on both sides; the other three
        // columns share the rest. At width 300 each gets 220 / 3, about 73.3, and they start at
        // 68, 141.3 and 214.7 and end at 288.
        const qreal share = (width - 24 - 56) / 3;
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(cells[size_t(i)], QRectF(68 + (i - 1) * share, 3, share, 14));
        EXPECT_DOUBLE_EQ(cells[3].right(), width - 12);
        // Header and a row of the same width draw their TYPOS column at the
        // same trailing edge.
        header->resize(int(width), header->sizeHint().height());
        TopTypoKeyRowView row(typoKey(QStringLiteral("x"), 1, 50, 1));
        row.resize(int(width), row.sizeHint().height());
        const auto headerCells = TopTypoColumns::cellRects(header->width(), header->height());
        const auto rowCells = TopTypoColumns::cellRects(row.width(), row.height());
        // Header and row may differ in height, so only the horizontal values are compared.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(headerCells[size_t(i)].left(), rowCells[size_t(i)].left());
            EXPECT_EQ(headerCells[size_t(i)].width(), rowCells[size_t(i)].width());
        }
    }
}
