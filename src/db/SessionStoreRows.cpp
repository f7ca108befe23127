// The mapping between a SessionResult and one row of `sessions`.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/PayloadJson.h"
#include "db/Row.h"
#include "model/JsonFields.h"
#include "model/PayloadCompression.h"
#include "model/SessionLimits.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tavlo {
namespace {

// Makes a payload column's blob: the value as compact JSON, then compressed. withInflatedBlob and
// decodeText undo the two steps in reverse, so a change to either step here needs its match there.
template <typename T>
QByteArray encodeField(const T& value, const char* name)
{
    QJsonValue json;
    try {
        json = json::encodeAs(value, QString::fromLatin1(name));
    } catch (const json::EncodeError& e) {
        // Rethrown as the store's own error type, so that callers of encodePayload need not know
        // the JSON layer's.
        throw SessionStore::EncodingError(e.message.toStdString());
    }
    // A QJsonDocument holds an array or an object at its top, nothing else. T must therefore
    // encode to one of the two: a bare number or string would go through toObject and be stored as
    // an empty object.
    const QJsonDocument document = json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
    return tavloCompressed(document.toJson(QJsonDocument::Compact));
}

// Payloads inflate into one buffer per thread rather than a new array each;
// a buffer grown past this for an unusual payload is let go after it.
constexpr qsizetype kLargestKeptInflateBuffer = 256 * 1024;

// A payload column's blob inflated, handed to `read` as a view, and the
// thread's buffer trimmed after; `read` gets the blob itself too (the view
// may be of it). None when the column is missing or not a blob.
template <typename Read>
auto withInflatedBlob(const Row& row, const QString& column, Read read)
    -> std::optional<decltype(read(QByteArrayView(), QByteArray()))>
{
    // Row::blob would also take text; a text payload is not ours to read.
    const SqlValue* value = row.value(column);
    // A NULL column ends here as well, since its type is not blob; the caller then puts its
    // default in place.
    if (!value || value->type() != SqlValue::Type::blob)
        return std::nullopt;
    // As a local of a template, the buffer exists once per thread for each type of Read, so reads
    // of different payload types on one thread do not share it.
    thread_local QByteArray buffer;
    const QByteArray& blob = value->blobValue();
    // The result has to own its data. The view may point into the buffer, which is released just
    // below or overwritten by the next payload, so a `read` that returned a view would leave it
    // dangling.
    auto result = read(tavloDecompressedInto(blob, buffer, SessionLimits::decodedBound(blob.size())), blob);
    // The limit is 262,144 bytes: a buffer of exactly that size is kept for the next payload, one
    // byte more and it is freed.
    if (buffer.size() > kLargestKeptInflateBuffer)
        buffer = QByteArray();
    return result;
}

// Parses inflated JSON in up to two steps: a direct reader where T has one, then the general
// document. A direct reader that refuses the text is no failure, it just leaves the text to the
// document; the default is returned when that fails too. Lists of numbers and lists of maps have
// no direct reader and start at the document.
template <typename T>
T decodeText(QByteArrayView text, const QByteArray& blob, const QString& column, const T& defaultValue)
{
    // The statistics' maps and letter lists skip the document in between.
    if constexpr (std::is_same_v<T, CharacterCounts>) {
        if (auto counts = PayloadJson::readCountsObject(text))
            return std::move(*counts);
    } else if constexpr (std::is_same_v<T, CharacterTimes>) {
        if (auto times = PayloadJson::readTimesObject(text))
            return std::move(*times);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        if (auto texts = PayloadJson::readTextArray(text))
            return std::move(*texts);
    }
    QJsonParseError error;
    // fromJson wants a QByteArray. When the view starts at the blob's own first byte, the text is
    // the blob itself, which is passed on without a copy; text in the inflate buffer has to be
    // copied out first.
    const QJsonDocument document =
        QJsonDocument::fromJson(text.data() == blob.constData() ? blob : text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !(document.isArray() || document.isObject()))
        return defaultValue;
    const QJsonValue json = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    try {
        return json::decodeAs<T>(json, column);
    } catch (const json::DecodeError&) {
        // JSON that is well formed but of the wrong shape for T, such as an object where a list is
        // expected, is treated like unreadable text: one bad payload costs its own field and not
        // the whole session.
        return defaultValue;
    }
}

// The default comes back in two ways: from value_or when the column is missing or not a blob, and
// from decodeText when the text cannot be read. A caller cannot tell either from a stored value
// equal to the default.
template <typename T>
T decodePayload(const Row& row, const QString& column, const T& defaultValue)
{
    return withInflatedBlob(row, column,
                            [&](QByteArrayView text, const QByteArray& blob) {
                                return decodeText(text, blob, column, defaultValue);
                            })
        .value_or(defaultValue);
}

// The entries of a map column, through the map when the direct reader
// refuses the text, so they never differ from the map's.
template <typename Entries, typename Map, typename ReadEntries>
Entries decodeEntries(const Row& row, const QString& column, ReadEntries readEntries)
{
    return withInflatedBlob(row, column,
                            [&](QByteArrayView text, const QByteArray& blob) {
                                if (auto entries = readEntries(text))
                                    return std::move(*entries);
                                // Text that the map cannot read either gives the empty Map, and so
                                // an empty list of entries.
                                const Map map = decodeText(text, blob, column, Map{});
                                Entries entries;
                                entries.reserve(map.size());
                                for (auto it = map.cbegin(); it != map.cend(); ++it)
                                    entries.emplaceBack(it.key(), it.value());
                                return entries;
                            })
        .value_or(Entries{});
}

// OR REPLACE makes SQLite delete a row that clashes on a unique key and insert this one in its
// place. It is no update: a table column not listed here would fall back to its default whenever a
// session is written again.
const QString kInsertSession = QStringLiteral(
    "INSERT OR REPLACE INTO sessions\n"
    "(id, date, duration, targetDuration, wpm, rawWpm, cpm,\n"
    " accuracy, consistency, correctChars, incorrectChars, extraChars, missedChars,\n"
    " language, layoutId, wordSetId, punctuation, numbers, capitals,\n"
    " learnGroupIndex, wpmHistory, rawHistory, errorHistory, errorsByCharacter,\n"
    " correctByCharacter, avgTimeByCharacter,\n"
    " bigramCorrect, bigramTotal, bigramAvgMs,\n"
    " weakLettersAtStart, drilledLetters,\n"
    " cancelled, charsBeforeCancel,\n"
    " errorsByCharacterHistory,\n"
    " curriculumVersion, curriculumPhaseId, metricsVersion, charCountingMode,\n"
    " backspaceCount, deviceTimeZoneAtStart, appBuildNumber,\n"
    " profileId)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?)");

}  // namespace

// Encodes the twelve payload fields without a Connection, so this work can be done before the
// database is held for writing. The first field that fails throws EncodingError and no partial
// payload is returned. The result belongs with the same SessionResult when it goes to
// insertSessionRow.
SessionStore::SessionPayload SessionStore::encodePayload(const SessionResult& r)
{
    SessionPayload p;
    p.wpm = encodeField(r.wpmHistory, "wpmHistory");
    p.raw = encodeField(r.rawHistory, "rawHistory");
    p.error = encodeField(r.errorHistory, "errorHistory");
    p.errCharHistory = encodeField(r.errorsByCharacterHistory, "errorsByCharacterHistory");
    p.errChar = encodeField(r.errorsByCharacter, "errorsByCharacter");
    p.correctChar = encodeField(r.correctByCharacter, "correctByCharacter");
    p.avgTimeChar = encodeField(r.avgTimeByCharacter, "avgTimeByCharacter");
    p.bigramCorrect = encodeField(r.bigramCorrect, "bigramCorrect");
    p.bigramTotal = encodeField(r.bigramTotal, "bigramTotal");
    p.bigramAvg = encodeField(r.bigramAvgMs, "bigramAvgMs");
    p.weakLetters = encodeField(r.weakLettersAtStart, "weakLettersAtStart");
    p.drilledLetters = encodeField(r.drilledLetters, "drilledLetters");
    return p;
}

// Takes the plain figures from r and the blobs from p, and nothing here checks that p was encoded
// from r: a mismatched pair would store one session's figures with another's histories. The call
// does not judge the session limits or recompute daily stats.
void SessionStore::insertSessionRow(const SessionResult& r, const SessionPayload& p,
                                    const std::optional<QString>& profileId, Connection& db) const
{
    // Values bind by position: 42 columns, 42 marks and 42 values in the same order.
    // p.errCharHistory is the 34th, after charsBeforeCancel, and not beside p.errChar, the 24th. A
    // new column has to be added at the same place in all three lists, or later values land in the
    // wrong columns.
    db.execute(kInsertSession, {r.id,
                                r.date,
                                r.duration,
                                r.targetDuration,
                                r.wpm,
                                r.rawWpm,
                                r.cpm,
                                r.accuracy,
                                r.consistency,
                                r.correctChars,
                                r.incorrectChars,
                                r.extraChars,
                                r.missedChars,
                                r.language,
                                r.layoutId,
                                r.wordSetId,
                                r.punctuation,
                                r.numbers,
                                r.capitals,
                                r.learnGroupIndex,
                                p.wpm,
                                p.raw,
                                p.error,
                                p.errChar,
                                p.correctChar,
                                p.avgTimeChar,
                                p.bigramCorrect,
                                p.bigramTotal,
                                p.bigramAvg,
                                p.weakLetters,
                                p.drilledLetters,
                                r.cancelled,
                                r.charsBeforeCancel,
                                p.errCharHistory,
                                r.curriculumVersion,
                                r.curriculumPhaseId,
                                r.metricsVersion,
                                r.charCountingMode,
                                r.backspaceCount,
                                r.deviceTimeZoneAtStart,
                                r.appBuildNumber,
                                profileOrCurrent(profileId)});
}

// Rebuilds a session from a full row of the table. The two kinds of column fail differently: an
// unreadable payload becomes an empty collection, while a plain column is read with no fallback,
// so callers should expect an exception, as leaveOutSessionsPastLimits does. The profile is not
// part of the result; a caller that needs it reads profileId from the row.
SessionResult SessionStore::decodeSessionResult(const Row& row)
{
    auto column = [](const char* name) { return QString::fromLatin1(name); };
    SessionResult r;
    // The last argument does two jobs: its type picks the overload, and its value is what the
    // field gets when the payload cannot be read.
    r.wpmHistory = decodePayloadColumn(row, column("wpmHistory"), QList<double>{});
    r.rawHistory = decodePayloadColumn(row, column("rawHistory"), QList<double>{});
    r.errorHistory = decodePayloadColumn(row, column("errorHistory"), QList<qint64>{});
    r.errorsByCharacterHistory = decodePayloadColumn(row, column("errorsByCharacterHistory"), QList<CharacterCounts>{});
    r.errorsByCharacter = decodePayloadColumn(row, column("errorsByCharacter"), CharacterCounts{});
    r.correctByCharacter = decodePayloadColumn(row, column("correctByCharacter"), CharacterCounts{});
    r.avgTimeByCharacter = decodePayloadColumn(row, column("avgTimeByCharacter"), CharacterTimes{});
    r.bigramCorrect = decodePayloadColumn(row, column("bigramCorrect"), CharacterCounts{});
    r.bigramTotal = decodePayloadColumn(row, column("bigramTotal"), CharacterCounts{});
    r.bigramAvgMs = decodePayloadColumn(row, column("bigramAvgMs"), CharacterTimes{});
    r.weakLettersAtStart = decodePayloadColumn(row, column("weakLettersAtStart"), QStringList{});
    r.drilledLetters = decodePayloadColumn(row, column("drilledLetters"), QStringList{});

    // NULL counts as not cancelled, in line with the COALESCE(cancelled, 0) = 0 of the
    // personal-best queries.
    r.cancelled = row.optionalBoolean(column("cancelled")).value_or(false);
    r.charsBeforeCancel = row.optionalInteger(column("charsBeforeCancel"));
    r.id = row.uuid(column("id"));

    r.date = row.date(column("date"));
    r.duration = row.real(column("duration"));
    r.targetDuration = row.integer(column("targetDuration"));
    r.wpm = row.integer(column("wpm"));
    r.rawWpm = row.integer(column("rawWpm"));
    r.cpm = row.integer(column("cpm"));
    r.accuracy = row.real(column("accuracy"));
    r.consistency = row.real(column("consistency"));
    r.correctChars = row.integer(column("correctChars"));
    r.incorrectChars = row.integer(column("incorrectChars"));
    r.extraChars = row.integer(column("extraChars"));
    r.missedChars = row.integer(column("missedChars"));
    r.language = row.text(column("language"));
    r.layoutId = row.text(column("layoutId"));
    r.wordSetId = row.text(column("wordSetId"));
    r.punctuation = row.boolean(column("punctuation"));
    r.numbers = row.boolean(column("numbers"));
    r.capitals = row.boolean(column("capitals"));

    // These stay none when the column is NULL, so a figure that was not recorded remains distinct
    // from a recorded zero, for example in backspaceCount.
    r.learnGroupIndex = row.optionalInteger(column("learnGroupIndex"));
    r.curriculumVersion = row.optionalInteger(column("curriculumVersion"));
    r.curriculumPhaseId = row.optionalText(column("curriculumPhaseId"));
    r.metricsVersion = row.optionalInteger(column("metricsVersion"));
    r.charCountingMode = row.optionalText(column("charCountingMode"));
    r.backspaceCount = row.optionalInteger(column("backspaceCount"));
    r.deviceTimeZoneAtStart = row.optionalText(column("deviceTimeZoneAtStart"));
    r.appBuildNumber = row.optionalInteger(column("appBuildNumber"));
    return r;
}

// The decoding templates are local to this source file, so these overloads are the way in from
// elsewhere, one for each payload type. A new payload type needs its own overload, and may have a
// direct reader added in decodeText.
CharacterCounts SessionStore::decodePayloadColumn(const Row& row, const QString& column,
                                                  const CharacterCounts& defaultValue)
{
    return decodePayload(row, column, defaultValue);
}

CharacterTimes SessionStore::decodePayloadColumn(const Row& row, const QString& column,
                                                 const CharacterTimes& defaultValue)
{
    return decodePayload(row, column, defaultValue);
}

// Serves weakLettersAtStart and drilledLetters, through the direct text-array reader first.
QStringList SessionStore::decodePayloadColumn(const Row& row, const QString& column, const QStringList& defaultValue)
{
    return decodePayload(row, column, defaultValue);
}

QList<double> SessionStore::decodePayloadColumn(const Row& row, const QString& column,
                                                const QList<double>& defaultValue)
{
    return decodePayload(row, column, defaultValue);
}

// Kept apart from the list of doubles so that counts such as errorHistory are decoded as whole
// numbers.
QList<qint64> SessionStore::decodePayloadColumn(const Row& row, const QString& column,
                                                const QList<qint64>& defaultValue)
{
    return decodePayload(row, column, defaultValue);
}

// The direct counts reader takes a single map, so this list of maps is decoded through the JSON
// document.
QList<QMap<QString, qint64>> SessionStore::decodePayloadColumn(const Row& row, const QString& column,
                                                               const QList<CharacterCounts>& defaultValue)
{
    return decodePayload(row, column, defaultValue);
}

}  // namespace tavlo

namespace tavlo {

// For callers that walk the pairs and need no lookup: {"a":3,"b":1} becomes the entries (a, 3) and
// (b, 1), with no map built when the direct reader accepts the text. A missing column gives an
// empty list, the same as a stored empty map.
SessionStore::CountEntries SessionStore::decodeCountEntries(const Row& row, const QString& column)
{
    return decodeEntries<CountEntries, CharacterCounts>(row, column, PayloadJson::readCountEntries);
}

// Works as decodeCountEntries does, with the times reader and CharacterTimes as the map to fall
// back on.
SessionStore::TimeEntries SessionStore::decodeTimeEntries(const Row& row, const QString& column)
{
    return decodeEntries<TimeEntries, CharacterTimes>(row, column, PayloadJson::readTimeEntries);
}

}  // namespace tavlo
