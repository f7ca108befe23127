#pragma once

#include "model/JsonCoding.h"
#include "model/SessionResult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tavlo {

class Row;

// One row of the session history as the statistics read it: the headline
// figures of a stored session, what it practised, its per-character counts,
// and two values derived while the row is read. A plain value that may
// cross threads.
struct SessionSummary {
    QUuid id;
    QDateTime date;
    double duration = 0;
    qint64 targetDuration = 0;
    qint64 wpm = 0;
    qint64 rawWpm = 0;
    qint64 cpm = 0;
    double accuracy = 0;
    double consistency = 0;
    qint64 correctChars = 0;
    qint64 incorrectChars = 0;
    qint64 extraChars = 0;
    qint64 missedChars = 0;
    QString language;
    QString layoutId;
    QString wordSetId;
    bool punctuation = false;
    bool numbers = false;
    bool capitals = false;
    std::optional<qint64> learnGroupIndex;
    CharacterCounts errorsByCharacter;
    CharacterCounts correctByCharacter;
    QStringList drilledLetters;
    // Letters in the order the session first mistyped them (derived).
    QStringList firstErrorOrder;
    QString profileId;
    // Up to three letters with the most mistakes (derived).
    QStringList topTypoChips;

    // Reads one row with the columns of the history queries. An id that is
    // not a UUID throws DatabaseError (code 1, "Invalid UUID: <text>"); a
    // missing, NULL or mistyped required column throws RowDecodingError; a
    // payload column that is NULL or does not decode gives its empty value.
    // Defined with the database code.
    static SessionSummary fromRow(const Row& row);

    // All 26 keys; learnGroupIndex only when present. None when a real is not
    // finite or the date is invalid.
    std::optional<QJsonObject> toJson(json::DateForm form) const;
    // Every key but learnGroupIndex is required; the derived lists are taken
    // as they stand.
    static std::optional<SessionSummary> fromJson(const QJsonObject& object, json::DateForm form);

    // The letters of one session's per-second error maps in the order they
    // were first mistyped; counts below 1 do not count.
    static QStringList firstErrorOrderOf(const QList<CharacterCounts>& secondsOfErrors, qsizetype reserve = 0);
    // The letters of `errorCounts` ranked by count (larger first), then by
    // position in `firstErrorOrder` (letters outside it last), then by text;
    // at most `limit`.
    static QStringList topTypos(const CharacterCounts& errorCounts, const QStringList& firstErrorOrder,
                                qsizetype limit);

    // What the session practised, for history rows. GUI thread.
    QString contentLabel() const;
    // "<language name> · <layout name>". GUI thread.
    QString languageLayoutLabel() const;

    friend bool operator==(const SessionSummary&, const SessionSummary&) = default;
};

}  // namespace tavlo
