#pragma once

#include "learn/LearnRecords.h"
#include "model/SessionResult.h"

#include "platform/Source.h"
#include <QDateTime>
#include <QMap>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace tavlo {

class AudioMixer;
class CelebrationSoundPlayer;
class Clock;
class CustomTextStore;
class Scheduler;
class StarChimeSoundPlayer;

// How far a result's session got through the custom text it was typed from.
struct CustomTextResultProgress {
    QString name;
    // 0 to 1; none when the result lacks the end position or the word count.
    std::optional<double> fraction;
    qint64 wordsTyped = 0;
    // The session reached the end of the text.
    bool completed = false;

    friend bool operator==(const CustomTextResultProgress&, const CustomTextResultProgress&) = default;
};

// The figures shown beside a result: a learn session's stars, the personal
// bests it is compared with, and its changes against them.
struct PracticeResults {
    std::optional<double> stars;
    std::optional<qint64> pbWpm;
    std::optional<double> pbAccuracy;
    std::optional<qint64> pbTypos;
    std::optional<LearnSessionDelta> delta;

    friend bool operator==(const PracticeResults&, const PracticeResults&) = default;
};

// What the results model is built with; each missing one is the app's own.
struct ResultsViewModelServices {
    Scheduler* scheduler = nullptr;  // Scheduler::gui(): the chimes' idle stops
    const Clock* clock = nullptr;    // the scheduler's clock: the first reference date
    AudioMixer* mixer = nullptr;     // AudioMixer::shared(): the chimes' engines
};

// The state of the results screen: the result shown, its custom-text
// progress and practice figures, the day's totals and streak, the letter
// accuracies and the day they refer to, and the two chime players the
// results and celebration screens play. It computes none of those figures
// but the custom-text progress of a stored result; the coordinator fills it.
//
// GUI thread. `result`, `customTextProgress` and `practiceResults` notify on
// every assignment, the other observed values only on a real change (a NaN
// always counts as one). `shown` is the result shown as a source: every
// setResult moves it, so a background fill that read it lands only for the
// result it was started for. The mixer must outlive the model.
class ResultsViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavlo::SessionResult result READ result NOTIFY resultChanged)
    Q_PROPERTY(std::optional<tavlo::CustomTextResultProgress> customTextProgress READ customTextProgress WRITE
                   setCustomTextProgress NOTIFY customTextProgressChanged)
    Q_PROPERTY(tavlo::PracticeResults practiceResults READ practiceResults WRITE setPracticeResults NOTIFY
                   practiceResultsChanged)
    Q_PROPERTY(double todayTotalTime READ todayTotalTime WRITE setTodayTotalTime NOTIFY todayTotalTimeChanged)
    Q_PROPERTY(qint64 sessionsToday READ sessionsToday WRITE setSessionsToday NOTIFY sessionsTodayChanged)
    Q_PROPERTY(qint64 currentStreak READ currentStreak WRITE setCurrentStreak NOTIFY currentStreakChanged)
    Q_PROPERTY(QMap<QString, double> letterAccuracies READ letterAccuracies WRITE setLetterAccuracies NOTIFY
                   letterAccuraciesChanged)
    Q_PROPERTY(QDateTime referenceDate READ referenceDate WRITE setReferenceDate NOTIFY referenceDateChanged)

public:
    using Services = ResultsViewModelServices;

    // Shows the example result, refers to now, and makes the celebration
    // player, then the star chime player.
    explicit ResultsViewModel(Services services = {}, QObject* parent = nullptr);
    ~ResultsViewModel() override;

    const SessionResult& result() const { return result_; }
    // Shows `result` with its stars and custom-text progress: moves `shown`
    // first, then replaces the result, the progress and the
    // practice figures (with the stars alone). The day's figures, the letter
    // accuracies and the reference date stay for their own writers.
    void setResult(const SessionResult& result, std::optional<double> stars,
                   const std::optional<CustomTextResultProgress>& progress);

    const std::optional<CustomTextResultProgress>& customTextProgress() const { return customTextProgress_; }
    void setCustomTextProgress(const std::optional<CustomTextResultProgress>& progress);
    const PracticeResults& practiceResults() const { return practiceResults_; }
    void setPracticeResults(const PracticeResults& results);
    // Seconds of the reference day's counted sessions.
    double todayTotalTime() const { return todayTotalTime_; }
    void setTodayTotalTime(double seconds);
    qint64 sessionsToday() const { return sessionsToday_; }
    void setSessionsToday(qint64 count);
    // Days.
    qint64 currentStreak() const { return currentStreak_; }
    void setCurrentStreak(qint64 days);
    // Percent by upper-case letter.
    const QMap<QString, double>& letterAccuracies() const { return letterAccuracies_; }
    void setLetterAccuracies(const QMap<QString, double>& accuracies);
    // The day the totals are for: today for a live result, the session's
    // day for a stored one.
    const QDateTime& referenceDate() const { return referenceDate_; }
    void setReferenceDate(const QDateTime& date);

    // Not observed.
    Source shown() const { return shown_; }

    CelebrationSoundPlayer& celebrationPlayer() const { return *celebrationPlayer_; }
    StarChimeSoundPlayer& starChimePlayer() const { return *starChimePlayer_; }

    // The progress line of a stored result typed from a custom text; none
    // for other word sets. The name is the library's, also for a deleted
    // text or another profile's, else a localized fallback.
    static std::optional<CustomTextResultProgress> makeCustomTextProgress(const SessionResult& result);
    static std::optional<CustomTextResultProgress> makeCustomTextProgress(const SessionResult& result,
                                                                          const CustomTextStore& library);

Q_SIGNALS:
    void resultChanged();
    void customTextProgressChanged();
    void practiceResultsChanged();
    void todayTotalTimeChanged();
    void sessionsTodayChanged();
    void currentStreakChanged();
    void letterAccuraciesChanged();
    void referenceDateChanged();

private:
    SessionResult result_;
    std::optional<CustomTextResultProgress> customTextProgress_;
    PracticeResults practiceResults_;
    double todayTotalTime_ = 0;
    qint64 sessionsToday_ = 0;
    qint64 currentStreak_ = 0;
    QMap<QString, double> letterAccuracies_;
    QDateTime referenceDate_;
    Source shown_;
    std::unique_ptr<CelebrationSoundPlayer> celebrationPlayer_;
    std::unique_ptr<StarChimeSoundPlayer> starChimePlayer_;
};

}  // namespace tavlo
