/*
 * Reads and writes typed settings in a user defaults store, checking each value against the limits
 * of its declaration. A read finds the value under the active profile's key, converts it and tests
 * its range; a refused value becomes the default, none, empty or the nearest end, with a warning.
 * Finding the active profile is itself a read of a setting, so the read path re-enters itself for
 * per-profile keys. A write tests the value first, then works out the key and hands both to the
 * store. The state kept here is a table of refusals already logged, guarded by one mutex that must
 * not be held while a key is being worked out.
 */
#include "platform/Setting.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcSettings, "com.tavlo.Settings")

namespace tavlo {
namespace {

using Scope = SettingKey::Scope;

QString nameOf(const SettingKey& key)
{
    return QString::fromLatin1(key.name);
}

// Callers deal with the app scope before coming here, since any scope other than profile gets the
// suffix form. For the name "volume" and the profile "p1" the results are "profile.p1.volume" and
// "volume.profile.p1".
QString scopedKey(const SettingKey& key, const QString& profileId)
{
    if (key.scope == Scope::profile)
        return QStringLiteral("profile.") + profileId + QLatin1Char('.') + nameOf(key);
    return nameOf(key) + QStringLiteral(".profile.") + profileId;
}

// The active profile as its setting names it (itself read through its
// declaration, and so always a valid identifier).
QString activeProfile(const SettingKey& key, const UserDefaults& store)
{
    // Needs a key with a per-profile scope, as key.profile is dereferenced. This goes back through
    // stored() and object(), and the recursion ends when the setting that names the profile is
    // app-scoped itself.
    return Setting::value(*key.profile, store);
}

// The profile served by the bare name is the one that the profile setting has as its default, so
// changing that default would also change who inherits the old bare values.
bool isBareProfile(const SettingKey& key, const QString& profileId)
{
    return profileId == QString::fromUtf8(key.profile->defaultValue);
}

// The stored value of `key` for the active profile: its own key, else, for
// the profile earlier versions kept alone, the bare name.
std::optional<QVariant> object(const SettingKey& key, const UserDefaults& store)
{
    // This test comes first because an app-scoped key may have no profile setting to dereference.
    if (key.scope == Scope::app)
        return store.object(nameOf(key));
    const QString profileId = activeProfile(key, store);
    // Anything under the profile's own key wins here, even a value that the caller then refuses.
    // The bare name is tried when the own key holds nothing at all.
    if (std::optional<QVariant> scoped = store.object(scopedKey(key, profileId)))
        return scoped;
    if (isBareProfile(key, profileId))
        return store.object(nameOf(key));
    return std::nullopt;
}

// A stored value written out: a list or a dictionary in JSON.
QString textForm(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    // Hex keeps bytes that are not valid UTF-8 readable in the log, at two characters a byte, so 5
    // bytes give a text of 10.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray().toHex());
    return value.canConvert<QString>() ? value.toString() : QString();
}

// A value as it shows in the log: its type and at most 64 characters of it
// (none of a secret).
QString described(const QVariant& value, const QString& text, bool secret)
{
    // A secret shows its type and length, and none of its characters.
    if (secret)
        return QStringLiteral("a %1 of %2 characters").arg(QString::fromLatin1(value.typeName())).arg(text.size());
    // Both arguments go in with one arg() call, so a "%1" or "%2" inside the stored text is left
    // as it is and not taken for a placeholder.
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(value.typeName()), text.left(64));
}

// A stored key of one store.
QString storedPlace(const SettingKey& key, const UserDefaults& store)
{
    // The address of the store is part of the place, so the same key in two stores has two
    // separate entries. For a per-profile key this reads the active profile, which can lock
    // toldMutex further down: call it without holding that mutex.
    return QString::number(reinterpret_cast<quintptr>(&store), 16) + QLatin1Char('/') + Setting::storedKey(key, store);
}

// The refused values already told, by stored key: a value read at every
// access (the active profile) is told once, not at each read.
std::mutex toldMutex;
// The table is allocated once and never freed, so a setting read while static objects are being
// destroyed still finds it. Hold toldMutex for as long as the returned reference is in use.
QHash<QString, QString>& told()
{
    static QHash<QString, QString>* const values = new QHash<QString, QString>;
    return *values;
}

// Logs a refusal unless the same value was the last one told for this place. For a plain text of
// 200 characters the comparison covers the first 64, the length and the last 64, so a change
// within the middle 72 alone is not told again.
void logRefused(const SettingKey& key, const UserDefaults& store, const QVariant& value, const QString& domain,
                const QString& reading, bool secret = false)
{
    // Worked out before the lock below, because naming the place may read the active profile and
    // come back to toldMutex, which is not recursive.
    const QString where = storedPlace(key, store);
    const QString text = textForm(value);
    const QString what = described(value, text, secret);
    {
        // Told apart by their ends and length, not compared whole.
        const QString seen = what + QString::number(text.size()) + text.right(64);
        std::lock_guard lock(toldMutex);
        // A place not seen before gets an empty entry here, which differs from any description, so
        // its first refusal is logged.
        QString& last = told()[where];
        if (last == seen)
            return;
        // One value is remembered per place: if A is refused, then B, then A again, all three are
        // told. The lock ends with this block, so the warning is written without it.
        last = seen;
    }
    qCWarning(lcSettings).noquote() << QStringLiteral("The setting %1 holds %2, not %3; it reads as %4")
                                           .arg(key.shownName(), what, domain, reading);
}

// A value read within its domain: a refusal of the same value later is
// told again.
void forgetRefused(const SettingKey& key, const UserDefaults& store)
{
    {
        // The quick way out while nothing has been refused: it spares each accepted read the work
        // of naming its place, which for a per-profile key means another read of the profile
        // setting.
        std::lock_guard lock(toldMutex);
        if (told().isEmpty())
            return;
    }
    // Named outside the lock: a profile's key reads the active profile,
    // which comes here too.
    const QString where = storedPlace(key, store);
    // The table may have changed between the two locks. Removing a place that is no longer there
    // does nothing.
    std::lock_guard lock(toldMutex);
    told().remove(where);
}

// Passes the value through unchanged and clears the remembered refusal on the way, so a reader's
// successful return does both. T is deduced from an optional, which is why callers with a plain
// bool or byte array wrap it first.
template <typename T>
std::optional<T> accepted(const SettingKey& key, const UserDefaults& store, std::optional<T> value)
{
    forgetRefused(key, store);
    return value;
}

// A number as the user defaults read one: an integer, a real, a flag, or a
// text that holds one. None for anything else (a date, data, a list, a text
// of no number).
std::optional<double> numberOf(const QVariant& value, std::optional<qint64>* whole = nullptr)
{
    // The result is always a double, while `whole` is filled just for integers, flags and texts of
    // an integer. A caller can therefore tell a real from an integer by `whole` staying empty.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        if (whole)
            *whole = value.toLongLong();
        // A double cannot hold every 64-bit integer: 9007199254740993 becomes 9007199254740992
        // here, while `whole` keeps it exact.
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
        // The integer reading is tried first so that long integers in a text stay exact. "30" ends
        // here; "30.7" fails and goes on to the real reading below.
        if (const qint64 i = text.toLongLong(&ok); ok) {
            if (whole)
                *whole = i;
            return static_cast<double>(i);
        }
        // This also takes texts such as "nan" and "inf", so each caller has to deal with numbers
        // that are not finite.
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
        // Seventeen significant digits are enough to get the same double back from the text; 0.1
        // is written as 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return std::nullopt;
    }
}

QString integerDomain(const IntegerSetting& setting)
{
    return QStringLiteral("an integer from %1 to %2").arg(setting.minimum).arg(setting.maximum);
}

QString realDomain(const RealSetting& setting)
{
    return QStringLiteral("a number from %1 to %2").arg(setting.minimum).arg(setting.maximum);
}

QString textDomain(const TextSetting& setting)
{
    return setting.accepts ? QStringLiteral("one of its names")
                           : QStringLiteral("a text of at most %1 characters").arg(setting.maxLength);
}

// The one test for texts, shared by the reader, the writer and the check of profile identifiers.
// The length is tested first, so accepts() is not called with a text over maxLength.
bool textWithin(const TextSetting& setting, const QString& text)
{
    return text.size() <= setting.maxLength && (!setting.accepts || setting.accepts(text));
}

QString listDomain(const TextListSetting& setting)
{
    return QStringLiteral("at most %1 texts of at most %2 characters").arg(setting.maxCount).arg(setting.maxLength);
}

std::optional<QStringList> listWithin(const TextListSetting& setting, const QVariant& value)
{
    // A QStringList has another type id and is refused here, so a caller holding one must turn it
    // into a QVariantList first.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.size() > setting.maxCount)
        return std::nullopt;
    QStringList texts;
    // One bad entry refuses the whole list; nothing is shortened or left out.
    for (const QVariant& entry : list) {
        if (entry.typeId() != QMetaType::QString || entry.toString().size() > setting.maxLength)
            return std::nullopt;
        texts.append(entry.toString());
    }
    return texts;
}

QString numberMapDomain(const NumberMapSetting& setting)
{
    return QStringLiteral("names with numbers from %1 to %2").arg(setting.minimum).arg(setting.maximum);
}

// A write the reader would refuse: not made, told once per call.
bool refuseWrite(const SettingKey& key, const QVariant& value, const QString& domain, bool secret = false)
{
    const QString text = textForm(value);
    qCWarning(lcSettings).noquote() << QStringLiteral("The setting %1 is not set to %2: not %3")
                                           .arg(key.shownName(), described(value, text, secret), domain);
    // The result is always false, so a setter can return this call directly as its own failure.
    return false;
}

// Where a write goes: the active profile's key, or the named profile's.
std::optional<QString> writeKey(const SettingKey& key, const UserDefaults& store,
                                const std::optional<QString>& profileId)
{
    // Without an identifier the key follows whichever profile is active at the time of this call.
    if (!profileId)
        return Setting::storedKey(key, store);
    return Setting::storedKey(key, *profileId);
}

bool write(const SettingKey& key, const QVariant& value, UserDefaults& store, const std::optional<QString>& profileId)
{
    const std::optional<QString> where = writeKey(key, store, profileId);
    // There is no key when the given profile identifier is invalid. The store is not touched and
    // no warning is logged.
    if (!where)
        return false;
    return store.set(*where, value);
}

}  // namespace

namespace Setting {

SettingKey keyOf(const AnySetting& setting)
{
    // The lambda is compiled for each alternative of the variant, so a new kind of setting must
    // also have a member named key.
    return std::visit([](const auto* declared) { return declared->key; }, setting);
}

QString storedKey(const SettingKey& key, const UserDefaults& store)
{
    if (key.scope == Scope::app)
        return nameOf(key);
    // This is the profile's own key even when object() would find the value under the bare name. A
    // write for that profile therefore lands on its own key, and the bare value stays behind,
    // hidden by it.
    return scopedKey(key, activeProfile(key, store));
}

std::optional<QString> storedKey(const SettingKey& key, const QString& profileId)
{
    // An app-scoped setting has one key for all profiles, so the identifier is ignored and not
    // checked.
    if (key.scope == Scope::app)
        return nameOf(key);
    // The identifier goes into a key: only one its setting would read.
    const TextSetting& profile = *key.profile;
    if (!textWithin(profile, profileId))
        return std::nullopt;
    return scopedKey(key, profileId);
}

bool isStored(const SettingKey& key, const UserDefaults& store)
{
    return object(key, store).has_value();
}

bool isStoredUnscoped(const SettingKey& key, const UserDefaults& store)
{
    return store.contains(nameOf(key));
}

std::optional<qint64> stored(const IntegerSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    std::optional<qint64> whole;
    // `whole` stays empty for a real, which the next step cuts toward zero: 30.7 gives 30 and -2.9
    // gives -2. The bound of 9.2e18 lies just under the largest 64-bit integer, as casting a
    // double beyond that range is undefined.
    const std::optional<double> number = numberOf(*value, &whole);
    // A real is cut to an integer, as the user defaults read it.
    if (number && !whole && std::isfinite(*number) && std::abs(*number) < 9.2e18)
        whole = static_cast<qint64>(*number);
    // Reached by a value that is no number, by NaN or an infinity, and by a real too large to
    // cast.
    if (!whole) {
        logRefused(setting.key, store, *value, integerDomain(setting), QString::number(setting.defaultValue));
        return std::nullopt;
    }
    if (*whole >= setting.minimum && *whole <= setting.maximum)
        return accepted(setting.key, store, whole);
    // With a range of 1 to 10, a stored 42 is returned as 10. It counts as a stored value, so
    // value() does not replace it with the default, and the store itself keeps 42. std::clamp
    // needs minimum to be no greater than maximum.
    if (setting.clamps) {
        const qint64 clamped = std::clamp(*whole, setting.minimum, setting.maximum);
        logRefused(setting.key, store, *value, integerDomain(setting), QString::number(clamped));
        return clamped;
    }
    logRefused(setting.key, store, *value, integerDomain(setting), QString::number(setting.defaultValue));
    return std::nullopt;
}

std::optional<double> stored(const RealSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    const std::optional<double> number = numberOf(*value);
    // Both comparisons are false for NaN, so it is refused like a number out of range.
    if (number && *number >= setting.minimum && *number <= setting.maximum)
        return accepted(setting.key, store, number);
    logRefused(setting.key, store, *value, realDomain(setting), QString::number(setting.defaultValue));
    return std::nullopt;
}

std::optional<bool> stored(const FlagSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::Bool)
        return accepted(setting.key, store, std::optional<bool>(value->toBool()));
    // Values that are not texts match none of the words below and go on to the number test.
    const QString text = value->typeId() == QMetaType::QString ? value->toString().trimmed() : QString();
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return accepted(setting.key, store, std::optional<bool>(true));
    if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return accepted(setting.key, store, std::optional<bool>(false));
    // Any number but 0 is true, so "0" reads as false, and 2 and 0.5 as true. NaN is shut out
    // because it compares unequal to 0 and would read as true.
    if (const std::optional<double> number = numberOf(*value); number && !std::isnan(*number))
        return accepted(setting.key, store, std::optional<bool>(*number != 0));
    logRefused(setting.key, store, *value, QStringLiteral("a flag"),
               setting.defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return std::nullopt;
}

std::optional<QString> stored(const TextSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    // With onlyText a stored number is refused outright; otherwise textOf() writes it out, so a
    // stored 5 is tested as "5".
    const std::optional<QString> text =
        setting.onlyText
            ? (value->typeId() == QMetaType::QString ? std::optional<QString>(value->toString()) : std::nullopt)
            : textOf(*value);
    if (text && textWithin(setting, *text))
        return accepted(setting.key, store, text);
    logRefused(setting.key, store, *value, textDomain(setting),
               setting.secret ? QStringLiteral("its default") : QString::fromUtf8(setting.defaultValue),
               setting.secret);
    return std::nullopt;
}

qint64 value(const IntegerSetting& setting, const UserDefaults& store)
{
    // The default stands in both for a missing and for a refused value. It is not tested against
    // the range, so a declaration must give one that lies within its own limits.
    return stored(setting, store).value_or(setting.defaultValue);
}

double value(const RealSetting& setting, const UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

bool value(const FlagSetting& setting, const UserDefaults& store)
{
    return stored(setting, store).value_or(setting.defaultValue);
}

QString value(const TextSetting& setting, const UserDefaults& store)
{
    return stored(setting, store).value_or(QString::fromUtf8(setting.defaultValue));
}

std::optional<QDateTime> value(const DateSetting& setting, const UserDefaults& store, const Clock& clock)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    // Shared by the two places a date can come from, so both are held to the same limit.
    const auto within = [&setting, &clock](const QVariant& stored) -> std::optional<QDateTime> {
        if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid())
            return std::nullopt;
        const QDateTime date = stored.toDateTime();
        // With aheadSeconds at 60 and now at 12:00:00, 12:01:00 is accepted and 12:01:01 refused.
        // The limit moves with the clock, so a date refused now can be accepted by a later read.
        if (setting.aheadSeconds && date > clock.nowDate().addSecs(*setting.aheadSeconds))
            return std::nullopt;
        return date;
    };
    if (const std::optional<QDateTime> date = within(*value))
        return accepted(setting.key, store, date);
    // The profile served by the bare name is served by it too while its own
    // key holds no date.
    if (setting.key.scope == Scope::appPerProfile && isBareProfile(setting.key, activeProfile(setting.key, store))) {
        // A date found here is returned without a warning about the unreadable value under the
        // profile's own key. When that value came from the bare name in the first place, this
        // tests the same one again.
        if (const std::optional<QVariant> bare = store.object(nameOf(setting.key)))
            if (const std::optional<QDateTime> date = within(*bare))
                return date;
    }
    logRefused(setting.key, store, *value,
               setting.aheadSeconds ? QStringLiteral("a date at most %1 seconds after now").arg(*setting.aheadSeconds)
                                    : QStringLiteral("a date"),
               QStringLiteral("none"));
    return std::nullopt;
}

QHash<QString, double> value(const NumberMapSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return {};
    // Being no dictionary at all is told apart from holding bad entries: here nothing can be kept,
    // so the result is empty.
    if (value->typeId() != QMetaType::QVariantMap) {
        logRefused(setting.key, store, *value, numberMapDomain(setting), QStringLiteral("empty"));
        return {};
    }
    const QVariantMap map = value->toMap();
    QHash<QString, double> numbers;
    QStringList outside;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int type = it.value().typeId();
        // One value of another kind means the whole dictionary is not ours.
        if (type != QMetaType::LongLong && type != QMetaType::Double) {
            logRefused(setting.key, store, *value, numberMapDomain(setting), QStringLiteral("empty"));
            return {};
        }
        const double number = it.value().toDouble();
        // With a range of 0 to 1, the entries a = 0.5 and b = 7 give a result with a alone, and
        // the warning names b. NaN fails both comparisons and is left out too.
        if (number >= setting.minimum && number <= setting.maximum)
            numbers.insert(it.key(), number);
        else
            outside.append(it.key());
    }
    // The old refusal is forgotten only when every entry was kept. A partial result is still
    // returned, but counts as refused for the log, with the list of dropped names cut to 256
    // characters.
    if (outside.isEmpty())
        forgetRefused(setting.key, store);
    else
        logRefused(setting.key, store, *value, numberMapDomain(setting),
                   QStringLiteral("without the entries of %1").arg(outside.join(QStringLiteral(", ")).left(256)));
    return numbers;
}

QStringList value(const TextListSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return {};
    // accepted() hands back the same optional, which is known to hold a list here, so it can be
    // dereferenced at once.
    if (std::optional<QStringList> texts = listWithin(setting, *value))
        return *accepted(setting.key, store, std::move(texts));
    logRefused(setting.key, store, *value, listDomain(setting), QStringLiteral("empty"));
    return {};
}

std::optional<QByteArray> value(const DataSetting& setting, const UserDefaults& store)
{
    const std::optional<QVariant> value = object(setting.key, store);
    if (!value)
        return std::nullopt;
    // A text is not taken as bytes, and data over the limit is refused whole, not cut.
    if (value->typeId() == QMetaType::QByteArray && value->toByteArray().size() <= setting.maxBytes)
        return accepted(setting.key, store, std::optional<QByteArray>(value->toByteArray()));
    logRefused(setting.key, store, *value, QStringLiteral("data of at most %1 bytes").arg(setting.maxBytes),
               QStringLiteral("none"));
    return std::nullopt;
}

bool set(const IntegerSetting& setting, qint64 value, UserDefaults& store, const std::optional<QString>& profileId)
{
    if (value < setting.minimum || value > setting.maximum) {
        if (!setting.clamps)
            return refuseWrite(setting.key, value, integerDomain(setting));
        // Called for its warning alone; the false it returns is dropped because the write still
        // goes ahead. With a range of 1 to 10, setting 42 logs the refusal, writes 10 and returns
        // what the store answers.
        refuseWrite(setting.key, value, integerDomain(setting));
        value = std::clamp(value, setting.minimum, setting.maximum);
    }
    // fromValue() keeps the 64-bit integer type, which is the one integer type numberOf() reads
    // back.
    return write(setting.key, QVariant::fromValue(value), store, profileId);
}

bool set(const RealSetting& setting, double value, UserDefaults& store, const std::optional<QString>& profileId)
{
    // Written as a negated range test so that NaN is refused. Testing for below minimum or above
    // maximum would let it through.
    if (!(value >= setting.minimum && value <= setting.maximum))
        return refuseWrite(setting.key, value, realDomain(setting));
    return write(setting.key, value, store, profileId);
}

bool set(const FlagSetting& setting, bool value, UserDefaults& store, const std::optional<QString>& profileId)
{
    return write(setting.key, value, store, profileId);
}

bool set(const TextSetting& setting, const QString& value, UserDefaults& store, const std::optional<QString>& profileId)
{
    // The secret flag goes along so that a refused secret is not written out in the warning.
    if (!textWithin(setting, value))
        return refuseWrite(setting.key, value, textDomain(setting), setting.secret);
    return write(setting.key, value, store, profileId);
}

bool set(const DateSetting& setting, const QDateTime& value, UserDefaults& store,
         const std::optional<QString>& profileId)
{
    if (!value.isValid())
        return refuseWrite(setting.key, value, QStringLiteral("a date"));
    return write(setting.key, value, store, profileId);
}

bool set(const NumberMapSetting& setting, const QHash<QString, double>& value, UserDefaults& store,
         const std::optional<QString>& profileId)
{
    // An entry outside goes alone, as its reader would leave it out.
    QVariantMap map;
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        if (it.value() >= setting.minimum && it.value() <= setting.maximum)
            map.insert(it.key(), it.value());
        else
            refuseWrite(setting.key, it.value(), numberMapDomain(setting) + QStringLiteral(" for ") + it.key());
    }
    // The new map replaces the whole stored dictionary. Dropped entries do not make the result
    // false, and if all are dropped an empty dictionary is written.
    return write(setting.key, map, store, profileId);
}

bool set(const TextListSetting& setting, const QStringList& value, UserDefaults& store,
         const std::optional<QString>& profileId)
{
    // The list is wrapped because listWithin() takes a QVariantList alone. Its converted texts are
    // not needed here, just whether there is a result.
    if (!listWithin(setting, QVariant(QVariantList(value.cbegin(), value.cend()))))
        return refuseWrite(setting.key, value, listDomain(setting));
    return write(setting.key, value, store, profileId);
}

bool set(const DataSetting& setting, const QByteArray& value, UserDefaults& store,
         const std::optional<QString>& profileId)
{
    if (value.size() > setting.maxBytes)
        return refuseWrite(setting.key, value, QStringLiteral("data of at most %1 bytes").arg(setting.maxBytes));
    return write(setting.key, value, store, profileId);
}

void remove(const SettingKey& key, UserDefaults& store, const std::optional<QString>& profileId)
{
    // An invalid profile identifier gives no key, and then nothing is removed.
    if (const std::optional<QString> where = writeKey(key, store, profileId))
        store.remove(*where);
}

UserDefaults& standardStore()
{
    return UserDefaults::standard();
}

void flush(UserDefaults& store)
{
    store.flush();
}

}  // namespace Setting
}  // namespace tavlo
