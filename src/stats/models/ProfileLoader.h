#pragma once

#include "db/SessionStore.h"
#include "model/LearnProgress.h"
#include "model/SessionSummary.h"
#include "platform/Calendar.h"
#include "stats/models/LanguageLayoutIndex.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsSessionList.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace tavlo {

class Clock;
class DiagnosticLogger;

// What a profile load takes from its surroundings; each empty one is the
// app's.
struct ProfileLoadContext {
    DiagnosticLogger* logger = nullptr;  // DiagnosticLogger::shared()
    const Clock* clock = nullptr;        // Clock::system(): today, for the current streak
    std::function<Calendar()> calendar;  // Calendar::current
};

// One load of a profile's history for the statistics window, and the
// figures computed from its rows. Stateless: every member is static.
class ProfileLoader {
public:
    ProfileLoader() = delete;

    using StatsSession = SessionStore::StatsSession;

    struct ComputedStats {
        StatsSessionList practiceSessions;  // input order, the input's rows shared
        StatsSessionList learnSessions;     // input order, the input's rows shared
        // The languages and layouts of each list, for the tabs' pickers.
        LanguageLayoutIndex practiceIndex;
        LanguageLayoutIndex learnIndex;
        double avgLearnStars = 0;
        double totalLearnTime = 0;  // seconds
        // Percent 0 to 100, the best track's.
        QMap<QString, double> learnAccuracyByLetter;
        // Milliseconds per keystroke.
        QMap<QString, double> learnSpeedByLetter;
        qint64 allBestWpm = 0;
        std::optional<ProfileChartData> allChartData;

        static ComputedStats empty() { return {}; }
        friend bool operator==(const ComputedStats&, const ComputedStats&) = default;
    };

    struct Bundle {
        StatsSessionList allStats;  // completed sessions, newest first
        ComputedStats computed = ComputedStats::empty();
        SessionStore::SummaryStats summary;
        // The rows the summary was summed from, which a refresh updates.
        SessionStore::SharedSummaryRows summaryRows;
        SessionStore::DailyCounts activity;
        qint64 currentStreak = 0;
        qint64 longestStreak = 0;
        QStringList languages;
        QList<SessionSummary> initialSessions;  // the history's first page
        // Some read failed and gave its default instead.
        bool readFailed = false;
    };

    using Context = ProfileLoadContext;

    // Reads the profile's history, one read transaction per figure (the
    // figures side by side on a pool made for the call), and never fails: a
    // failed read gives its figure's default. Synchronous and slow: run it
    // off the GUI thread (the store's database reads must not run there).
    // Writes "[STATS]" lines to the live log.
    static Bundle load(const SessionStore& store, const std::optional<LearnProgress>& learnProgress, qint64 pageSize,
                       const Context& context = {});

    // Splits the rows (newest first) into learn ("learn" exactly) and
    // practice, and adds the learn figures of the progress, the all-time best
    // and the chart series of every row.
    static ComputedStats computeStats(const StatsSessionList& rows, const std::optional<LearnProgress>& learnProgress,
                                      const Calendar& calendar = Calendar::current());
    // What a change did to the rows of a computation: the rows that left it
    // and the rows that came (a replaced row is in both).
    struct RowChanges {
        StatsSessionList removed;
        StatsSessionList added;
        bool isEmpty() const { return removed.isEmpty() && added.isEmpty(); }
    };
    // `held` (rows of computeStats's input) with the store's changes since
    // it was read: every touched id leaves, the saved ones that are still
    // completed rows come back as read now, in date order. At the store's
    // row limit a list that lost rows takes the next older ones from the
    // database, so it holds what a full read would. Names the rows that
    // left and came. The held rows are shared, not copied. Throws any read's
    // error.
    struct MergedRows {
        StatsSessionList rows;
        RowChanges changes;
    };
    static MergedRows mergeChanges(const SessionStore& store, const StatsSessionList& held,
                                   const SessionStore::StatsChanges& changes);
    // computeStats(rows, learnProgress, calendar) from `before`, the figures
    // of the rows the change started from, computed in `beforeCalendar`:
    // the languages and layouts are counted from the changed rows alone, and
    // with no change the lists and (in the same calendar) the chart are
    // `before`'s, shared. Equal, field for field, to computeStats.
    static ComputedStats updateStats(const ComputedStats& before, const Calendar& beforeCalendar,
                                     const StatsSessionList& rows, const RowChanges& changes,
                                     const std::optional<LearnProgress>& learnProgress, const Calendar& calendar);
    // The higher of the practice rows' best speed and the course's best at
    // its highest letter group (capped at the last one).
    static qint64 allTimeBestWpm(const StatsSessionList& practiceRows,
                                 const std::optional<LearnProgress>& learnProgress);
    // Correct and wrong keystrokes per character, summed over rows: the
    // per-key figures below come from these, so a caller that needs several
    // of them (or sums of parts) walks the rows' maps once.
    struct CharacterSums {
        CharacterCounts correct;
        CharacterCounts errors;
        void add(const CharacterCounts& moreCorrect, const CharacterCounts& moreErrors);
        void add(const FlatCharacterCounts& moreCorrect, const FlatCharacterCounts& moreErrors);
        void add(const CharacterSums& more) { add(more.correct, more.errors); }
    };
    static CharacterSums characterSums(const StatsSessionList& rows);

    // Errors per character relative to the most mistyped one (1.0); empty
    // when no character has an error.
    static QMap<QString, double> errorFrequency(const StatsSessionList& rows);
    static QMap<QString, double> errorFrequencyFromSums(const CharacterCounts& errors);
    // Per character typed at least once: correct / (correct + errors) as a
    // fraction, and that sample count.
    static std::pair<QMap<QString, double>, QMap<QString, qint64>> letterStats(const StatsSessionList& rows);
    static std::pair<QMap<QString, double>, QMap<QString, qint64>> letterStatsFromSums(const CharacterSums& sums);
};

}  // namespace tavlo
