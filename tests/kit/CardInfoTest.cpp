/*
 * Exercises the info button, the popover body it shows, the section header that carries such a
 * button, the ready-made physical layout text and the dashboard card whose surface toggles the
 * same popover. Tests build widgets under a Window, show it, then drive them with Qt events and
 * read geometry, opacity and open state back. Popover bodies are also laid out alone, without a
 * window, to measure their text blocks. Language, theme and link handler are shared between tests,
 * so the order of setting, reading and restoring them matters.
 */
#include "KitTestSupport.h"
#include "kit/CardInfoButton.h"
#include "kit/DashboardCard.h"
#include "kit/DropdownButton.h"
#include "kit/KitText.h"
#include "platform/UrlOpener.h"
#include "settings/LocalizedText.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Title and description are the sole fields set; variants, footer and link are added by the tests
// that need them. The title "Layout" comes back in accessible names such as "Show info about
// Layout".
CardInfoContent card(QString description = QStringLiteral("Short."))
{
    CardInfoContent info;
    info.title = QStringLiteral("Layout");
    info.description = std::move(description);
    return info;
}

// A shown window holding one widget, away from the screen's edges.
struct Window {
    QWidget window;
    explicit Window(QSize size = QSize(400, 300))
    {
        test::pinKitLook();
        window.setGeometry(60, 60, size.width(), size.height());
    }
    // Kept apart from the constructor because a child added to a window that is already visible
    // stays hidden until shown itself. Adding children first lets one call show them together, and
    // processEvents then delivers the pending show and layout events.
    void show()
    {
        window.show();
        QApplication::processEvents();
    }
};

// The url the last opened link asked for, while alive.
struct FakeOpener {
    QList<QUrl> opened;
    FakeOpener()
    {
        // The handler captures this, so the object must stay at its address and outlive any link
        // click while installed.
        UrlOpener::setHandler([this](const QUrl& url) { opened.append(url); });
    }
    // Without this reset the global handler would keep a pointer to a destroyed object after the
    // test.
    ~FakeOpener() { UrlOpener::setHandler({}); }
};

// Sends the hover event straight to the widget instead of moving the real pointer. sendEvent
// returns after the widget has handled it, so callers can read the new opacity on the next line.
void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The body's text blocks in the order they were built.
QList<KitText*> texts(const QWidget& body)
{
    return body.findChildren<KitText*>(QString(), Qt::FindChildrenRecursively);
}

// Returns a body without a parent, so the caller owns it; the tests wrap it in a unique_ptr. It is
// not shown, so the size is set from the hint and the layout activated by hand before child
// geometry is read.
CardInfoPopoverBody* laidOut(const CardInfoContent& info)
{
    auto* body = new CardInfoPopoverBody(info);
    body->resize(body->sizeHint());
    body->layout()->activate();
    return body;
}

}  // namespace

TEST(CardInfoButton, TwoClicksOpenAndCloseWithItsOwnState)
{
    Window w;
    auto* button = new CardInfoButton(card(), true, nullptr, &w.window);
    w.show();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isOpen());
    ASSERT_NE(button->popoverButton()->popover(), nullptr);
    EXPECT_TRUE(button->popoverButton()->popover()->isVisible());
    EXPECT_EQ(button->popoverButton()->popover()->edge(), ArrowEdge::bottom);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isOpen());
    EXPECT_FALSE(button->popoverButton()->isOpen());

    // A closing of the popup's own (Escape, a click outside) writes false.
    QTest::mouseClick(button, Qt::LeftButton);
    // Closes the popover directly, past the button, to show that the state is written back rather
    // than left at true.
    button->popoverButton()->popover()->close();
    EXPECT_FALSE(button->isOpen());
}

TEST(CardInfoButton, AnExternalStateIsTheOneThatChanges)
{
    Window w;
    OpenState state;
    auto* button = new CardInfoButton(card(), true, &state, &w.window);
    w.show();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(state.value());
    // The internal flag stays false while the popover is open: with an external state there is one
    // source of truth, and the two cannot disagree.
    EXPECT_FALSE(button->internalIsOpen());
    EXPECT_TRUE(button->popoverButton()->isOpen());

    // The owner closes it: the popover follows.
    state.setValue(false);
    EXPECT_FALSE(button->popoverButton()->isOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    button->popoverButton()->popover()->close();
    EXPECT_FALSE(state.value());
    EXPECT_FALSE(button->internalIsOpen());
}

TEST(CardInfoButton, OpacityOfEachLook)
{
    Window w;
    auto* prominent = new CardInfoButton(card(), true, nullptr, &w.window);
    auto* quiet = new CardInfoButton(card(), false, nullptr, &w.window);
    quiet->move(100, 0);
    w.show();
    EXPECT_EQ(prominent->size(), QSize(22, 22));
    EXPECT_EQ(quiet->size(), QSize(16, 16));

    leave(prominent);
    EXPECT_DOUBLE_EQ(prominent->iconOpacity(), 0.6);
    enter(prominent);
    EXPECT_DOUBLE_EQ(prominent->iconOpacity(), 1.0);
    leave(prominent);
    // With the pointer gone, being open is the one reason left for full opacity.
    prominent->setOpen(true);
    EXPECT_DOUBLE_EQ(prominent->iconOpacity(), 1.0);
    prominent->setOpen(false);

    // The quiet "i" ignores the pointer over itself; the card's hover and
    // the open state raise it.
    EXPECT_DOUBLE_EQ(quiet->iconOpacity(), 0.75);
    enter(quiet);
    EXPECT_DOUBLE_EQ(quiet->iconOpacity(), 0.75);
    quiet->setCardHoverProgress(1);
    EXPECT_DOUBLE_EQ(quiet->iconOpacity(), 1.0);
    quiet->setCardHoverProgress(0);
    quiet->setOpen(true);
    EXPECT_DOUBLE_EQ(quiet->iconOpacity(), 1.0);
    EXPECT_EQ(quiet->focusPolicy(), Qt::NoFocus);
}

TEST(CardInfoButton, BodyIs320WideWithA288ColumnAndGrowsWithItsText)
{
    test::pinKitLook();
    const std::unique_ptr<CardInfoPopoverBody> tiny(laidOut(card(QStringLiteral("x"))));
    // Forty spaces, each replaced by "word ", make a text of 40 words and 200 characters, long
    // enough to wrap over several lines at 288 px.
    const std::unique_ptr<CardInfoPopoverBody> longer(
        laidOut(card(QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")))));
    for (CardInfoPopoverBody* body : {tiny.get(), longer.get()}) {
        EXPECT_EQ(body->width(), 320);
        for (KitText* text : texts(*body)) {
            // 16 px of padding on both sides leaves 320 − 2 × 16 = 288 for the text.
            EXPECT_EQ(text->x(), 16);
            EXPECT_EQ(text->width(), 288);
        }
    }
    const KitText* description = texts(*longer)[1];
    EXPECT_GT(description->height(), 3 * texts(*tiny)[1]->height());
    EXPECT_EQ(description->height(), description->heightForWidth(288));
    EXPECT_GT(longer->height(), tiny->height());
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below the
    // text; 16 px of padding then end the body. The tests below use the same + 1 to measure gaps.
    EXPECT_EQ(longer->height(), description->geometry().bottom() + 1 + 16);
}

TEST(CardInfoButton, VariantTextsLineUpAndFooterPaddingFollowsItsTitle)
{
    test::pinKitLook();
    CardInfoContent info = card();
    info.variants = {{QStringLiteral("A"), Qt::red, QStringLiteral("with a symbol"), QStringLiteral("star.fill")},
                     {QStringLiteral("B"), Qt::blue, QStringLiteral("with a dot"), std::nullopt}};
    info.footer = QStringLiteral("Footer.");
    const std::unique_ptr<CardInfoPopoverBody> plain(laidOut(info));
    info.footerTitle = QStringLiteral("Title");
    const std::unique_ptr<CardInfoPopoverBody> titled(laidOut(info));

    // title, description, two variants, footer
    const QList<KitText*> p = texts(*plain);
    ASSERT_EQ(p.size(), 5);
    // 16 px body padding, a 14 px marker column and an 8 px gap put the text at x = 38, whether
    // the marker is a symbol or a dot.
    EXPECT_EQ(p[2]->x(), 16 + 14 + 8);
    EXPECT_EQ(p[3]->x(), p[2]->x());
    EXPECT_EQ(p[3]->y() - (p[2]->geometry().bottom() + 1), 7);
    EXPECT_EQ(p[2]->text(), QStringLiteral("A — with a symbol"));
    EXPECT_EQ(p[4]->y() - (p[3]->geometry().bottom() + 1), 10);

    const QList<KitText*> t = texts(*titled);
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[4]->accessibleRole(), QAccessible::Heading);
    // A titled footer starts 12 px below the variants instead of 10, and its text follows 5 px
    // under the title.
    EXPECT_EQ(t[4]->y() - (t[3]->geometry().bottom() + 1), 10 + 2);
    EXPECT_EQ(t[5]->y() - (t[4]->geometry().bottom() + 1), 5);

    // A footer title alone shows nothing.
    info.footer.reset();
    const std::unique_ptr<CardInfoPopoverBody> orphan(laidOut(info));
    // Title, description and two variants remain; footerTitle is still set, but without footer
    // text neither block is built.
    EXPECT_EQ(texts(*orphan).size(), 4);
}

TEST(CardInfoButton, LinkOpensInTheBrowserAndLeavesThePopoverOpen)
{
    Window w;
    FakeOpener opener;
    CardInfoContent info = card();
    info.link = CardInfoContent::Link{QStringLiteral("More"), QUrl(QStringLiteral("https://example.org/more"))};
    auto* button = new CardInfoButton(info, true, nullptr, &w.window);
    w.show();
    button->setOpen(true);
    QWidget* body = button->popoverButton()->popover()->content();
    KitControl* link = body->findChild<KitControl*>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleRole(), QAccessible::Link);
    EXPECT_EQ(link->accessibleHint(), QStringLiteral("Opens in browser"));

    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/more"))});
    EXPECT_TRUE(button->isOpen());
    // The body holds the keys: Tab reaches the link, Return opens it.
    EXPECT_TRUE(body->hasFocus());
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(opener.opened.size(), 2);
    QTest::keyClick(link, Qt::Key_Escape);
    EXPECT_FALSE(button->isOpen());
}

TEST(CardInfoButton, SpaceOpensItAndItsNameFollowsTheLanguage)
{
    Window w;
    auto* button = new CardInfoButton(card(), true, nullptr, &w.window);
    w.show();
    // Focus goes to a widget for real once its window is active, so activation comes before
    // setFocus.
    w.window.activateWindow();
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(button->isOpen());
    button->setOpen(false);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_TRUE(a11y->state().hasPopup);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Show info about Layout"));
    EXPECT_EQ(a11y->text(QAccessible::Description), QStringLiteral("Opens a popover with detailed description"));
    // The same button and interface are queried again after the switch, so a name fixed at
    // construction would fail here.
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Infos zu Layout anzeigen"));
    // Restores the language for later tests, which compare English texts. The check after the
    // switch is EXPECT and not ASSERT, so its failure does not skip this line.
    LangState::install(std::nullopt, QLocale::c());
}

TEST(CardInfoButton, SectionHeaderWithInfoShowsTheProminentI)
{
    Window w;
    auto* header = new DropdownSectionHeader(QStringLiteral("LAYOUT"), true, &w.window);
    const int plainHeight = header->sizeHint().height();
    EXPECT_EQ(header->infoButton(), nullptr);
    header->setInfo(card());
    header->resize(240, header->sizeHint().height());
    w.show();

    CardInfoButton* button = header->infoButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isProminent());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->geometry().right() + 1, 240 - 8);
    EXPECT_GE(header->height(), plainHeight);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->internalIsOpen());
    // Its card opens below it.
    const PopoverWindow* popover = button->popoverButton()->popover();
    ASSERT_NE(popover, nullptr);
    // The tip is compared in screen coordinates: the middle of the button's bottom edge, which is
    // (11, 22) within a 22 × 22 button.
    EXPECT_EQ(popover->arrowTip(), button->mapToGlobal(QPoint(button->width() / 2, button->height())));
    button->setOpen(false);
}

TEST(PhysicalLayoutInfo, EqualsTheTableFieldByField)
{
    test::pinKitLook();
    QColor variant = ThemeManager::shared().effectiveThemeId().colors().textUntyped;
    // Multiplies the alpha the theme colour already has instead of replacing it: a colour at 0.6
    // would end at 0.51, an opaque one at 0.85.
    variant.setAlphaF(variant.alphaF() * 0.85F);
    CardInfoContent expected;
    expected.title = QStringLiteral("Physical Layout");
    expected.description =
        QStringLiteral("The physical shape of your keyboard’s keys. Look at your Return key to tell them apart.");
    expected.variants = {
        {QStringLiteral("ANSI"), variant,
         QStringLiteral(
             "wide Return key ⏎, with one key to the left of Shift. Common in the US, Canada, and East Asia"),
         std::nullopt},
        {QStringLiteral("ISO"), variant,
         QStringLiteral("tall L-shaped Return key ↵, with an extra key to the left of Shift. Common in Europe and "
                        "Latin America"),
         std::nullopt},
    };
    expected.footer = QStringLiteral("Not sure? Look at the key just above your right Shift. On ANSI it’s a wide "
                                     "Return. On ISO it’s a narrow \\ or # key, with Return sitting above it.");
    EXPECT_EQ(CardInfoContent::physicalLayoutInfo(), expected);

    // Built at the call: the theme and the language in force then.
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    const CardInfoContent german = CardInfoContent::physicalLayoutInfo();
    LangState::install(std::nullopt, QLocale::c());
    EXPECT_EQ(german.title, QStringLiteral("Physisches Layout"));
    EXPECT_EQ(german.variants[0].label, QStringLiteral("ANSI"));
}

// ---- DashboardCard

namespace {

// The Window base is constructed first, so the look is pinned before the labels and the card
// exist. The window is shown at the end, with the card already in it.
struct CardWindow : Window {
    QLabel* content;
    DashboardCardFrame* card;
    explicit CardWindow(std::optional<CardInfoContent> info)
    {
        content = new QLabel(QStringLiteral("42"));
        card = new DashboardCard(content, new QLabel(QStringLiteral("WPM")), std::move(info), &window);
        card->setGeometry(20, 20, 200, 120);
        show();
    }
};

}  // namespace

TEST(DashboardCard, ATapAnywhereTogglesItsCardAndTheIToggleOnce)
{
    CardWindow w(card());
    ASSERT_NE(w.card->infoButton(), nullptr);
    // Empty ground, then the content (a label takes no press).
    QTest::mouseClick(w.card, Qt::LeftButton, {}, QPoint(6, 110));
    EXPECT_TRUE(w.card->isInfoOpen());
    EXPECT_TRUE(w.card->infoButton()->popoverButton()->isOpen());
    QTest::mouseClick(w.content, Qt::LeftButton);
    EXPECT_FALSE(w.card->isInfoOpen());

    CardInfoButton* i = w.card->infoButton();
    // QRect's right column is x + width − 1: with a 200 px card and a 6 px inset that is 193.
    EXPECT_EQ(i->geometry().topRight(), QPoint(200 - 6 - 1, 6));
    // The button sits on the card, which also toggles on a click. If one press reached both, the
    // state would flip twice and look unchanged, so the next check would fail.
    QTest::mouseClick(i, Qt::LeftButton);
    EXPECT_TRUE(w.card->isInfoOpen());
    QTest::mouseClick(i, Qt::LeftButton);
    EXPECT_FALSE(w.card->isInfoOpen());

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w.card);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Description), QStringLiteral("Show Layout"));
    EXPECT_EQ(w.card->focusPolicy(), Qt::TabFocus);
    w.card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.card, Qt::Key_Space);
    EXPECT_TRUE(w.card->isInfoOpen());
    w.card->openState()->setValue(false);
}

TEST(DashboardCard, WithoutInfoTapsDoNothingButItStillTints)
{
    test::ManualAnimationDriver driver;
    CardWindow w(std::nullopt);
    EXPECT_EQ(w.card->infoButton(), nullptr);
    QTest::mouseClick(w.card, Qt::LeftButton, {}, QPoint(6, 110));
    EXPECT_FALSE(w.card->isInfoOpen());
    EXPECT_EQ(w.card->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w.card);
    EXPECT_NE(a11y->role(), QAccessible::Button);
    EXPECT_TRUE(a11y->text(QAccessible::Description).isEmpty());

    enter(w.card);
    driver.advance(DashboardCardFrame::kTintMilliseconds);
    EXPECT_NEAR(w.card->tintColor().alphaF(), 0.07, 0.005);
}

TEST(DashboardCard, TintEasesOver015AndTheIOver012)
{
    test::ManualAnimationDriver driver;
    CardWindow w(card());
    leave(w.card);
    // Longer than both animations (150 and 120 ms), so a hover left over from showing the window
    // has fully faded.
    driver.advance(200);
    CardInfoButton* i = w.card->infoButton();
    EXPECT_DOUBLE_EQ(i->iconOpacity(), 0.75);
    EXPECT_EQ(w.card->tintColor().alpha(), 0);

    enter(w.card);
    driver.advance(60);
    // Half-way through an ease-in-out is half-way.
    EXPECT_NEAR(w.card->hoverProgress(), 0.5, 0.02);
    // 0.75 + 0.25 × 0.5 = 0.875: the icon follows the card's hover progress.
    EXPECT_NEAR(i->iconOpacity(), 0.875, 0.01);
    driver.advance(60);
    EXPECT_DOUBLE_EQ(i->iconOpacity(), 1.0);
    // At 120 ms the icon has arrived while the 150 ms tint is still under way, so the two run on
    // separate durations.
    EXPECT_LT(w.card->tintProgress(), 1.0);
    driver.advance(30);
    EXPECT_DOUBLE_EQ(w.card->tintProgress(), 1.0);
    // White on a dark theme, black on a light one.
    EXPECT_EQ(w.card->tintColor().rgb(), QColor(Qt::white).rgb());
    // The pointer is still over the card, so the tint must change colour with the theme while
    // keeping its full strength.
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    EXPECT_EQ(w.card->tintColor().rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(w.card->tintColor().alphaF(), 0.07, 0.005);

    leave(w.card);
    driver.advance(150);
    EXPECT_DOUBLE_EQ(i->iconOpacity(), 0.75);
    EXPECT_EQ(w.card->tintColor().alpha(), 0);
}

TEST(DashboardCard, FooterSits14BelowItsContentWith8AboveAnd10Below)
{
    Window w;
    auto* content = new QLabel(QStringLiteral("42"));
    auto* footer = new QLabel(QStringLiteral("WPM"));
    auto* card = new DashboardCard(content, footer, std::nullopt, &w.window);
    // Taking the hinted height leaves no spare room that the layout could spread into the measured
    // gaps.
    card->resize(160, card->sizeHint().height());
    w.show();
    EXPECT_EQ(content->y(), 8);
    EXPECT_EQ(footer->y() - (content->geometry().bottom() + 1), 14);
    EXPECT_EQ(card->height() - (footer->geometry().bottom() + 1), 10);
    EXPECT_NEAR(content->geometry().center().x(), 80, 1);
}
