#include "settings/ProfileSettings.h"

#include "model/ProfileId.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

TAVLO_LOGGING_CATEGORY(lcProfileSettings, "com.tavlo.ProfileSettings")

namespace tavlo {
namespace {

const QString kDefaultProfile = QStringLiteral("default");

// The typed reading of one key, applied to the scoped key and, for the
// profile "default", to the unscoped legacy key.
template <typename Read>
auto readSetting(ProfileSettingKey key, UserDefaults& store, Read read)
{
    const QString scoped = ProfileSettings::storedKey(key, AppSettings::activeProfileId(store));
    if (store.contains(scoped))
        return read(scoped);
    if (!isGlobal(key) && AppSettings::activeProfileId(store) == kDefaultProfile)
        return read(rawValue(key));
    return decltype(read(scoped)){};
}

// A stored value as it shows in the log: its type and at most 64
// characters of it.
QString described(const QVariant& value)
{
    const QString text = value.canConvert<QString>() ? value.toString() : QString();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(value.typeName()), text.left(64));
}

void logRefused(ProfileSettingKey key, const QVariant& value, const QString& domain, const QString& reading)
{
    qCWarning(lcProfileSettings).noquote()
        << QStringLiteral("The setting %1 holds %2, not %3; it reads as %4")
               .arg(rawValue(key), described(value), domain, reading);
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

}  // namespace

std::optional<qint64> ProfileSettings::stored(const IntegerSetting& setting, UserDefaults& store)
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
        logRefused(setting.key, *value, domain, QString::number(setting.defaultValue));
        return std::nullopt;
    }
    if (*whole >= setting.minimum && *whole <= setting.maximum)
        return whole;
    if (setting.clamps) {
        const qint64 clamped = std::clamp(*whole, setting.minimum, setting.maximum);
        logRefused(setting.key, *value, domain, QString::number(clamped));
        return clamped;
    }
    logRefused(setting.key, *value, domain, QString::number(setting.defaultValue));
    return std::nullopt;
}

std::optional<double> ProfileSettings::stored(const RealSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    const std::optional<double> number = numberOf(*value);
    if (number && *number >= setting.minimum && *number <= setting.maximum)
        return number;
    logRefused(setting.key, *value, QStringLiteral("a number from %1 to %2").arg(setting.minimum).arg(setting.maximum),
               QString::number(setting.defaultValue));
    return std::nullopt;
}

std::optional<bool> ProfileSettings::stored(const FlagSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::Bool)
        return value->toBool();
    const QString text = value->typeId() == QMetaType::QString ? value->toString().trimmed() : QString();
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = numberOf(*value); number && !std::isnan(*number))
        return *number != 0;
    logRefused(setting.key, *value, QStringLiteral("a flag"),
               setting.defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return std::nullopt;
}

std::optional<QString> ProfileSettings::stored(const TextSetting& setting, UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    const std::optional<QString> text = string(setting.key, store);
    if (text && text->size() <= setting.maxLength && (!setting.accepts || setting.accepts(*text)))
        return text;
    logRefused(setting.key, *value,
               setting.accepts ? QStringLiteral("one of its names")
                               : QStringLiteral("a text of at most %1 characters").arg(setting.maxLength),
               QString::fromUtf8(setting.defaultValue));
    return std::nullopt;
}

qint64 ProfileSettings::value(const IntegerSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

double ProfileSettings::value(const RealSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

bool ProfileSettings::value(const FlagSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

QString ProfileSettings::value(const TextSetting& setting, UserDefaults& store)
{
    return stored(setting, store).value_or(QString::fromUtf8(setting.defaultValue));
}

UserDefaults& ProfileSettings::standardStore()
{
    return UserDefaults::standard();
}

QString ProfileSettings::storedKey(ProfileSettingKey key, const QString& profileId)
{
    if (isGlobal(key))
        return rawValue(key);
    return QStringLiteral("profile.") + profileId + QLatin1Char('.') + rawValue(key);
}

std::optional<QVariant> ProfileSettings::object(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.object(k); });
}

std::optional<QString> ProfileSettings::string(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.string(k); });
}

qint64 ProfileSettings::integer(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.integer(k); });
}

bool ProfileSettings::boolean(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.boolean(k); });
}

float ProfileSettings::floatValue(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) {
        // A double beyond float's range has no float value; it reads as the
        // nearest one (NaN as 0, like any unreadable number).
        const double d = store.doubleValue(k);
        if (std::isnan(d))
            return 0.0f;
        return static_cast<float>(std::clamp(d, double(-std::numeric_limits<float>::max()),
                                             double(std::numeric_limits<float>::max())));
    });
}

double ProfileSettings::doubleValue(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.doubleValue(k); });
}

void ProfileSettings::set(const QVariant& value, ProfileSettingKey key, UserDefaults& store)
{
    set(value, key, AppSettings::activeProfileId(store), store);
}

void ProfileSettings::set(const QVariant& value, ProfileSettingKey key, const QString& profileId,
                          UserDefaults& store)
{
    if (!isGlobal(key) && !isValidProfileId(profileId))
        return;
    const QString stored = storedKey(key, profileId);
    if (!value.isValid()) {
        store.remove(stored);
        return;
    }
    if (value.typeId() == QMetaType::Float)
        store.set(stored, QVariant(static_cast<double>(value.toFloat())));
    else
        store.set(stored, value);
}

}  // namespace tavlo
