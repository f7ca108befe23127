/*
 * Checks that menus follow the app language: a localizer started on a menu bar finds the key
 * behind each known title and replaces the title with the text of the new language. The cases
 * write small string tables into a temporary directory, point the shared resource locator at it,
 * build a menu tree in English and then switch languages through the manager. Titles are compared
 * after a language change, which reaches the whole tree, and after opening a menu, which reaches
 * its direct items. The last two cases look at the title-to-key map itself, first with clashing
 * texts and then with the shipped tables.
 */
#include "platform/ResourceLocator.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "settings/LocalizationManager.h"
#include "settings/MenuTitleTable.h"
#include "settings/views/AppMenuLocalizer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// String tables of our own in place of the shipped ones, so each case shows
// exactly the texts it is about. Languages without a table contribute
// nothing.
class FixtureTables {
public:
    // Writes each table to strings/<code>.json, so "de" becomes strings/de.json, and then
    // redirects the shared locator to the directory that holds them.
    explicit FixtureTables(const QMap<QString, QJsonObject>& tables)
    {
        QDir(dir_.path()).mkpath(QStringLiteral("strings"));
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            // The file object lives for one pass of the loop, so its destructor has flushed and
            // closed each table before the override below makes it visible.
            QFile file(dir_.filePath(QStringLiteral("strings/%1.json").arg(it.key())));
            file.open(QIODevice::WriteOnly);
            file.write(QJsonDocument(it.value()).toJson());
        }
        // The locator is shared by the whole process, so this affects every lookup until the
        // destructor runs. Keep one fixture alive at a time, because the first to be destroyed
        // clears the override for both.
        ResourceLocator::shared().setRootOverride(dir_.path());
    }
    // The body runs before dir_ is destroyed and its directory deleted, so the locator is never
    // left pointing at a removed path.
    ~FixtureTables() { ResourceLocator::shared().clearRootOverride(); }

private:
    QTemporaryDir dir_;
};

// German lacks "Contact Support" and says "Website" as English does.
const QMap<QString, QJsonObject> kTables = {
    {QStringLiteral("de"), QJsonObject{{"menu.view.showStatistics", "Statistik einblenden"},
                                       {"menu.view.speedUnit", "Geschwindigkeitseinheit"},
                                       {"menu.view.speedUnit.wpm", "Wörter pro Minute"},
                                       {"menu.text.font", "Schrift"},
                                       {"menu.help.website", "Website"},
                                       {"menu.profiles.title", "Profile"},
                                       {"menu.profiles.new.menu", "Neues Profil…"}}},
    {QStringLiteral("ru"), QJsonObject{{"menu.view.showStatistics", "Показать статистику"},
                                       {"menu.view.speedUnit", "Единица скорости"},
                                       {"menu.view.speedUnit.wpm", "Слов в минуту"},
                                       {"menu.text.font", "Шрифт"},
                                       {"menu.help.website", "Веб-сайт"},
                                       {"menu.help.contactSupport", "Связаться с поддержкой"},
                                       {"menu.profiles.title", "Профили"},
                                       {"menu.profiles.new.menu", "Новый профиль…"}}},
};

// Shows how many connections its aboutToShow signal has.
class CountingMenu : public QMenu {
public:
    using QMenu::QMenu;
    // receivers() is protected in QObject, which is why a subclass is needed, and it takes the
    // signal in its SIGNAL() string form.
    int showWatchers() const { return receivers(SIGNAL(aboutToShow())); }
};

// View ▸ Show Statistics, Speed Unit ▸ (Words Per Minute (WPM), Nested ▸ Font), Custom Item
// Help ▸ Website, Contact Support, Other
// Profiles ▸ New Profile…, Anna
// Plain ▸ Foo
struct MenuFixture {
    // Declared first because the initializers below run in order and pass it as parent. The bar
    // owns the menus through that parent, so the raw pointers need no delete.
    QMenuBar bar;
    CountingMenu* view = new CountingMenu(QStringLiteral("View"), &bar);
    QAction* showStatistics = view->addAction(QStringLiteral("Show Statistics"));
    QMenu* speedUnit = view->addMenu(QStringLiteral("Speed Unit"));
    QAction* wpm = speedUnit->addAction(QStringLiteral("Words Per Minute (WPM)"));
    QMenu* nested = speedUnit->addMenu(QStringLiteral("Nested"));
    QAction* font = nested->addAction(QStringLiteral("Font"));
    QAction* custom = view->addAction(QStringLiteral("Custom Item"));
    QMenu* help = new QMenu(QStringLiteral("Help"), &bar);
    QAction* website = help->addAction(QStringLiteral("Website"));
    QAction* support = help->addAction(QStringLiteral("Contact Support"));
    QAction* other = help->addAction(QStringLiteral("Other"));
    QMenu* profiles = new QMenu(QStringLiteral("Profiles"), &bar);
    QAction* newProfile = profiles->addAction(QStringLiteral("New Profile…"));
    QAction* anna = profiles->addAction(QStringLiteral("Anna"));
    CountingMenu* plain = new CountingMenu(QStringLiteral("Plain"), &bar);
    QAction* foo = plain->addAction(QStringLiteral("Foo"));

    // Having the bar as parent does not put a menu on it; addMenu() does, and that makes these
    // four the top-level menus.
    MenuFixture()
    {
        for (QMenu* menu : {static_cast<QMenu*>(view), help, profiles, static_cast<QMenu*>(plain)})
            bar.addMenu(menu);
    }

    // Lists every title depth first, in the order of the tree above. Comparing the whole list also
    // catches a title that should have stayed as it was.
    QStringList titles() const
    {
        return {view->title(),      showStatistics->text(), speedUnit->title(), wpm->text(),
                nested->title(),    font->text(),           custom->text(),     help->title(),
                website->text(),    support->text(),        other->text(),      profiles->title(),
                newProfile->text(), anna->text(),           plain->title(),     foo->text()};
    }
};

// popup() emits aboutToShow before it returns and does not wait for a choice as exec() would, so a
// test can check the titles right after this call.
void open(QMenu* menu)
{
    menu->popup(QPoint(0, 0));
    menu->hide();
}

const SystemLocale::Values kMenuLocalizerEnglishUS{{QStringLiteral("en-US")}, QStringLiteral("US")};

// The fixture menus, localized from English by a localizer of their own.
struct Started {
    // The order of the members matters. The tables and the system locale are in place before the
    // manager is built, and the localizer, declared last, is destroyed before the menus and the
    // manager it works with.
    FixtureTables tables{kTables};
    ScopedSystemLocale system{kMenuLocalizerEnglishUS};
    UserDefaults defaults;
    LocalizationManager manager{defaults};
    MenuFixture menus;
    AppMenuLocalizer localizer{manager};

    Started() { localizer.start(&menus.bar); }
};

}  // namespace

TEST(MenuLocalizer, LanguageChangesRetitleKnownTitlesAtEveryDepth)
{
    Started f;
    MenuFixture& m = f.menus;
    LocalizationManager& manager = f.manager;
    // Taken after start(), so it is the state that the return to English at the end must reproduce
    // exactly.
    const QStringList english = m.titles();

    manager.setAppLanguage(QStringLiteral("de"));
    // "Contact Support" has no German text and stays English. "Font" is translated although its
    // parent "Nested" is not a known title, so an unknown title does not end the walk down.
    EXPECT_EQ(m.titles(), (QStringList{"View", "Statistik einblenden", "Geschwindigkeitseinheit", "Wörter pro Minute",
                                       "Nested", "Schrift", "Custom Item", "Help", "Website", "Contact Support",
                                       "Other", "Profile", "Neues Profil…", "Anna", "Plain", "Foo"}));

    // "Website" is the same in German and English, and still known as its key.
    manager.setAppLanguage(QStringLiteral("ru"));
    // "Contact Support" kept its English title through German and is still recognised here,
    // because English titles lead to their keys as well.
    EXPECT_EQ(m.titles(), (QStringList{"View", "Показать статистику", "Единица скорости", "Слов в минуту", "Nested",
                                       "Шрифт", "Custom Item", "Help", "Веб-сайт", "Связаться с поддержкой", "Other",
                                       "Профили", "Новый профиль…", "Anna", "Plain", "Foo"}));

    manager.setAppLanguage(QStringLiteral("en"));
    EXPECT_EQ(m.titles(), english);
}

TEST(MenuLocalizer, OpeningAWatchedMenuRetitlesOnlyItsDirectItems)
{
    Started f;
    MenuFixture& m = f.menus;
    f.manager.setAppLanguage(QStringLiteral("de"));
    ASSERT_EQ(m.showStatistics->text(), QStringLiteral("Statistik einblenden"));

    // The owner rebuilds items with titles of the previous language.
    m.showStatistics->setText(QStringLiteral("Show Statistics"));
    // This is the submenu's own title, which counts as a direct item of View, while "Font" below
    // sits two levels deeper.
    m.speedUnit->setTitle(QStringLiteral("Speed Unit"));
    m.font->setText(QStringLiteral("Font"));
    open(m.view);
    EXPECT_EQ(m.showStatistics->text(), QStringLiteral("Statistik einblenden"));
    EXPECT_EQ(m.speedUnit->title(), QStringLiteral("Geschwindigkeitseinheit"));
    EXPECT_EQ(m.font->text(), QStringLiteral("Font"));
    // "Nested" holds a known title but is not a top-level menu, so opening it changes nothing.
    open(m.nested);
    EXPECT_EQ(m.font->text(), QStringLiteral("Font"));

    // The next language change reaches the item two levels down.
    f.manager.setAppLanguage(QStringLiteral("de"));
    // German was already the language, so setting the same language again must still run the full
    // pass.
    EXPECT_EQ(m.font->text(), QStringLiteral("Schrift"));
}

TEST(MenuLocalizer, WatchesOnlyTopLevelMenusWithKnownTitlesAndOnlyOnce)
{
    Started f;
    MenuFixture& m = f.menus;
    LocalizationManager& manager = f.manager;
    for (const char* code : {"de", "ru", "de"})
        manager.setAppLanguage(QString::fromLatin1(code));
    // View has been through three language changes since start(). A connection added on each pass
    // would show up here as a higher count.
    EXPECT_EQ(m.view->showWatchers(), 1);
    EXPECT_EQ(m.plain->showWatchers(), 0);

    // A menu that gains a known title later is watched from the next change.
    m.plain->addAction(QStringLiteral("Website"));
    manager.setAppLanguage(QStringLiteral("ru"));
    // The menu's own title "Plain" is still unknown; one known item is enough for it to be
    // watched.
    EXPECT_EQ(m.plain->showWatchers(), 1);
}

TEST(MenuLocalizer, LaterLanguageThenLaterKeyWinsARepeatedTitle)
{
    // "Gleich" stands for the font in German and for the website in Russian, and the later
    // language, Russian, wins. "Doppelt" stands for two keys within German.
    FixtureTables tables({
        {QStringLiteral("de"), QJsonObject{{"menu.text.font", "Gleich"},
                                           {"menu.view.showStatistics", "Doppelt"},
                                           {"menu.view.hideStatistics", "Doppelt"}}},
        {QStringLiteral("ru"), QJsonObject{{"menu.help.website", "Gleich"}}},
    });
    const QHash<QString, QString>& map = MenuTitleTable::titleToKey();
    EXPECT_EQ(map.value(QStringLiteral("Gleich")), QStringLiteral("menu.help.website"));
    // The order that decides here is not the alphabetical one of a QJsonObject, where
    // hideStatistics comes before showStatistics and would lose.
    EXPECT_EQ(map.value(QStringLiteral("Doppelt")), QStringLiteral("menu.view.hideStatistics"));
    // The German text of this key went to another key, yet its English title still leads to it.
    EXPECT_EQ(map.value(QStringLiteral("Font")), QStringLiteral("menu.text.font"));
    EXPECT_EQ(map.value(QStringLiteral("Settings…")), QStringLiteral("menu.app.settings"));
    // The 29 English titles and two new texts.
    EXPECT_EQ(map.size(), 29 + 2);
}

TEST(MenuLocalizer, ShippedTablesTranslateEveryMenuTitle)
{
    ASSERT_EQ(MenuTitleTable::menuKeys().size(), 29);
    QSet<QString> keys;
    for (const LocalizedKey& entry : MenuTitleTable::menuKeys())
        keys.insert(QString::fromUtf8(entry.key));
    // The set drops duplicates, so an equal size proves that no key is listed twice.
    EXPECT_EQ(keys.size(), 29);
    for (const QString& code :
         {QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("ru"), QStringLiteral("uk")}) {
        const auto table = languageTable(code);
        // An assertion rather than an expectation, because the table is dereferenced in the loop
        // below.
        ASSERT_TRUE(table) << code.toStdString();
        for (const QString& key : keys) {
            // A missing key gives an empty string, so the check below covers absent and blank
            // translations alike.
            const QString text = table->value(key);
            EXPECT_FALSE(text.isEmpty()) << code.toStdString() << ' ' << key.toStdString();
            // Each translation leads back to its own key, or the menus could
            // be re-titled with another item's text.
            EXPECT_EQ(MenuTitleTable::titleToKey().value(text), key) << code.toStdString() << ' ' << text.toStdString();
        }
    }
}
