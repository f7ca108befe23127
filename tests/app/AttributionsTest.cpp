// The attributions window: one at a time, placed against the anchor, freed
// on every way out; its cards, hints and high-contrast fill. And the app's
// composition: About and the attributions window over the main window.
#include "app/views/AboutWindow.h"
#include "app/views/ThirdPartyComponentsWindow.h"
#include "app/views/WindowRegistry.h"
#include "kit/SymbolIcons.h"
#include "kit/WindowPlacement.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/LocalizationManager.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Deletions put off with deleteLater wait for an event loop, and none runs between the lines of a
// test. Sending them by hand makes a closed window really go away before it is checked.
void freeClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The shown content's OK: content replaced on a language change lingers,
// hidden, until deleted.
QPushButton* okOf(QDialog* window)
{
    // Several buttons can carry this name after a language change. Visibility is asked relative to
    // the window, so hidden old content is passed over even if the window itself is not shown.
    for (QPushButton* ok : window->findChildren<QPushButton*>(QStringLiteral("ok")))
        if (ok->isVisibleTo(window))
            return ok;
    return nullptr;
}

TEST(Attributions, OneWindowRaisedWithoutMovingAndFreedByEveryWayOut)
{
    QDialog* first = ThirdPartyComponentsWindow::show();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowHandle()->objectName(), QStringLiteral("TavloThirdPartyComponentsWindow"));
    EXPECT_GE(first->width(), 460);
    EXPECT_EQ(first->focusWidget(), okOf(first)) << "OK has the focus";
    // Moved away from where it was placed, so that a second show that placed it again would be
    // noticed.
    first->move(first->pos() + QPoint(30, 40));
    const QRect placed = first->geometry();
    EXPECT_EQ(ThirdPartyComponentsWindow::show(), first);
    EXPECT_EQ(first->geometry(), placed) << "only raised";

    // Another window closing changes nothing.
    {
        // An unrelated window's closing must not be mistaken for that of the attributions window.
        QWidget other;
        other.show();
        other.close();
    }
    freeClosedWindows();
    EXPECT_EQ(ThirdPartyComponentsWindow::window(), first);

    const std::function<void(QDialog*)> ways[] = {
        [](QDialog* w) { okOf(w)->click(); },
        [](QDialog* w) {
            // The key goes to the dialog itself and not to the focused OK, so the window's own
            // handling is tested.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(w, &press);
        },
        [](QDialog* w) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &press);
        },
        [](QDialog* w) { w->close(); },  // the title bar's button
    };
    // The first round gets the window still open from above, and each later round builds a new
    // one. The QPointer turns null only if the closed window was really deleted.
    for (const auto& close : ways) {
        QPointer<QDialog> open = ThirdPartyComponentsWindow::show();
        close(open);
        freeClosedWindows();
        EXPECT_FALSE(open) << "freed";
        EXPECT_FALSE(ThirdPartyComponentsWindow::window());
    }
    QDialog* again = ThirdPartyComponentsWindow::show();
    EXPECT_TRUE(again);
    const QRect screen = again->screen()->availableGeometry();
    EXPECT_EQ(again->geometry().center(), screen.center()) << "built and placed anew: centred without an anchor";
    // The window is shared across the process, so it is closed here and not left open for a later
    // test.
    again->close();
}

// Checks the data of the cards first, then a built view, then two cards made for the purpose: one
// without links and one with a long text.
TEST(Attributions, CardsHintsAndLinkRows)
{
    const QList<AttributionCard> cards = attributionCards();
    ASSERT_EQ(cards.size(), 4);
    for (const AttributionCard& card : cards)
        for (const AttributionLink& link : card.links) {
            SCOPED_TRACE(link.title.toStdString());
            // Each link must name an icon the app can draw; a mistyped name would otherwise show
            // up only on screen.
            EXPECT_TRUE(SymbolIcons::has(link.systemImage));
            EXPECT_EQ(link.url.scheme(), QStringLiteral("https"));
        }

    AccessibilityPrefs prefs;
    ThirdPartyComponentsView view(prefs);
    QPushButton* fira = nullptr;
    for (QPushButton* button : view.findChildren<QPushButton*>(QStringLiteral("link")))
        if (button->text() == QLatin1String("Fira Code"))
            fira = button;
    ASSERT_TRUE(fira);
    EXPECT_EQ(fira->accessibleDescription(), QStringLiteral("Opens Fira Code repository in your browser"));

    AttributionCard bare{QStringLiteral("Heading"), QStringLiteral("Short."), {}};
    AttributionSection withoutLinks(bare, prefs);
    EXPECT_TRUE(withoutLinks.findChildren<QPushButton*>().isEmpty());
    // The links row is missing altogether, not merely empty, since an empty layout could still
    // take up spacing.
    EXPECT_FALSE(withoutLinks.findChild<QLayout*>(QStringLiteral("links"))) << "no row, no spacing for it";

    AttributionCard wordy = bare;
    // Repeated twelve times, the sentence cannot fit on one line of a card.
    wordy.description = QString(QStringLiteral("A long description that has to wrap inside its card. ")).repeated(12);
    AttributionSection longer(wordy, prefs);
    ASSERT_TRUE(longer.hasHeightForWidth());
    // Both cards are measured at the same width and differ only in their description, so the extra
    // height comes from wrapped lines.
    EXPECT_GT(longer.heightForWidth(428), withoutLinks.heightForWidth(428) + 60) << "wraps and grows";
    EXPECT_TRUE(longer.findChild<QLabel*>(QStringLiteral("description"))->wordWrap());
}

// The card reads the preference live: the same object changes its fill from 0.10 to 0.18 opacity
// and gains a border, without being built again. The tolerance of 0.01 absorbs the rounding of
// stored colour values.
TEST(Attributions, HighContrastFollowsReduceTransparency)
{
    AccessibilityPrefs prefs;
    AttributionSection card(attributionCards().first(), prefs);
    EXPECT_FALSE(card.highContrast());
    EXPECT_NEAR(card.fillColor().alphaF(), 0.10, 0.01);
    EXPECT_FALSE(card.borderColor());
    prefs.setReduceTransparency(true);
    EXPECT_TRUE(card.highContrast());
    EXPECT_NEAR(card.fillColor().alphaF(), 0.18, 0.01);
    // The border is optional and absent in normal contrast, so its presence is asserted before it
    // is dereferenced.
    ASSERT_TRUE(card.borderColor());
    EXPECT_NEAR(card.borderColor()->alphaF(), 0.4, 0.01);
}

TEST(Attributions, TheTitleKeepsItsLanguageUntilReopened)
{
    QPointer<QDialog> window = ThirdPartyComponentsWindow::show();
    // Taken before the language changes, as the measure for the refit.
    const int height = window->height();
    LocalizationManager::shared().setAppLanguage(QStringLiteral("es"));
    QCoreApplication::processEvents();  // the new content shows, then the window refits
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Third-Party Components"));
    EXPECT_NE(window->height(), height) << "refitted to the Spanish texts";
    EXPECT_EQ(okOf(window)->text(), QStringLiteral("Aceptar")) << "the content follows at once";
    window->close();
    freeClosedWindows();
    EXPECT_EQ(ThirdPartyComponentsWindow::show()->windowTitle(), QStringLiteral("Componentes de terceros"));
    ThirdPartyComponentsWindow::window()->close();
    // The language is shared by the whole process. It is taken back here, or later tests would
    // compare against Spanish texts.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
}

TEST(Attributions, APlacedWindowStaysWithinTheScreen)
{
    const QRect screen(0, 0, 1366, 768);
    struct Case {
        QRect frame;
        QRect expected;
    };
    // A frame is shifted and never resized. Below the bottom, 500 + 400 passes 768, so the top
    // becomes 768 - 400 = 368. Past the right, 1000 + 500 passes 1366, so the left becomes 866.
    // The frame 900 tall cannot fit at all, and then its top wins over its bottom.
    const Case cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},   // inside: left alone
        {{100, -40, 500, 700}, {100, 0, 500, 700}},     // above the top
        {{100, 500, 500, 400}, {100, 368, 500, 400}},   // below the bottom
        {{1000, 100, 500, 400}, {866, 100, 500, 400}},  // past the right
        {{-30, 100, 500, 400}, {0, 100, 500, 400}},     // past the left
        {{100, -80, 500, 900}, {100, 0, 500, 900}},     // taller: its top on the screen's
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::keptOnScreen(c.frame, screen), c.expected) << c.frame.y();
    // With an empty screen rectangle there is nothing to keep within, so even a negative position
    // is returned as it is.
    EXPECT_EQ(WindowPlacement::keptOnScreen({5, -5, 10, 10}, QRect()), QRect(5, -5, 10, 10)) << "no screen known";
}

TEST(AppComposition, AboutAndAttributionsOverTheMainWindow)
{
    MainWindow main;
    WindowRegistry windows;
    windows.registerWindow(QStringLiteral("main"), &main, true);
    windows.openWindow(QStringLiteral("main"));
    // Without a frame around the window its centre is then (694, 399), so the attributions window
    // aims for (694, 379).
    main.move(120, 60);
    ASSERT_EQ(main.size(), QSize(1150, 680));
    QCoreApplication::processEvents();

    AboutWindowController::shared().show();
    ASSERT_TRUE(AboutWindowController::shared().window()->isVisible());
    QDialog* attributions = ThirdPartyComponentsWindow::show();
    // The About window was shown last, yet the attributions window belongs to the main window.
    EXPECT_EQ(attributions->windowHandle()->transientParent(), main.windowHandle());
    // Centred 20 above the main window's centre, as far as the screen lets it.
    QRect wanted(QPoint(), attributions->size());
    wanted.moveCenter(main.windowHandle()->geometry().center() - QPoint(0, 20));
    const QRect available = main.windowHandle()->screen()->availableGeometry();
    // The expected place goes through the same clamping function, whose own results are checked in
    // the test above. On a small screen the shift is thus allowed for.
    EXPECT_EQ(attributions->geometry(), WindowPlacement::keptOnScreen(wanted, available));
    EXPECT_GE(attributions->geometry().top(), available.top());
    attributions->close();
}

}  // namespace
