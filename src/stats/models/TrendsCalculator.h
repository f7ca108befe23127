#pragma once

#include "db/SessionStore.h"
#include "model/SessionSummary.h"
#include "platform/Calendar.h"
#include "stats/models/StatsVocabulary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavlo {

// The computations behind the trends section: where a period's windows lie,
// the skill score and its rank letter, and the trend and consistency labels.
// Static and pure (labels look up the interface language); any thread.
class TrendsCalculator {
public:
    TrendsCalculator() = delete;

    // A window is set with both ends and its span, or not at all. Ends are
    // exclusive; spans count calendar days.
    struct DateRanges {
        std::optional<QDateTime> curFrom;
        std::optional<QDateTime> curTo;
        std::optional<QDateTime> prevFrom;
        std::optional<QDateTime> prevTo;
        qint64 curSpan = 0;
        qint64 prevSpan = 0;
        std::optional<QDateTime> avgCurFrom;
        std::optional<QDateTime> avgCurTo;
        std::optional<QDateTime> avgPrevFrom;
        std::optional<QDateTime> avgPrevTo;
        qint64 avgCurSpan = 0;
        qint64 avgPrevSpan = 0;
        friend bool operator==(const DateRanges&, const DateRanges&) = default;
    };

    // A label with its figure (the score change or the speed deviation).
    struct Label {
        QString text;
        qint64 value = 0;
        friend bool operator==(const Label&, const Label&) = default;
    };

    // `day`, `week`, `month`: the last 1, 7 or 30 active days (keys of
    // `activity`) and as many before them; `day` also averages over the last
    // seven active days and the seven before. `year`: this calendar year up
    // to `now`, and all of last year (365 days, whatever its length).
    static DateRanges dateRanges(TrendsPeriod period, const SessionStore::DailyCounts& activity, const QDateTime& now,
                                 const Calendar& calendar = Calendar::current());
    // 0 to 100: speed up to 60 wpm and accuracy, less below 95 % accuracy.
    static qint64 sessionScore(const SessionSummary& session);
    // Even counts: the mean of the two middle values, truncated toward zero.
    static std::optional<qint64> median(QList<qint64> values);
    // The median session score; none for no sessions.
    static std::optional<qint64> skillScore(const QList<SessionSummary>& sessions);
    static QString rankLetter(qint64 skillScore);
    // Growing, Steady or Dip by the change of the median score from the
    // first three to the last three of the ten newest sessions; none under
    // three sessions.
    static std::optional<Label> trendLabel(const QList<SessionSummary>& sessions);
    // Stable, Mixed or Shaky by the speed's coefficient of variation, with
    // the (population) standard deviation; none under three sessions or for
    // a mean speed of 0.
    static std::optional<Label> consistencyLabel(const QList<SessionSummary>& sessions);
    // Seconds per day; 0 for a day count of 0 or less.
    static double timePerDay(const QList<SessionSummary>& sessions, qint64 days);
};

}  // namespace tavlo
