#pragma once

#include "model/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tavlo {

// Counts by expected character (its one-character text) or by letter pair.
using CharacterCounts = QMap<QString, qint64>;
// Mean intervals in milliseconds, keyed the same way.
using CharacterTimes = QMap<QString, double>;

// The complete record of one finished (or cancelled and kept) session: built
// when a session ends, stored as a history row and a per-session file, shown
// on the results screen, carried by the export and the cloud mirror. A plain
// value that may cross threads.
struct SessionResult {
    QUuid id;
    QDateTime date;             // the end of the session
    double duration = 0;        // seconds run
    qint64 targetDuration = 0;  // seconds chosen
    qint64 wpm = 0;
    qint64 rawWpm = 0;
    qint64 cpm = 0;
    double accuracy = 0;     // percent
    double consistency = 0;  // 0 to 100
    qint64 correctChars = 0;
    qint64 incorrectChars = 0;
    qint64 extraChars = 0;   // always 0 here, kept in the format
    qint64 missedChars = 0;  // likewise
    // One sample per second of the session.
    QList<double> wpmHistory;
    QList<double> rawHistory;
    QList<qint64> errorHistory;
    QList<CharacterCounts> errorsByCharacterHistory;
    CharacterCounts errorsByCharacter;
    CharacterCounts correctByCharacter;
    CharacterTimes avgTimeByCharacter;
    CharacterCounts bigramCorrect;  // keyed by the lower-case pair
    CharacterCounts bigramTotal;
    CharacterTimes bigramAvgMs;
    QStringList weakLettersAtStart;
    QStringList drilledLetters;
    bool cancelled = false;
    std::optional<qint64> charsBeforeCancel;
    QString language;
    QString layoutId;
    QString wordSetId;  // "learn", "custom_…" or a word set
    bool punctuation = false;
    bool numbers = false;
    bool capitals = false;
    std::optional<qint64> learnGroupIndex;
    std::optional<qint64> curriculumVersion;
    std::optional<QString> curriculumPhaseId;
    std::optional<qint64> metricsVersion;
    std::optional<QString> charCountingMode;
    std::optional<qint64> backspaceCount;
    std::optional<QString> deviceTimeZoneAtStart;
    std::optional<qint64> appBuildNumber;
    std::optional<qint64> customTextEndCursor;
    std::optional<qint64> customTextWordCount;
    std::optional<qint64> customTextWordsTyped;

    // One object keyed by the field names; empty optionals are left out.
    // None when a real is not finite or the date is invalid.
    std::optional<QJsonObject> toJson(json::DateForm form) const;
    // Eighteen keys are required; the lists, maps, flags and wordSetId take
    // their empty value when missing or null; optionals stay absent. A present
    // value of the wrong type fails the whole decode; unknown keys are ignored.
    static std::optional<SessionResult> fromJson(const QJsonObject& object, json::DateForm form);
    static std::optional<SessionResult> fromJson(const QByteArray& bytes, json::DateForm form);

    // Steadiness of the per-second samples, 0 to 100: seconds at 0 drop out,
    // fewer than two samples give 100. Pure; any thread.
    static double computeConsistency(const QList<double>& samples);

    // The example result shown before any session has finished; made once.
    static const SessionResult& sample();

    friend bool operator==(const SessionResult&, const SessionResult&) = default;
};

}  // namespace tavlo
