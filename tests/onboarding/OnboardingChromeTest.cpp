// The page chrome, the foot row with its step dots, and the welcome page.
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/CelebrationActionRow.h"
#include "kit/KitText.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingActionRow.h"
#include "onboarding/views/OnboardingPageIndicator.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "onboarding/views/OnboardingWelcomeScreen.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeStyle.h"
#include "support/ManualAnimationDriver.h"
#include "support/WindowFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Pixels of `image` within a small distance of `color`.
int pixelsNear(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The three channel differences are added up and alpha is left out: a pixel off by 5,
            // 4 and 2 totals 11 and counts, one off by 4 in each channel totals 12 and does not.
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green())
                    + std::abs(p.blue() - color.blue())
                < 12)
                ++count;
        }
    return count;
}

// Draws a chrome that has a title but no subtitle and no content, so accent-coloured pixels in the
// result can only come from the title or the chrome itself. A null `accent` means no phrase is to
// be picked out.
QImage renderTitle(const QString& title, const std::optional<QString>& accent)
{
    OnboardingScreenChrome chrome(OnboardingScreenChrome::pageParams(title, std::nullopt, accent), nullptr);
    chrome.resize(880, 200);
    QImage image(chrome.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Without this fill, stray pixels could be counted as
    // accent colour wherever the chrome paints nothing.
    image.fill(Qt::black);
    chrome.render(&image);
    return image;
}

}  // namespace

// Checks the pure text split, with no widget involved. The three parts joined together give the
// title back in each row, so a split may move text between parts but not lose any.
TEST(OnboardingChrome, OnlyTheFirstOccurrenceOfTheAccentPhraseIsSplitOut)
{
    struct Case {
        const char* title;
        std::optional<QString> phrase;
        const char* before;
        const char* accent;
        const char* after;
    };
    // In "key by key" the match sits at index 0, so `before` is empty and the second "key" stays
    // inside `after`. A phrase that is missing or does not occur leaves the whole title in
    // `before`.
    const Case cases[] = {
        {"Welcome to Tavlo!", QStringLiteral("Tavlo"), "Welcome to ", "Tavlo", "!"},
        {"Welcome to Tavlo!", std::nullopt, "Welcome to Tavlo!", "", ""},
        {"Willkommen bei Tavlo!", QStringLiteral("Taflo"), "Willkommen bei Tavlo!", "", ""},
        {"key by key", QStringLiteral("key"), "", "key", " by key"},
        // Case-sensitive: "Key" does not match "key".
        {"Key by key", QStringLiteral("key"), "Key by ", "key", ""},
        {"Welcome", QStringLiteral(""), "Welcome", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto parts = OnboardingScreenChrome::splitTitle(QString::fromUtf8(c.title), c.phrase);
        EXPECT_EQ(parts.before, QString::fromUtf8(c.before));
        EXPECT_EQ(parts.accent, QString::fromUtf8(c.accent));
        EXPECT_EQ(parts.after, QString::fromUtf8(c.after));
    }
}

// Checks the split as it reaches the screen, by counting pixels. The zero counts also show that
// nothing else the chrome draws comes near the accent colour; a new decoration in that colour
// would break them.
TEST(OnboardingChrome, TheAccentColourIsDrawnOnlyWhenThePhraseOccurs)
{
    const QColor accent = onboardingAccentColor();
    // A lower bound and not an exact count, because the number of matching pixels depends on the
    // font and on smoothing: blended glyph edges fall outside the distance used by pixelsNear().
    EXPECT_GT(pixelsNear(renderTitle(QStringLiteral("Welcome to Tavlo!"), QStringLiteral("Tavlo")), accent), 20);
    EXPECT_EQ(pixelsNear(renderTitle(QStringLiteral("Welcome to Tavlo!"), QStringLiteral("Nope")), accent), 0);
    EXPECT_EQ(pixelsNear(renderTitle(QStringLiteral("Welcome to Tavlo!"), std::nullopt), accent), 0);
}

TEST(OnboardingChrome, MarkupInATitleIsShownAsWrittenAndTheHeaderIsOneHeading)
{
    OnboardingScreenChrome chrome(OnboardingScreenChrome::pageParams(QStringLiteral("Press <b> & go"),
                                                                     QStringLiteral("Sub"), QStringLiteral("<b>")),
                                  nullptr);
    ASSERT_NE(chrome.titleText(), nullptr);
    // The stored string alone does not show how it is drawn, hence the width check further down.
    // The accent phrase here is itself the markup, so splitting the title around it must not turn
    // it into a tag either.
    EXPECT_EQ(chrome.titleText()->text(), QStringLiteral("Press <b> & go"));
    chrome.resize(880, 300);
    // Wider than one line of a bold "<b>" would be: the markup is text.
    EXPECT_GT(chrome.titleText()->sizeHint().width(), chrome.titleText()->fontMetrics().horizontalAdvance("Press  go"));

    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(chrome.header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Heading);
    // Title and subtitle are joined with a comma into one name, and the header has no accessible
    // children, so assistive technology meets one heading instead of two separate texts.
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Press <b> & go, Sub"));
    EXPECT_EQ(header->childCount(), 0);
    EXPECT_LE(chrome.subtitleText()->maximumWidth(), OnboardingScreenChrome::kSubtitleMaxWidth);
}

// With `showsTitle` off, header() is null even though a title was passed in. Callers that read the
// header have to allow for that.
TEST(OnboardingChrome, WithoutTitleOnlyTheContentIsShownAndItIsCentredInTheRoomLeft)
{
    auto params = OnboardingScreenChrome::pageParams(QStringLiteral("T"), std::nullopt, std::nullopt);
    params.showsTitle = false;
    auto* content = new QWidget;
    content->setFixedSize(100, 60);
    // The content widget is created without a parent and handed to the chrome; the test does not
    // delete it. Its geometry() is compared directly with chrome coordinates below.
    OnboardingScreenChrome chrome(params, content);
    chrome.resize(880, 484);
    chrome.show();
    // Lets pending show and layout events run, so that the geometry read afterwards is the final
    // one.
    QCoreApplication::processEvents();
    EXPECT_EQ(chrome.header(), nullptr);
    // Room: 48 … 484 − 16, content 60 high, centred.
    const int room = 484 - 48 - 16;
    // The room is 484 − 48 − 16 = 420, which leaves 360 around a 60 px content, so its top is at
    // 48 + 180 = 228.
    EXPECT_EQ(content->geometry().top(), 48 + (room - 60) / 2);
    EXPECT_EQ(content->geometry().center().x(), chrome.rect().center().x());

    // A negative inset lifts it by half (a negative top padding, centred).
    auto lifted = OnboardingScreenChrome::pageParams(QStringLiteral("T"), std::nullopt, std::nullopt);
    lifted.showsTitle = false;
    // The inset adds 24 px of room at the top and centring shares it out between both sides, so
    // the content moves by 12, from 228 to 216.
    lifted.contentTopInset = -24;
    auto* other = new QWidget;
    other->setFixedSize(100, 60);
    OnboardingScreenChrome raised(lifted, other);
    raised.resize(880, 484);
    raised.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(other->geometry().top(), content->geometry().top() - 12);
}

// --- the action row ----------------------------------------------------------

namespace {

// Counts the callbacks of a row. The lambdas made by params() hold a pointer to this object, so it
// has to outlive the rows built from them and must stay where it is; a copy would not receive the
// counts.
struct RowCalls {
    int back = 0;
    int secondary = 0;
    int primary = 0;

    OnboardingActionRow::Params params(bool withBack)
    {
        OnboardingActionRow::Params p;
        // Six dots with the zero-based index 2, so the third one is current.
        p.pageCount = 6;
        p.currentIndex = 2;
        // An unset `onBack` is what makes the row leave out its back button. The secondary action
        // is left unset here as well, for tests that need it to add their own.
        if (withBack)
            p.onBack = [this] { ++back; };
        p.primaryTitle = QStringLiteral("Continue");
        p.onPrimary = [this] { ++primary; };
        return p;
    }
};

// A window holding the row, laid out as the tour does.
struct RowWindow {
    // The row is a child of this window, which deletes it; `row` is a plain pointer for access and
    // is valid as long as the window lives.
    QWidget window;
    OnboardingActionRow* row;
    explicit RowWindow(OnboardingActionRow::Params params)
    {
        row = new OnboardingActionRow(std::move(params), &window);
        window.resize(880, 100);
        // The widget is 6 px larger in both directions than an 824 × 34 row, since a button's
        // geometry can reach 3 px beyond its visible fill.
        row->setGeometry(25, 30, 824 + 6, 34 + 6);
        window.show();
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Builds the same row with and without a back action and compares them. Equal rectangles for dots
// and primary button mean that the missing button still takes up its space.
TEST(OnboardingActionRow, WithoutBackTheLeadingSlotKeepsItsPlaceAndTheDotsStayCentred)
{
    RowCalls calls;
    RowWindow with(calls.params(true));
    RowWindow without(calls.params(false));
    ASSERT_NE(with.row->backButton(), nullptr);
    EXPECT_EQ(without.row->backButton(), nullptr);
    EXPECT_EQ(with.row->backButton()->size(), QSize(28, 28));
    EXPECT_EQ(with.row->indicator()->geometry(), without.row->indicator()->geometry());
    EXPECT_EQ(with.row->primaryButton()->geometry(), without.row->primaryButton()->geometry());
    // The dots are centred across the row, the primary's fill ends at its
    // trailing edge and is centred in its 34 px.
    const QRect row = with.row->rowRect();
    EXPECT_EQ(with.row->indicator()->geometry().center().x(), row.center().x());
    // Takes off the 3 px margin to get the visible fill. It is 32 px high and starts 1 px below
    // the row's top, leaving 1 px under it in the 34 px row.
    const QRect primary = with.row->primaryButton()->geometry().adjusted(3, 3, -3, -3);
    EXPECT_EQ(primary.right(), row.right());
    EXPECT_EQ(primary.height(), 32);
    EXPECT_EQ(primary.top() - row.top(), 1);
    EXPECT_EQ(with.row->backButton()->geometry().left(), row.left());

    QTest::mouseClick(with.row->backButton(), Qt::LeftButton);
    EXPECT_EQ(calls.back, 1);
}

// A title without an action, or an action without a title, creates no secondary button and leaves
// Escape without effect. `expected` serves both as the number of calls and as the sign of whether
// the button exists.
TEST(OnboardingActionRow, EscapeReachesTheSecondaryButtonOnlyWhenItHasTitleAndAction)
{
    struct Case {
        bool title;
        bool action;
        int expected;
    };
    for (const Case c : {Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.title << c.action);
        RowCalls calls;
        // Back is wired up too, so an Escape that wrongly went back would show up in `calls.back`.
        auto params = calls.params(true);
        if (c.title)
            params.secondaryTitle = QStringLiteral("Not now");
        if (c.action)
            params.onSecondary = [&calls] { ++calls.secondary; };
        RowWindow w(std::move(params));
        // Qt shortcuts fire in the active window, so the window gets the focus before the key is
        // sent. The key goes to the window and not to the button.
        test::focusWindow(w.window);
        EXPECT_EQ(w.row->secondaryButton() != nullptr, c.expected == 1);
        QTest::keyClick(&w.window, Qt::Key_Escape);
        EXPECT_EQ(calls.secondary, c.expected);
        EXPECT_EQ(calls.back, 0);
        EXPECT_EQ(calls.primary, 0);
    }
}

// Return, Enter and a click are three separate ways to the same action. While disabled they add
// nothing; once enabled they add one each, which makes 3.
TEST(OnboardingActionRow, ReturnAndClicksReachThePrimaryOnlyWhileItIsEnabled)
{
    RowCalls calls;
    auto params = calls.params(true);
    params.primaryEnabled = false;
    RowWindow w(params);
    test::focusWindow(w.window);
    QTest::keyClick(&w.window, Qt::Key_Return);
    QTest::keyClick(&w.window, Qt::Key_Enter);
    QTest::mouseClick(w.row->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(calls.primary, 0);

    params.primaryEnabled = true;
    // Changes the existing row in place, so its keys have to follow the new enabled state without
    // the row being built again.
    w.row->setParams(params);
    QTest::keyClick(&w.window, Qt::Key_Return);
    QTest::keyClick(&w.window, Qt::Key_Enter);
    QTest::mouseClick(w.row->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(calls.primary, 3);
}

// Time moves only through the driver, so the widths can be read at exact moments of the animation
// without waiting.
TEST(OnboardingPageIndicator, ACurrentStepChangeAnimatesOverAQuarterSecond)
{
    test::ManualAnimationDriver driver;
    OnboardingPageIndicator dots(6, 3);
    EXPECT_EQ(dots.capsuleWidth(3), 18);
    EXPECT_EQ(dots.capsuleWidth(2), 6);
    // Five small steps take 12 px each, 6 for the capsule and 6 for the gap, and the current one
    // takes 18: 60 + 18 = 78.
    EXPECT_EQ(dots.sizeHint(), QSize(5 * 12 + 18, 6));
    dots.setCurrentIndex(4);
    // 125 ms is half of 250. A symmetric easing is at one half there, so one capsule has shrunk
    // from 18 to 12 while the other has grown from 6 to 12.
    driver.advance(125);
    // Half-way along an ease-in-out: both capsules between 6 and 18.
    EXPECT_NEAR(dots.capsuleWidth(3), 12, 0.5);
    EXPECT_NEAR(dots.capsuleWidth(4), 12, 0.5);
    // Brings the total to 325 ms, past the end, where the widths must be exact again.
    driver.advance(200);
    EXPECT_EQ(dots.capsuleWidth(3), 6);
    EXPECT_EQ(dots.capsuleWidth(4), 18);

    // Reduce motion: at once.
    AccessibilityPrefs::shared().setReduceMotion(true);
    // No driver step follows, so the final widths have to be in place as soon as this call
    // returns.
    dots.setCurrentIndex(5);
    EXPECT_EQ(dots.capsuleWidth(4), 6);
    EXPECT_EQ(dots.capsuleWidth(5), 18);
}

TEST(OnboardingPageIndicator, ReadsAsOneElementEvenWithoutSteps)
{
    struct Case {
        int count;
        int current;
        const char* name;
        int width;
    };
    // The name counts from one, so index 3 reads as step 4. A negative count is treated as 0, both
    // in the name and in the width.
    const Case cases[] = {{6, 3, "Step 4 of 6", 78}, {0, 0, "Step 1 of 0", 0}, {-2, 0, "Step 1 of 0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingPageIndicator dots(c.count, c.current);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&dots);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(element->childCount(), 0);
        EXPECT_EQ(dots.sizeHint().width(), c.width);
    }
    // An index outside the steps draws only small capsules.
    OnboardingPageIndicator outside(3, 7);
    // Index 7 of 3 steps is accepted and not clamped to the last dot, which would otherwise be 18
    // wide.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(outside.capsuleWidth(i), 6);
}

// --- welcome -----------------------------------------------------------------

TEST(OnboardingWelcome, TheCaptionStaysInPlaceWithoutAnApplicationIcon)
{
    OnboardingFlowState state({}, [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); });
    // Builds a new page for each call, after the window icon has been changed, and returns the
    // caption's top edge in page coordinates. The slot height is checked on the way, as it is what
    // holds the caption in place.
    const auto captionTop = [&] {
        OnboardingWelcomeScreen page(state);
        page.resize(880, 484);
        page.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(page.iconSlot()->height(), OnboardingWelcomeScreen::kIconSlotHeight);
        return page.caption()->mapTo(&page, QPoint(0, 0)).y();
    };
    // Twice as wide as high, so a slot that took its height from the icon would differ from the
    // fixed one.
    QPixmap icon(64, 32);
    icon.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(icon));
    const int withIcon = captionTop();
    QApplication::setWindowIcon(QIcon());
    const int withoutIcon = captionTop();
    EXPECT_EQ(withIcon, withoutIcon);
    // Guards the comparison above: two captions that were both left at the top of the page would
    // be equal too.
    EXPECT_GT(withIcon, 150);

    // The caption is two lines, at most 480 wide; the icon is not an element.
    OnboardingWelcomeScreen page(state);
    page.resize(880, 484);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_LE(page.caption()->width(), OnboardingWelcomeScreen::kCaptionMaxWidth);
    // A single line is about one font height tall, so more than one and a half of them means that
    // the text has wrapped.
    EXPECT_GT(page.caption()->height(), page.caption()->fontMetrics().height() * 3 / 2);
}

}  // namespace tavlo
