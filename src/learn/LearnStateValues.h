#pragma once

#include "learn/LearnEngineState.h"

namespace tavlo {

// The learn engine's state as plain values, for what drives the text
// generator without an engine: the developer tools, benchmarks and tests.
// Unsynchronised: change it only under the generator's lock, like the engine.
struct LearnStateValues : LearnEngineState {
    QString language = QStringLiteral("en");
    QString layoutId = QStringLiteral("qwerty_en");
    QSet<QString> unlocked;
    qint64 group = 0;
    LearnProgress learnProgress;
    PracticeOverrides overrides;
    SessionTracker tracker;

    QString currentLanguage() const override { return language; }
    QString currentLayoutId() const override { return layoutId; }
    QSet<QString> unlockedLetters() const override { return unlocked; }
    qint64 currentGroupIndex() const override { return group; }
    const LearnProgress& progress() const override { return learnProgress; }
    void setLanguageProgress(const QString& trackKey, const LanguageLearnProgress& track) override
    {
        learnProgress.languageProgress.insert(trackKey, track);
    }
    const PracticeOverrides& practiceEMAOverrides() const override { return overrides; }
    QMap<QString, LetterMastery> takePracticeEMAOverrides(const QString& trackKey) override
    {
        return overrides.take(trackKey);
    }
    const SessionTracker& session() const override { return tracker; }
};

}  // namespace tavlo
