// The pieces of the session history tables: chips and chip cells, the lesson
// label, the row painter, sort headers, the delete question, the spoken row
// label, the load-more row and the filter menus' toggle items.
#include "StatsTestSupport.h"

#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/SessionKeyChip.h"
#include "kit/StarRatingView.h"
#include "kit/UiFont.h"
#include "model/Curriculum.h"
#include "model/SessionSummary.h"
#include "settings/ThemeColors.h"
#include "stats/SessionRowText.h"
#include "stats/SortState.h"
#include "stats/views/FilterToggleItems.h"
#include "stats/views/HistoryDeleteAlert.h"
#include "stats/views/LessonLabelChips.h"
#include "stats/views/SessionHistoryHeader.h"
#include "stats/views/SessionHistoryLoadMore.h"
#include "stats/views/SessionKeyChipWithCount.h"
#include "stats/views/SessionRowPainter.h"
#include "stats/views/SessionTableCells.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Tests the parts that history tables are built from, mostly without a window: sizes and texts
// come from static functions, and painting goes to an image whose pixels are then read. The
// helpers here make session rows with fixed values, blank canvases and the colours to expect after
// blending. Tests that measure or paint first call pinKitLook(), as their expectations depend on
// the look in force. Widgets and the delete question are driven by real clicks and keys or by
// callbacks that a test supplies. Where two images or colours are compared, a further check often
// makes sure that something was drawn, as two blank results would agree as well.
SessionSummary rowKitSession(qint64 wpm, double accuracy, qint64 typos, QString wordSetId = QStringLiteral("top_1k"))
{
    SessionSummary s;
    s.id = QUuid::createUuid();
    s.date = test::berlinTime(2025, 3, 5, 14, 30);
    s.wpm = wpm;
    s.accuracy = accuracy;
    s.incorrectChars = typos;
    s.consistency = 72.6;
    s.language = QStringLiteral("en");
    s.layoutId = QStringLiteral("qwerty_en");
    s.wordSetId = std::move(wordSetId);
    return s;
}

// The word set "learn" is what makes this a learn row; the stage alone does not, and it may be
// empty or out of range here.
SessionSummary learnRow(std::optional<qint64> stage, QString language = QStringLiteral("en"))
{
    SessionSummary s = rowKitSession(40, 98, 1, QStringLiteral("learn"));
    s.learnGroupIndex = stage;
    s.language = std::move(language);
    return s;
}

QImage rowKitCanvas(QSize size, QColor fill = Qt::transparent)
{
    // A new QImage has undefined contents, so the fill is required. The transparent default lets a
    // test count only what was painted; tests of translucent backgrounds pass an opaque colour.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// `top` at its alpha over an opaque `under`.
QColor over(const QColor& top, const QColor& under)
{
    const double a = top.alphaF();
    // Ordinary source-over blending per channel, rounded. A top value of 200 at alpha 0.3 over 100
    // gives 60 + 70 = 130.
    auto mix = [a](int t, int u) { return static_cast<int>(std::lround(a * t + (1 - a) * u)); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

// Allows 2 steps per channel, since premultiplied 8-bit storage and blending each round. Alpha is
// not compared.
void expectColorNear(const QColor& actual, const QColor& expected)
{
    EXPECT_NEAR(actual.red(), expected.red(), 2);
    EXPECT_NEAR(actual.green(), expected.green(), 2);
    EXPECT_NEAR(actual.blue(), expected.blue(), 2);
}

// Measures the amount of paint on a transparent canvas regardless of its colour: stronger or
// larger shapes give a larger sum, an untouched canvas gives 0.
qint64 alphaSum(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

}  // namespace

TEST(HistoryChipCells, ChipPaddingSpaceWordAndCount)
{
    test::pinKitLook();
    // The expected sizes are computed from the same font the chip uses, so they hold for whatever
    // font the machine provides. A letter gets 14 pixels of width and 6 of height as padding,
    // rounded up.
    const QFontMetricsF letter(UiFont::monospaced(11, QFont::DemiBold));
    EXPECT_EQ(
        SessionKeyChip::sizeFor(QStringLiteral("e"), 11),
        QSize(int(std::ceil(letter.horizontalAdvance(QStringLiteral("e")) + 14)), int(std::ceil(letter.height() + 6))));
    // The word is set smaller than a letter, at 9 where the chip asks for 11, and with padding of
    // 18 by 8.
    const QFontMetricsF word(UiFont::monospaced(9, QFont::DemiBold));
    const QSize spaceChip(int(std::ceil(word.horizontalAdvance(QStringLiteral("space")) + 18)),
                          int(std::ceil(word.height() + 8)));
    // The key may arrive as the character or as a word in two spellings, and each has to give the
    // same chip.
    for (const QString& space : {QStringLiteral(" "), QStringLiteral("SPACE"), QStringLiteral("Space")}) {
        SCOPED_TRACE(space.toStdString());
        EXPECT_EQ(SessionKeyChip::sizeFor(space, 11), spaceChip);
        SessionKeyChip chip(space, Qt::gray, Qt::white, 11, 4, 1);
        EXPECT_EQ(chip.shownText(), QStringLiteral("space"));
        EXPECT_NEAR(chip.shownColor().alphaF(), 0.85, 0.01);
    }
    // The count shows from 2 on, after the chip.
    EXPECT_EQ(SessionKeyChipWithCount::sizeFor(QStringLiteral("e"), 1),
              SessionKeyChip::sizeFor(QStringLiteral("e"), 11));
    EXPECT_EQ(SessionKeyChipWithCount::countText(2), QStringLiteral("×2"));
    EXPECT_GT(SessionKeyChipWithCount::sizeFor(QStringLiteral("e"), 2).width(),
              SessionKeyChip::sizeFor(QStringLiteral("e"), 11).width() + 3);

    // The chip fills its shape with keyBackground behind the border.
    const QSize size = SessionKeyChip::sizeFor(QStringLiteral("e"), 11);
    QImage image = rowKitCanvas(size);
    {
        // The painter lives in its own block so that it has finished before the image is read; the
        // other painting tests do the same or call end().
        QPainter painter(&image);
        SessionKeyChip::paint(painter, QRectF(QPointF(), size), QStringLiteral("e"), Qt::red, Qt::white, 11, 4, 1);
    }
    // Two pixels from the left edge is past the border but still within the side padding, so
    // neither the border nor the letter covers the sample.
    expectColorNear(image.pixelColor(2, size.height() / 2 - 5), kit::colors().keyBackground);
}

TEST(HistoryChipCells, DrillAndTypoCells)
{
    test::pinKitLook();
    const QStringList five{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
    // The cell shows at most the given number of letters, here a, b and c, while the tool tip
    // below lists the five in full.
    EXPECT_EQ(SessionDrillChips::shownLetters(five, 3), five.mid(0, 3));
    EXPECT_EQ(SessionDrillChips::size(five, 3), SessionTableCells::chipRowSize(five.mid(0, 3), 11));
    // The <qt> tag makes Qt treat the tip as rich text, which is why the letters have to be
    // escaped: a bare "<" would be parsed as markup.
    EXPECT_EQ(SessionDrillChips::toolTip(five), QStringLiteral("<qt>Smart Drill injected: a, b, c, d, e</qt>"));
    EXPECT_EQ(SessionDrillChips::toolTip({}), QString());
    // A letter that looks like markup is shown, never read.
    EXPECT_EQ(SessionDrillChips::toolTip({QStringLiteral("<")}), QStringLiteral("<qt>Smart Drill injected: &lt;</qt>"));

    // Nothing to show: the dash in dashboardLabelFaint, the same in both cells.
    EXPECT_EQ(TypoKeysCell::size({}), SessionTableCells::emptyDashSize());
    EXPECT_EQ(SessionDrillChips::size({}, 3), SessionTableCells::emptyDashSize());
    QImage image = rowKitCanvas(QSize(40, 24));
    {
        QPainter painter(&image);
        TypoKeysCell::paint(painter, QRectF(0, 0, 40, 24), {}, Qt::AlignLeft);
    }
    // The inkiest pixel of the dash has the faint label's colour.
    QColor inkiest(Qt::transparent);
    // Text edges are smoothed, and faint pixels lose colour precision in premultiplied storage, so
    // the pixel with the highest alpha is the one to compare.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > inkiest.alpha())
                inkiest = image.pixelColor(x, y);
    // Guards the colour check: with nothing drawn the search would end with the transparent start
    // value.
    ASSERT_GT(inkiest.alpha(), 100);
    expectColorNear(inkiest, kit::colors().dashboardLabelFaint);
}

TEST(HistoryChipCells, LessonLabelResolution)
{
    test::pinKitLook();
    struct Case {
        const char* name;
        SessionSummary session;
        QStringList letters;
        QString text;
    };
    SessionSummary practice = rowKitSession(50, 97, 2, QStringLiteral("top_1k"));
    practice.learnGroupIndex = 3;  // a practice row never shows chips
    // A learn stage gives either letters or a text, not both. Stage 3 has letters, 12 and 16 have
    // names, a missing stage falls back to "Learn", and the impossible -1 gives an empty label
    // rather than a failure.
    const Case cases[] = {
        {"stage 3", learnRow(3), Curriculum::groupLetters(3, QStringLiteral("en")), {}},
        {"stage 12", learnRow(12), {}, QStringLiteral("Punctuation")},
        {"stage 16", learnRow(16), {}, QStringLiteral("Final Test")},
        {"no stage", learnRow(std::nullopt), {}, QStringLiteral("Learn")},
        {"damaged stage", learnRow(-1), {}, QString()},
        {"practice", practice, {}, practice.contentLabel()},
    };
    // Without this, an empty letter group would make the stage 3 case agree with an empty result.
    ASSERT_FALSE(Curriculum::groupLetters(3, QStringLiteral("en")).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool learn = SessionRowPainter::isLearnRow(c.session);
        // The stage is passed on only for learn rows. The practice row carries stage 3, and
        // handing that over would turn its content label into chips.
        const auto label = SessionRowText::resolveLessonLabel(learn ? c.session.learnGroupIndex : std::nullopt,
                                                              c.session.language, c.session.contentLabel());
        EXPECT_EQ(label.letters, c.letters);
        EXPECT_EQ(label.text, c.text);
    }
    const ThemeColors colors = kit::colors();
    EXPECT_EQ(SessionRowPainter::sessionTextColor(learnRow(12)), colors.learnAccent);
    EXPECT_EQ(SessionRowPainter::sessionTextColor(practice), kit::withAlpha(colors.dashboardPrimary, 0.9));
    EXPECT_FALSE(practice.contentLabel().isEmpty());

    // The widget form sizes to its chips, or to its text.
    LessonLabelChips chips(3, QStringLiteral("en"), QStringLiteral("x"), practiceAccentColor(), colors.keyLabel,
                           colors.learnAccent, UiFont::monospaced(11));
    EXPECT_EQ(chips.sizeHint().height(), SessionKeyChip::sizeFor(QStringLiteral("W"), 11).height());
    // The same widget is switched from chips to text, so what the earlier stage left behind must
    // not survive the change.
    chips.setContent(std::nullopt, QStringLiteral("en"), QStringLiteral("Learn"));
    EXPECT_EQ(chips.label().text, QStringLiteral("Learn"));
}

TEST(HistoryRowCells, CellTextsAndTypoColour)
{
    test::pinKitLook();
    const ThemeColors colors = kit::colors();
    struct Case {
        const char* name;
        SessionSummary session;
        SpeedUnit unit;
        QString speed, accuracy, consistency;
        QColor typoColor;
    };
    SessionSummary consistent = rowKitSession(40, 95.24, 3);
    // Zero typos show as 100% even at a stored 97.4. With typos the stored figure counts: 99.96
    // rounds to "100.0%", which keeps it apart from a true 100, shown as "100%". A count of -1 is
    // coloured like none but keeps its own accuracy, 90.0%. For cpm, 62 words times 5 characters
    // give 310.
    const Case cases[] = {
        {"no typos at 97.4", rowKitSession(62, 97.4, 0), SpeedUnit::wpm, "62", "100%", "73%", colors.successGreen},
        {"one typo at 99.96", rowKitSession(62, 99.96, 1), SpeedUnit::cpm, "310", "100.0%", "73%",
         kit::withAlpha(colors.textError, 0.8)},
        {"typos at 100", rowKitSession(20, 100, 2), SpeedUnit::wpm, "20", "100%", "73%",
         kit::withAlpha(colors.textError, 0.8)},
        {"below", consistent, SpeedUnit::wpm, "40", "95.2%", "73%", kit::withAlpha(colors.textError, 0.8)},
        {"negative typos", rowKitSession(10, 90, -1), SpeedUnit::wpm, "10", "90.0%", "73%", colors.successGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionRowText::speed(c.session.wpm, c.unit), c.speed);
        EXPECT_EQ(SessionRowText::accuracy(c.session), c.accuracy);
        EXPECT_EQ(SessionRowText::consistency(c.session.consistency), c.consistency);
        EXPECT_EQ(SessionRowText::typoColor(c.session.incorrectChars, colors), c.typoColor);
    }
    // Rounds to the nearest whole percent, so 0.4 goes down to 0 just as 72.6 goes up to 73 above.
    EXPECT_EQ(SessionRowText::consistency(0.4), QStringLiteral("0%"));
}

TEST(HistoryRowPainter, BackgroundsChevronAndLiteralNames)
{
    test::pinKitLook();
    const ThemeColors colors = kit::colors();
    const SessionSummary session = rowKitSession(62, 97.4, 0);
    const int height = SessionRowPainter::rowHeight();
    EXPECT_EQ(height, SessionKeyChip::sizeFor(QStringLiteral("W"), 11).height() + 10);

    struct Case {
        const char* name;
        bool striped, hovered;
        double alpha;
    };
    // Hovering replaces the stripe and is not laid over it: painting 0.3 and then 0.85 would give
    // a combined alpha of 0.895, not the expected 0.85.
    for (const Case& c : {Case{"hovered over striped", true, true, 0.85}, Case{"striped", true, false, 0.3},
                          Case{"hovered", false, true, 0.85}, Case{"plain", false, false, 0}}) {
        SCOPED_TRACE(c.name);
        QImage image = rowKitCanvas(QSize(120, height), colors.windowBackground);
        {
            QPainter painter(&image);
            SessionRowPainter::paintCell(painter, QRectF(0, 0, 120, height), SessionColumn::date, session,
                                         {true, false, c.striped, c.hovered, SpeedUnit::wpm});
        }
        // The sample is in the top left corner, clear of the text, and compares with the blend
        // over the opaque window colour.
        expectColorNear(image.pixelColor(2, 2),
                        over(kit::withAlpha(colors.rowActive, c.alpha), colors.windowBackground));
    }

    // The chevron is brighter while its session loads.
    auto chevronInk = [&](bool loading) {
        QImage image = rowKitCanvas(QSize(17, height));
        QPainter painter(&image);
        SessionRowPainter::paintCell(painter, QRectF(0, 0, 17, height), SessionColumn::chevron, session,
                                     {true, loading, false, false, SpeedUnit::wpm});
        // Ends painting before the image is read; the painter is still in scope at this point and
        // would otherwise be active.
        painter.end();
        return alphaSum(image);
    };
    EXPECT_GT(chevronInk(true), 2 * chevronInk(false));
    // Needed beside the comparison above, which an invisible idle chevron would also pass.
    EXPECT_GT(chevronInk(false), 0);

    // A name that looks like markup is drawn as written.
    const QString name = QStringLiteral("Notes <draft>");
    const QFont font = SessionTableCells::cellFont();
    const SessionRowText::LessonLabel label{{}, name};
    EXPECT_DOUBLE_EQ(LessonLabelChips::size(label, font).width(), QFontMetricsF(font).horizontalAdvance(name));
    QImage drawn = rowKitCanvas(QSize(160, height));
    // Starts as a copy of the blank canvas; QImage shares its data until one side is painted on,
    // so the two drawings stay separate.
    QImage literal = drawn;
    {
        QPainter painter(&drawn);
        LessonLabelChips::paint(painter, QRectF(0, 0, 160, height), label, {Qt::red, Qt::white, Qt::white, font},
                                Qt::AlignLeft);
        QPainter reference(&literal);
        reference.setFont(font);
        reference.setPen(Qt::white);
        // Draws the name by hand in the same font and pen, centred vertically by the measured
        // height, so that the two images can be compared pixel by pixel.
        const QSizeF size = LessonLabelChips::size(label, font);
        reference.drawText(QRectF(QPointF(0, (height - size.height()) / 2), size), Qt::AlignLeft | Qt::AlignVCenter,
                           name);
    }
    EXPECT_EQ(drawn, literal);

    // Every cell measures at least its padding, the date its whole text.
    EXPECT_GE(SessionRowPainter::cellWidth(SessionColumn::date, session, SpeedUnit::wpm),
              QFontMetricsF(font).horizontalAdvance(QStringLiteral("Mar 5, 14:30")) + 20);
    EXPECT_EQ(SessionRowPainter::cellWidth(SessionColumn::chevron, session, SpeedUnit::wpm), 17);
}

TEST(HistoryRowPainter, StarsOfTheWidgetAndTheRowAgree)
{
    test::pinKitLook();
    StarRatingView view(3.5, 7, 1);
    view.resize(view.sizeHint());
    QImage widget = rowKitCanvas(view.size());
    // DrawChildren alone leaves out the window background, so the image holds just the stars, as
    // the static paint call produces them.
    view.render(&widget, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage painted = rowKitCanvas(view.size());
    {
        QPainter painter(&painted);
        StarRatingView::paint(painter, QPointF(0, 0), 3.5, 7, 1, 0.25, QColor());
    }
    EXPECT_EQ(widget, painted);
    // Two blank images would be equal too, so this makes sure that stars were drawn.
    EXPECT_GT(alphaSum(painted), 0);
}

TEST(SortHeaderClick, ClicksFlipOrChooseDescending)
{
    struct Case {
        SortState before;
        SortColumn clicked;
        SortState after;
    };
    // Clicking the current column flips its direction; clicking another starts it descending, even
    // when the old one was ascending, as the third case shows.
    const Case cases[] = {
        {{SortColumn::date, false}, SortColumn::date, {SortColumn::date, true}},
        {{SortColumn::date, true}, SortColumn::date, {SortColumn::date, false}},
        {{SortColumn::date, true}, SortColumn::accuracy, {SortColumn::accuracy, false}},
        {{SortColumn::wpm, false}, SortColumn::consistency, {SortColumn::consistency, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applySortClick(c.before, c.clicked), c.after);
    EXPECT_EQ(applySortClick(applySortClick({SortColumn::wpm, false}, SortColumn::wpm), SortColumn::wpm),
              (SortState{SortColumn::wpm, false}));
}

TEST(SortHeaderClick, HeaderWritesBothThenRunsOnChanged)
{
    test::pinKitLook();
    // Stands in for the store. The header reads and writes the sort through the two callbacks
    // below, so its chevrons follow these variables.
    SortColumn column = SortColumn::date;
    bool ascending = false;
    std::vector<SortState> seen;
    SessionHistoryHeader header;
    header.setSections({{QStringLiteral("DATE"), SortColumn::date, Qt::AlignLeft},
                        {QStringLiteral("MODE"), std::nullopt, Qt::AlignLeft},
                        {QStringLiteral("ACC"), SortColumn::accuracy, Qt::AlignRight}});
    header.setSortAccess(
        [&] {
            return SortState{column, ascending};
        },
        [&](SortState s) {
            // The store's two setters, one after the other.
            column = s.column;
            ascending = s.ascending;
        });
    // Records what the store holds at the moment of the call. If the callback ran between the two
    // writes, it would see the new column with the old direction.
    header.setOnChanged([&] { seen.push_back({column, ascending}); });

    EXPECT_EQ(header.chevronSymbol(0), QStringLiteral("chevron.down"));
    EXPECT_EQ(header.chevronSymbol(2), std::nullopt);
    const int plainWidth = header.naturalWidth(2);
    header.clickSection(2);
    // The sort column is wider by its chevron.
    EXPECT_GT(header.naturalWidth(2), plainWidth);
    header.clickSection(2);
    header.clickSection(1);  // not a sort section
    header.clickSection(0);
    // Four clicks but three changes, as the MODE section has no sort column and is ignored. Being
    // fatal, the check also protects the indexing below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (SortState{SortColumn::accuracy, false}));
    EXPECT_EQ(seen[1], (SortState{SortColumn::accuracy, true}));
    EXPECT_EQ(seen[2], (SortState{SortColumn::date, false}));
    EXPECT_EQ(header.chevronSymbol(0), QStringLiteral("chevron.down"));
    header.clickSection(0);
    EXPECT_EQ(header.chevronSymbol(0), QStringLiteral("chevron.up"));
    // Sorting has moved back to DATE, so the ACC section gives up the room it had taken for its
    // chevron.
    EXPECT_EQ(header.naturalWidth(2), plainWidth);
}

TEST(DeleteSessionConfirm, OnlyDeleteCallsOnceAndTheIdAlwaysClears)
{
    const QUuid id = QUuid::createUuid();
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        int asked = 0;
        QList<QUuid> deleted;
        // Replaces the message box with a fixed answer and counts the calls, so the test needs no
        // modal dialog.
        PendingDeletion pending([&](QWidget*) {
            ++asked;
            return answer;
        });
        pending.present(nullptr, [&](const QUuid& d) { deleted << d; });
        EXPECT_EQ(asked, 0);  // nothing pending, no question
        pending.sessionToDelete = id;
        pending.present(nullptr, [&](const QUuid& d) { deleted << d; });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(deleted, answer ? QList<QUuid>{id} : QList<QUuid>{});
        // The id is cleared after a refusal too; otherwise a later present() would ask again about
        // a session the user had decided to keep.
        EXPECT_FALSE(pending.sessionToDelete);
    }
}

TEST(DeleteSessionConfirm, OwnerGoneWhileAskingDeletesNothing)
{
    auto* owner = new QWidget;
    // Stands for a window that is closed while the question is open. Deleting the owner also
    // deletes the pending deletion, whose present() is still running and must notice this once the
    // answer returns.
    auto* pending = new PendingDeletion([&](QWidget* parent) {
        EXPECT_EQ(parent, owner);
        delete owner;
        return true;
    });
    // The owner holds the pending deletion.
    QObject::connect(owner, &QObject::destroyed, [pending] { delete pending; });
    pending->sessionToDelete = QUuid::createUuid();
    bool deleted = false;
    pending->present(owner, [&](const QUuid&) { deleted = true; });
    // The answer was yes, yet nothing may be deleted, because the object that would have acted on
    // it is gone.
    EXPECT_FALSE(deleted);
}

TEST(DeleteSessionConfirm, TheStandardQuestionEscapesToCancel)
{
    // Answers the box once it is up: Escape, or the Delete button.
    auto answerWith = [](bool pressDelete) {
        auto* timer = new QTimer;
        // An interval of 0 fires on each pass of the event loop, including the one the message box
        // runs while it blocks the caller.
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [timer, pressDelete] {
            // The first ticks may come before the box is up, so the handler returns and waits for
            // the next one.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before the box is answered, so that no further tick handles it twice. The
            // timer deletes itself later because its own signal is still being delivered.
            timer->stop();
            timer->deleteLater();
            EXPECT_EQ(box->text(), QStringLiteral("Delete Session?"));
            EXPECT_EQ(box->informativeText(), QStringLiteral("This session will be permanently removed."));
            QPushButton* remove = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QStringLiteral("Delete"))
                    remove = qobject_cast<QPushButton*>(b);
            }
            ASSERT_NE(remove, nullptr);
            EXPECT_EQ(box->buttonRole(remove), QMessageBox::DestructiveRole);
            EXPECT_EQ(box->buttonRole(box->escapeButton()), QMessageBox::RejectRole);
            if (pressDelete)
                remove->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        timer->start();
    };
    QWidget parent;
    // Has to be armed before ask(), which does not return until the box has been answered.
    answerWith(false);
    EXPECT_FALSE(HistoryDeleteAlert::ask(&parent));
    answerWith(true);
    EXPECT_TRUE(HistoryDeleteAlert::ask(&parent));
}

TEST(RowSpokenLabel, FourPartsAsTheCellsShowThem)
{
    struct Case {
        const char* name;
        SessionSummary session;
        SpeedUnit unit;
        QString tail;
    };
    // Each tail holds what follows the date. The number decides the plural, so 1 gives "typo" and
    // 0 gives "typos", and the accuracy follows the cell's rules: 97.4 with no typos is spoken as
    // 100.
    const Case cases[] = {
        {"one typo", rowKitSession(72, 97.4, 1), SpeedUnit::wpm, ", 72 wpm, 97.4 percent accuracy, 1 typo."},
        {"no typos as shown", rowKitSession(72, 97.4, 0), SpeedUnit::wpm, ", 72 wpm, 100 percent accuracy, 0 typos."},
        {"cpm and rounding", rowKitSession(62, 99.96, 3), SpeedUnit::cpm,
         ", 310 cpm, 100.0 percent accuracy, 3 typos."},
        {"full marks", rowKitSession(62, 100, 2), SpeedUnit::wpm, ", 62 wpm, 100 percent accuracy, 2 typos."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = SessionRowText::rowAccessibilityLabel(c.session, c.unit);
        EXPECT_TRUE(label.endsWith(c.tail)) << label.toStdString();
        // The date part carries the year, unlike the visible cell.
        EXPECT_TRUE(label.left(label.size() - c.tail.size()).contains(QStringLiteral("2025"))) << label.toStdString();
        // The spoken accuracy is the cell's number.
        EXPECT_TRUE(label.contains(SessionRowText::accuracyNumber(c.session) + QStringLiteral(" percent")));
    }
}

TEST(LoadMoreRow, EveryClickRunsTheAction)
{
    test::pinKitLook();
    int runs = 0;
    SessionHistoryLoadMore row([&] { ++runs; });
    // Gives the row its natural height at a chosen width, so the clicks at (200, 10) fall inside
    // it.
    row.resize(400, row.sizeHint().height());
    EXPECT_EQ(row.text(), QStringLiteral("Load more"));
    EXPECT_EQ(row.sizeHint().height(),
              int(std::ceil(QFontMetricsF(SessionHistoryLoadMore::labelFont()).height() + 20)));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
    // Both clicks count: the row does not disable itself after the first, so holding back a second
    // load is left to whoever supplies the action.
    EXPECT_EQ(runs, 2);
    // Behind the label: rowActive at 15 %.
    const QColor window = kit::colors().windowBackground;
    QImage image = rowKitCanvas(row.size(), window);
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Three pixels in from the corner is clear of the label, so the sample shows just the
    // background blend.
    expectColorNear(image.pixelColor(3, 3), over(kit::withAlpha(kit::colors().rowActive, 0.15), window));
}

TEST(FilterToggleActions, CheckFromBuildTimeActionOnEveryChoice)
{
    QMenu menu;
    int onRuns = 0;
    int offRuns = 0;
    // The flag sets the check mark once, when the item is added; the callback is separate and does
    // not update it.
    QAction* on = addToggleItem(menu, QStringLiteral("All"), true, [&] { ++onRuns; });
    QAction* off = addToggleItem(menu, QStringLiteral("Learn"), false, [&] { ++offRuns; });
    EXPECT_TRUE(on->isCheckable());
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(off->isChecked());
    on->trigger();  // unchecks it, yet runs the action
    on->trigger();
    off->trigger();
    // The first trigger turned the item off and the second turned it on. Running the action only
    // on being checked would have counted 1 here.
    EXPECT_EQ(onRuns, 2);
    EXPECT_EQ(offRuns, 1);
}

}  // namespace tavlo
