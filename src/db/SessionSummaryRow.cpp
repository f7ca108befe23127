#include "model/SessionSummary.h"

#include "db/Row.h"
#include "model/JsonFields.h"
#include "model/PayloadCompression.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace tavlo {
namespace {

// A payload column: perhaps compressed JSON of type T. NULL, bytes that do not
// decompress or decode, and JSON of another shape all give none, silently.
template <typename T>
std::optional<T> payload(const Row& row, const char* column)
{
    const auto bytes = row.optionalBlob(QString::fromLatin1(column));
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(tavloDecompressed(*bytes), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    try {
        return json::decodeAs<T>(value, QString::fromLatin1(column));
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace

SessionSummary SessionSummary::fromRow(const Row& row)
{
    SessionSummary s;
    s.id = row.uuid(QStringLiteral("id"));
    s.date = row.date(QStringLiteral("date"));
    s.duration = row.real(QStringLiteral("duration"));
    s.targetDuration = row.integer(QStringLiteral("targetDuration"));
    s.wpm = row.integer(QStringLiteral("wpm"));
    s.rawWpm = row.integer(QStringLiteral("rawWpm"));
    s.cpm = row.integer(QStringLiteral("cpm"));
    s.accuracy = row.real(QStringLiteral("accuracy"));
    s.consistency = row.real(QStringLiteral("consistency"));
    s.correctChars = row.integer(QStringLiteral("correctChars"));
    s.incorrectChars = row.integer(QStringLiteral("incorrectChars"));
    s.extraChars = row.integer(QStringLiteral("extraChars"));
    s.missedChars = row.integer(QStringLiteral("missedChars"));
    s.language = row.text(QStringLiteral("language"));
    s.layoutId = row.text(QStringLiteral("layoutId"));
    s.wordSetId = row.text(QStringLiteral("wordSetId"));
    s.punctuation = row.boolean(QStringLiteral("punctuation"));
    s.numbers = row.boolean(QStringLiteral("numbers"));
    s.capitals = row.boolean(QStringLiteral("capitals"));
    s.learnGroupIndex = row.optionalInteger(QStringLiteral("learnGroupIndex"));
    s.profileId = row.text(QStringLiteral("profileId"));

    s.errorsByCharacter = payload<CharacterCounts>(row, "errorsByCharacter").value_or(CharacterCounts{});
    s.correctByCharacter = payload<CharacterCounts>(row, "correctByCharacter").value_or(CharacterCounts{});
    s.drilledLetters = payload<QStringList>(row, "drilledLetters").value_or(QStringList{});

    // The per-second history is the largest payload; one letter needs no order.
    if (s.errorsByCharacter.size() >= 2) {
        if (const auto history = payload<QList<CharacterCounts>>(row, "errorsByCharacterHistory")) {
            s.firstErrorOrder = firstErrorOrderOf(*history, std::min<qsizetype>(16, s.errorsByCharacter.size()));
        }
    }
    s.topTypoChips = topTypos(s.errorsByCharacter, s.firstErrorOrder, 3);
    return s;
}

}  // namespace tavlo
