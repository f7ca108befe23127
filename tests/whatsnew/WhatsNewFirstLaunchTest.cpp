// What the release notes say and offer on a machine that never updated: the
// header opened from the Help menu, and the media buttons of a build that
// names no media address.
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"
#include "whatsnew/DefaultWhatsNewService.h"
#include "whatsnew/ReleaseNotes.h"
#include "whatsnew/views/WhatsNewView.h"
#include "whatsnew/views/WhatsNewWindow.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

void settleNotesWindows()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The open window's header as "title | version line"; "-" without a window.
QString shownHeader()
{
    WhatsNewWindow* window = WhatsNewWindow::current();
    if (!window || !window->view())
        return QStringLiteral("-");
    return window->view()->findChild<QLabel*>("whatsnew.title")->text() + QStringLiteral(" | ")
           + window->view()->findChild<QLabel*>("whatsnew.currentversion")->text();
}

void closeNotes()
{
    if (WhatsNewWindow* window = WhatsNewWindow::current())
        window->close();
    settleNotesWindows();
}

}  // namespace

TEST(WhatsNewFreshInstall, OnlyARunThatUpdatedSaysTavloJustUpdated)
{
    const QString version = BundleInfo::shortVersion();
    const QString updated =
        QStringLiteral("Tavlo just updated | You're now on version %1. Here's what's new.").arg(version);
    const QString thisVersion =
        QStringLiteral("What's New in Tavlo | You're on version %1. Here's what it brings.").arg(version);
    struct Case {
        const char* name;
        bool onboarded;
        std::optional<QString> storedVersion;
        QString atLaunch;  // the header the launch check opened, "-" for none
        QString fromHelp;  // the header the Help menu opens afterwards
    };
    const QList<Case> cases = {
        {"fresh install", false, std::nullopt, QStringLiteral("-"), thisVersion},
        {"relaunch of the same version", true, QStringLiteral("1.2.0"), QStringLiteral("-"), thisVersion},
        {"downgrade", true, QStringLiteral("9.0"), QStringLiteral("-"), thisVersion},
        {"update", true, QStringLiteral("1.1.0"), updated, updated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults;
        defaults.setBool(QStringLiteral("hasSeenFirstLaunchOnboarding"), c.onboarded);
        if (c.storedVersion) {
            defaults.setString(QStringLiteral("WhatsNew.lastLaunchedVersion"), *c.storedVersion);
            defaults.setString(QStringLiteral("WhatsNew.lastLaunchedBuild"), QStringLiteral("40"));
        }
        DefaultWhatsNewService service;
        WhatsNewWindowPresenter presenter({});
        DefaultWhatsNewCoordinator coordinator(service, defaults, QStringLiteral("1.2.0"), QStringLiteral("40"),
                                               &presenter);
        coordinator.checkForUpdateOnLaunch();
        EXPECT_EQ(shownHeader(), c.atLaunch);
        closeNotes();
        coordinator.showManually();
        EXPECT_EQ(shownHeader(), c.fromHelp);
        closeNotes();
    }
}

// A factory that counts what it makes, with the build's media address as it
// stands (the test build names none, as the shipped one).
struct CountedMediaButtons {
    int made = 0;
    CountedMediaButtons()
    {
        WhatsNewView::setMediaButtonFactory([this](const ReleaseMedia&, const QColor&) -> QWidget* {
            ++made;
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("test.media"));
            return button;
        });
    }
    ~CountedMediaButtons() { WhatsNewView::setMediaButtonFactory({}); }
};

TEST(WhatsNewNoMediaAddress, NoEntryOffersAPreviewThatCouldOnlyFail)
{
    ASSERT_FALSE(configuredWhatsNewMediaBase().has_value()) << "this build names a media address";
    CountedMediaButtons buttons;
    // The built-in notes hold eight entries with media, all under the
    // placeholder address.
    int withMedia = 0;
    for (const Release& release : DefaultWhatsNewService::embeddedReleases())
        for (const ReleaseSection& section : release.sections)
            for (const ReleaseItem& item : section.items)
                withMedia += item.media ? 1 : 0;
    ASSERT_EQ(withMedia, 8);

    WhatsNewWindow::present(DefaultWhatsNewService::embeddedReleases(), {});
    ASSERT_NE(WhatsNewWindow::current(), nullptr);
    EXPECT_TRUE(WhatsNewWindow::current()->findChildren<QToolButton*>("test.media").isEmpty());
    EXPECT_EQ(buttons.made, 0);
    closeNotes();
}

}  // namespace tavlo
