#pragma once

#include "learn/LearnRecords.h"
#include "model/LearnProgress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// A letter that needs practice, with its moving accuracy (percent).
struct LetterAccuracy {
    QString letter;
    double accuracy = 0;

    bool operator==(const LetterAccuracy&) const = default;
};

// What the learn results screen shows of the session just evaluated: copies
// of the engine's outcome, made once (LearnEngine::makeResultsContext); it
// does not follow later changes of the engine.
struct LearnResultsContext {
    std::optional<QString> unlockMessage;
    std::optional<LearnUnlockKind> unlockKind;
    // The stage number of a `letters` unlock; none for any other.
    std::optional<qint64> unlockedStageNumber;
    std::optional<QString> unlockProgressHint;
    // The weak letters a start would drill now, joined with two spaces.
    std::optional<QString> drillKeys;
    std::optional<FinalTestResult> graduationResult;
    std::optional<double> sessionStars;
    std::optional<double> effectiveAccuracy;
    QStringList weakLetters;
    qint64 drillCount = 0;
    // The stage's bests: a speed below 1 and an accuracy of 0 count as none.
    std::optional<qint64> pbWpm;
    std::optional<qint64> pbTypos;
    std::optional<double> pbAccuracy;
    LearnSessionDelta delta;
    std::optional<QString> stageLabel;  // "Stage 4 of 17"
    QStringList stageNewLetters;
    QStringList stageDrillLetters;
    QList<LetterAccuracy> drillNextWithAccuracy;

    bool operator==(const LearnResultsContext&) const = default;
};

}  // namespace tavlo
