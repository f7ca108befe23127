/*
 * Converts a custom text's index entry to and from JSON and keeps its dependent fields in step.
 * Most missing keys take a default, while a value of the wrong type usually throws a DecodeError
 * that names its path. A deleted text is kept as a reduced entry: toJson() writes a few fields of
 * it, and fromJson() rebuilds it through asDeletion(). The name and the words carry separate
 * version stamps, from which latestChange() and stampWhole() derive the time of the last change.
 * SHA-256 gives both the repeatable identifiers and the digest of the words.
 */
#include "customtext/CustomText.h"
#include "model/ProfileId.h"

#include "model/JsonCoding.h"
#include "model/JsonFields.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>

namespace tavlo {

namespace {

// Reader and writer share these keys, and they are part of the stored form. After a rename,
// existing entries would lose the value to its default, or fail where the key is required.
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kLanguageCode = QStringLiteral("languageCode");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kUpdatedAt = QStringLiteral("updatedAt");
const QString kOrder = QStringLiteral("order");
const QString kWordCount = QStringLiteral("wordCount");
const QString kByteSize = QStringLiteral("byteSize");
const QString kCursorIndex = QStringLiteral("cursorIndex");
const QString kRememberPosition = QStringLiteral("rememberPosition");
const QString kStartModeRaw = QStringLiteral("startModeRaw");
const QString kCleanup = QStringLiteral("cleanup");
const QString kLastUsedAt = QStringLiteral("lastUsedAt");
const QString kDeletedAt = QStringLiteral("deletedAt");
const QString kProfileId = QStringLiteral("profileId");
const QString kIsSample = QStringLiteral("isSample");
const QString kCursorUpdatedAt = QStringLiteral("cursorUpdatedAt");
const QString kNeedsContentUpload = QStringLiteral("needsContentUpload");
const QString kNeedsPositionUpload = QStringLiteral("needsPositionUpload");
const QString kUserModified = QStringLiteral("userModified");
const QString kNameStamp = QStringLiteral("nameStamp");
const QString kWordsStamp = QStringLiteral("wordsStamp");
const QString kWordsBasis = QStringLiteral("wordsBasis");
const QString kCursorBy = QStringLiteral("cursorBy");
const QString kPositionIndex = QStringLiteral("positionIndex");
const QString kWordsDigest = QStringLiteral("wordsDigest");

// Keys of the nested cleanup object, not of the entry itself.
const QString kStraightenTypography = QStringLiteral("straightenTypography");
const QString kRemoveHeadings = QStringLiteral("removeHeadings");
const QString kTransliterateUntypeable = QStringLiteral("transliterateUntypeable");
const QString kMaxWords = QStringLiteral("maxWords");

// Never returns, so callers need no value for the failing path. Both arguments are put in by one
// arg() call, so a "%1" inside the path is left as it is.
[[noreturn]] void fail(const QString& path, const char* problem)
{
    throw json::DecodeError{QStringLiteral("%1 at '%2'").arg(QLatin1String(problem), path)};
}

QString asString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        fail(path, "Type mismatch (expected a string)");
    return value.toString();
}

QString requiredString(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto v = json::field(object, key);
    if (!v)
        fail(json::join(path, key), "Missing key");
    return asString(*v, json::join(path, key));
}

// Only a missing key gives none; a value that is not a string still fails the entry.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto v = json::field(object, key);
    if (!v)
        return std::nullopt;
    return asString(*v, json::join(path, key));
}

// A date that is present but cannot be read fails the entry instead of falling back to the
// caller's default, which would hide the damage behind the current time.
std::optional<QDateTime> optionalDate(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto v = json::field(object, key);
    if (!v)
        return std::nullopt;
    const auto date = json::decodeDate(*v, json::DateForm::iso8601Milliseconds);
    if (!date)
        fail(json::join(path, key), "Not an ISO 8601 date with a zone");
    return date;
}

// toJson() can therefore throw: an entry with an invalid date is not written at all, rather than
// written without it.
QJsonValue encodeDate(const QDateTime& date, const QString& key)
{
    const auto encoded = json::encodeDate(date, json::DateForm::iso8601Milliseconds);
    if (!encoded)
        throw json::EncodeError{QStringLiteral("Invalid date at '%1'").arg(key)};
    return *encoded;
}

// A stamp the index holds, or none (missing or out of shape: an index of a
// version before the stamps reads its updatedAt instead). One no computer of
// ours writes fails the entry, which is set aside.
std::optional<cloud::VersionStamp> stampOf(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        return std::nullopt;
    // Tested before parsing, because the two cases end differently: a stamp out of range fails the
    // entry, one out of shape just gives none.
    if (cloud::VersionStamp::isOutOfRange(value.toString()))
        fail(path, "A stamp outside the stamps the app writes");
    return cloud::VersionStamp::fromString(value.toString());
}

// Milder than optionalString(): a value of another type reads as none, and fromJson() then falls
// back to updatedAt.
std::optional<cloud::VersionStamp> optionalStamp(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto v = json::field(object, key);
    return v ? stampOf(*v, json::join(path, key)) : std::nullopt;
}

}  // namespace

// The comparison is exact, so "Resume" is unknown. startMode() then chooses by rememberPosition.
std::optional<CustomTextStartMode> CustomTextStartMode::fromRawValue(const QString& rawValue)
{
    for (CustomTextStartMode mode : allCases()) {
        if (mode.rawValue() == rawValue)
            return mode;
    }
    return std::nullopt;
}

// fromRawValue() searches this list, so a new mode has to be added here as well as to rawValue()
// before it can be read back.
const QList<CustomTextStartMode>& CustomTextStartMode::allCases()
{
    static const QList<CustomTextStartMode> cases{resume, beginning, random};
    return cases;
}

QString CustomTextStartMode::rawValue() const
{
    switch (case_) {
    case resume:
        return QStringLiteral("resume");
    case beginning:
        return QStringLiteral("beginning");
    case random:
        return QStringLiteral("random");
    }
    return {};
}

// maxWords is written only when set; its missing key reads back as not set.
QJsonObject CustomTextCleanupOptions::toJson() const
{
    QJsonObject object{
        {kStraightenTypography, straightenTypography},
        {kRemoveHeadings, removeHeadings},
        {kTransliterateUntypeable, transliterateUntypeable},
    };
    if (maxWords)
        object.insert(kMaxWords, *maxWords);
    return object;
}

// Missing switches read as true for typography, false for headings and true for transliteration,
// whatever the struct's own defaults are.
CustomTextCleanupOptions CustomTextCleanupOptions::fromJson(const QJsonObject& object, const QString& path)
{
    CustomTextCleanupOptions options;
    options.straightenTypography = json::boolField(object, kStraightenTypography, path, true);
    options.removeHeadings = json::boolField(object, kRemoveHeadings, path, false);
    options.transliterateUntypeable = json::boolField(object, kTransliterateUntypeable, path, true);
    if (const auto v = json::field(object, kMaxWords))
        options.maxWords = json::requireInteger(*v, json::join(path, kMaxWords));
    return options;
}

// A known raw mode wins; otherwise the older-style flag decides. With an unknown raw value and
// rememberPosition true the answer is resume. The raw value itself stays untouched, so toJson()
// writes it back unchanged.
CustomTextStartMode CustomText::startMode() const
{
    if (startModeRaw) {
        if (const auto mode = CustomTextStartMode::fromRawValue(*startModeRaw))
            return *mode;
    }
    return rememberPosition ? CustomTextStartMode::resume : CustomTextStartMode::beginning;
}

// The first 16 bytes of the hash give 32 hex digits, cut into groups of 8, 4, 4, 4 and 12. With
// the four hyphens and the prefix "custom_" the result is 43 characters long. The same seed gives
// the same identifier, so any change to the form or the letter case would cut the link to texts
// already stored.
QString CustomText::deterministicId(const QString& seed)
{
    const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(digest.left(16).toHex()).toUpper();
    return QStringLiteral("custom_") + hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-')
           + hex.mid(12, 4) + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// Takes the greater stamp in VersionStamp's own order and reads its time as milliseconds since the
// epoch, in UTC.
QDateTime CustomText::latestChange() const
{
    return QDateTime::fromMSecsSinceEpoch(std::max(nameStamp, wordsStamp).at, Qt::UTC);
}

// updatedAt is computed last, since latestChange() reads both stamps. It may move back if the
// earlier stamps were later than the new one.
void CustomText::stampWhole(const cloud::VersionStamp& stamp)
{
    nameStamp = stamp;
    wordsStamp = stamp;
    wordsBasis.clear();
    updatedAt = latestChange();
}

// Starts from a fresh entry, so whatever is not copied here, such as the profile, the cursor and
// the digest, returns to its default. A content upload still due is carried over, while a position
// upload is dropped. The deletion time serves as creation time and, without a device, as both
// stamps.
CustomText CustomText::asDeletion(const QDateTime& at) const
{
    CustomText deletion;
    deletion.id = id;
    deletion.name = name;
    deletion.needsContentUpload = needsContentUpload;
    deletion.needsPositionUpload = false;
    deletion.deletedAt = at;
    deletion.createdAt = at;
    deletion.stampWhole({at.toMSecsSinceEpoch(), {}});
    return deletion;
}

QJsonObject CustomText::toJson() const
{
    // The stamps need not be written for a deletion: fromJson() derives them again from deletedAt.
    if (deletedAt) {
        QJsonObject object{
            {kId, id},
            {kName, name},
            {kDeletedAt, encodeDate(*deletedAt, kDeletedAt)},
        };
        // For a deletion a missing flag reads as false, but for a live text as true, which is why
        // the live form below writes it in either case.
        if (needsContentUpload)
            object.insert(kNeedsContentUpload, true);
        return object;
    }
    QJsonObject object{
        {kId, id},
        {kName, name},
        {kCreatedAt, encodeDate(createdAt, kCreatedAt)},
        {kUpdatedAt, encodeDate(updatedAt, kUpdatedAt)},
        {kOrder, order},
        {kWordCount, wordCount},
        {kByteSize, byteSize},
        {kCursorIndex, cursorIndex},
        {kRememberPosition, rememberPosition},
        {kCleanup, cleanup.toJson()},
        {kProfileId, profileId},
        {kIsSample, isSample},
        {kNeedsContentUpload, needsContentUpload},
        {kNeedsPositionUpload, needsPositionUpload},
        {kUserModified, userModified},
        {kNameStamp, nameStamp.toString()},
        {kWordsStamp, wordsStamp.toString()},
    };
    // From here on a key is written only when it has something to say, and fromJson() takes its
    // absence as empty or none.
    if (!wordsBasis.isEmpty()) {
        QJsonArray basis;
        for (const cloud::VersionStamp& stamp : wordsBasis)
            basis.append(stamp.toString());
        object.insert(kWordsBasis, basis);
    }
    if (!cursorBy.isEmpty())
        object.insert(kCursorBy, cursorBy);
    // Left out when it equals the cursor, as then it adds nothing to cursorIndex.
    if (positionIndex && *positionIndex != cursorIndex)
        object.insert(kPositionIndex, *positionIndex);
    if (!wordsDigest.isEmpty())
        object.insert(kWordsDigest, QString::fromLatin1(wordsDigest));
    if (languageCode)
        object.insert(kLanguageCode, *languageCode);
    if (startModeRaw)
        object.insert(kStartModeRaw, *startModeRaw);
    if (lastUsedAt)
        object.insert(kLastUsedAt, encodeDate(*lastUsedAt, kLastUsedAt));
    if (deletedAt)
        object.insert(kDeletedAt, encodeDate(*deletedAt, kDeletedAt));
    if (cursorUpdatedAt)
        object.insert(kCursorUpdatedAt, encodeDate(*cursorUpdatedAt, kCursorUpdatedAt));
    return object;
}

// The cursor stays between 0 and the word count, and positionIndex remembers a place beyond the
// end. With 100 words, index 140 gives cursor 100 and position 140, index 40 gives cursor 40 and
// no position, and index -5 gives cursor 0. wordCount has to be current before the call.
void CustomText::placePosition(qint64 index)
{
    index = std::max<qint64>(0, index);
    cursorIndex = std::min(index, std::max<qint64>(0, wordCount));
    positionIndex = index == cursorIndex ? std::nullopt : std::optional(index);
}

// 32 bytes of hash become 64 lowercase hex digits, the form that isWordsDigest() accepts.
QByteArray CustomText::digestOfWords(const QByteArray& cleanedUtf8)
{
    return QCryptographicHash::hash(cleanedUtf8, QCryptographicHash::Sha256).toHex();
}

// Uppercase digits are turned down, since toHex() writes lowercase and a digest compared as bytes
// would not match otherwise.
bool CustomText::isWordsDigest(const QByteArray& text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Builds the entry in full before returning it, so a failure on the way throws and leaves no
// half-read text with the caller.
CustomText CustomText::fromJson(const QJsonObject& object, const Clock& clock, const QString& path)
{
    CustomText t;
    t.id = requiredString(object, kId, path);
    // Read before the name, because it decides whether a missing name is an error or becomes
    // empty. It also sets the defaults of the two upload flags below.
    t.deletedAt = optionalDate(object, kDeletedAt, path);
    t.name =
        t.deletedAt ? optionalString(object, kName, path).value_or(QString()) : requiredString(object, kName, path);
    t.languageCode = optionalString(object, kLanguageCode, path);
    t.createdAt = optionalDate(object, kCreatedAt, path).value_or(clock.nowDate());
    // The time used here also feeds the stamps below: an entry with neither updatedAt nor stamps
    // counts as changed now.
    t.updatedAt = optionalDate(object, kUpdatedAt, path).value_or(clock.nowDate());
    t.order = json::integerField(object, kOrder, path);
    t.wordCount = json::integerField(object, kWordCount, path);
    t.byteSize = json::integerField(object, kByteSize, path);
    t.cursorIndex = json::integerField(object, kCursorIndex, path);
    t.rememberPosition = json::boolField(object, kRememberPosition, path, true);
    t.startModeRaw = optionalString(object, kStartModeRaw, path);
    if (const auto v = json::field(object, kCleanup)) {
        // The nested path lets an error inside the options name its full place. Without a cleanup
        // object the struct's defaults stay.
        const QString at = json::join(path, kCleanup);
        t.cleanup = CustomTextCleanupOptions::fromJson(json::toObject(*v, at), at);
    }
    t.lastUsedAt = optionalDate(object, kLastUsedAt, path);
    t.profileId = optionalString(object, kProfileId, path).value_or(kDefaultProfileId);
    t.isSample = json::boolField(object, kIsSample, path, false);
    t.cursorUpdatedAt = optionalDate(object, kCursorUpdatedAt, path);
    // A deletion's flag is written only while it is set.
    t.needsContentUpload = json::boolField(object, kNeedsContentUpload, path, !t.deletedAt);
    // A live text without the flag counts as still to be uploaded, so a missing key costs an extra
    // upload rather than a lost position.
    t.needsPositionUpload = json::boolField(object, kNeedsPositionUpload, path, !t.deletedAt);
    t.userModified = json::boolField(object, kUserModified, path, false);
    // An entry written before the stamps: both parts changed at updatedAt.
    const cloud::VersionStamp updated{t.updatedAt.toMSecsSinceEpoch(), {}};
    t.nameStamp = optionalStamp(object, kNameStamp, path).value_or(updated);
    t.wordsStamp = optionalStamp(object, kWordsStamp, path).value_or(updated);
    // A value that is not an array is ignored, and unreadable stamps in it are skipped. Those
    // beyond kMaxWordsBasis are dropped but still checked, so one out of range fails the entry
    // even there.
    if (const auto basis = json::field(object, kWordsBasis); basis && basis->isArray()) {
        for (const QJsonValue& value : basis->toArray()) {
            if (const auto stamp = stampOf(value, json::join(path, kWordsBasis));
                stamp && t.wordsBasis.size() < kMaxWordsBasis)
                t.wordsBasis.append(*stamp);
        }
    }
    t.cursorBy = optionalString(object, kCursorBy, path).value_or(QString());
    if (!cloud::isStampDevice(t.cursorBy))
        fail(json::join(path, kCursorBy), "A device outside the ids the app makes");
    // A null counts as no position, and a negative number is raised to 0.
    if (const auto position = json::field(object, kPositionIndex); position && !position->isNull())
        t.positionIndex = std::max<qint64>(0, json::integerField(object, kPositionIndex, path));
    // A digest of another form is not this computer's: the words are read
    // as not digested.
    if (const std::optional<QString> digest = optionalString(object, kWordsDigest, path);
        digest && isWordsDigest(digest->toLatin1()))
        t.wordsDigest = digest->toLatin1();
    // A deletion passes through asDeletion(), so live fields that its JSON still held are dropped
    // and its stamps are set to the deletion time.
    return t.deletedAt ? t.asDeletion(*t.deletedAt) : t;
}

}  // namespace tavlo
