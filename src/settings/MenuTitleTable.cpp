/*
 * Translates main-menu titles in both directions over one fixed list of keys. The way back, from a
 * shown title to its key, uses a map built once over the offered languages. The way forward, from
 * key to title, asks for the text in the current language at each call. Both walk the same list,
 * so a key added there is covered in both directions.
 */
#include "settings/MenuTitleTable.h"

#include "settings/LocalizationManager.h"

namespace tavlo {

const QList<LocalizedKey>& MenuTitleTable::menuKeys()
{
    // The entries hold bare pointers, which is fine for string literals because they last as long
    // as the process.
    static const QList<LocalizedKey> keys = {
        LocalizedKey{"menu.view.showStatistics", "Show Statistics"},
        LocalizedKey{"menu.view.hideStatistics", "Hide Statistics"},
        LocalizedKey{"menu.view.showKeyboard", "Show Keyboard"},
        LocalizedKey{"menu.view.hideKeyboard", "Hide Keyboard"},
        LocalizedKey{"menu.view.showKeyColorHints", "Show Key Color Hints"},
        LocalizedKey{"menu.view.hideKeyColorHints", "Hide Key Color Hints"},
        LocalizedKey{"menu.view.showHandOverlay", "Show Hand Overlay"},
        LocalizedKey{"menu.view.hideHandOverlay", "Hide Hand Overlay"},
        LocalizedKey{"menu.view.changeTheme", "Change Theme…"},
        LocalizedKey{"menu.view.resetWindowSize", "Reset Window Size"},
        LocalizedKey{"menu.view.speedUnit", "Speed Unit"},
        LocalizedKey{"menu.view.speedUnit.wpm", "Words Per Minute (WPM)"},
        LocalizedKey{"menu.view.speedUnit.cpm", "Characters Per Minute (CPM)"},
        LocalizedKey{"menu.text.font", "Font"},
        LocalizedKey{"menu.text.title", "Text"},
        LocalizedKey{"menu.text.increaseFontSize", "Increase Font Size"},
        LocalizedKey{"menu.text.decreaseFontSize", "Decrease Font Size"},
        LocalizedKey{"menu.help.contactSupport", "Contact Support"},
        LocalizedKey{"menu.help.rateApp", "Rate Tavlo"},
        LocalizedKey{"menu.help.requestFeature", "Request a Feature"},
        LocalizedKey{"menu.help.showLearnIntro", "Show Learn Mode Intro"},
        LocalizedKey{"menu.help.showPracticeIntro", "Show Practice Mode Intro"},
        LocalizedKey{"menu.help.website", "Website"},
        LocalizedKey{"menu.app.settings", "Settings…"},
        LocalizedKey{"menu.app.thirdPartyComponents", "Third-Party Components"},
        LocalizedKey{"menu.profiles.title", "Profiles"},
        LocalizedKey{"menu.profiles.new.menu", "New Profile…"},
        LocalizedKey{"menu.profiles.rename.menu", "Rename"},
        LocalizedKey{"menu.profiles.delete.menu", "Delete"},
    };
    return keys;
}

const QHash<QString, QString>& MenuTitleTable::titleToKey()
{
    // Initialisation of a local static runs once even when several threads arrive together; the
    // others wait for it. The map is not rebuilt after a language change and does not need to be,
    // as it covers the offered languages together.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> titles;
        for (const LanguageInfo& language : LocalizationManager::availableLanguages()) {
            // English lives in the code; the others in their string tables.
            const bool english = language.code == QLatin1String("en");
            // Holding the shared pointer keeps this table out of reach of
            // releaseIdleLanguageTables until its titles have been copied. A language whose table
            // cannot be loaded is passed over, and its titles stay out of the map.
            const std::shared_ptr<const StringTable> table = english ? nullptr : languageTable(language.code);
            if (!english && !table)
                continue;
            for (const LocalizedKey& entry : menuKeys()) {
                const QString key = QString::fromUtf8(entry.key);
                if (english) {
                    // The title is the hash key here and the menu key is the value: "Show
                    // Statistics" leads to "menu.view.showStatistics".
                    titles.insert(QString::fromUtf8(entry.defaultValue), key);
                } else if (const auto it = table->constFind(key); it != table->constEnd()) {
                    // A key the table lacks adds nothing. The menu would show the English default
                    // for it, and the English pass has already entered that text.
                    titles.insert(*it, key);
                }
            }
        }
        return titles;
    }();
    return map;
}

std::optional<QString> MenuTitleTable::localizedTitle(const QString& key)
{
    // Only listed keys get past this loop, so a key that exists in a string table but not in the
    // list still gives none. The text is looked up on return and so follows a language switch.
    for (const LocalizedKey& entry : menuKeys()) {
        if (key == QLatin1String(entry.key))
            return entry.text();
    }
    return std::nullopt;
}

}  // namespace tavlo
