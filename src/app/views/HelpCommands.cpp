/*
 * Fills the Help menu in two stages: build() creates the items and their actions without titles,
 * and refresh() sets the titles and the enabled states, so it has to follow build() and run again
 * when the language or the focused window changes. Most actions go through the services; the two
 * intro items work on the focused window's objects.
 */
#include "app/MenuRules.h"
#include "app/views/MenuCommands.h"
#include "engine/SessionCoordinator.h"
#include "kit/SymbolIcons.h"
#include "settings/LocalizedText.h"

#include <QAction>
#include <QMenu>
#include <QUrl>

namespace tavlo {

// No entry has a key equivalent.
void HelpCommands::build()
{
    QMenu* m = menu_.get();
    whatsNew_ = addItem(
        m, "whatsNew", [this] { services_.showWhatsNew(); }, {}, symbol("stars.twinkling"));
    m->addSeparator();
    // Shown only when the build names a website.
    if (!services_.websiteURL.isEmpty()) {
        website_ = addItem(
            m, "website",
            [this] {
                // A bare host name parses as a valid relative URL, so the scheme is tested as well
                // before anything is opened.
                const QUrl url(services_.websiteURL, QUrl::StrictMode);
                if (url.isValid() && !url.scheme().isEmpty())
                    services_.openURL(url);
            },
            {}, symbol("globe"));
        m->addSeparator();
    }
    learnIntro_ = addItem(
        m, "learnIntro",
        [] {
            // Read at the click, so the intro goes to the window focused then and not to the one
            // focused when the menu was built.
            const FocusedValues values = FocusedValues::focused();
            MenuRules::showLearnIntro(values.appViewModel, values.sessionCoordinator());
        },
        {}, symbol("graduationcap"));
    practiceIntro_ = addItem(
        m, "practiceIntro", [] { MenuRules::showPracticeIntro(FocusedValues::focused().appViewModel); }, {},
        symbol("figure.run"));
    m->addSeparator();
    requestFeature_ = addItem(
        m, "requestFeature", [this] { services_.requestFeature(); }, {}, symbol("paperplane.fill"));
    contactSupport_ = addItem(
        m, "contactSupport", [this] { services_.contactSupport(); }, {}, symbol("lifepreserver"));
    // Without this Qt may, on macOS, move an item to the application menu because of its text.
    for (QAction* action : m->actions())
        action->setMenuRole(QAction::NoRole);
}

void HelpCommands::refresh(const FocusedValues& values)
{
    menu_->setTitle(localizedText(QStringLiteral("menu.help.title"), QStringLiteral("Help")));
    whatsNew_->setText(localizedText(QStringLiteral("menu.help.whatsnew"), QStringLiteral("What's New…")));
    // The website item exists only if build() found an address.
    if (website_)
        website_->setText(MenuRules::tableTitle("menu.help.website"));
    const bool hasModel = values.appViewModel != nullptr;
    learnIntro_->setText(MenuRules::tableTitle("menu.help.showLearnIntro"));
    learnIntro_->setEnabled(hasModel);
    practiceIntro_->setText(MenuRules::tableTitle("menu.help.showPracticeIntro"));
    practiceIntro_->setEnabled(hasModel);
    requestFeature_->setText(MenuRules::tableTitle("menu.help.requestFeature"));
    contactSupport_->setText(MenuRules::tableTitle("menu.help.contactSupport"));
}

}  // namespace tavlo
