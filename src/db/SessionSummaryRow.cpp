/*
 * Turns one row of the sessions table into a summary held in memory. Plain columns are copied
 * first, then the per-character payloads are decoded, and the error order and typo chips are
 * derived from those. The order of the steps matters, because later fields are computed from
 * fields already set on the same object.
 */
#include "model/SessionSummary.h"

#include "db/LearnStageRead.h"
#include "db/Row.h"
#include "db/SessionStore.h"

#include <algorithm>

namespace tavlo {

SessionSummary SessionSummary::fromRow(const Row& row)
{
    // Columns are found by name, so their order in the query is free but their names must match
    // these.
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
    // Needs wordSetId set above. The stored index may be null, so it is passed as an optional,
    // with the row beside it.
    s.learnGroupIndex = learnStageOfRow(s.wordSetId, row.optionalInteger(QStringLiteral("learnGroupIndex")), row);
    s.profileId = row.text(QStringLiteral("profileId"));

    s.errorsByCharacter =
        SessionStore::decodePayloadColumn(row, QStringLiteral("errorsByCharacter"), CharacterCounts{});
    s.correctByCharacter =
        SessionStore::decodePayloadColumn(row, QStringLiteral("correctByCharacter"), CharacterCounts{});
    s.drilledLetters = SessionStore::decodePayloadColumn(row, QStringLiteral("drilledLetters"), QStringList{});

    // The per-second history is the largest payload; one letter needs no order.
    if (s.errorsByCharacter.size() >= 2) {
        // Decoded only inside this branch; with fewer than two characters in errorsByCharacter,
        // firstErrorOrder keeps its initial value.
        const auto history = SessionStore::decodePayloadColumn(row, QStringLiteral("errorsByCharacterHistory"),
                                                               QList<CharacterCounts>{});
        // The limit is the number of characters with errors, capped at 16: 5 characters give 5, 40
        // give 16.
        s.firstErrorOrder = firstErrorOrderOf(history, std::min<qsizetype>(16, s.errorsByCharacter.size()));
    }
    // Must come after both errorsByCharacter and firstErrorOrder are final, as it reads them.
    s.topTypoChips = topTypos(s.errorsByCharacter, s.firstErrorOrder, 3);
    return s;
}

}  // namespace tavlo
