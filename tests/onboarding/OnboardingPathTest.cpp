// The starting-path page and its two choice cards.
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/SymbolIcons.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/OnboardingTourNavigator.h"
#include "onboarding/views/OnboardingPathScreen.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeId.h"
#include "settings/ThemeManager.h"
#include "settings/ThemeStyle.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Holds the flow state, a navigator over it and a window, but makes the page only in show(), so a
// test can look at the navigator before the page has had its effect. The window is declared last
// of the three, so it deletes its page while the state is still there.
struct PathFixture {
    OnboardingFlowState state{{}, [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); }};
    // The callback that receives a mode does nothing; the tests read the navigator's title and
    // enabled state instead.
    OnboardingTourNavigator nav{state, [](AppMode) {}};
    QWidget window;
    // The window owns the page. A test that calls show() a second time deletes the old page first,
    // or both would sit in the window.
    OnboardingPathScreen* page = nullptr;

    PathFixture() { state.setPageIndex(4); }
    void show()
    {
        page = new OnboardingPathScreen(state, &window);
        window.resize(880, 484);
        page->resize(880, 484);
        window.show();
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(OnboardingPathScreen, ShowingThePageChoosesLearnAndAClickChoosesPracticeOnce)
{
    PathFixture f;
    EXPECT_EQ(f.nav.primaryTitle(), QStringLiteral("Start"));
    // No mode is chosen until the page is shown, so the button has only its short title and stays
    // disabled.
    EXPECT_FALSE(f.nav.primaryEnabled());
    f.show();
    EXPECT_EQ(f.state.chosenMode(), std::optional<AppMode>(AppMode::learn));
    EXPECT_EQ(f.nav.primaryTitle(), QStringLiteral("Start Learning"));
    EXPECT_TRUE(f.nav.primaryEnabled());
    EXPECT_TRUE(f.page->learnCard()->isSelected());

    // The spy starts after show(), so the change to learn made by the page itself is not counted.
    QSignalSpy changes(&f.state, &OnboardingFlowState::chosenModeChanged);
    QTest::mouseClick(f.page->practiceCard(), Qt::LeftButton);
    EXPECT_EQ(f.state.chosenMode(), std::optional<AppMode>(AppMode::practice));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(f.nav.primaryTitle(), QStringLiteral("Start Practice"));
    QTest::mouseClick(f.page->practiceCard(), Qt::LeftButton);
    // A click on the card that is already chosen must not signal again, so the count stays at 1.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(f.page->practiceCard()->isSelected());
    EXPECT_FALSE(f.page->learnCard()->isSelected());

    // Back on the page later: the choice stays.
    delete f.page;
    f.show();
    // The page picks learn only when nothing is chosen yet; otherwise this second showing would
    // overwrite practice.
    EXPECT_EQ(f.state.chosenMode(), std::optional<AppMode>(AppMode::practice));
    EXPECT_TRUE(f.page->practiceCard()->isSelected());
}

TEST(OnboardingPathCard, OneCheckmarkOnlyWhenDifferentiatingWithoutColour)
{
    PathFixture f;
    f.show();
    EXPECT_FALSE(f.page->learnCard()->drawsCheckmark());
    EXPECT_FALSE(f.page->practiceCard()->drawsCheckmark());
    // A shared setting, switched while the page is on screen: the cards have to respond without
    // being rebuilt.
    AccessibilityPrefs::shared().setDifferentiateWithoutColor(true);
    // The mark goes with the selection, which is on learn since the page was shown.
    EXPECT_TRUE(f.page->learnCard()->drawsCheckmark());
    EXPECT_FALSE(f.page->practiceCard()->drawsCheckmark());
    // Moving the choice has to clear one mark and set the other, so there is never a moment here
    // with two.
    QTest::mouseClick(f.page->practiceCard(), Qt::LeftButton);
    EXPECT_FALSE(f.page->learnCard()->drawsCheckmark());
    EXPECT_TRUE(f.page->practiceCard()->drawsCheckmark());
}

TEST(OnboardingPathCard, ReadsAsOneButtonWithItsTextsAndTheRecommendation)
{
    PathFixture f;
    f.show();
    QAccessibleInterface* learn = QAccessible::queryAccessibleInterface(f.page->learnCard());
    QAccessibleInterface* practice = QAccessible::queryAccessibleInterface(f.page->practiceCard());
    ASSERT_NE(learn, nullptr);
    ASSERT_NE(practice, nullptr);
    EXPECT_EQ(learn->role(), QAccessible::Button);
    // The selection is told through the checked state, so it does not depend on seeing the border
    // or the fill.
    EXPECT_TRUE(learn->state().checked);
    EXPECT_FALSE(practice->state().checked);
    // The name runs badge, title and description together with commas. The recommendation is kept
    // out of it and sits in the description, which is empty for the other card.
    EXPECT_TRUE(learn->text(QAccessible::Name).startsWith(QStringLiteral("Best for Beginners, Learn, Build touch")));
    EXPECT_EQ(learn->text(QAccessible::Description), QStringLiteral("Recommended starting path."));
    EXPECT_TRUE(practice->text(QAccessible::Description).isEmpty());
    // No children, so the texts inside the card are not read a second time as items of their own.
    EXPECT_EQ(learn->childCount(), 0);
}

TEST(OnboardingPathCard, ALongerDescriptionMakesOnlyThatCardTallerAndTheTopsStayAligned)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // Cards are made without a parent; adding them to the layout gives them to the row, which
    // deletes them.
    auto* shortCard = new OnboardingPathCard({symbol("graduationcap"), QColor(Qt::cyan), "B", "Learn", "Short.", {}});
    auto* longCard = new OnboardingPathCard({symbol("figure.run"),
                                             QColor(Qt::green),
                                             "B",
                                             "Practice",
                                             QString("A much longer description. ").repeated(12),
                                             {}});
    // Equal stretch gives both cards the same width. Top alignment lets each keep its own height,
    // where the default would stretch both to the height of the row.
    layout->addWidget(shortCard, 1, Qt::AlignTop);
    layout->addWidget(longCard, 1, Qt::AlignTop);
    row.resize(680, 280);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_GT(longCard->height(), shortCard->height());
    EXPECT_EQ(longCard->y(), shortCard->y());
    EXPECT_EQ(longCard->width(), shortCard->width());
}

TEST(OnboardingPathCard, TheSelectionMovesItsFaceOverAFifteenthOfASecond)
{
    // Declared before the card, so it is in place for the card's animation and outlives it.
    test::ManualAnimationDriver driver;
    OnboardingPathCard card({symbol("graduationcap"), QColor(Qt::cyan), "B", "Learn", "Text", {}});
    EXPECT_EQ(card.borderColor(), onboardingCardStroke());
    EXPECT_DOUBLE_EQ(card.borderWidth(), 1.0);
    EXPECT_EQ(card.fillTint().alpha(), 0);
    card.setSelected(true);
    // Half way: the selection is near 0.5 and the border, which grows from 1 to 2, is near 1 + 0.5
    // = 1.5.
    driver.advance(75);
    EXPECT_NEAR(card.selection(), 0.5, 0.05);
    EXPECT_NEAR(card.borderWidth(), 1.5, 0.05);
    // 175 in all, past the end of the move, so the values are now compared exactly and not within
    // a wide margin.
    driver.advance(100);
    EXPECT_DOUBLE_EQ(card.selection(), 1.0);
    // rgb() drops the transparency, so only the colour itself is compared.
    EXPECT_EQ(card.borderColor().rgb(), QColor(189, 147, 249).rgb());
    EXPECT_DOUBLE_EQ(card.borderWidth(), 2.0);
    EXPECT_NEAR(card.fillTint().alphaF(), 0.12, 0.01);
}

// The face in a dark and a light theme, painted: the fill and the border of
// an unselected card are the theme's onboarding colours; selected, the fill
// takes the purple at 12 % and the border is the purple, 2 px.
TEST(OnboardingPathCard, FillAndBorderFollowDraculaAndLatte)
{
    struct Case {
        ThemeId::Case theme;
        bool selected;
        QRgb fill;
        QRgb border;
    };
    const QColor purple = OnboardingPathCard::selectionColor();
    // Works out the expected fill, channel by channel, by going 12 % of the way from the base to
    // the purple. For a base of 41 and a purple of 189 that is 41 + 148 × 0.12 = 58.76, rounded to
    // 59.
    const auto over = [&](QRgb base) {
        const auto mix = [](int b, int p) { return qRound(b + (p - b) * 0.12); };
        return qRgb(mix(qRed(base), purple.red()), mix(qGreen(base), purple.green()), mix(qBlue(base), purple.blue()));
    };
    const Case cases[] = {
        {ThemeId::dracula, false, qRgb(41, 40, 39), qRgb(59, 58, 58)},
        {ThemeId::dracula, true, over(qRgb(41, 40, 39)), purple.rgb()},
        {ThemeId::latte, false, qRgb(229, 229, 228), qRgb(223, 223, 222)},
        {ThemeId::latte, true, over(qRgb(229, 229, 228)), purple.rgb()},
    };
    test::ManualAnimationDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ThemeId(c.theme).rawValue().toStdString() << " selected " << c.selected);
        // Set before the card is built, so it is made and painted under the theme of its case.
        ThemeManager::shared().setPreviewThemeId(ThemeId(c.theme));
        OnboardingPathCard card({symbol("graduationcap"), QColor(Qt::cyan), "B", "Learn", "Text", {}});
        // The card's height depends on its width, so it is asked for the height that goes with
        // 300.
        card.resize(300, card.heightForWidth(300));
        card.setSelected(c.selected);
        // Lets the selection finish, as the paint of a half-done move would match neither row of
        // the table. For an unselected card nothing is moving.
        driver.advance(200);
        EXPECT_EQ(card.borderColor().rgb(), c.border);
        QImage image(card.size(), QImage::Format_ARGB32);
        // A known background, since a new QImage holds undefined pixels and anything translucent
        // would blend with them.
        image.fill(Qt::black);
        card.render(&image);
        // Inside the border, above the badges; and the middle of the top edge.
        const QColor fill = image.pixelColor(card.width() / 2, 9);
        // One step either way is allowed for rounding when the colours are blended into whole
        // numbers.
        EXPECT_NEAR(fill.red(), qRed(c.fill), 1);
        EXPECT_NEAR(fill.green(), qGreen(c.fill), 1);
        EXPECT_NEAR(fill.blue(), qBlue(c.fill), 1);
        if (c.selected) {
            // Row 1 is the second row of a 2 px border. An unselected border is 1 px wide and does
            // not reach it, so only selected cards are sampled here.
            const QColor edge = image.pixelColor(card.width() / 2, 1);
            EXPECT_NEAR(edge.red(), purple.red(), 2);
            EXPECT_NEAR(edge.green(), purple.green(), 2);
            EXPECT_NEAR(edge.blue(), purple.blue(), 2);
        }
    }
    // Lifts the shared preview theme, which would otherwise stay on latte for the tests that run
    // later.
    ThemeManager::shared().setPreviewThemeId(std::nullopt);
}

}  // namespace tavlo
