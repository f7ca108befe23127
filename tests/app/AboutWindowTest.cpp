// The About panel: one panel refitted in place, its fallbacks, the links a
// configuration leaves out, and which texts follow a language change.
#include "app/views/AboutWindow.h"
#include "platform/UrlOpener.h"
#include "settings/LocalizationManager.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Checks the About panel in two ways: through the shared controller, whose dialog is shown
// repeatedly with different configurations, and through AboutView objects built directly from a
// configuration and a version map. Widgets are looked up by object name, so renaming one in the
// view breaks these tests. The controller belongs to the whole process, so its panel and position
// carry over between tests, while a changed URL handler or application language is reset before
// the test ends.
AboutConfig fullConfig()
{
    AboutConfig config;
    config.madeInLabel = QStringLiteral("Made in Europe");
    config.websiteURL = QUrl(QStringLiteral("https://example.org/tavlo"));
    config.supportEmail = QStringLiteral("help@example.org");
    config.privacyURL = QUrl(QStringLiteral("https://example.org/privacy"));
    config.termsURL = QUrl(QStringLiteral("https://example.org/terms"));
    return config;
}

QString text(const QWidget* root, const char* name)
{
    const auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST(AboutWindow, OnePanelRefittedInPlaceAndCentredOnlyOnce)
{
    AboutWindowController& about = AboutWindowController::shared();
    about.show(fullConfig());
    QDialog* panel = about.window();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(panel->width(), AboutView::kMinimumWidth);
    // The distance is the horizontal plus the vertical offset: 2 and 2 pixels off still passes, 3
    // and 2 does not.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed before its frame is known: the frame's width is the slack.
    EXPECT_LE((panel->geometry().center() - screen.center()).manhattanLength(), 4) << "centred on the first show";

    // A spot well away from the centre makes a second centring visible as a changed position.
    panel->move(40, 30);
    const QPoint placed = panel->pos();
    const int width = panel->width();
    AboutConfig longName = fullConfig();
    longName.appName = QStringLiteral("Tavlo Touch Typing Tutor");
    about.show(longName);
    EXPECT_EQ(about.window(), panel) << "the same panel";
    EXPECT_EQ(panel->pos(), placed) << "not moved";
    EXPECT_GT(panel->width(), width) << "the long name widens it";
    EXPECT_EQ(panel->minimumSize(), panel->sizeHint());
    // The search goes through the whole tree, so an old view that is still a child of the panel
    // while waiting for deleteLater would be counted too.
    EXPECT_EQ(panel->findChildren<AboutView*>().size(), 1) << "the old content is gone";

    panel->close();
    about.show(fullConfig());
    EXPECT_EQ(about.window(), panel) << "kept when closed";
    EXPECT_EQ(panel->pos(), placed);
    // Less than width + 1 means at most the first width: if that was 300, 300 passes and 301
    // fails.
    EXPECT_LT(panel->width(), width + 1) << "refitted to the short name";

    // Wider than the test's 800-pixel screen: held to it from its left edge,
    // the view scrolling across.
    longName.appName = QStringLiteral("Tavlo Touch Typing Tutor for Very Long Window Titles");
    about.show(longName);
    const auto* view = about.view();
    // Stops here if the view fits the screen, because the checks below would then prove nothing
    // about the oversized case.
    ASSERT_GT(view->width(), screen.width());
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));
    EXPECT_EQ(panel->frameGeometry().left(), screen.left());
    // Just the horizontal position gives way. For a window, pos() includes the frame, so it can be
    // compared with the frame's top.
    EXPECT_EQ(panel->frameGeometry().top(), placed.y());
    const auto* name = view->findChild<QLabel*>(QStringLiteral("name"));
    EXPECT_FALSE(name->wordWrap());
    EXPECT_GE(name->width(), name->sizeHint().width()) << "one line, never cut";
    // geometry() is relative to the label's parent, so this comparison is meaningful only while
    // the label is a direct child of the view.
    EXPECT_TRUE(view->rect().contains(name->geometry())) << "nor cut by the view";
}

TEST(AboutWindow, FallbacksAndAbsentLinks)
{
    AboutConfig bare;
    // The links and the label are emptied one by one, so the test does not depend on what a
    // default configuration fills in.
    bare.supportEmail.clear();
    bare.websiteURL.reset();
    bare.privacyURL.reset();
    bare.termsURL.reset();
    bare.madeInLabel.clear();
    AboutView empty(bare, nullptr, QVariantMap{});
    EXPECT_EQ(text(&empty, "version"), QStringLiteral("— (—)"));
    for (const char* name : {"website", "email", "privacy", "terms", "madeIn"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(empty.findChild<QWidget*>(QString::fromLatin1(name)));
    }
    EXPECT_EQ(AboutConfig().appName, QStringLiteral("Tavlo"));
    EXPECT_EQ(AboutConfig().author, QStringLiteral("By the Tavlo developers"));
    EXPECT_FALSE(AboutConfig::page(QStringLiteral("not a page")));
    // This text does have a scheme, so its refusal shows that page() asks for more than the
    // presence of one.
    EXPECT_FALSE(AboutConfig::page(QStringLiteral("javascript:alert(1)")));

    QList<QUrl> opened;
    // The handler is global and refers to the local list, so it has to be removed before the list
    // goes out of scope.
    UrlOpener::setHandler([&](const QUrl& url) { opened << url; });
    AboutView full(fullConfig(), nullptr,
                   {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4")},
                    {QStringLiteral("CFBundleVersion"), QStringLiteral("118")}});
    EXPECT_EQ(text(&full, "version"), QStringLiteral("2.4 (118)"));
    EXPECT_EQ(full.findChild<QToolButton*>(QStringLiteral("email"))->toolTip(),
              QStringLiteral("Email: help@example.org"));
    full.findChild<QToolButton*>(QStringLiteral("website"))->click();
    // Emitting the signal stands in for a mouse click on the label's link, which would need the
    // text laid out and a position to hit.
    emit full.findChild<QLabel*>(QStringLiteral("privacy"))->linkActivated(QString());
    full.findChild<QToolButton*>(QStringLiteral("email"))->click();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], *fullConfig().websiteURL);
    EXPECT_EQ(opened[1], *fullConfig().privacyURL);
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("mailto")) << "the support mail, without the alert";
    UrlOpener::setHandler({});
}

TEST(AboutWindow, ALanguageSwitchChangesTheLabelsButNotTheCreditLines)
{
    AboutWindowController& about = AboutWindowController::shared();
    about.show(AboutConfig());
    ASSERT_TRUE(about.view());
    // Searches the current view at each call, so it stays valid after show() has replaced the
    // content. It relies on the version caption being the first label that ends in a colon.
    const auto versionLabel = [&] {
        for (QLabel* label : about.view()->findChildren<QLabel*>())
            if (label->text().endsWith(u':'))
                return label->text();
        return QString();
    };
    EXPECT_EQ(versionLabel(), QStringLiteral("Version:"));
    LocalizationManager::shared().setAppLanguage(QStringLiteral("es"));
    EXPECT_EQ(versionLabel(), QStringLiteral("Versión:"));
    EXPECT_EQ(text(about.view(), "author"), QStringLiteral("By the Tavlo developers")) << "until About is chosen again";
    // This configuration is built after the switch, so its default author line is already Spanish;
    // the view shown before kept the string it had been given.
    about.show(AboutConfig());
    EXPECT_EQ(text(about.view(), "author"), QStringLiteral("Por los desarrolladores de Tavlo"));
    // The language is process-wide, and other tests here compare English texts.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
}

}  // namespace
