/*
 * Checks the celebration dialog and the small widgets that go with it: the action row, the keycap
 * chip, the goal line and the feature row. A scaffold covers its host, dims it with a backdrop and
 * places a card holding a content block above an action row. Tests read the laid-out geometry or
 * the pixels of a rendered image; transitions run on a manual clock, so their halfway state can be
 * inspected. The theme is shared between tests, so the one that switches it pins the look again.
 */
#include "kit/CelebrationScaffold.h"
#include "KitTestSupport.h"
#include "kit/Accent.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationKeycapChip.h"
#include "kit/IntroFeatureRow.h"
#include "kit/KitStyle.h"
#include "kit/ShadowImage.h"
#include "kit/StageGoalLine.h"
#include "kit/SymbolIcons.h"
#include "settings/ThemeColors.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A block of content 120 px high that takes whatever width it is given.
QWidget* contentBlock()
{
    auto* content = new QWidget;
    // A plain QWidget has no size hint, so the minimum height decides how tall the layout makes
    // it. A test that raises it by 100 can therefore expect the card to grow by exactly 100.
    content->setMinimumHeight(120);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return content;
}

struct ScaffoldFixture {
    QWidget host;
    QWidget* content = contentBlock();
    CelebrationScaffold* scaffold;

    explicit ScaffoldFixture(int width, qreal maxWidth = 640, CardTransition transition = CardTransition::opacity())
    {
        test::pinKitLook();
        host.resize(width, 500);
        scaffold = new CelebrationScaffold(
            maxWidth, 16, transition, content,
            new CelebrationActionRow({[] {}, QStringLiteral("Continue"), [] {}, std::nullopt, {}, {}}), &host);
        host.show();
        QApplication::processEvents();
    }
};

// What the three card layers make of one pixel just inside the border.
QColor expectedBorder(const ThemeColors& colors)
{
    // Ordinary source-over blending on an opaque base: result = top × a + base × (1 − a). A
    // channel of 200 at 0.06 over 100 gives 12 + 94 = 106.
    const auto over = [](QColor base, QColor top) {
        const double a = top.alphaF();
        return QColor::fromRgbF(static_cast<float>(top.redF() * a + base.redF() * (1 - a)),
                                static_cast<float>(top.greenF() * a + base.greenF() * (1 - a)),
                                static_cast<float>(top.blueF() * a + base.blueF() * (1 - a)));
    };
    // The order is that of painting: the highlight tints the window background first and the
    // border colour then covers that mixture, so swapping the two steps would give another colour.
    QColor c = over(colors.windowBackground, kit::withAlpha(colors.nextKeyHighlight, 0.06));
    return over(c, kit::withAlpha(colors.keyBorder, colors.isLight ? 0.55 : 0.30));
}

// Alpha is not compared. The default tolerance of 3 levels leaves room for the rounding of several
// 8-bit blends.
void expectColorNear(QColor actual, QColor expected, int tolerance = 3)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

int maxAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    }
    return most;
}

}  // namespace

TEST(CelebrationScaffold, ANarrowHostKeepsTheMarginsAndNarrowsTheColumn)
{
    ScaffoldFixture narrow(600);
    const QRect card = narrow.scaffold->cardGeometry();
    EXPECT_EQ(narrow.scaffold->geometry(), narrow.host.rect()) << "covers its host";
    EXPECT_EQ(card.left(), 28);
    // 600 minus 28 px of margin on both sides is 544; the card's own 28 px of padding on both
    // sides leaves 488.
    EXPECT_EQ(card.width(), 544);
    EXPECT_EQ(narrow.content->width(), 488);
    EXPECT_EQ(narrow.content->x(), 28);
    EXPECT_EQ(narrow.content->y(), 28);
    // 28 on top, 21 below the actions; 25 px above the middle.
    EXPECT_NEAR(card.center().y() + 0.5, 250 - 25, 1);

    // Content that grows (another language, say) grows the card, still centred.
    const int before = card.height();
    narrow.content->setMinimumHeight(220);
    // A changed minimum height posts a layout request, which takes effect when events are
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(narrow.scaffold->cardGeometry().height(), before + 100);
    EXPECT_NEAR(narrow.scaffold->cardGeometry().center().y() + 0.5, 250 - 25, 1);

    ScaffoldFixture wide(1000);
    EXPECT_EQ(wide.scaffold->cardGeometry().width(), 640 + 56);
    EXPECT_EQ(wide.content->width(), 640);
    wide.host.resize(600, 500);
    // Read without processing events in between, so the scaffold must lay itself out again as part
    // of the host's resize.
    EXPECT_EQ(wide.content->width(), 488) << "follows the host";
}

TEST(CelebrationScaffold, BackdropBorderAndShadowFollowTheTheme)
{
    ScaffoldFixture f(600);
    struct Case {
        ThemeId theme;
        int backdrop;
        int shadow;
    };
    // Light, dark, then a switch back while the dialog stays open.
    for (const Case& c :
         {Case{ThemeId::latte, 31, 46}, Case{ThemeId::dracula, 71, 115}, Case{ThemeId::latte, 31, 46}}) {
        ThemeManager::shared().setPreviewThemeId(c.theme);
        const ThemeColors colors = kit::colors();
        SCOPED_TRACE(colors.isLight ? "light" : "dark");
        const QImage image = test::renderAt(*f.scaffold, 1);
        // This pixel near the host's corner lies well outside the card, so it shows the backdrop
        // by itself: 31 of 255 is an opacity of about 0.12, 71 about 0.28.
        EXPECT_NEAR(qAlpha(image.pixel(2, 2)), c.backdrop, 1);
        const QRect card = f.scaffold->cardGeometry();
        expectColorNear(image.pixelColor(card.left(), card.center().y()), expectedBorder(colors));
        // Asked for after the rendering, because painting is what brings the shadow up to date
        // with the theme.
        EXPECT_NEAR(maxAlpha(f.scaffold->cardBackground().shadowImage()), c.shadow, 2);
    }
    test::pinKitLook();
}

TEST(CelebrationScaffold, TheShadowIsRebuiltAtTheDeviceSizeOfWhatItPaints)
{
    ScaffoldFixture f(600);
    test::renderAt(*f.scaffold, 1);
    // QImage shares its data and detaches on change, so this copy keeps the first shadow while the
    // next render builds another.
    const QImage one = f.scaffold->cardBackground().shadowImage();
    test::renderAt(*f.scaffold, 2);
    const QImage two = f.scaffold->cardBackground().shadowImage();
    EXPECT_EQ(one.devicePixelRatio(), 1);
    EXPECT_EQ(two.devicePixelRatio(), 2);
    EXPECT_NEAR(two.width(), 2 * one.width(), 1);
    EXPECT_NEAR(two.height(), 2 * one.height(), 1);
    // Soft at its edge; its middle is stretched to the card when drawn.
    EXPECT_EQ(qAlpha(one.pixel(0, one.height() / 2)), 0);
    EXPECT_LT(one.width(), f.scaffold->cardGeometry().width());
}

TEST(CelebrationScaffold, TheSlicedShadowDrawsAsTheWholeOne)
{
    // Cards wider and narrower than the slice, at both ratios; a short one
    // is not stretched at all.
    const qreal radius = CelebrationCardBackground::kRadius;
    const qreal blur = CelebrationCardBackground::kShadowRadius;
    for (const QSizeF card : {QSizeF(640, 380), QSizeF(300, 129), QSizeF(100, 90)}) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(card.width()).arg(card.height()).arg(ratio).toStdString());
            const QImage whole = kit::ShadowImage::make(card, radius, blur, ratio, 0.45);
            const QImage slice = kit::ShadowImage::makeSliced(card, radius, blur, ratio, 0.45);
            EXPECT_LE(slice.width(), whole.width());
            // Same size and ratio as the whole shadow, so the two pictures can be compared pixel
            // by pixel.
            QImage drawn(whole.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            {
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                kit::ShadowImage::drawSliced(painter, QPointF(0, 0), card, blur, slice);
            }
            // Collects the largest difference and its place, so a failure prints one line per case
            // instead of one per pixel.
            int worst = 0;
            QPoint at;
            for (int y = 0; y < whole.height(); ++y) {
                for (int x = 0; x < whole.width(); ++x) {
                    const int difference = std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(drawn.pixel(x, y)));
                    if (difference > worst) {
                        worst = difference;
                        at = QPoint(x, y);
                    }
                }
            }
            EXPECT_LE(worst, 1) << "at " << at.x() << "," << at.y();
        }
    }
}

TEST(CelebrationScaffold, TransitionsRunOnTheCallersCurveAndShowTheLiveCardAfter)
{
    // Declared before the fixture, so it is in charge of time before the scaffold exists and until
    // after it is destroyed.
    test::ManualAnimationDriver driver;
    ScaffoldFixture f(600, 640, CardTransition::scaleOpacity(0.96));
    f.scaffold->animateIn(Motion::easeOut(0.2));
    EXPECT_TRUE(f.scaffold->isTransitioning());
    EXPECT_TRUE(f.scaffold->card()->isHidden()) << "drawn from its picture meanwhile";
    driver.advance(100);
    EXPECT_GT(f.scaffold->presence(), 0);
    EXPECT_LT(f.scaffold->presence(), 1);
    const QImage halfway = test::renderAt(*f.scaffold, 1);
    // 71 is the full alpha of the dark backdrop in the theme test above; half-way through it has
    // to be lower.
    EXPECT_LT(qAlpha(halfway.pixel(2, 2)), 71) << "the backdrop fades in";
    // 100 + 200 ms goes past the end of the 200 ms motion, after which the live card replaces its
    // picture.
    driver.advance(200);
    EXPECT_FALSE(f.scaffold->isTransitioning());
    EXPECT_EQ(f.scaffold->presence(), 1);
    EXPECT_FALSE(f.scaffold->card()->isHidden());

    int done = 0;
    f.scaffold->animateOut(Motion::easeOut(0.15), [&] { ++done; });
    driver.advance(100);
    EXPECT_EQ(done, 0);
    driver.advance(100);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(f.scaffold->presence(), 0);
    EXPECT_TRUE(f.scaffold->card()->isHidden());

    f.scaffold->animateIn(Motion::immediate());
    EXPECT_EQ(f.scaffold->presence(), 1);
    f.scaffold->animateOut(Motion::immediate(), [&] { ++done; });
    // The callback has run before animateOut returns, so a caller must have everything it touches
    // ready by then.
    EXPECT_EQ(done, 2) << "an immediate motion is done at once";
}

TEST(CelebrationActionRow, ButtonsShowOnlyWithWhatTheyNeed)
{
    const auto action = [] {};
    struct Case {
        const char* name;
        CelebrationActions actions;
        bool back, secondary;
        QColor fill;
    };
    const QColor tint(Qt::magenta);
    // An empty function or a missing title leaves its button out: back needs an action, secondary
    // needs a title and an action together. A missing tint falls back to the accent colour.
    const Case cases[] = {
        {"all", {action, "Go", action, tint, QStringLiteral("Skip"), action}, true, true, tint},
        {"no back", {{}, "Go", action, std::nullopt, QStringLiteral("Skip"), action}, false, true, Accent::color()},
        {"title without action",
         {action, "Go", action, std::nullopt, QStringLiteral("Skip"), {}},
         true,
         false,
         Accent::color()},
        {"action without title",
         {action, "Go", action, std::nullopt, std::nullopt, action},
         true,
         false,
         Accent::color()},
    };
    test::pinKitLook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CelebrationActionRow row(c.actions);
        row.resize(500, 40);
        row.show();
        QApplication::processEvents();
        EXPECT_EQ(row.backButton() != nullptr, c.back);
        EXPECT_EQ(row.secondaryButton() != nullptr, c.secondary);
        EXPECT_EQ(row.primaryButton()->fillColor(), c.fill);
        EXPECT_EQ(row.primaryButton()->geometry().right(), 499) << "pushed to the trailing edge";
        if (c.back) {
            // The 30 px button is centred in the 40 px row: (40 − 30) / 2 = 5.
            EXPECT_EQ(row.backButton()->geometry(), QRect(0, 5, 30, 30));
        }
        if (c.secondary) {
            EXPECT_EQ(row.secondaryButton()->geometry().right() + 1 + 12, row.primaryButton()->x());
        }
    }
}

TEST(CelebrationActionRow, TabReachesBackSecondaryAndPrimaryAndSpaceActsOnce)
{
    test::pinKitLook();
    int back = 0, secondary = 0, primary = 0;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* typing = new QLineEdit(&window);
    column->addWidget(typing);
    QWidget host;
    auto* row = new CelebrationActionRow({[&] { ++back; }, QStringLiteral("Start"), [&] { ++primary; }, std::nullopt,
                                          QStringLiteral("Later"), [&] { ++secondary; }});
    auto* scaffold = new CelebrationScaffold(400, 16, CardTransition::opacity(), contentBlock(), row, &window);
    window.resize(700, 500);
    window.show();
    // Keyboard focus needs an active window; without this focusWidget() could be null and the Tab
    // steps would have no start.
    QApplication::setActiveWindow(&window);
    typing->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), typing) << "the dialog takes no focus";
    EXPECT_EQ(scaffold->focusPolicy(), Qt::NoFocus);

    struct Step {
        CelebrationButton* button;
        const int* count;
        QString name;
    };
    // The list is in the expected Tab order. Counts are held by pointer so that a step reads the
    // value after its key press, not the 0 from when the list was made.
    for (const Step& s : {Step{row->backButton(), &back, "Back"}, Step{row->secondaryButton(), &secondary, "Later"},
                          Step{row->primaryButton(), &primary, "Start"}}) {
        SCOPED_TRACE(s.name.toStdString());
        // Tab goes to whichever widget has the focus, so the walk continues from the previous
        // step, starting at the text field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), s.button);
        QTest::keyClick(s.button, Qt::Key_Space);
        EXPECT_EQ(*s.count, 1);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(s.button)->text(QAccessible::Name), s.name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(s.button)->role(), QAccessible::Button);
    }
    EXPECT_EQ(row->backButton()->toolTip(), QStringLiteral("Back"));
    QTest::mouseClick(row->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(primary, 2);
    EXPECT_EQ(back + secondary, 2) << "each key or click calls one action";
    // The focused primary button wears the ring around its fill, where it shows.
    const QImage focused = test::renderAt(*row->primaryButton(), 1);
    // Row 1 at the middle column crosses the ring above the fill; the same pixel is checked to be
    // transparent once the focus has moved away.
    expectColorNear(focused.pixelColor(focused.width() / 2, 1), Accent::color());
    typing->setFocus();
    const QImage unfocused = test::renderAt(*row->primaryButton(), 1);
    EXPECT_EQ(qAlpha(unfocused.pixel(unfocused.width() / 2, 1)), 0);
}

TEST(KeycapChip, OneCharacterIsUpperCasedAndAWordKeepsItsCase)
{
    test::pinKitLook();
    struct Case {
        QString label;
        QString caption;
        int pixelSize;
        bool single;
    };
    // The letter e with a combining accent is two code units but one character, so it is treated
    // like "a", while "ab", also two units, is a word. A test on the string's length could not
    // tell them apart.
    for (const Case& c :
         {Case{"a", "A", 20, true}, Case{"Tab", "Tab", 15, false},
          Case{QStringLiteral("e\u0301"), QStringLiteral("E\u0301"), 20, true}, Case{"ab", "ab", 15, false}}) {
        SCOPED_TRACE(c.label.toStdString());
        CelebrationKeycapChip chip(c.label);
        EXPECT_EQ(chip.caption(), c.caption);
        EXPECT_EQ(chip.captionFont().pixelSize(), c.pixelSize);
        EXPECT_TRUE(chip.captionFont().bold());
        const int text = static_cast<int>(std::ceil(QFontMetricsF(chip.captionFont()).horizontalAdvance(c.caption)));
        // A single character gets a minimum width of 44 px, so narrow and wide letters make chips
        // of equal size as long as they fit.
        if (c.single)
            EXPECT_EQ(chip.sizeHint().width(), std::max(44, text));
        else
            EXPECT_EQ(chip.sizeHint().width(), text + 28) << "14 px each side, no minimum";
        EXPECT_GE(chip.sizeHint().height(), 40);
        EXPECT_EQ(chip.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&chip)->text(QAccessible::Name), c.caption);
    }
}

TEST(StageGoalLine, TextAndAccessibleNameForEachUnit)
{
    test::pinKitLook();
    struct Case {
        SpeedUnit unit;
        QString text;
        QString name;
    };
    // Both goals are the same speed: 25 words × 5 characters = 125 characters per minute. The
    // visible text separates the two conditions with a dot; the accessible name says "and", so it
    // reads as a sentence.
    for (const Case& c :
         {Case{SpeedUnit::wpm,
               QStringLiteral("To unlock the next group, reach \u226595% accuracy  \u00b7  \u226525 words per minute"),
               QStringLiteral("To unlock the next group, reach \u226595% accuracy and \u226525 words per minute")},
          Case{SpeedUnit::cpm,
               QStringLiteral(
                   "To unlock the next group, reach \u226595% accuracy  \u00b7  \u2265125 characters per minute"),
               QStringLiteral(
                   "To unlock the next group, reach \u226595% accuracy and \u2265125 characters per minute")}}) {
        SCOPED_TRACE(c.name.toStdString());
        StageGoalLine line(c.unit);
        EXPECT_EQ(line.plainText(), c.text);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&line)->text(QAccessible::Name), c.name);
        // Wrapped to a narrow column it grows taller instead of being cut.
        EXPECT_GT(line.heightForWidth(120), line.heightForWidth(2000));
    }
}

TEST(CelebrationScaffold, AFeatureRowIsOneElementThatWraps)
{
    test::pinKitLook();
    IntroFeatureRow row(symbol("keyboard"), QColor(Qt::red), QStringLiteral("New keys"),
                        QStringLiteral("Your fingers learn the next keys one group at a time, from the home row."));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&row);
    EXPECT_EQ(a11y->text(QAccessible::Name),
              QStringLiteral("New keys, Your fingers learn the next keys one group at a time, from the home row."));
    EXPECT_EQ(a11y->childCount(), 0) << "the badge is drawn, never an element";
    // At 1000 px the badge is the taller part and sets the height. At 200 px the text does: more
    // than 60 cannot come from the badge.
    EXPECT_EQ(row.heightForWidth(1000), 40) << "one line each fits beside the 40 px badge";
    EXPECT_GT(row.heightForWidth(200), 60) << "the text wraps instead of being cut";
}
