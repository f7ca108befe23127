#pragma once

#include "engine/ResultsViewModel.h"
#include "learn/LearnResultsContext.h"
#include "model/SessionResult.h"
#include "settings/SpeedUnit.h"

#include <QMap>
#include <QString>
#include <optional>

namespace tavlo {

// What the results screen shows: the result and the figures around it, as
// the main window fills them from the results model and the learn engine.
struct ResultsInputs {
    SessionResult result;
    SpeedUnit speedUnit = SpeedUnit::wpm;
    // A learn session just evaluated (not a stored one).
    std::optional<LearnResultsContext> learn;
    // A stored session's stars from its own speed and accuracy.
    std::optional<double> historicalStars;
    PracticeResults practice;
    double todayTotalTime = 0;
    qint64 sessionsToday = 0;
    qint64 currentStreak = 0;
    bool isHistorical = false;
    std::optional<CustomTextResultProgress> customTextProgress;
    // Percent by upper-case letter.
    QMap<QString, double> letterAccuracies;

    // The learn context's delta, else the practice one, else all absent.
    LearnSessionDelta effectiveDelta() const;
    // The learn stars, the practice stars or the stored session's; 0 when none.
    double starValue() const;
    // The learn best speed when present, else the practice one.
    std::optional<qint64> bestSpeed() const;
    std::optional<double> bestAccuracy() const;
    std::optional<qint64> fewestTypos() const;
    // The star value the accuracy colour reads (learn's, else practice's).
    std::optional<double> accuracyStars() const;
};

// The delta sets a personal best: speed up by 1 or more, accuracy up, or
// typos down.
bool setsPersonalBest(const LearnSessionDelta& delta);

}  // namespace tavlo
