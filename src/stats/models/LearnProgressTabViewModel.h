#pragma once

#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/PhysicalLayout.h"
#include "model/LearnProgress.h"
#include "model/LearnStageHeatBundle.h"
#include "platform/Calendar.h"
#include "platform/JobRunner.h"
#include "platform/Jobs.h"
#include "stats/models/HistoryPaging.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/LanguageLayoutIndex.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/ProfileLoader.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

namespace tavlo {

using LetterFigures = QMap<QString, double>;
using OptionalLearnProgress = std::optional<LearnProgress>;
using OptionalLayoutDefinition = std::optional<KeyboardLayoutDefinition>;
using OptionalLanguageProgress = std::optional<LanguageLearnProgress>;

// The Learn tab: the profile's learn sessions as the window model hands them
// over, with the unfiltered figures of the profile loader; a language and a
// layout filter offered from those sessions; the figures, stage bests and
// chart of the sessions that pass both; the paged learn history
// (`learnHistory`); and the key heat of one course stage, memoised until the
// next recomputation.
//
// GUI thread; the history reads and `requestLearnFilters` (a filter change)
// run on workers, the rest is synchronous. Numbers,
// lists of texts and optional texts notify only on a change (a NaN always
// counts as one), `filteredLearnStageStats` and the letter maps when the map
// differs; session lists, chart data and entries, `learnProgress`,
// `layoutDefinition` and `layoutProvider` on every assignment.
class LearnProgressTabViewModel final : public QObject {
    Q_OBJECT

public:
    // The bests of one course stage among the filtered sessions.
    struct LearnStageStats {
        qint64 bestWpm = 0;
        double bestAccuracy = 0;          // percent
        double bestStars = 0;             // 1 to 5 in half steps
        std::optional<qint64> bestTypos;  // fewest incorrect characters
        // The accuracy of the fastest session (of those, the most accurate),
        // shown beside its speed as that one session's pair.
        double bestWpmAccuracy = 0;
        friend bool operator==(const LearnStageStats&, const LearnStageStats&) = default;
    };
    using StageStatsMap = QMap<qint64, LearnStageStats>;

    struct StageFocusKeysKey {
        qint64 stage = 0;
        QString language;
        friend bool operator==(const StageFocusKeysKey&, const StageFocusKeysKey&) = default;
    };
    struct StageHeatDataKey {
        qint64 stage = 0;
        QString language;
        QString layout;
        friend bool operator==(const StageHeatDataKey&, const StageHeatDataKey&) = default;
    };

    struct FinalTestStatus {
        bool passed = false;
        bool honors = false;
        bool perfect = false;
        friend bool operator==(const FinalTestStatus&, const FinalTestStatus&) = default;
    };

    // A track's letters from the learn progress: share of correct keystrokes
    // (0 to 1) and attempts.
    struct LifetimeAccuracy {
        QMap<QString, double> accuracy;
        QMap<QString, qint64> counts;
        friend bool operator==(const LifetimeAccuracy&, const LifetimeAccuracy&) = default;
    };

    struct Dependencies {
        const JobRunner* runner = nullptr;   // JobRunner::shared()
        std::function<Calendar()> calendar;  // Calendar::current, asked at every computation
    };

private:
    Q_PROPERTY(tavlo::OptionalLearnProgress learnProgress READ learnProgress WRITE setLearnProgress NOTIFY
                   learnProgressChanged)
    Q_PROPERTY(tavlo::OptionalLayoutDefinition layoutDefinition READ layoutDefinition WRITE setLayoutDefinition NOTIFY
                   layoutDefinitionChanged)
    Q_PROPERTY(tavlo::KeyboardLayoutProvider* layoutProvider READ layoutProvider WRITE setLayoutProvider NOTIFY
                   layoutProviderChanged)
    Q_PROPERTY(
        tavlo::PhysicalLayout physicalLayout READ physicalLayout WRITE setPhysicalLayout NOTIFY physicalLayoutChanged)
    Q_PROPERTY(
        tavlo::StatsSessionList learnSessions READ learnSessions WRITE setLearnSessions NOTIFY learnSessionsChanged)
    Q_PROPERTY(
        qint64 totalLearnSessions READ totalLearnSessions WRITE setTotalLearnSessions NOTIFY totalLearnSessionsChanged)
    Q_PROPERTY(double avgLearnStars READ avgLearnStars WRITE setAvgLearnStars NOTIFY avgLearnStarsChanged)
    Q_PROPERTY(double totalLearnTime READ totalLearnTime WRITE setTotalLearnTime NOTIFY totalLearnTimeChanged)
    Q_PROPERTY(tavlo::LetterFigures learnAccuracyByLetter READ learnAccuracyByLetter WRITE setLearnAccuracyByLetter
                   NOTIFY learnAccuracyByLetterChanged)
    Q_PROPERTY(tavlo::LetterFigures learnSpeedByLetter READ learnSpeedByLetter WRITE setLearnSpeedByLetter NOTIFY
                   learnSpeedByLetterChanged)
    Q_PROPERTY(QStringList learnAvailableLanguages READ learnAvailableLanguages NOTIFY learnAvailableLanguagesChanged)
    Q_PROPERTY(QStringList learnAvailableLayouts READ learnAvailableLayouts NOTIFY learnAvailableLayoutsChanged)
    Q_PROPERTY(std::optional<QString> learnLanguageFilter READ learnLanguageFilter WRITE setLearnLanguageFilter NOTIFY
                   learnLanguageFilterChanged)
    Q_PROPERTY(std::optional<QString> learnLayoutFilter READ learnLayoutFilter WRITE setLearnLayoutFilter NOTIFY
                   learnLayoutFilterChanged)
    Q_PROPERTY(
        tavlo::LearnHistoryStore* learnHistory READ learnHistory WRITE setLearnHistory NOTIFY learnHistoryChanged)
    Q_PROPERTY(
        tavlo::StatsSessionList filteredLearnSessions READ filteredLearnSessions NOTIFY filteredLearnSessionsChanged)
    Q_PROPERTY(
        qint64 filteredTotalLearnSessions READ filteredTotalLearnSessions NOTIFY filteredTotalLearnSessionsChanged)
    Q_PROPERTY(double filteredTotalLearnTime READ filteredTotalLearnTime NOTIFY filteredTotalLearnTimeChanged)
    Q_PROPERTY(double filteredAvgLearnStars READ filteredAvgLearnStars NOTIFY filteredAvgLearnStarsChanged)
    Q_PROPERTY(qint64 filteredLearnBestWpm READ filteredLearnBestWpm NOTIFY filteredLearnBestWpmChanged)
    Q_PROPERTY(double filteredLearnAvgWpm READ filteredLearnAvgWpm NOTIFY filteredLearnAvgWpmChanged)
    Q_PROPERTY(double filteredLearnAvgAccuracy READ filteredLearnAvgAccuracy NOTIFY filteredLearnAvgAccuracyChanged)
    Q_PROPERTY(tavlo::OptionalChartData filteredLearnChartData READ filteredLearnChartData NOTIFY
                   filteredLearnChartDataChanged)
    Q_PROPERTY(tavlo::ChartEntryList filteredLearnChartEntries READ filteredLearnChartEntries NOTIFY
                   filteredLearnChartEntriesChanged)
    Q_PROPERTY(tavlo::LearnProgressTabViewModel::StageStatsMap filteredLearnStageStats READ filteredLearnStageStats
                   NOTIFY filteredLearnStageStatsChanged)
    // Derived at every read.
    Q_PROPERTY(tavlo::OptionalLanguageProgress selectedLanguageProgress READ selectedLanguageProgress NOTIFY
                   selectedLanguageProgressChanged)
    Q_PROPERTY(tavlo::LearnProgressTabViewModel::FinalTestStatus finalTestStatus READ finalTestStatus NOTIFY
                   finalTestStatusChanged)

public:
    explicit LearnProgressTabViewModel(QObject* parent = nullptr);
    explicit LearnProgressTabViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~LearnProgressTabViewModel() override;

    // The history's store, assigned by the window model; not observed.
    SessionStore* sessionStore() const { return sessionStore_; }
    void setSessionStore(SessionStore* store) { sessionStore_ = store; }

    const OptionalLearnProgress& learnProgress() const { return learnProgress_; }
    // Notifies and empties the stage caches, every time.
    void setLearnProgress(const OptionalLearnProgress& progress);
    const OptionalLayoutDefinition& layoutDefinition() const { return layoutDefinition_; }
    void setLayoutDefinition(const OptionalLayoutDefinition& definition);
    KeyboardLayoutProvider* layoutProvider() const { return layoutProvider_; }
    // Notifies and empties the stage caches, every time.
    void setLayoutProvider(KeyboardLayoutProvider* provider);
    PhysicalLayout physicalLayout() const { return physicalLayout_; }
    // Notifies on a change; empties the stage caches every time.
    void setPhysicalLayout(PhysicalLayout layout);
    // Newest first.
    const StatsSessionList& learnSessions() const { return learnSessions_; }
    void setLearnSessions(const StatsSessionList& sessions);
    // With their languages and layouts counted already (on a worker).
    void setLearnSessions(const StatsSessionList& sessions, LanguageLayoutIndex index);
    qint64 totalLearnSessions() const { return totalLearnSessions_; }
    void setTotalLearnSessions(qint64 count);
    double avgLearnStars() const { return avgLearnStars_; }
    void setAvgLearnStars(double stars);
    double totalLearnTime() const { return totalLearnTime_; }
    void setTotalLearnTime(double seconds);
    // Percent.
    const LetterFigures& learnAccuracyByLetter() const { return learnAccuracyByLetter_; }
    void setLearnAccuracyByLetter(const LetterFigures& accuracy);
    // Milliseconds per keystroke.
    const LetterFigures& learnSpeedByLetter() const { return learnSpeedByLetter_; }
    void setLearnSpeedByLetter(const LetterFigures& speed);
    const QStringList& learnAvailableLanguages() const { return learnAvailableLanguages_; }
    const QStringList& learnAvailableLayouts() const { return learnAvailableLayouts_; }
    const std::optional<QString>& learnLanguageFilter() const { return learnLanguageFilter_; }
    void setLearnLanguageFilter(const std::optional<QString>& language);
    const std::optional<QString>& learnLayoutFilter() const { return learnLayoutFilter_; }
    void setLearnLayoutFilter(const std::optional<QString>& layoutId);
    LearnHistoryStore* learnHistory() const { return learnHistory_; }
    // Another store replaces the history; null is refused.
    void setLearnHistory(LearnHistoryStore* store);
    const StatsSessionList& filteredLearnSessions() const { return filteredLearnSessions_; }
    qint64 filteredTotalLearnSessions() const { return filteredTotalLearnSessions_; }
    double filteredTotalLearnTime() const { return filteredTotalLearnTime_; }
    double filteredAvgLearnStars() const { return filteredAvgLearnStars_; }
    qint64 filteredLearnBestWpm() const { return filteredLearnBestWpm_; }
    double filteredLearnAvgWpm() const { return filteredLearnAvgWpm_; }
    double filteredLearnAvgAccuracy() const { return filteredLearnAvgAccuracy_; }
    const OptionalChartData& filteredLearnChartData() const { return filteredLearnChartData_; }
    // Oldest first.
    const ChartEntryList& filteredLearnChartEntries() const { return filteredLearnChartEntries_; }
    const StageStatsMap& filteredLearnStageStats() const { return filteredLearnStageStats_; }

    // Offers the languages of the learn sessions and picks the filter: the
    // preferred one when offered, else the current one when still offered,
    // else the first; then the layouts the same way.
    // `onWorker`: the filtered figures come through requestLearnFilters.
    enum class FiguresTiming { now, onWorker };
    void refreshLearnLanguages(const std::optional<QString>& preferredLanguage,
                               const std::optional<QString>& preferredLayout,
                               FiguresTiming timing = FiguresTiming::now);
    void refreshLearnLayouts(const std::optional<QString>& preferredLayout, FiguresTiming timing = FiguresTiming::now);
    // Filters the sessions and computes their figures on the spot.
    void applyLearnFilters();
    // The same on a worker, applied in one step on the GUI thread; until
    // then the previous figures stay. A newer request (or an immediate
    // recomputation) supersedes it: its result is dropped.
    void requestLearnFilters();
    bool matchesLearnFilters(const SessionStore::StatsSession& session) const;
    // The track of the language filter on the layout filter (the language's
    // course layout without one); none without a language filter or progress.
    OptionalLanguageProgress selectedLanguageProgress() const;
    // Over the filtered final-test sessions; each flag on its own.
    FinalTestStatus finalTestStatus() const;
    // Takes a deleted session out of the tab and its history, and asks for
    // the figures without it on a worker; returns it when it was a learn
    // session of the tab.
    std::optional<SessionStore::StatsSession> removeLearnSession(const QUuid& id);

    // The learn history (first page, next page).
    void reloadLearnHistory();
    void loadNextLearnHistoryPage();

    // ---- Stage heat, memoised until the next invalidation. An absent layout
    // is the layout filter, else the language's course layout.
    void invalidateStageHeatCaches();
    // By "<stage>|<language>|<layout>"; not observed.
    const QHash<QString, LearnStageHeatBundle>& stageHeatBundleCache() const { return stageHeatBundleCache_; }
    LearnStageHeatBundle stageHeatBundle(qint64 stage, const QString& language,
                                         const std::optional<QString>& layout = std::nullopt);
    // Per character: share of correct keystrokes, keystrokes; with "shift".
    QMap<QString, double> stageHeatData(qint64 stage, const QString& language,
                                        const std::optional<QString>& layout = std::nullopt);
    QMap<QString, qint64> stageSampleCounts(qint64 stage, const QString& language,
                                            const std::optional<QString>& layout = std::nullopt);
    void computeStageHeat(qint64 stage, const QString& language, const std::optional<QString>& layout = std::nullopt);
    LifetimeAccuracy lifetimeAccuracy(const QString& language, const std::optional<QString>& layout = std::nullopt);
    QMap<QString, qint64> lifetimeDrillCounts(const QString& language,
                                              const std::optional<QString>& layout = std::nullopt);
    QSet<QString> stageFocusKeys(qint64 stage, const QString& language);
    // The characters some key prints only with Shift, in NFC; kept for the
    // model's life per definition and shape.
    QSet<QString> shiftRequiredCharacters(const KeyboardLayoutDefinition& definition);
    std::optional<KeyboardLayoutDefinition> stageLayoutDefinition(qint64 stage, bool skipSessionLayout,
                                                                  const std::optional<QString>& language);

Q_SIGNALS:
    void learnProgressChanged();
    void layoutDefinitionChanged();
    void layoutProviderChanged();
    void physicalLayoutChanged();
    void learnSessionsChanged();
    void totalLearnSessionsChanged();
    void avgLearnStarsChanged();
    void totalLearnTimeChanged();
    void learnAccuracyByLetterChanged();
    void learnSpeedByLetterChanged();
    void learnAvailableLanguagesChanged();
    void learnAvailableLayoutsChanged();
    void learnLanguageFilterChanged();
    void learnLayoutFilterChanged();
    void learnHistoryChanged();
    void filteredLearnSessionsChanged();
    void filteredTotalLearnSessionsChanged();
    void filteredTotalLearnTimeChanged();
    void filteredAvgLearnStarsChanged();
    void filteredLearnBestWpmChanged();
    void filteredLearnAvgWpmChanged();
    void filteredLearnAvgAccuracyChanged();
    void filteredLearnChartDataChanged();
    void filteredLearnChartEntriesChanged();
    void filteredLearnStageStatsChanged();
    // Whenever an input of the derived values notifies.
    void selectedLanguageProgressChanged();
    void finalTestStatusChanged();

public:
    // What a filter change derives from the sessions; any thread.
    struct Figures {
        StatsSessionList filtered;
        qint64 totalSessions = 0;
        double totalTime = 0;
        qint64 bestWpm = 0;
        double avgWpm = 0;
        double avgAccuracy = 0;
        double avgStars = 0;
        StageStatsMap stages;
        OptionalChartData chartData;
        ChartEntryList chartEntries;
    };
    static Figures computeFigures(const StatsSessionList& sessions, const std::optional<QString>& language,
                                  const std::optional<QString>& layout, const OptionalLanguageProgress& progress,
                                  const Calendar& calendar);

private:
    void applyFigures(Figures figures);
    QString resolveLayout(const QString& language, const std::optional<QString>& layout) const;
    // Adds the "shift" entry over the characters `layoutId` prints only
    // with Shift (with a layout provider only).
    void addShiftEntry(QMap<QString, double>& values, QMap<QString, qint64>& counts, const QString& layoutId);
    void setAvailableLanguages(const QStringList& languages);
    void setAvailableLayouts(const QStringList& layouts);

    const JobRunner& runner_;
    std::function<Calendar()> calendar_;

    QPointer<SessionStore> sessionStore_;
    OptionalLearnProgress learnProgress_;
    OptionalLayoutDefinition layoutDefinition_;
    QPointer<KeyboardLayoutProvider> layoutProvider_;
    PhysicalLayout physicalLayout_ = PhysicalLayout::ansi;
    QHash<std::pair<QString, PhysicalLayout>, QSet<QString>> shiftRequiredCache_;
    QHash<StageHeatDataKey, QMap<QString, double>> stageHeatDataCache_;
    QHash<StageHeatDataKey, QMap<QString, qint64>> stageSampleCountsCache_;
    QHash<StageFocusKeysKey, QSet<QString>> stageFocusKeysCache_;
    QHash<QString, QMap<QString, qint64>> lifetimeDrillCountsCache_;
    QHash<QString, LifetimeAccuracy> lifetimeAccuracyCache_;
    QHash<QString, LearnStageHeatBundle> stageHeatBundleCache_;
    StatsSessionList learnSessions_;
    LanguageLayoutIndex languageIndex_;  // of learnSessions_
    qint64 totalLearnSessions_ = 0;
    double avgLearnStars_ = 0;
    double totalLearnTime_ = 0;
    LetterFigures learnAccuracyByLetter_;
    LetterFigures learnSpeedByLetter_;
    QStringList learnAvailableLanguages_;
    QStringList learnAvailableLayouts_;
    std::optional<QString> learnLanguageFilter_;
    std::optional<QString> learnLayoutFilter_;
    QPointer<LearnHistoryStore> learnHistory_;
    StatsSessionList filteredLearnSessions_;
    qint64 filteredTotalLearnSessions_ = 0;
    double filteredTotalLearnTime_ = 0;
    double filteredAvgLearnStars_ = 0;
    qint64 filteredLearnBestWpm_ = 0;
    double filteredLearnAvgWpm_ = 0;
    double filteredLearnAvgAccuracy_ = 0;
    OptionalChartData filteredLearnChartData_;
    ChartEntryList filteredLearnChartEntries_;
    StageStatsMap filteredLearnStageStats_;
    HistoryPaging paging_;
    // Last: its jobs are cancelled before anything they land in goes.
    Jobs jobs_;
};

size_t qHash(const LearnProgressTabViewModel::StageFocusKeysKey& key, size_t seed = 0) noexcept;
size_t qHash(const LearnProgressTabViewModel::StageHeatDataKey& key, size_t seed = 0) noexcept;

}  // namespace tavlo
