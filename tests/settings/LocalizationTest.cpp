/*
 * Checks how the interface language is chosen, stored and looked up. A LocalizationManager built
 * over a UserDefaults takes the saved choice if that language is offered, else the first system
 * language, writes the outcome back and installs the process-wide LangState that the text lookups
 * read. Since that state is global, each test builds a manager of its own before asking for a
 * text, and puts its system languages in place before the manager, which reads them as it is
 * built. setAppLanguage then repeats the choice at run time, raising a counter and signals, and an
 * observer rebuilds its widgets on the change.
 */
#include "platform/Background.h"
#include "platform/Localized.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/MenuTitleTable.h"
#include "settings/views/AppLanguageObserver.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

const QString kGermanName = QStringLiteral("language.name.de");

// One lookup that answers differently per language: "Deutsch" from the German table, "Alemán" from
// the Spanish one, and the default "German" when no table is in force.
QString germanName()
{
    return localizedText(QStringLiteral("language.name.de"), QStringLiteral("German"));
}

// Counts the emissions of one signal.
struct LocalizationSpy {
    template <typename Object, typename Signal>
    LocalizationSpy(Object* object, Signal signal)
    {
        // The connection belongs to the watched object and holds this, so a spy must stay where it
        // was built and the object may not emit once the spy is gone.
        QObject::connect(object, signal, object, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

QVariantList list(std::initializer_list<const char*> items)
{
    QVariantList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

}  // namespace

TEST(Localization, FirstLaunchFollowsTheSystemLanguages)
{
    ScopedSystemLocale system({{QStringLiteral("de-DE"), QStringLiteral("en-US")}, QStringLiteral("DE")});
    UserDefaults defaults;
    LocalizationManager manager(defaults);

    // The first tag is cut to its language, "de-DE" to "de", for the code and the table; the full
    // tags stay in the lists, and the locale keeps the region.
    EXPECT_EQ(defaults.string(QStringLiteral("AppLanguage")), QStringLiteral("de"));
    EXPECT_EQ(defaults.array(QStringLiteral("AppleLanguages")), list({"de-DE", "en-US"}));
    EXPECT_EQ(defaults.array(QStringLiteral("OriginalSystemLanguages")), list({"de-DE", "en-US"}));
    // Following the system is not recorded as a choice, so a later change of the system language
    // can still take effect.
    EXPECT_FALSE(defaults.contains(QStringLiteral("UserSelectedLanguage")));
    EXPECT_EQ(manager.selectedAppLanguage(), std::nullopt);

    const LangState state = LangState::current();
    EXPECT_EQ(state.code, QStringLiteral("de"));
    ASSERT_TRUE(state.table);
    EXPECT_EQ(state.table->value(kGermanName), QStringLiteral("Deutsch"));
    EXPECT_EQ(state.locale, QLocale(QStringLiteral("de-DE")));
    EXPECT_EQ(manager.currentLocale(), QLocale(QStringLiteral("de-DE")));
    EXPECT_EQ(manager.updateCounter(), 0);
    EXPECT_EQ(germanName(), QStringLiteral("Deutsch"));
    // The foundation's lookup is the same lookup.
    EXPECT_EQ(localized(QStringLiteral("language.name.de"), QStringLiteral("German")), QStringLiteral("Deutsch"));
    // A key the table lacks gives the English default, never the key.
    EXPECT_EQ(localizedText(QStringLiteral("no.such.key"), QStringLiteral("Fallback")), QStringLiteral("Fallback"));
}

TEST(Localization, SystemLanguageWithoutTableOrWithoutAnyTag)
{
    {
        // French has no table here, yet the code and locale stay French and only the texts fall
        // back to their English defaults.
        ScopedSystemLocale system({{QStringLiteral("fr-FR")}, QStringLiteral("FR")});
        UserDefaults defaults;
        LocalizationManager manager(defaults);
        EXPECT_EQ(defaults.string(QStringLiteral("AppLanguage")), QStringLiteral("fr"));
        const LangState state = LangState::current();
        EXPECT_EQ(state.code, QStringLiteral("fr"));
        EXPECT_FALSE(state.table);
        EXPECT_EQ(state.locale, QLocale(QStringLiteral("fr-FR")));
        EXPECT_EQ(germanName(), QStringLiteral("German"));
    }
    {
        // With no system language at all the code is "en". It has no table either: English texts
        // are the defaults passed to each lookup.
        ScopedSystemLocale system({{}, std::nullopt});
        UserDefaults defaults;
        LocalizationManager manager(defaults);
        EXPECT_EQ(defaults.string(QStringLiteral("AppLanguage")), QStringLiteral("en"));
        EXPECT_EQ(defaults.array(QStringLiteral("AppleLanguages")), QVariantList());
        const LangState state = LangState::current();
        EXPECT_EQ(state.code, QStringLiteral("en"));
        EXPECT_FALSE(state.table);
        EXPECT_EQ(manager.currentLocale(), QLocale(QStringLiteral("en")));
    }
    {
        // "zh-Hans-CN" gives the code "zh" and keeps the full tag's locale.
        ScopedSystemLocale system({{QStringLiteral("zh-Hans-CN")}, QStringLiteral("CN")});
        UserDefaults defaults;
        LocalizationManager manager(defaults);
        EXPECT_EQ(LangState::current().code, QStringLiteral("zh"));
        EXPECT_EQ(manager.currentLocale(), QLocale(QStringLiteral("zh-Hans-CN")));
    }
}

TEST(Localization, ExplicitChoiceIsStoredAndRestored)
{
    ScopedSystemLocale system({{QStringLiteral("de-DE")}, QStringLiteral("DE")});
    UserDefaults defaults;
    {
        LocalizationManager manager(defaults);
        LocalizationSpy changed(&manager, &LocalizationManager::localizationDidChange);
        LocalizationSpy counter(&manager, &LocalizationManager::updateCounterChanged);
        LocalizationSpy locale(&manager, &LocalizationManager::currentLocaleChanged);
        manager.setAppLanguage(QStringLiteral("es"));

        EXPECT_EQ(defaults.string(QStringLiteral("AppLanguage")), QStringLiteral("es"));
        EXPECT_EQ(defaults.array(QStringLiteral("AppleLanguages")), list({"es"}));
        EXPECT_EQ(defaults.string(QStringLiteral("UserSelectedLanguage")), QStringLiteral("es"));
        EXPECT_EQ(manager.selectedAppLanguage(), QStringLiteral("es"));
        EXPECT_EQ(manager.currentLocale(), QLocale(QStringLiteral("es")));
        EXPECT_EQ(manager.updateCounter(), 1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(counter.count(), 1);
        EXPECT_EQ(locale.count(), 1);
        EXPECT_EQ(germanName(), QStringLiteral("Alemán"));
    }
    // Clears the global state the first manager left behind; otherwise the Spanish text below
    // could come from it rather than from what the second manager restored out of the defaults.
    LangState::install(std::nullopt, QLocale::c());
    LocalizationManager restarted(defaults);
    EXPECT_EQ(LangState::current().code, QStringLiteral("es"));
    EXPECT_EQ(restarted.selectedAppLanguage(), QStringLiteral("es"));
    EXPECT_EQ(restarted.updateCounter(), 0);
    EXPECT_EQ(germanName(), QStringLiteral("Alemán"));
}

TEST(Localization, SystemChoiceRemovesTheExplicitOneAndStillAnnounces)
{
    // Two ways back to the system: no value, and a code that is not offered. "fr" must not be
    // stored as a choice nor take the place of the system's "ru".
    for (const std::optional<QString>& choice :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("fr"))}) {
        SCOPED_TRACE(choice.value_or(QStringLiteral("<none>")).toStdString());
        ScopedSystemLocale system({{QStringLiteral("ru-RU")}, QStringLiteral("RU")});
        UserDefaults defaults;
        LocalizationManager manager(defaults);
        manager.setAppLanguage(QStringLiteral("de"));
        LocalizationSpy changed(&manager, &LocalizationManager::localizationDidChange);

        manager.setAppLanguage(choice);
        EXPECT_FALSE(defaults.contains(QStringLiteral("UserSelectedLanguage")));
        EXPECT_EQ(defaults.string(QStringLiteral("AppLanguage")), QStringLiteral("ru"));
        EXPECT_EQ(defaults.array(QStringLiteral("AppleLanguages")), list({"ru-RU"}));
        EXPECT_EQ(manager.selectedAppLanguage(), std::nullopt);
        // One for "de" and one for the way back; the spy, connected between the two, counts only
        // the second.
        EXPECT_EQ(manager.updateCounter(), 2);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(germanName(), QStringLiteral("Немецкий"));
    }
}

TEST(Localization, ChoosingTheLanguageInForceCountsButKeepsTheLocale)
{
    ScopedSystemLocale system({{QStringLiteral("en-US")}, QStringLiteral("US")});
    UserDefaults defaults;
    LocalizationManager manager(defaults);
    manager.setAppLanguage(QStringLiteral("uk"));
    LocalizationSpy changed(&manager, &LocalizationManager::localizationDidChange);
    LocalizationSpy locale(&manager, &LocalizationManager::currentLocaleChanged);

    // The same language again still counts and announces, so the counter goes from 1 to 2, but the
    // locale did not change and its signal stays silent.
    manager.setAppLanguage(QStringLiteral("uk"));
    EXPECT_EQ(manager.updateCounter(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(locale.count(), 0);
    // "uk" is named through the typing language's key "language.name.ua".
    const LanguageInfo ukrainian = LocalizationManager::availableLanguages().last();
    EXPECT_EQ(ukrainian.code, QStringLiteral("uk"));
    EXPECT_EQ(ukrainian.localizedName(), QStringLiteral("Українська"));
    EXPECT_EQ(LocalizationManager::availableLanguages().at(1).localizedName(), QStringLiteral("Німецька"));
    // The table in force gives no name for "fr", so localizedName falls back to the name given
    // with the code.
    EXPECT_EQ((LanguageInfo{QStringLiteral("fr"), QStringLiteral("Français")}.localizedName()),
              QStringLiteral("Français"));
}

TEST(Localization, UnofferedSavedChoiceFallsBackToTheSystem)
{
    ScopedSystemLocale system({{QStringLiteral("de-AT")}, QStringLiteral("AT")});
    UserDefaults defaults;
    // The saved "fr" is passed over, not erased: the manager runs in German from "de-AT" and
    // reports no choice, while the key stays in the defaults.
    defaults.setString(QStringLiteral("UserSelectedLanguage"), QStringLiteral("fr"));
    defaults.setString(QStringLiteral("AppLanguage"), QStringLiteral("fr"));
    LocalizationManager manager(defaults);
    EXPECT_EQ(LangState::current().code, QStringLiteral("de"));
    EXPECT_TRUE(defaults.contains(QStringLiteral("UserSelectedLanguage")));
    EXPECT_EQ(manager.selectedAppLanguage(), std::nullopt);
}

// The system list is read at every start: a user who changed the system
// language sees the new one under the "system" choice.
TEST(Localization, SystemListIsReadAgainAtEveryStart)
{
    UserDefaults defaults;
    // A list left from an earlier start. Were it used instead of the system's, the code would be
    // "ru"; it is overwritten with "es-MX".
    defaults.set(QStringLiteral("OriginalSystemLanguages"), QStringList{QStringLiteral("ru-RU")});
    ScopedSystemLocale system({{QStringLiteral("es-MX")}, QStringLiteral("MX")});
    LocalizationManager manager(defaults);
    EXPECT_EQ(LangState::current().code, QStringLiteral("es"));
    EXPECT_EQ(defaults.array(QStringLiteral("OriginalSystemLanguages")), list({"es-MX"}));
}

TEST(Localization, QtOwnTextsFollowTheInterfaceLanguage)
{
    ScopedSystemLocale system({{QStringLiteral("en-US")}, QStringLiteral("US")});
    UserDefaults defaults;
    LocalizationManager manager(defaults);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    manager.setAppLanguage(QStringLiteral("de"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // Going back to English must also take the German Qt texts out again, since "Cancel" is the
    // source text Qt shows when no translation answers.
    manager.setAppLanguage(QStringLiteral("en"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Start-up reads every table for the menus' titles; afterwards only the
// table in force stays, the same one the lookups use, and a dropped table
// reads again when next asked for.
TEST(Localization, OnlyTheTableInForceOutlivesTheStartUp)
{
    ScopedSystemLocale system({{QStringLiteral("en-US")}, QStringLiteral("US")});
    UserDefaults defaults;
    LocalizationManager manager(defaults);
    manager.setAppLanguage(QStringLiteral("de"));
    // Work on the shared pool has to be over first, since one still holding a table would keep it
    // alive past the release.
    sharedPool().waitForDone();
    ASSERT_FALSE(MenuTitleTable::titleToKey().isEmpty());

    // Weak pointers watch the tables without keeping them; a shared_ptr here would make the expiry
    // below impossible.
    const std::weak_ptr<const StringTable> spanish = languageTable(QStringLiteral("es"));
    const std::weak_ptr<const StringTable> german = languageTable(QStringLiteral("de"));
    ASSERT_FALSE(spanish.expired());
    releaseIdleLanguageTables();
    EXPECT_TRUE(spanish.expired());
    ASSERT_FALSE(german.expired());
    // The same object comes back, so the table in force was kept and not read a second time.
    EXPECT_EQ(languageTable(QStringLiteral("de")), german.lock());
    EXPECT_EQ(germanName(), QStringLiteral("Deutsch"));

    manager.setAppLanguage(QStringLiteral("es"));
    EXPECT_EQ(germanName(), QStringLiteral("Alemán"));
}

TEST(Localization, LookupsDuringSwitchesSeeOneLanguageOrTheOther)
{
    ScopedSystemLocale system({{QStringLiteral("en-US")}, QStringLiteral("US")});
    UserDefaults defaults;
    LocalizationManager manager(defaults);
    manager.setAppLanguage(QStringLiteral("de"));

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> lookups{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString text = germanName();
                // The default "German" counts as bad too: it is what a lookup would give if it met
                // a moment with no table installed.
                if (text != QStringLiteral("Deutsch") && text != QStringLiteral("Alemán"))
                    ++bad;
                ++lookups;
            }
        });
    }
    // Waiting for 100 lookups makes sure that readers are running when the switches begin;
    // otherwise all 200 could pass before a thread starts.
    while (lookups.load() < 100)
        std::this_thread::yield();
    // Even steps choose Spanish and odd ones German, so each call changes the language in force.
    for (int i = 0; i < 200; ++i)
        manager.setAppLanguage(i % 2 ? QStringLiteral("de") : QStringLiteral("es"));
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(Localization, ObserverRebuildsItsContentOnEachChange)
{
    ScopedSystemLocale system({{QStringLiteral("en-US")}, QStringLiteral("US")});
    UserDefaults defaults;
    LocalizationManager manager(defaults);
    int built = 0;
    AppLanguageObserver observer(manager, [&] {
        ++built;
        return new QLabel(germanName());
    });
    QPointer<QWidget> first = observer.content();
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<QLabel*>(first.data())->text(), QStringLiteral("German"));

    manager.setAppLanguage(QStringLiteral("ru"));
    EXPECT_EQ(built, 2);
    // The switch only queues the old label for deletion; sending the deferred deletes carries it
    // out, and the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    auto* label = qobject_cast<QLabel*>(observer.content());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Немецкий"));
    // The new content also gets the language's locale, and the observer as its parent, which then
    // owns it.
    EXPECT_EQ(label->locale(), QLocale(QStringLiteral("ru")));
    EXPECT_EQ(label->parentWidget(), &observer);
}
