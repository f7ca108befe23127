// The stage picker's rows and its lesson card: what they draw, how a click
// shakes or picks, and what they speak.
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/LetterChipsRow.h"
#include "kit/SessionKeyChip.h"
#include "kit/ShakeHost.h"
#include "kit/StarRatingView.h"
#include "kit/StatsLabel.h"
#include "learn/views/FinalTestRowButton.h"
#include "learn/views/LessonPickerParts.h"
#include "learn/views/LessonProgressCard.h"
#include "learn/views/StageRowButton.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Rows on a manual clock with their own reduce-motion switch.
struct RowFixture {
    RowFixture() { test::pinKitLook(); }

    ManualClock clock;
    // Declared after the clock because it is built from it, and members are initialised in the
    // order of their declaration.
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    test::ManualAnimationDriver driver;

    // Hands out pointers into this fixture, so the fixture must outlive the rows. Tests declare it
    // first, which makes it the last to be destroyed.
    PickerRowServices services() { return {&scheduler, &prefs}; }

    // Lays the row out at the picker's width.
    template <typename Row>
    void place(Row& row)
    {
        // The host is sized and shown rather than the row, because the row sits inside it. Without
        // a size the clicks and the pixel checks would have nothing sensible to aim at.
        row.host()->resize(330, row.sizeHint().height());
        row.host()->show();
        QCoreApplication::processEvents();
    }

    void advance(int milliseconds)
    {
        // Moves the animations first and then the scheduler, which counts in seconds, so 80 ms
        // becomes 0.08. The closing step of zero gives animations that a scheduled callback has
        // just started a tick without adding time.
        driver.advance(milliseconds);
        scheduler.advance(milliseconds / 1000.0);
        driver.advance(0);
    }
};

StageRowValues stage(int index, double stars, qint64 wpm, double acc)
{
    // Only the index and the figures vary. The state flags keep their defaults, and each test sets
    // the ones it is about.
    StageRowValues v;
    v.index = index;
    v.letters = QStringList{"e", "t", "n", "o"};
    v.detail = QStringLiteral("e t n o");
    v.stars = stars;
    v.bestWpm = wpm;
    v.bestAcc = acc;
    return v;
}

QString spoken(QWidget* widget, QAccessible::Text text)
{
    // Goes through the accessibility interface, as a screen reader does, and not through the row's
    // own getters.
    return QAccessible::queryAccessibleInterface(widget)->text(text);
}

// The row's background a few pixels in from its leading edge, over a
// magenta ground: a clear row shows the ground.
QColor backgroundPixel(ShakeHost& host)
{
    QWidget ground;
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    ground.setPalette(palette);
    ground.setAutoFillBackground(true);
    ground.resize(host.size());
    QWidget* parent = host.parentWidget();
    // The host becomes a child of the local ground widget for the picture only. It has to be
    // handed back before the function ends, or the ground would delete a host that a unique_ptr
    // also owns.
    host.setParent(&ground);
    // Changing a widget's parent hides it, and a hidden child would be missing from the grab.
    host.show();
    const QImage image = ground.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    host.setParent(parent);
    return image.pixelColor(4, image.height() / 2);
}

// A row and the shake host that owns it.
template <typename Row>
struct Owned {
    // Deleting the host deletes the row with it, so the plain row pointer is valid exactly as long
    // as this member and must not be deleted on its own.
    std::unique_ptr<ShakeHost> host;
    Row* row;
    Row* operator->() const { return row; }
};

template <typename Row, typename Values>
Owned<Row> makeRow(const Values& values, const PickerRowServices& services)
{
    // The row is made without a parent, and the host it reports is what gets owned. Wrapping the
    // row itself in a unique_ptr would delete it twice.
    auto* row = new Row(values, nullptr, services);
    return {std::unique_ptr<ShakeHost>(row->host()), row};
}

void clickCentre(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

bool sameColor(const QColor& a, const QColor& b)
{
    // Allows each channel to differ by 2 of 255, which absorbs rounding when colours are painted
    // and read back: 100 matches 102 but not 103.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
}

}  // namespace

TEST(StageRowButton, IconAndBackgroundFollowTheRowsState)
{
    RowFixture f;
    const ThemeColors colors = kit::colors();
    struct Case {
        const char* name;
        bool current, completed, future, highlighted;
        PickerRowIcon icon;
        QColor background;
    };
    // Magenta stands for a clear row, since the ground shows through. The highlight outranks the
    // current background, but it does not change the current dot; on a completed row it swaps the
    // checkmark for the number.
    const Case cases[] = {
        {"current", true, false, false, false, PickerRowIcon::currentDot, colors.rowHover},
        {"current and completed", true, true, false, false, PickerRowIcon::currentDot, colors.rowHover},
        {"current under the highlight", true, false, false, true, PickerRowIcon::currentDot, colors.rowActive},
        {"completed", false, true, false, false, PickerRowIcon::checkmark, QColor(Qt::magenta)},
        {"completed under the highlight", false, true, false, true, PickerRowIcon::completedNumber, colors.rowActive},
        {"future", false, false, true, false, PickerRowIcon::futureNumber, QColor(Qt::magenta)},
        {"open, unrated", false, false, false, false, PickerRowIcon::ring, QColor(Qt::magenta)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageRowValues v = stage(3, c.completed ? 4 : 0, 0, 0);
        v.isCurrent = c.current;
        // A current row is not passed as completed. The "current and completed" case therefore
        // differs from plain "current" only in its 4 stars, which must change neither the icon nor
        // the background.
        v.isCompleted = c.completed && !c.current;
        v.isFuture = c.future;
        v.isHighlighted = c.highlighted;
        auto row = makeRow<StageRowButton>(v, f.services());
        f.place(*row.row);
        EXPECT_EQ(row->icon(), c.icon);
        const QColor pixel = backgroundPixel(*row.host);
        EXPECT_TRUE(sameColor(pixel, c.background)) << pixel.name(QColor::HexArgb).toStdString();
    }

    // The highlight moves on and off in place: the number and back.
    StageRowValues v = stage(3, 4, 30, 96);
    v.isCompleted = true;
    // Keeps one row through both changes, unlike the loop above, which makes a new row for each
    // case. This catches an icon that is chosen at construction and not updated by setValues.
    auto row = makeRow<StageRowButton>(v, f.services());
    v.isHighlighted = true;
    row->setValues(v);
    EXPECT_EQ(row->icon(), PickerRowIcon::completedNumber);
    v.isHighlighted = false;
    row->setValues(v);
    EXPECT_EQ(row->icon(), PickerRowIcon::checkmark);
}

TEST(StageRowButton, AFutureClickShakesAndPicksNothingAnOpenRowWithoutActionDoesNothing)
{
    RowFixture f;
    StageRowValues v = stage(9, 0, 0, 0);
    v.isFuture = true;
    auto* row = new StageRowButton(v, nullptr, f.services());
    std::unique_ptr<ShakeHost> host(row->host());
    f.place(*row);
    int taps = 0;
    row->setOnTap([&] { ++taps; });
    clickCentre(row);
    // Stops the clock inside the shake, where the offset is 2. Later samples are -1.5 at 160 ms
    // and rest at 260 ms.
    f.advance(80);
    EXPECT_NEAR(host->offset(), 2, 1e-6);
    // A click while it shakes starts nothing new.
    clickCentre(row);
    // Had the second click started the shake afresh, the offset 80 ms after it would be 2 again.
    // At -1.5 the first shake is still running on its own time.
    f.advance(80);
    EXPECT_NEAR(host->offset(), -1.5, 1e-6);
    f.advance(100);
    EXPECT_NEAR(host->offset(), 0, 1e-6);
    // The action was set all along, so zero taps means the locked row held both clicks back.
    EXPECT_EQ(taps, 0);

    // Under reduce motion nothing moves.
    f.prefs.setReduceMotion(true);
    clickCentre(row);
    f.advance(80);
    EXPECT_EQ(host->offset(), 0);
    // Checks the trigger as well as the offset, so a shake that was started but left undrawn would
    // also fail.
    EXPECT_FALSE(host->trigger());

    // An open row: its action, or nothing and no shake.
    f.prefs.setReduceMotion(false);
    v.isFuture = false;
    row->setValues(v);
    clickCentre(row);
    EXPECT_EQ(taps, 1);
    // Clears the action on an open row. The click must then neither call an empty function nor
    // fall back to the locked row's shake.
    row->setOnTap(nullptr);
    clickCentre(row);
    // Looks at the moment when a shake would stand at 2, so an offset of zero means that none
    // began.
    f.advance(80);
    EXPECT_EQ(host->offset(), 0);
    EXPECT_FALSE(host->trigger());
}

TEST(StageRowButton, ClicksAnywhereOnTheRowAndHoverReachTheActions)
{
    RowFixture f;
    StageRowValues v = stage(2, 3, 31, 97);
    auto* row = new StageRowButton(v, nullptr, f.services());
    std::unique_ptr<ShakeHost> host(row->host());
    f.place(*row);
    int taps = 0;
    QList<bool> hovers;
    row->setOnTap([&] { ++taps; });
    row->setOnHoverChanged([&](bool inside) { hovers << inside; });
    // On the chips, the stars and the gap between them.
    for (QWidget* part : {static_cast<QWidget*>(row->chips()), static_cast<QWidget*>(row->stars())}) {
        // Translates the centre of the part into the row's coordinates, because the click is
        // addressed to the row. The chips and the stars must not leave dead spots in it.
        const QPoint at = part->mapTo(row, part->rect().center());
        QTest::mouseClick(row, Qt::LeftButton, {}, at);
    }
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 2));
    // One tap for the chips, one for the stars and one for the point near the top edge between
    // them.
    EXPECT_EQ(taps, 3);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_EQ(hovers, (QList<bool>{true, false}));
}

TEST(StageRowButton, ChipsNameAndFiguresAlwaysInWordsPerMinute)
{
    RowFixture f;
    StageRowValues v = stage(0, 3, 42, 97.5);
    auto owned = makeRow<StageRowButton>(v, f.services());
    StageRowButton& row = *owned.row;
    EXPECT_TRUE(row.chips()->isVisibleTo(&row));
    EXPECT_FALSE(row.detailText()->isVisibleTo(&row));
    EXPECT_EQ(row.chips()->letters(), (QStringList{"e", "t", "n", "o"}));
    EXPECT_TRUE(row.figures()->isVisibleTo(&row));
    EXPECT_EQ(row.figures()->pieces().first().text, QStringLiteral("42"));
    EXPECT_EQ(row.stars()->stars(), 3);

    // A locked group's chips are dimmer; a phase shows its name.
    v.isFuture = true;
    row.setValues(v);
    EXPECT_NEAR(row.chips()->borderColor().alphaF(), 0.22, 0.01);
    // The locked label keeps half the alpha of the normal key label colour, so the expected value
    // follows the theme instead of being a fixed number.
    EXPECT_NEAR(row.chips()->labelColor().alphaF(), kit::colors().keyLabel.alphaF() * 0.5, 0.01);
    v = stage(15, 0, 0, 0);
    // Without a letter list the row shows its detail text in place of the chips.
    v.letters.reset();
    v.detail = QStringLiteral("Numbers");
    row.setValues(v);
    EXPECT_FALSE(row.chips()->isVisibleTo(&row));
    EXPECT_EQ(row.detailText()->text(), QStringLiteral("Numbers"));
    // Never attempted: no figures, though the stars still show.
    v.stars = 2;
    row.setValues(v);
    EXPECT_FALSE(row.figures()->isVisibleTo(&row));
    EXPECT_EQ(row.stars()->stars(), 2);
}

TEST(StageRowButton, SpokenLabelAndValue)
{
    RowFixture f;
    struct Case {
        StageRowValues values;
        const char* label;
        const char* value;
    };
    // Accuracy is spoken as a whole number: 96.5 becomes 97, while 96.4 in the next case becomes
    // 96. Half stars are kept, as in "4.5 of 5 stars".
    StageRowValues rated = stage(0, 4.5, 31, 96.5);
    StageRowValues lowAcc = stage(0, 0, 31, 96.4);
    StageRowValues locked = stage(3, 0, 0, 0);
    locked.isFuture = true;
    // Three stars but no speed counts as not attempted, and the stars go unspoken.
    StageRowValues tried = stage(1, 3, 0, 0);
    StageRowValues phase = stage(15, 0, 0, 0);
    phase.letters.reset();
    phase.detail = QStringLiteral("Numbers");
    StageRowValues noLetters = stage(10, 0, 0, 0);
    // An empty list is not the same as a missing one, yet both are spoken by the detail text
    // alone, without the word "letters".
    noLetters.letters = QStringList{};
    noLetters.detail = QStringLiteral("nothing");
    const Case cases[] = {
        {rated, "Stage 1, letters e t n o", "4.5 of 5 stars. Best 31 WPM, 97 percent accuracy."},
        {lowAcc, "Stage 1, letters e t n o", "Best 31 WPM, 96 percent accuracy."},
        {locked, "Stage 4, letters e t n o", "Locked."},
        {tried, "Stage 2, letters e t n o", "Not attempted."},
        {phase, "Stage 16, Numbers", "Not attempted."},
        {noLetters, "Stage 11, nothing", "Not attempted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto row = makeRow<StageRowButton>(c.values, f.services());
        EXPECT_EQ(spoken(row.row, QAccessible::Name), QString::fromUtf8(c.label));
        EXPECT_EQ(spoken(row.row, QAccessible::Value), QString::fromUtf8(c.value));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row.row)->role(), QAccessible::Button);
        // No children are exposed, so a screen reader meets one button with a name and a value and
        // not the separate chips, stars and figures.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row.row)->childCount(), 0);
    }
    StageRowValues current = stage(2, 0, 0, 0);
    current.isCurrent = true;
    auto row = makeRow<StageRowButton>(current, f.services());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row.row)->state().selected);
}

TEST(FinalTestRowButton, IconOrderStarsTitleAndSpokenTexts)
{
    RowFixture f;
    struct Case {
        const char* name;
        GraduationMission mission;
        bool active;
        bool locked;
        PickerRowIcon icon;
        double stars;
        const char* value;
    };
    // A mission lists its three tier flags, then the best speed and the accuracy. The highest tier
    // set gives the icon and the spoken word, so a perfect result shows the crown although the
    // lower flags are set too. A running test replaces the icon but not the words, and a lock
    // replaces the words but not the icon.
    const Case cases[] = {
        {"active wins",
         {true, true, true, 45, 100},
         true,
         false,
         PickerRowIcon::currentDot,
         5,
         "Perfect. Best 45 WPM, 100 percent accuracy."},
        {"perfect",
         {true, true, true, 45, 100},
         false,
         false,
         PickerRowIcon::crown,
         5,
         "Perfect. Best 45 WPM, 100 percent accuracy."},
        {"honors",
         {true, true, false, 52, 98.2},
         false,
         false,
         PickerRowIcon::honorsStar,
         4.5,
         "Honors. Best 52 WPM, 98 percent accuracy."},
        {"passed",
         {true, false, false, 31, 97},
         false,
         false,
         PickerRowIcon::checkmark,
         3.5,
         "Passed. Best 31 WPM, 97 percent accuracy."},
        {"no tier",
         {false, false, false, 31, 95.5},
         false,
         false,
         PickerRowIcon::seal,
         3,
         "Best 31 WPM, 96 percent accuracy."},
        {"97.5 speaks 98",
         {false, false, false, 29, 97.5},
         false,
         false,
         PickerRowIcon::seal,
         3.5,
         "Best 29 WPM, 98 percent accuracy."},
        {"never taken", {}, false, false, PickerRowIcon::seal, 0, "Not attempted."},
        {"locked keeps its icon and speaks only that",
         {true, true, true, 45, 100},
         false,
         true,
         PickerRowIcon::crown,
         5,
         "Locked. Complete all stages to unlock."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinalTestRowValues v;
        v.mission = c.mission;
        // Takes the stars from the picker's own rule, so the table checks that rule along with the
        // row: 98.2 percent at 52 WPM gives 4.5 stars, and 95.5 at 31 gives 3.
        v.stars = LessonPicker::finalTestStars(c.mission);
        v.isActive = c.active;
        v.isLocked = c.locked;
        auto owned = makeRow<FinalTestRowButton>(v, f.services());
        FinalTestRowButton& row = *owned.row;
        EXPECT_EQ(row.icon(), c.icon);
        EXPECT_EQ(row.stars()->stars(), c.stars);
        // Figures depend on the speed alone. The locked case has 45 WPM and still shows them,
        // although its spoken value leaves them out.
        EXPECT_EQ(row.figures()->isVisibleTo(&row), c.mission.bestWpm >= 1);
        EXPECT_EQ(row.title()->font().weight(), c.active ? QFont::DemiBold : QFont::Medium);
        // No case sets the highlight, so an active row has the current background and the others
        // are clear.
        EXPECT_EQ(row.background(), c.active ? PickerRowBackground::current : PickerRowBackground::clear);
        EXPECT_EQ(spoken(&row, QAccessible::Name), QStringLiteral("Final Test"));
        EXPECT_EQ(spoken(&row, QAccessible::Value), QString::fromUtf8(c.value));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&row)->state().selected, c.active);
    }
}

TEST(FinalTestRowButton, ALockedClickShakesAnOpenOneCallsItsAction)
{
    RowFixture f;
    FinalTestRowValues v;
    v.isLocked = true;
    auto* row = new FinalTestRowButton(v, nullptr, f.services());
    std::unique_ptr<ShakeHost> host(row->host());
    f.place(*row);
    int taps = 0;
    row->setOnTap([&] { ++taps; });
    clickCentre(row);
    f.advance(80);
    EXPECT_NEAR(host->offset(), 2, 1e-6);
    EXPECT_EQ(taps, 0);
    // Brings the total to 380 ms, well past the 260 ms at which the stage row's shake was at rest,
    // so the next click is not made on a moving row.
    f.advance(300);
    v.isLocked = false;
    v.isHighlighted = true;
    row->setValues(v);
    EXPECT_EQ(row->background(), PickerRowBackground::highlighted);
    clickCentre(row);
    EXPECT_EQ(taps, 1);
}

namespace {

LessonCardValues cardValues(qint64 wpm, double accuracy)
{
    LessonCardValues v;
    v.stageIndex = 6;
    // Stars go with a recorded speed: 3 when there is one and none otherwise. Tests that need
    // another pairing change the field afterwards.
    v.stars = wpm > 0 ? 3 : 0;
    v.wpm = wpm;
    v.accuracy = accuracy;
    v.groupLetters = {"w", "y"};
    return v;
}

}  // namespace

TEST(LessonProgressCard, AsHighWithoutFiguresAsWithThem)
{
    test::pinKitLook();
    for (bool drill : {false, true}) {
        for (bool advanced : {false, true}) {
            SCOPED_TRACE(QStringLiteral("drill %1 advanced %2").arg(drill).arg(advanced).toStdString());
            LessonCardValues with = cardValues(30, 96);
            if (drill)
                with.drillLetters = {"k"};
            if (advanced)
                with.advancedLabel = QStringLiteral("Punctuation");
            // Copied after the drill letters and the label are set, so the two cards differ in
            // speed and accuracy alone. The stars stay at 3 in both, which shows that they do not
            // decide between figures and goal.
            LessonCardValues without = with;
            without.wpm = 0;
            without.accuracy = 0;
            LessonProgressCard a(with);
            LessonProgressCard b(without);
            EXPECT_TRUE(a.showsFigures());
            EXPECT_FALSE(a.showsGoal());
            EXPECT_FALSE(b.showsFigures());
            EXPECT_TRUE(b.showsGoal());
            // With unequal heights the card would grow or shrink whenever its values went from a
            // tried stage to an untried one. The four combinations cover the optional drill and
            // phase parts.
            EXPECT_NEAR(a.sizeHint().height(), b.sizeHint().height(), 0.5);
        }
    }
}

TEST(LessonProgressCard, FiguresUnitsGoalAndAccuracyTexts)
{
    test::pinKitLook();
    LessonCardValues v = cardValues(30, 100);
    v.speedUnit = SpeedUnit::cpm;
    LessonProgressCard card(v);
    // Characters per minute are five times the words per minute, so 30 WPM reads 150. The goal
    // further down follows the same rule: 25 WPM becomes 125 CPM.
    EXPECT_EQ(card.speedValue()->text(), QStringLiteral("150"));
    EXPECT_EQ(card.accuracyValue()->text(), QStringLiteral("100"));
    v.accuracy = 99.96;
    card.setValues(v);
    // An exact 100 has no decimal, but 99.96 rounds to "100.0". The decimal tells an almost
    // perfect result from a perfect one.
    EXPECT_EQ(card.accuracyValue()->text(), QStringLiteral("100.0"));
    v.accuracy = 96.44;
    card.setValues(v);
    EXPECT_EQ(card.accuracyValue()->text(), QStringLiteral("96.4"));
    // Speech rounds the same 96.44 to a whole 96, while the card shows one decimal. The unit
    // follows the card's setting, unlike the stage rows, which speak in WPM.
    EXPECT_EQ(spoken(&card, QAccessible::Value), QStringLiteral("3.0 of 5 stars. Best 150 CPM, 96 percent accuracy."));

    // Below the goal only the figures turn; never attempted shows the goal.
    v.wpmBelowThreshold = true;
    card.setValues(v);
    EXPECT_EQ(card.speedValue()->color(), kit::colors().accuracyLow);
    // The accuracy keeps its normal colour because the flag concerns speed only.
    EXPECT_EQ(card.accuracyValue()->color(), kit::colors().textUntyped);
    // The accuracy stays at 96.44 and the below-goal flag stays set, so the zero speed is enough
    // to replace the figures with the goal.
    v.wpm = 0;
    v.stars = 0;
    card.setValues(v);
    EXPECT_EQ(card.goalText()->text(), QStringLiteral("Goal: 125 CPM · 95%"));
    EXPECT_EQ(spoken(&card, QAccessible::Value), QStringLiteral("Not attempted yet. Goal: 125 CPM at 95 percent."));
    v.speedUnit = SpeedUnit::wpm;
    card.setValues(v);
    EXPECT_EQ(card.goalText()->text(), QStringLiteral("Goal: 25 WPM · 95%"));
}

TEST(LessonProgressCard, LettersDrillChipsAndTheSpokenLabel)
{
    test::pinKitLook();
    LessonCardValues v = cardValues(0, 0);
    v.drillLetters = {"a", "b", "c", "d", "e", "f", "g", "h"};
    LessonProgressCard card(v);
    // Eight drill letters are given and six get a chip. The spoken name below still lists all
    // eight, so nothing is lost to a listener.
    EXPECT_EQ(card.drillChips()->chips().size(), 6);
    EXPECT_EQ(spoken(&card, QAccessible::Name),
              QStringLiteral("Stage 7 of 17. New letters: w y. Drill letters: a b c d e f g h"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&card)->childCount(), 0);

    // A phase name wins over the letters, on the card and spoken.
    v.advancedLabel = QStringLiteral("Capitals");
    v.drillLetters.clear();
    card.setValues(v);
    EXPECT_TRUE(card.advancedText()->isVisibleTo(&card));
    EXPECT_FALSE(card.groupChips()->isVisibleTo(&card));
    EXPECT_FALSE(card.showsDrill());
    EXPECT_EQ(spoken(&card, QAccessible::Name), QStringLiteral("Stage 7 of 17. Capitals"));

    // No stars: the value starts with "Best".
    v = cardValues(28, 97);
    v.stars = 0;
    card.setValues(v);
    EXPECT_EQ(spoken(&card, QAccessible::Value), QStringLiteral("Best 28 WPM, 97 percent accuracy."));
    EXPECT_EQ(card.stars()->stars(), 0);
}
