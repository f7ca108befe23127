#include "settings/SettingDeclarations.h"

#include "model/AppMode.h"
#include "model/Language.h"
#include "model/ProfileId.h"
#include "model/SessionLimits.h"
#include "model/TypingFont.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "settings/ProfileSettings.h"
#include "settings/SpeedUnit.h"
#include "settings/ThemeManager.h"

#include <QJsonDocument>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcSettings, "com.tavlo.Settings")

namespace tavlo {
namespace {

using K = ProfileSettingKey;

bool isModeName(const QString& value)
{
    return AppMode::fromRawValue(value).has_value();
}

bool isLanguageName(const QString& value)
{
    return Language::fromRawValue(value).has_value();
}

bool isPhysicalLayoutName(const QString& value)
{
    return value == QLatin1String("ansi") || value == QLatin1String("iso");
}

bool isSpeedUnitName(const QString& value)
{
    return SpeedUnits::fromRawValue(value).has_value();
}

bool isFontName(const QString& value)
{
    return TypingFont::fromRawValue(value).has_value();
}

bool isThemeName(const QString& value)
{
    return ThemeManager::themeNamed(value).has_value();
}

bool isProfileIdValue(const QString& value)
{
    return isValidProfileId(value);
}

bool isStatsOpenBehaviorName(const QString& value)
{
    return StatsOpenBehaviors::fromRawValue(value).has_value();
}

bool isInterfaceLanguageCode(const QString& value)
{
    return LocalizationManager::supportedCodes().contains(value);
}

constexpr qint64 kDaySeconds = static_cast<qint64>(SessionLimits::kSessionSeconds);
// A count kept across launches: far past any typist's, and one more never
// overflows.
constexpr qint64 kLifetimeCount = 2'147'483'647;
// The longest version or build text a release carries, and a path.
constexpr qsizetype kVersionLength = 64;
constexpr qsizetype kPathLength = 4'096;
using S = SettingKey::Scope;

}  // namespace

namespace Setting {

const TextSetting mode{K::mode, "practice", isModeName};
const TextSetting language{K::language, "en", isLanguageName};
const TextSetting physicalLayout{K::physicalLayout, "ansi", isPhysicalLayoutName};
const TextSetting selectedLogicalLayoutId{K::selectedLogicalLayoutId, "qwerty_en"};
const TextSetting selectedWordSetId{K::selectedWordSetId, "en_200"};
const IntegerSetting selectedDuration{K::selectedDuration, 60, 0, kDaySeconds};
const IntegerSetting lastTimedDuration{K::lastTimedDuration, 60, 1, kDaySeconds};
const TextSetting speedUnit{K::speedUnit, "WPM", isSpeedUnitName};
const TextSetting selectedFont{K::selectedFont, "System Mono", isFontName};
const IntegerSetting fontStep{K::fontStep, 3, 0, 5, true};
const RealSetting fontSize{K::fontSize, 0, 0, 1'000};
const FlagSetting wordEmphasis{K::wordEmphasis, false};
const TextSetting selectedTheme{K::selectedTheme, "Dracula", isThemeName};
const FlagSetting showKeyboard{K::showKeyboard, true};
const FlagSetting showKeyboardHints{K::showKeyboardHints, true};
const FlagSetting showFingerHints{K::showFingerHints, true};
const FlagSetting punctuationEnabled{K::punctuationEnabled, false};
const FlagSetting numbersEnabled{K::numbersEnabled, false};
const FlagSetting capitalsEnabled{K::capitalsEnabled, false};
const FlagSetting smartDrillEnabled{K::smartDrillEnabled, true};
const FlagSetting learnUserSelectedRegularStage{K::learnUserSelectedRegularStage, false};
const FlagSetting learnGraduationTestActive{K::learnGraduationTestActive, false};
const FlagSetting hasSeenLearnOnboarding{K::hasSeenLearnOnboarding, false};
const FlagSetting hasSeenPracticeOnboarding{K::hasSeenPracticeOnboarding, false};
const FlagSetting hasSeenCourseComplete{K::hasSeenCourseComplete, false};
const FlagSetting hasAppliedFirstLaunchDefaults{K::hasAppliedFirstLaunchDefaults, false};
const FlagSetting soundEnabled{K::soundEnabled, true};
const RealSetting soundVolume{K::soundVolume, 0.3, 0, 1};
const TextSetting soundPackId{K::soundPackId, "nk-cream"};
const TextSetting timerTickSoundId{K::timerTickSoundId, "clock_tick"};
const RealSetting timerTickVolume{K::timerTickVolume, 0.3, 0, 1};
const FlagSetting hasSeenFirstLaunchOnboarding{K::hasSeenFirstLaunchOnboarding, false};

const TextSetting activeProfileId{"activeProfileId", "default", isProfileIdValue, 64};
const TextSetting statsOpenBehavior{"statsOpenBehavior", "currentMode", isStatsOpenBehaviorName};
const DateSetting lastLocalBackupAt{"lastLocalBackupAt", kDaySeconds};
const FlagSetting reduceTransparency{"reduceTransparency", true};
const TextSetting appLanguage{"AppLanguage", "en", isInterfaceLanguageCode, 16, true};
const FlagSetting cloudSyncEnabled{"iCloudSyncEnabled", false};
const TextSetting updateFeedUrl{"SUFeedURL", "", nullptr, kPathLength, true};
// The gain a pack's loudest sample was measured to need (0.8 over a peak
// above 0.001): a gain past that would play every click at full scale.
const NumberMapSetting soundPackGainCache{"soundPackGainCache", 1e-4, 800};
const FlagSetting skipDeleteResultConfirmation{"skipDeleteResultConfirmation", false};
const FlagSetting legacySessionImportComplete{"dbMigrationComplete", false};
const DateSetting lastFullIntegrityCheckAt{"tavlo.db.lastFullCheckAt", kDaySeconds};
const DateSetting lastIncidentDate{"tavlo.db.lastIncidentDate", std::nullopt};
const TextSetting lastIncidentReason{"tavlo.db.lastIncidentReason", "", nullptr, kPathLength, true};
const TextSetting lastIncidentPath{"tavlo.db.lastIncidentPath", "", nullptr, kPathLength, true};
const FlagSetting lastIncidentAcknowledged{"tavlo.db.lastIncidentAcknowledged", false};
const TextSetting lastLaunchedVersion{"WhatsNew.lastLaunchedVersion", "", nullptr, kVersionLength};
const TextSetting lastLaunchedBuild{"WhatsNew.lastLaunchedBuild", "", nullptr, kVersionLength};
const TextSetting lastSeenVersion{"WhatsNew.lastSeenVersion", "", nullptr, kVersionLength};
const DateSetting reviewFirstLaunchAt{"review.firstLaunchAt", kDaySeconds};
const DateSetting reviewLastPromptAt{"review.lastPromptAt", kDaySeconds};
const TextSetting reviewLastPromptVersion{"review.lastPromptVersion", "", nullptr, kVersionLength, true};
const IntegerSetting reviewPromptCallCount{"review.promptCallCount", 0, 0, kLifetimeCount};
const IntegerSetting reviewBestWpmEverSeen{"review.bestWpmEverSeen", 0, 0, SessionLimits::kWpm};
const DateSetting reviewLastSessionAt{{"review.lastSessionAt", S::appPerProfile}, kDaySeconds};
const IntegerSetting reviewLifetimeFinishedSessions{{"review.lifetimeFinishedSessions", S::appPerProfile},
                                                    0, 0, kLifetimeCount};
const IntegerSetting reviewConsecutiveDecentSessions{{"review.consecutiveDecentSessions", S::appPerProfile},
                                                     0, 0, kLifetimeCount};

const std::vector<AnySetting>& all()
{
    static const std::vector<AnySetting> settings = {
        &mode,
        &language,
        &physicalLayout,
        &selectedLogicalLayoutId,
        &selectedWordSetId,
        &selectedDuration,
        &lastTimedDuration,
        &speedUnit,
        &selectedFont,
        &fontStep,
        &fontSize,
        &wordEmphasis,
        &selectedTheme,
        &showKeyboard,
        &showKeyboardHints,
        &showFingerHints,
        &punctuationEnabled,
        &numbersEnabled,
        &capitalsEnabled,
        &smartDrillEnabled,
        &learnUserSelectedRegularStage,
        &learnGraduationTestActive,
        &hasSeenLearnOnboarding,
        &hasSeenPracticeOnboarding,
        &hasSeenCourseComplete,
        &hasAppliedFirstLaunchDefaults,
        &soundEnabled,
        &soundVolume,
        &soundPackId,
        &timerTickSoundId,
        &timerTickVolume,
        &hasSeenFirstLaunchOnboarding,

        &activeProfileId,
        &statsOpenBehavior,
        &lastLocalBackupAt,
        &reduceTransparency,
        &appLanguage,
        &cloudSyncEnabled,
        &updateFeedUrl,
        &soundPackGainCache,
        &skipDeleteResultConfirmation,
        &legacySessionImportComplete,
        &lastFullIntegrityCheckAt,
        &lastIncidentDate,
        &lastIncidentReason,
        &lastIncidentPath,
        &lastIncidentAcknowledged,
        &lastLaunchedVersion,
        &lastLaunchedBuild,
        &lastSeenVersion,
        &reviewFirstLaunchAt,
        &reviewLastPromptAt,
        &reviewLastPromptVersion,
        &reviewPromptCallCount,
        &reviewBestWpmEverSeen,
        &reviewLastSessionAt,
        &reviewLifetimeFinishedSessions,
        &reviewConsecutiveDecentSessions,
    };
    return settings;
}

}  // namespace Setting

QString SettingKey::shownName() const
{
    return scope == Scope::profile ? rawValue(profileKey) : QString::fromLatin1(name);
}

namespace {

// A stored value written out: a list or a dictionary in JSON.
QString textForm(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    return value.canConvert<QString>() ? value.toString() : QString();
}

// A stored value as it shows in the log: its type and at most 64
// characters of it.
QString described(const QVariant& value, const QString& text)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(value.typeName()), text.left(64));
}

// A stored key of one store.
QString storedPlace(const SettingKey& key, UserDefaults& store)
{
    return QString::number(reinterpret_cast<quintptr>(&store), 16) + QLatin1Char('/') + Setting::storedKey(key, store);
}

// The refused values already told, by stored key: a value read at every
// access (the active profile) is told once, not at each read.
std::mutex toldMutex;
QHash<QString, QString>& told()
{
    static QHash<QString, QString>* const values = new QHash<QString, QString>;
    return *values;
}

void logRefused(const SettingKey& key, UserDefaults& store, const QVariant& value, const QString& domain,
                const QString& reading)
{
    const QString where = storedPlace(key, store);
    const QString text = textForm(value);
    const QString what = described(value, text);
    {
        // Told apart by their ends and length, not compared whole.
        const QString seen = what + QString::number(text.size()) + text.right(64);
        std::lock_guard lock(toldMutex);
        QString& last = told()[where];
        if (last == seen)
            return;
        last = seen;
    }
    qCWarning(lcSettings).noquote()
        << QStringLiteral("The setting %1 holds %2, not %3; it reads as %4").arg(key.shownName(), what, domain, reading);
}

// A value read within its domain: a refusal of the same value later is
// told again.
void forgetRefused(const SettingKey& key, UserDefaults& store)
{
    {
        std::lock_guard lock(toldMutex);
        if (told().isEmpty())
            return;
    }
    // Named outside the lock: a profile's key reads the active profile,
    // which comes here too.
    const QString where = storedPlace(key, store);
    std::lock_guard lock(toldMutex);
    told().remove(where);
}

template <typename T>
std::optional<T> accepted(const SettingKey& key, UserDefaults& store, std::optional<T> value)
{
    forgetRefused(key, store);
    return value;
}

// A number as the user defaults read one: an integer, a real, a flag, or a
// text that holds one. None for anything else (a date, data, a list, a text
// of no number).
std::optional<double> numberOf(const QVariant& value, std::optional<qint64>* whole = nullptr)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        if (whole)
            *whole = value.toLongLong();
        return static_cast<double>(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Bool:
        if (whole)
            *whole = value.toBool() ? 1 : 0;
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString: {
        bool ok = false;
        const QString text = value.toString().trimmed();
        if (const qint64 i = text.toLongLong(&ok); ok) {
            if (whole)
                *whole = i;
            return static_cast<double>(i);
        }
        const double d = text.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A text as the user defaults read one: a text, or a number or flag written
// out.
std::optional<QString> textOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return std::nullopt;
    }
}

}  // namespace

namespace Setting {

QString storedKey(const SettingKey& key, UserDefaults& store)
{
    switch (key.scope) {
    case SettingKey::Scope::profile:
        return ProfileSettings::storedKey(key.profileKey, AppSettings::activeProfileId(store));
    case SettingKey::Scope::app:
        return QString::fromLatin1(key.name);
    case SettingKey::Scope::appPerProfile:
        return QString::fromLatin1(key.name) + QStringLiteral(".profile.") + AppSettings::activeProfileId(store);
    }
    return {};
}

std::optional<QVariant> object(const SettingKey& key, UserDefaults& store)
{
    switch (key.scope) {
    case SettingKey::Scope::profile:
        return ProfileSettings::object(key.profileKey, store);
    case SettingKey::Scope::app:
        return store.object(QString::fromLatin1(key.name));
    case SettingKey::Scope::appPerProfile:
        if (std::optional<QVariant> scoped = store.object(storedKey(key, store)))
            return scoped;
        if (AppSettings::activeProfileId(store) == kDefaultProfileId)
            return store.object(QString::fromLatin1(key.name));
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> stored(const IntegerSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    std::optional<qint64> whole;
    const std::optional<double> number = numberOf(*value, &whole);
    // A real is cut to an integer, as the user defaults read it.
    if (number && !whole && std::isfinite(*number) && std::abs(*number) < 9.2e18)
        whole = static_cast<qint64>(*number);
    const QString domain = QStringLiteral("an integer from %1 to %2").arg(setting.minimum).arg(setting.maximum);
    if (!whole) {
        logRefused(setting.key, store, *value, domain, QString::number(setting.defaultValue));
        return std::nullopt;
    }
    if (*whole >= setting.minimum && *whole <= setting.maximum)
        return accepted(setting.key, store, whole);
    if (setting.clamps) {
        const qint64 clamped = std::clamp(*whole, setting.minimum, setting.maximum);
        logRefused(setting.key, store, *value, domain, QString::number(clamped));
        return clamped;
    }
    logRefused(setting.key, store, *value, domain, QString::number(setting.defaultValue));
    return std::nullopt;
}

std::optional<double> stored(const RealSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    const std::optional<double> number = numberOf(*value);
    if (number && *number >= setting.minimum && *number <= setting.maximum)
        return accepted(setting.key, store, number);
    logRefused(setting.key, store, *value,
               QStringLiteral("a number from %1 to %2").arg(setting.minimum).arg(setting.maximum),
               QString::number(setting.defaultValue));
    return std::nullopt;
}

std::optional<bool> stored(const FlagSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::Bool)
        return accepted(setting.key, store, std::optional<bool>(value->toBool()));
    const QString text = value->typeId() == QMetaType::QString ? value->toString().trimmed() : QString();
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return accepted(setting.key, store, std::optional<bool>(true));
    if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return accepted(setting.key, store, std::optional<bool>(false));
    if (const std::optional<double> number = numberOf(*value); number && !std::isnan(*number))
        return accepted(setting.key, store, std::optional<bool>(*number != 0));
    logRefused(setting.key, store, *value, QStringLiteral("a flag"),
               setting.defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return std::nullopt;
}

std::optional<QString> stored(const TextSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    const std::optional<QString> text =
        setting.onlyText ? (value->typeId() == QMetaType::QString ? std::optional<QString>(value->toString()) : std::nullopt)
                         : textOf(*value);
    if (text && text->size() <= setting.maxLength && (!setting.accepts || setting.accepts(*text)))
        return accepted(setting.key, store, text);
    logRefused(setting.key, store, *value,
               setting.accepts ? QStringLiteral("one of its names")
                               : QStringLiteral("a text of at most %1 characters").arg(setting.maxLength),
               QString::fromUtf8(setting.defaultValue));
    return std::nullopt;
}

qint64 value(const IntegerSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

double value(const RealSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

bool value(const FlagSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

QString value(const TextSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(QString::fromUtf8(setting.defaultValue));
}

std::optional<QDateTime> value(const DateSetting& setting, UserDefaults& store, const Clock& clock)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    const auto within = [&setting, &clock](const QVariant& stored) -> std::optional<QDateTime> {
        if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid())
            return std::nullopt;
        const QDateTime date = stored.toDateTime();
        if (setting.aheadSeconds && date > clock.nowDate().addSecs(*setting.aheadSeconds))
            return std::nullopt;
        return date;
    };
    if (const std::optional<QDateTime> date = within(*value))
        return accepted(setting.key, store, date);
    // The profile "default" is served by an earlier version's bare key while
    // its own holds no date.
    if (setting.key.scope == SettingKey::Scope::appPerProfile
        && AppSettings::activeProfileId(store) == kDefaultProfileId) {
        if (const std::optional<QVariant> bare = store.object(QString::fromLatin1(setting.key.name)))
            if (const std::optional<QDateTime> date = within(*bare))
                return date;
    }
    logRefused(setting.key, store, *value,
               setting.aheadSeconds
                   ? QStringLiteral("a date at most %1 seconds after now").arg(*setting.aheadSeconds)
                   : QStringLiteral("a date"),
               QStringLiteral("none"));
    return std::nullopt;
}

QHash<QString, double> value(const NumberMapSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return {};
    const QString domain = QStringLiteral("names with numbers from %1 to %2").arg(setting.minimum).arg(setting.maximum);
    if (value->typeId() != QMetaType::QVariantMap) {
        logRefused(setting.key, store, *value, domain, QStringLiteral("empty"));
        return {};
    }
    const QVariantMap map = value->toMap();
    QHash<QString, double> numbers;
    QStringList outside;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int type = it.value().typeId();
        // One value of another kind means the whole dictionary is not ours.
        if (type != QMetaType::LongLong && type != QMetaType::Double) {
            logRefused(setting.key, store, *value, domain, QStringLiteral("empty"));
            return {};
        }
        const double number = it.value().toDouble();
        if (number >= setting.minimum && number <= setting.maximum)
            numbers.insert(it.key(), number);
        else
            outside.append(it.key());
    }
    if (outside.isEmpty())
        forgetRefused(setting.key, store);
    else
        logRefused(setting.key, store, *value, domain,
                   QStringLiteral("without the entries of %1").arg(outside.join(QStringLiteral(", ")).left(256)));
    return numbers;
}

}  // namespace Setting
}  // namespace tavlo
