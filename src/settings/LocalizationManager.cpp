#include "settings/LocalizationManager.h"
#include "settings/SettingDeclarations.h"

#include "platform/Observable.h"
#include "platform/SystemLocale.h"
#include "settings/MenuTitleTable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tavlo {
namespace {

struct LanguageName {
    const char* code;
    LocalizedKey name;
};

// The interface code "uk" shares the name key of the typing language "ua".
constexpr LanguageName kLanguageNames[] = {
    {"en", LocalizedKey{"language.name.en", "English"}},   {"de", LocalizedKey{"language.name.de", "German"}},
    {"es", LocalizedKey{"language.name.es", "Spanish"}},   {"ru", LocalizedKey{"language.name.ru", "Russian"}},
    {"uk", LocalizedKey{"language.name.ua", "Ukrainian"}},
};

}  // namespace

QString LanguageInfo::localizedName() const
{
    for (const LanguageName& entry : kLanguageNames) {
        if (code == QLatin1String(entry.code))
            return entry.name.text();
    }
    return displayName;
}

size_t qHash(const LanguageInfo& info, size_t seed)
{
    return qHashMulti(seed, info.code, info.displayName);
}

LocalizationManager::LocalizationManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), currentLocale_(QLocale::system())
{
    restoreSavedLanguage();
    installQtTranslator();
    prewarmTables();
}

LocalizationManager::~LocalizationManager()
{
    if (qtTranslator_)
        QCoreApplication::removeTranslator(qtTranslator_);
}

LocalizationManager& LocalizationManager::shared()
{
    // Kept until the process ends.
    static LocalizationManager* manager = new LocalizationManager(Setting::standardStore());
    return *manager;
}

const QList<LanguageInfo>& LocalizationManager::availableLanguages()
{
    static const QList<LanguageInfo> languages = {
        {QStringLiteral("en"), QStringLiteral("English")},    {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},    {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
    };
    return languages;
}

const QSet<QString>& LocalizationManager::supportedCodes()
{
    static const QSet<QString> codes = [] {
        QSet<QString> set;
        for (const LanguageInfo& info : availableLanguages())
            set.insert(info.code);
        return set;
    }();
    return codes;
}

void LocalizationManager::setAppLanguage(const std::optional<QString>& code)
{
    if (code && supportedCodes().contains(*code)) {
        applyAppLanguage(*code);
        Setting::set(Setting::userSelectedLanguage, *code, defaults_);
    } else {
        applySystemLanguage();
        Setting::remove(Setting::userSelectedLanguage.key, defaults_);
    }
    Setting::flush(defaults_);
    installQtTranslator();
    ++updateCounter_;
    Q_EMIT updateCounterChanged();
    Q_EMIT localizationDidChange();
}

std::optional<QString> LocalizationManager::selectedAppLanguage() const
{
    // A saved choice that could not be restored leaves the system language in
    // force (and the system code in "AppLanguage") until the next change.
    if (!explicitInForce_)
        return std::nullopt;
    return storedSelection();
}

std::optional<QString> LocalizationManager::storedSelection() const
{
    if (!Setting::isStored(Setting::userSelectedLanguage.key, defaults_))
        return std::nullopt;
    // The code in force may be a system language the interface has no
    // table for; a choice is always one of ours.
    const std::optional<QString> code = Setting::stored(Setting::appLanguage, defaults_);
    return code && supportedCodes().contains(*code) ? code : std::nullopt;
}

void LocalizationManager::restoreSavedLanguage()
{
    if (Setting::stored(Setting::userSelectedLanguage, defaults_)) {
        if (std::optional<QString> code = storedSelection()) {
            applyAppLanguage(*code);
            return;
        }
    }
    applySystemLanguage();
}

void LocalizationManager::applyAppLanguage(const QString& code)
{
    explicitInForce_ = true;
    setIfChanged(this, currentLocale_, QLocale(code), &LocalizationManager::currentLocaleChanged);
    Setting::set(Setting::appLanguage, code, defaults_);
    Setting::set(Setting::appleLanguages, QStringList{code}, defaults_);
    LangState::install(code, currentLocale_);
}

void LocalizationManager::applySystemLanguage()
{
    explicitInForce_ = false;
    const QStringList languages = savedSystemLanguages();
    QString code = QString::fromUtf8(Setting::appLanguage.defaultValue);
    if (!languages.isEmpty())
        code = languageCodeOfTag(languages.first());
    Setting::set(Setting::appLanguage, code, defaults_);
    Setting::set(Setting::appleLanguages, languages, defaults_);
    const QLocale locale(languages.isEmpty() ? code : languages.first());
    setIfChanged(this, currentLocale_, locale, &LocalizationManager::currentLocaleChanged);
    LangState::install(code, locale);
}

// Read from the system once per start and kept under its key. (Keeping the
// first list ever seen would pin the "system" choice to the language the
// system had at first launch; nothing we write changes what the system
// reports, so there is no reason to.)
QStringList LocalizationManager::savedSystemLanguages()
{
    if (!systemLanguages_) {
        systemLanguages_ = SystemLocale::preferredLanguages();
        Setting::set(Setting::originalSystemLanguages, *systemLanguages_, defaults_);
    }
    return *systemLanguages_;
}

// Qt's own texts (standard buttons, dialogs) follow the first entry of
// "AppleLanguages", at once.
void LocalizationManager::installQtTranslator()
{
    if (!QCoreApplication::instance())
        return;
    const QStringList languages = Setting::value(Setting::appleLanguages, defaults_);
    const QString first = languages.isEmpty() ? QString() : languages.first();

    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_);
        delete qtTranslator_;
        qtTranslator_ = nullptr;
    }
    if (first.isEmpty())
        return;
    auto* translator = new QTranslator(this);
    if (!translator->load(QLocale(first), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    qtTranslator_ = translator;
    QCoreApplication::installTranslator(qtTranslator_);
}

void LocalizationManager::prewarmTables()
{
    // Behind other queued jobs: nothing waits for it. The menus' title map
    // is the one reader of every language's table; once it is built, only
    // the table in force stays.
    jobs_.start(
        QStringLiteral("prewarm tables"), {.priority = TaskPriority::utility},
        [] {
            MenuTitleTable::titleToKey();
            releaseIdleLanguageTables();
        },
        [] {});
}

}  // namespace tavlo
