#pragma once

#include "db/SessionStore.h"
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
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavlo {

// One word set's figures in the practice tab (the empty id: all practice).
struct PracticeWordSetAggregate {
    // A key of the most mistyped ones.
    struct TopTypoKey {
        QString key;
        qint64 typed = 0;     // correct strokes plus typos
        double accuracy = 0;  // percent: correct / typed × 100
        qint64 typos = 0;
        friend bool operator==(const TopTypoKey&, const TopTypoKey&) = default;
    };

    QString wordSetId;
    QString displayName;
    qint64 sortOrder = 0;
    qint64 sessions = 0;
    qint64 bestWpm = 0;
    double avgWpm = 0;
    double avgAccuracy = 0;                  // percent
    double totalTime = 0;                    // seconds
    QMap<QString, double> accuracyByLetter;  // fractions 0 to 1
    QMap<QString, qint64> sampleCountsByLetter;
    QList<TopTypoKey> topTypoKeys;  // worst first, at most 10
    friend bool operator==(const PracticeWordSetAggregate&, const PracticeWordSetAggregate&) = default;
};

using PersonalBestMap = QMap<qint64, SessionStore::StatsSession>;
using KeyFigures = QMap<QString, double>;
using KeyCounts = QMap<QString, qint64>;
using WordSetAggregateMap = QMap<QString, PracticeWordSetAggregate>;
using TopTypoKeyList = QList<PracticeWordSetAggregate::TopTypoKey>;

// The Practice tab: the profile's completed practice sessions as the window
// model hands them over, narrowed by a language and a layout filter, and
// every figure derived from what passes: totals, means, the mean of the ten
// newest, personal bests per timed duration, the chart, per-key figures and
// the word-set breakdown; and the paged practice history
// (`practiceHistory`).
//
// GUI thread; the history reads and `requestPracticeRecompute` (a filter
// change) run on workers, the rest is synchronous. Numbers,
// lists of texts, optional texts and the key maps notify only on a change (a
// NaN always counts as one); session lists, personal bests, chart data and
// entries, the word-set aggregates and the all-practice typo keys on every
// assignment. Every assignment of `practiceLanguageFilter` refreshes the
// layouts. The two aggregates read at every call notify whenever an input
// of theirs does.
class PracticeStatsTabViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavlo::StatsSessionList practiceSessions READ practiceSessions WRITE setPracticeSessions NOTIFY
                   practiceSessionsChanged)
    Q_PROPERTY(tavlo::StatsSessionList filteredPracticeSessions READ filteredPracticeSessions NOTIFY
                   filteredPracticeSessionsChanged)
    Q_PROPERTY(qint64 totalPracticeSessions READ totalPracticeSessions NOTIFY totalPracticeSessionsChanged)
    Q_PROPERTY(double totalPracticeTime READ totalPracticeTime NOTIFY totalPracticeTimeChanged)
    Q_PROPERTY(qint64 bestWpm READ bestWpm NOTIFY bestWpmChanged)
    Q_PROPERTY(double avgWpm READ avgWpm NOTIFY avgWpmChanged)
    Q_PROPERTY(double avgWpmLast10 READ avgWpmLast10 NOTIFY avgWpmLast10Changed)
    Q_PROPERTY(double avgAccuracy READ avgAccuracy NOTIFY avgAccuracyChanged)
    Q_PROPERTY(double avgConsistency READ avgConsistency NOTIFY avgConsistencyChanged)
    Q_PROPERTY(tavlo::PersonalBestMap personalBests READ personalBests NOTIFY personalBestsChanged)
    Q_PROPERTY(tavlo::OptionalChartData practiceChartData READ practiceChartData NOTIFY practiceChartDataChanged)
    Q_PROPERTY(tavlo::ChartEntryList practiceChartEntries READ practiceChartEntries NOTIFY practiceChartEntriesChanged)
    Q_PROPERTY(
        tavlo::KeyFigures practiceErrorFrequency READ practiceErrorFrequency NOTIFY practiceErrorFrequencyChanged)
    Q_PROPERTY(
        tavlo::KeyFigures practiceAccuracyByLetter READ practiceAccuracyByLetter NOTIFY practiceAccuracyByLetterChanged)
    Q_PROPERTY(tavlo::KeyCounts practiceSampleCountsByLetter READ practiceSampleCountsByLetter NOTIFY
                   practiceSampleCountsByLetterChanged)
    Q_PROPERTY(tavlo::WordSetAggregateMap wordSetAggregates READ wordSetAggregates NOTIFY wordSetAggregatesChanged)
    Q_PROPERTY(QStringList availableWordSetIds READ availableWordSetIds NOTIFY availableWordSetIdsChanged)
    Q_PROPERTY(std::optional<QString> selectedWordSetId READ selectedWordSetId WRITE setSelectedWordSetId NOTIFY
                   selectedWordSetIdChanged)
    Q_PROPERTY(
        tavlo::TopTypoKeyList allPracticeTopTypoKeys READ allPracticeTopTypoKeys NOTIFY allPracticeTopTypoKeysChanged)
    Q_PROPERTY(
        QStringList practiceAvailableLanguages READ practiceAvailableLanguages NOTIFY practiceAvailableLanguagesChanged)
    Q_PROPERTY(
        QStringList practiceAvailableLayouts READ practiceAvailableLayouts NOTIFY practiceAvailableLayoutsChanged)
    Q_PROPERTY(std::optional<QString> practiceLanguageFilter READ practiceLanguageFilter WRITE setPracticeLanguageFilter
                   NOTIFY practiceLanguageFilterChanged)
    Q_PROPERTY(std::optional<QString> practiceLayoutFilter READ practiceLayoutFilter WRITE setPracticeLayoutFilter
                   NOTIFY practiceLayoutFilterChanged)
    Q_PROPERTY(tavlo::PracticeHistoryStore* practiceHistory READ practiceHistory WRITE setPracticeHistory NOTIFY
                   practiceHistoryChanged)
    // Built at every read.
    Q_PROPERTY(tavlo::PracticeWordSetAggregate allPracticeAggregate READ allPracticeAggregate NOTIFY
                   allPracticeAggregateChanged)
    Q_PROPERTY(tavlo::PracticeWordSetAggregate selectedWordSetAggregate READ selectedWordSetAggregate NOTIFY
                   selectedWordSetAggregateChanged)

public:
    struct Dependencies {
        const JobRunner* runner = nullptr;   // JobRunner::shared()
        std::function<Calendar()> calendar;  // Calendar::current, asked at every computation
    };

    // Only these target durations have personal bests.
    static constexpr qint64 kTimedDurations[] = {15, 30, 60, 120};
    static constexpr qsizetype kTopTypoKeyLimit = 10;

    explicit PracticeStatsTabViewModel(QObject* parent = nullptr);
    explicit PracticeStatsTabViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~PracticeStatsTabViewModel() override;

    // The history's store, assigned by the window model; not observed.
    SessionStore* sessionStore() const { return sessionStore_; }
    void setSessionStore(SessionStore* store) { sessionStore_ = store; }

    // Newest first.
    const StatsSessionList& practiceSessions() const { return practiceSessions_; }
    void setPracticeSessions(const StatsSessionList& sessions);
    // With their languages and layouts counted already (on a worker).
    void setPracticeSessions(const StatsSessionList& sessions, LanguageLayoutIndex index);
    const StatsSessionList& filteredPracticeSessions() const { return filteredPracticeSessions_; }
    qint64 totalPracticeSessions() const { return totalPracticeSessions_; }
    double totalPracticeTime() const { return totalPracticeTime_; }
    qint64 bestWpm() const { return bestWpm_; }
    double avgWpm() const { return avgWpm_; }
    double avgWpmLast10() const { return avgWpmLast10_; }
    double avgAccuracy() const { return avgAccuracy_; }
    double avgConsistency() const { return avgConsistency_; }
    // By target duration: 15, 30, 60 and 120 seconds.
    const PersonalBestMap& personalBests() const { return personalBests_; }
    const OptionalChartData& practiceChartData() const { return practiceChartData_; }
    // Oldest first.
    const ChartEntryList& practiceChartEntries() const { return practiceChartEntries_; }
    const KeyFigures& practiceErrorFrequency() const { return practiceErrorFrequency_; }
    // Fractions 0 to 1.
    const KeyFigures& practiceAccuracyByLetter() const { return practiceAccuracyByLetter_; }
    const KeyCounts& practiceSampleCountsByLetter() const { return practiceSampleCountsByLetter_; }
    const WordSetAggregateMap& wordSetAggregates() const { return wordSetAggregates_; }
    // Picker order: by sort key, then id.
    const QStringList& availableWordSetIds() const { return availableWordSetIds_; }
    const std::optional<QString>& selectedWordSetId() const { return selectedWordSetId_; }
    void setSelectedWordSetId(const std::optional<QString>& wordSetId);
    const TopTypoKeyList& allPracticeTopTypoKeys() const { return allPracticeTopTypoKeys_; }
    const QStringList& practiceAvailableLanguages() const { return practiceAvailableLanguages_; }
    const QStringList& practiceAvailableLayouts() const { return practiceAvailableLayouts_; }
    const std::optional<QString>& practiceLanguageFilter() const { return practiceLanguageFilter_; }
    // Notifies on a change; refreshes the layouts every time.
    void setPracticeLanguageFilter(const std::optional<QString>& language);
    const std::optional<QString>& practiceLayoutFilter() const { return practiceLayoutFilter_; }
    void setPracticeLayoutFilter(const std::optional<QString>& layoutId);
    PracticeHistoryStore* practiceHistory() const { return practiceHistory_; }
    // Another store replaces the history; null is refused.
    void setPracticeHistory(PracticeHistoryStore* store);

    // Offers the languages and layouts of the practice sessions and settles
    // both filters: the preferred values when offered, a set filter that
    // still fits, else the first offered.
    void refreshPracticeLanguages(const std::optional<QString>& preferredLanguage,
                                  const std::optional<QString>& preferredLayout);
    // The layouts of the language filter (none without one); a layout filter
    // that no longer fits is cleared.
    void refreshPracticeLayouts();
    // The user's language (none: all), with its first layout; recomputes and
    // reloads the history.
    void selectPracticeLanguage(const std::optional<QString>& language);
    void applyPracticeFilters();
    bool matchesPracticeFilters(const SessionStore::StatsSession& session) const;
    // Computes and applies every figure on the spot.
    void recomputePracticeStats();
    // Computes the figures on a worker and applies them in one step on the
    // GUI thread; until then the previous figures stay. A newer request (or
    // an immediate recomputation) supersedes it: its result is dropped.
    void requestPracticeRecompute();
    // A requested computation has not applied yet: the figures shown belong
    // to older rows or filters. `figuresArrived` follows every apply.
    bool figuresPending() const;
    void reloadPracticeHistory();
    void loadNextPracticeHistoryPage();
    // Takes a deleted session out of the sessions and the history, then
    // asks for the figures without it (requestPracticeRecompute).
    void removePracticeSession(const QUuid& id);

    // ---- Word-set aggregates
    void recomputeWordSetAggregates();
    // The keys with typos, lowest accuracy first, then most typos, then key.
    static TopTypoKeyList topTypoKeys(const StatsSessionList& sessions, qsizetype limit);
    PracticeWordSetAggregate allPracticeAggregate() const;
    // The selected word set's, else all practice.
    PracticeWordSetAggregate selectedWordSetAggregate() const;

Q_SIGNALS:
    void figuresArrived();
    void practiceSessionsChanged();
    void filteredPracticeSessionsChanged();
    void totalPracticeSessionsChanged();
    void totalPracticeTimeChanged();
    void bestWpmChanged();
    void avgWpmChanged();
    void avgWpmLast10Changed();
    void avgAccuracyChanged();
    void avgConsistencyChanged();
    void personalBestsChanged();
    void practiceChartDataChanged();
    void practiceChartEntriesChanged();
    void practiceErrorFrequencyChanged();
    void practiceAccuracyByLetterChanged();
    void practiceSampleCountsByLetterChanged();
    void wordSetAggregatesChanged();
    void availableWordSetIdsChanged();
    void selectedWordSetIdChanged();
    void allPracticeTopTypoKeysChanged();
    void practiceAvailableLanguagesChanged();
    void practiceAvailableLayoutsChanged();
    void practiceLanguageFilterChanged();
    void practiceLayoutFilterChanged();
    void practiceHistoryChanged();
    void allPracticeAggregateChanged();
    void selectedWordSetAggregateChanged();

public:
    // What a recomputation derives from the sessions and the two filters;
    // any thread.
    struct WordSetFigures {
        WordSetAggregateMap aggregates;  // display names are given at apply
        QStringList ids;                 // picker order
        TopTypoKeyList allTopTypoKeys;
    };
    struct Figures {
        StatsSessionList filtered;
        qint64 totalSessions = 0;
        double totalTime = 0;
        qint64 bestWpm = 0;
        double avgWpm = 0;
        double avgWpmLast10 = 0;
        double avgAccuracy = 0;
        double avgConsistency = 0;
        PersonalBestMap personalBests;
        OptionalChartData chartData;
        ChartEntryList chartEntries;
        KeyFigures errorFrequency;
        KeyFigures accuracyByLetter;
        KeyCounts sampleCountsByLetter;
        WordSetFigures wordSets;
    };
    static Figures computeFigures(const StatsSessionList& sessions, const std::optional<QString>& language,
                                  const std::optional<QString>& layout, const Calendar& calendar);

private:
    // The filtered sessions by word set with their per-key sums, and the
    // sums of all of them: one walk over the sessions' maps serves every
    // per-key figure of a recomputation.
    struct WordSetGroup {
        StatsSessionList sessions;
        ProfileLoader::CharacterSums sums;
    };
    struct WordSetBreakdown {
        QHash<QString, WordSetGroup> groups;
        ProfileLoader::CharacterSums all;
    };
    static WordSetBreakdown breakDownByWordSet(const StatsSessionList& sessions);
    static TopTypoKeyList topTypoKeysFromSums(const ProfileLoader::CharacterSums& sums, qsizetype limit);
    static WordSetFigures wordSetFiguresOf(const WordSetBreakdown& breakdown);
    static StatsSessionList filteredSessions(const StatsSessionList& sessions, const std::optional<QString>& language,
                                             const std::optional<QString>& layout);
    void applyWordSetFigures(WordSetFigures figures);
    void applyFigures(Figures figures);
    void setAvailableWordSetIds(const QStringList& ids);

    const JobRunner& runner_;
    std::function<Calendar()> calendar_;
    // The figures shown were computed from the rows shown (false from new
    // rows until their figures apply).
    bool figuresOfRowsShown_ = true;

    QPointer<SessionStore> sessionStore_;
    StatsSessionList practiceSessions_;
    LanguageLayoutIndex languageIndex_;  // of practiceSessions_
    StatsSessionList filteredPracticeSessions_;
    qint64 totalPracticeSessions_ = 0;
    double totalPracticeTime_ = 0;
    qint64 bestWpm_ = 0;
    double avgWpm_ = 0;
    double avgWpmLast10_ = 0;
    double avgAccuracy_ = 0;
    double avgConsistency_ = 0;
    PersonalBestMap personalBests_;
    OptionalChartData practiceChartData_;
    ChartEntryList practiceChartEntries_;
    KeyFigures practiceErrorFrequency_;
    KeyFigures practiceAccuracyByLetter_;
    KeyCounts practiceSampleCountsByLetter_;
    WordSetAggregateMap wordSetAggregates_;
    QStringList availableWordSetIds_;
    std::optional<QString> selectedWordSetId_;
    TopTypoKeyList allPracticeTopTypoKeys_;
    QStringList practiceAvailableLanguages_;
    QStringList practiceAvailableLayouts_;
    std::optional<QString> practiceLanguageFilter_;
    std::optional<QString> practiceLayoutFilter_;
    QPointer<PracticeHistoryStore> practiceHistory_;
    HistoryPaging paging_;
    // Last: its jobs are cancelled before anything they land in goes.
    Jobs jobs_;
};

}  // namespace tavlo
