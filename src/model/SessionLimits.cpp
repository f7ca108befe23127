/*
 * Checks a session result against fixed limits and describes the first value found past them,
 * without changing anything. The check starts with the sizes of lists and maps, goes on to the
 * single figures, then to the entries inside the collections, and ends with texts, small numbers
 * and the date. The duration has to pass before it is used to derive the bound for the key counts.
 * Small file-local helpers each judge one kind of field and word the refusal.
 */
#include "model/SessionLimits.h"

#include "model/SessionResult.h"

#include <QTimeZone>
#include <cmath>

namespace tavlo::SessionLimits {

QDateTime earliestDate()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime latestDate()
{
    // The last millisecond of the year 9999; breach compares with ">", so this very instant is
    // still accepted.
    return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
}

qint64 countLimit(double durationSeconds)
{
    // A duration that isDuration rejects gets the flat kCount, so the cast to an integer below
    // only sees accepted ones.
    if (!isDuration(durationSeconds))
        return kCount;
    // Rounds up and adds one second of slack: 30.2 seconds become 31, then 32 times
    // kKeysPerSecond, and a duration of 0 still allows one second's worth.
    return kKeysPerSecond * (static_cast<qint64>(std::ceil(durationSeconds)) + 1);
}

bool isKey(QStringView key, qsizetype length)
{
    return key.size() <= length;
}

// Answers for UTF-8 text in the same UTF-16 units as the overload above, without converting it.
// With a length of 2, a four-byte emoji fails the quick size test, is counted as 2 units and
// passes.
bool isKey(QByteArrayView utf8, qsizetype length)
{
    // A UTF-8 byte is at most one UTF-16 unit; only a longer key is counted:
    // every byte that starts a character is a unit, a four-byte one two.
    if (utf8.size() <= length)
        return true;
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, so the three bytes of "€" count as 1.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
        // Leaving at the first unit too many spares reading the rest of an overlong key.
        if (units > length)
            return false;
    }
    return true;
}

namespace {

template <typename... Lists>
bool anyOver(qsizetype cap, const Lists&... lists)
{
    // Looks at sizes alone and never at entries; a list of exactly `cap` entries passes.
    return ((lists.size() > cap) || ...);
}

QString past(const char* field, const QString& value, const QString& limit)
{
    // All three texts go into one arg call, which fills the places at once: a "%3" inside the
    // value is not taken for a place. Chained calls would replace it.
    return QStringLiteral("%1 %2 is past its limit (%3)").arg(QLatin1String(field), value, limit);
}

QString past(const char* field, double value, double low, double high)
{
    // 17 significant digits keep a value just past its bound distinguishable: 100.00000000000001
    // would print as "100" with the default six, and the message would seem to contradict itself.
    return past(field, QString::number(value, 'g', 17),
                QString::number(low, 'g', 17) + QStringLiteral(" to ") + QString::number(high, 'g', 17));
}

QString tooLong(const char* field, qsizetype length, qsizetype limit)
{
    return QStringLiteral("%1 is %2 characters long (at most %3)").arg(QLatin1String(field)).arg(length).arg(limit);
}

bool within(double value, double low, double high)
{
    // Both bounds are included. NaN fails both comparisons, so it counts as outside and is
    // reported.
    return value >= low && value <= high;
}

// The first entry of a count map past its limits.
std::optional<QString> countsBreach(const char* field, const CharacterCounts& counts, qsizetype keyLength, qint64 limit)
{
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The key is judged before its value, and the message states only its length, so an
        // overlong key is not copied into it.
        if (!isKey(it.key(), keyLength))
            return tooLong((QByteArray(field) + " key").constData(), it.key().size(), keyLength);
        if (it.value() < 0 || it.value() > limit)
            return past(field, QString::number(it.value()), QStringLiteral("0 to %1").arg(limit));
    }
    return std::nullopt;
}

std::optional<QString> timesBreach(const char* field, const CharacterTimes& times, qsizetype keyLength)
{
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        if (!isKey(it.key(), keyLength))
            return tooLong((QByteArray(field) + " key").constData(), it.key().size(), keyLength);
        if (!isKeyTime(it.value()))
            return past(field, it.value(), 0, kKeyMilliseconds);
    }
    return std::nullopt;
}

std::optional<QString> lettersBreach(const char* field, const QStringList& letters)
{
    for (const QString& letter : letters) {
        if (!isKey(letter, kLetterKeyLength))
            return tooLong((QByteArray(field) + " entry").constData(), letter.size(), kLetterKeyLength);
    }
    return std::nullopt;
}

std::optional<QString> smallNumberBreach(const char* field, const std::optional<qint64>& value)
{
    // An absent value is no breach; a present one may be 0 up to and including kSmallNumber.
    if (value && (*value < 0 || *value > kSmallNumber))
        return past(field, QString::number(*value), QStringLiteral("0 to %1").arg(kSmallNumber));
    return std::nullopt;
}

std::optional<QString> idBreach(const char* field, const std::optional<QString>& value)
{
    if (value && !isId(*value))
        return tooLong(field, value->size(), kIdLength);
    return std::nullopt;
}

}  // namespace

std::optional<QString> breach(const SessionResult& r)
{
    // The entry counts first: they bound the work of everything after.
    if (anyOver(kHistorySamples, r.wpmHistory, r.rawHistory, r.errorHistory, r.errorsByCharacterHistory))
        return QStringLiteral("history array exceeds %1 entries").arg(kHistorySamples);
    if (anyOver(kLetterEntries, r.errorsByCharacter, r.correctByCharacter, r.avgTimeByCharacter, r.weakLettersAtStart,
                r.drilledLetters))
        return QStringLiteral("per-letter map exceeds %1 entries").arg(kLetterEntries);
    if (anyOver(kPairEntries, r.bigramCorrect, r.bigramTotal, r.bigramAvgMs))
        return QStringLiteral("bigram map exceeds %1 entries").arg(kPairEntries);

    // Has to stay ahead of countLimit below, which would otherwise fall back to kCount for a bad
    // duration.
    if (!isDuration(r.duration))
        return past("duration", r.duration, 0, kSessionSeconds);
    if (!within(static_cast<double>(r.targetDuration), 0, kSessionSeconds))
        return past("targetDuration", static_cast<double>(r.targetDuration), 0, kSessionSeconds);
    if (!isSpeed(r.wpm))
        return past("wpm", QString::number(r.wpm), QStringLiteral("0 to %1").arg(kWpm));
    if (!isSpeed(r.rawWpm))
        return past("rawWpm", QString::number(r.rawWpm), QStringLiteral("0 to %1").arg(kWpm));
    if (r.cpm < 0 || r.cpm > kCpm)
        return past("cpm", QString::number(r.cpm), QStringLiteral("0 to %1").arg(kCpm));
    if (!isPercent(r.accuracy))
        return past("accuracy", r.accuracy, 0, kPercent);
    if (!isPercent(r.consistency))
        return past("consistency", r.consistency, 0, kPercent);

    // Derived from the actual duration, not the target. Each count is held to this bound on its
    // own; their sum is not checked.
    const qint64 counts = countLimit(r.duration);
    // Widening each field to an optional lets one loop serve them all, and an absent value is
    // skipped.
    const std::pair<const char*, std::optional<qint64>> countFields[] = {
        {"correctChars", r.correctChars},
        {"incorrectChars", r.incorrectChars},
        {"extraChars", r.extraChars},
        {"missedChars", r.missedChars},
        {"charsBeforeCancel", r.charsBeforeCancel},
        {"backspaceCount", r.backspaceCount},
    };
    for (const auto& [field, value] : countFields) {
        if (value && (*value < 0 || *value > counts))
            return past(field, QString::number(*value), QStringLiteral("0 to %1").arg(counts));
    }

    // Samples have their own bound, kSampleWpm, apart from the one for the session's wpm and
    // rawWpm.
    for (const double sample : r.wpmHistory) {
        if (!within(sample, 0, kSampleWpm))
            return past("wpmHistory", sample, 0, kSampleWpm);
    }
    for (const double sample : r.rawHistory) {
        if (!within(sample, 0, kSampleWpm))
            return past("rawHistory", sample, 0, kSampleWpm);
    }
    for (const qint64 sample : r.errorHistory) {
        if (sample < 0 || sample > kSampleCount)
            return past("errorHistory", QString::number(sample), QStringLiteral("0 to %1").arg(kSampleCount));
    }
    // The size check at the top bounded only how many maps this list holds. Each map's own size is
    // checked here, before its entries are walked, and its counts are held to kSampleCount instead
    // of the session's bound.
    for (const CharacterCounts& second : r.errorsByCharacterHistory) {
        if (second.size() > kLetterEntries)
            return QStringLiteral("per-letter map exceeds %1 entries").arg(kLetterEntries);
        if (auto why = countsBreach("errorsByCharacterHistory", second, kLetterKeyLength, kSampleCount))
            return why;
    }

    // These maps cover the whole session, so each entry may reach the same bound as the total
    // counts. Letter maps and pair maps differ in the key length they allow.
    if (auto why = countsBreach("correctByCharacter", r.correctByCharacter, kLetterKeyLength, counts))
        return why;
    if (auto why = countsBreach("errorsByCharacter", r.errorsByCharacter, kLetterKeyLength, counts))
        return why;
    if (auto why = timesBreach("avgTimeByCharacter", r.avgTimeByCharacter, kLetterKeyLength))
        return why;
    if (auto why = countsBreach("bigramCorrect", r.bigramCorrect, kPairKeyLength, counts))
        return why;
    if (auto why = countsBreach("bigramTotal", r.bigramTotal, kPairKeyLength, counts))
        return why;
    if (auto why = timesBreach("bigramAvgMs", r.bigramAvgMs, kPairKeyLength))
        return why;
    if (auto why = lettersBreach("weakLettersAtStart", r.weakLettersAtStart))
        return why;
    if (auto why = lettersBreach("drilledLetters", r.drilledLetters))
        return why;

    if (!isLanguage(r.language))
        return tooLong("language", r.language.size(), kLanguageLength);
    if (!isId(r.layoutId))
        return tooLong("layoutId", r.layoutId.size(), kIdLength);
    if (!isId(r.wordSetId))
        return tooLong("wordSetId", r.wordSetId.size(), kIdLength);
    for (const auto& [field, value] :
         {std::pair{"curriculumPhaseId", r.curriculumPhaseId}, std::pair{"charCountingMode", r.charCountingMode},
          std::pair{"deviceTimeZoneAtStart", r.deviceTimeZoneAtStart}}) {
        if (auto why = idBreach(field, value))
            return why;
    }
    // The index may be negative, unlike the numbers below. "%1" stands twice in the text, and a
    // single arg fills both places.
    if (r.learnGroupIndex && !isStageIndex(*r.learnGroupIndex))
        return past("learnGroupIndex", QString::number(*r.learnGroupIndex),
                    QStringLiteral("-%1 to %1").arg(kStageIndex));
    for (const auto& [field, value] :
         {std::pair{"curriculumVersion", r.curriculumVersion}, std::pair{"metricsVersion", r.metricsVersion},
          std::pair{"appBuildNumber", r.appBuildNumber}, std::pair{"customTextEndCursor", r.customTextEndCursor},
          std::pair{"customTextWordCount", r.customTextWordCount},
          std::pair{"customTextWordsTyped", r.customTextWordsTyped}}) {
        if (auto why = smallNumberBreach(field, value))
            return why;
    }

    // Validity is tested first, as an invalid date has no meaningful order; it shows as an empty
    // value in the message. The comparison is between instants, whatever the date's zone: 01:00 on
    // 1 January 2000 at UTC+2 is still 1999 in UTC and is refused.
    if (!r.date.isValid() || r.date < earliestDate() || r.date > latestDate())
        return past("date", r.date.toUTC().toString(Qt::ISODateWithMs), QStringLiteral("the years 2000 to 9999"));
    return std::nullopt;
}

}  // namespace tavlo::SessionLimits
