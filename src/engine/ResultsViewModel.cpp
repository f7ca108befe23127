/*
 * Holds what the results screen shows and signals its observers when a value is replaced.
 * setResult is the main entry and sends the progress and a fresh set of figures through their own
 * setters. Because it resets those figures to the stars alone, bests and a delta have to be set
 * after it, not before. The day's values go through setIfChanged and stay quiet on an equal value.
 * The static makeCustomTextProgress touches no model state and works from a result and a text
 * library.
 */
#include "engine/ResultsViewModel.h"

#include "customtext/CustomTextStore.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/Observable.h"
#include "platform/Scheduler.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixer.h"
#include "sound/CelebrationSoundPlayer.h"
#include "sound/StarChimeSoundPlayer.h"

#include <algorithm>

namespace tavlo {

ResultsViewModel::ResultsViewModel(Services services, QObject* parent)
    : QObject(parent), result_(SessionResult::sample())
{
    Scheduler& scheduler = services.scheduler ? *services.scheduler : Scheduler::gui();
    // Without a clock of its own, the model takes the scheduler's, so a scheduler passed in alone
    // also decides the first reference date.
    const Clock& clock = services.clock ? *services.clock : scheduler.clock();
    AudioMixer& mixer = services.mixer ? *services.mixer : AudioMixer::shared();
    referenceDate_ = clock.nowDate();
    // Each player gets its own engine, while both engines are created on the same mixer.
    celebrationPlayer_ = std::make_unique<CelebrationSoundPlayer>(scheduler, AudioEngine::create(mixer));
    starChimePlayer_ = std::make_unique<StarChimeSoundPlayer>(scheduler, AudioEngine::create(mixer));
}

// Defaulted here rather than in the header, where the two player types are only forward-declared
// and unique_ptr could not delete them.
ResultsViewModel::~ResultsViewModel() = default;

void ResultsViewModel::setResult(const SessionResult& result, std::optional<double> stars,
                                 const std::optional<CustomTextResultProgress>& progress)
{
    // Moved before any signal goes out, so a slot that reads `shown` during the signals below
    // already gets the new state.
    shown_.changed();
    result_ = result;
    Q_EMIT resultChanged();
    setCustomTextProgress(progress);
    // The bests and delta of the previous result must not show beside this one.
    PracticeResults figures;
    figures.stars = stars;
    setPracticeResults(figures);
}

void ResultsViewModel::setCustomTextProgress(const std::optional<CustomTextResultProgress>& progress)
{
    customTextProgress_ = progress;
    Q_EMIT customTextProgressChanged();
}

void ResultsViewModel::setPracticeResults(const PracticeResults& results)
{
    practiceResults_ = results;
    Q_EMIT practiceResultsChanged();
}

void ResultsViewModel::setTodayTotalTime(double seconds)
{
    setIfChanged(this, todayTotalTime_, seconds, &ResultsViewModel::todayTotalTimeChanged);
}

void ResultsViewModel::setSessionsToday(qint64 count)
{
    setIfChanged(this, sessionsToday_, count, &ResultsViewModel::sessionsTodayChanged);
}

void ResultsViewModel::setCurrentStreak(qint64 days)
{
    setIfChanged(this, currentStreak_, days, &ResultsViewModel::currentStreakChanged);
}

void ResultsViewModel::setLetterAccuracies(const QMap<QString, double>& accuracies)
{
    setIfChanged(this, letterAccuracies_, accuracies, &ResultsViewModel::letterAccuraciesChanged);
}

void ResultsViewModel::setReferenceDate(const QDateTime& date)
{
    setIfChanged(this, referenceDate_, date, &ResultsViewModel::referenceDateChanged);
}

std::optional<CustomTextResultProgress> ResultsViewModel::makeCustomTextProgress(const SessionResult& result)
{
    return makeCustomTextProgress(result, CustomTextStore::shared());
}

std::optional<CustomTextResultProgress> ResultsViewModel::makeCustomTextProgress(const SessionResult& result,
                                                                                 const CustomTextStore& library)
{
    // The prefix of the word set id alone decides whether this is a custom text; a text missing
    // from the library still gets a progress line.
    if (!result.wordSetId.startsWith(QLatin1String("custom_")))
        return std::nullopt;
    CustomTextResultProgress progress;
    progress.name =
        library.textName(result.wordSetId)
            .value_or(localized(QStringLiteral("wordset.customFallback"), QStringLiteral("Custom Text (unavailable)")));
    // Position 50 of 200 words gives a fraction of 0.25. A count of zero takes the other branch,
    // which avoids the division and leaves the fraction empty. There a missing word tally is
    // estimated, so 57 correct characters make 11 words.
    const std::optional<qint64>& end = result.customTextEndCursor;
    const std::optional<qint64>& count = result.customTextWordCount;
    if (end && count && *count > 0) {
        // Capped: a position past the end reads as the whole text.
        progress.fraction = std::min(1.0, static_cast<double>(*end) / static_cast<double>(*count));
        progress.wordsTyped = result.customTextWordsTyped.value_or(0);
        // Compared on the raw numbers, not on the rounded and capped fraction.
        progress.completed = *end >= *count;
    } else {
        // Five correct characters make a word.
        progress.wordsTyped = result.customTextWordsTyped.value_or(result.correctChars / 5);
    }
    return progress;
}

}  // namespace tavlo
