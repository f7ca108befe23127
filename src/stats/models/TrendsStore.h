#pragma once

#include "db/SessionStore.h"
#include "model/SessionSummary.h"
#include "platform/Calendar.h"
#include "platform/JobRunner.h"
#include "platform/Jobs.h"
#include "stats/models/StatsVocabulary.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

class Clock;

// The trends section's sessions for the chosen period: the current and the
// previous window, and for `day` two averaging windows over the last seven
// active days and the seven before, with the figures derived from them.
//
// The sessions carry their headline figures only
// (`SessionStore::fetchSummaryFigures`: no per-character maps).
//
// GUI thread. `reload` reads the windows in a utility job (the session
// store's reads, off the GUI thread), derives the nine figures there too,
// and applies them all at once. Reloading again or destroying the store
// cancels the job before: its reads run on and their result is dropped.
// `version` counts the reloads. Setting `period` loads nothing.
class TrendsStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavlo::TrendsPeriod period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(QList<tavlo::SessionSummary> sessions READ sessions NOTIFY sessionsChanged)
    Q_PROPERTY(QList<tavlo::SessionSummary> prevSessions READ prevSessions NOTIFY prevSessionsChanged)
    Q_PROPERTY(qint64 calendarSpan READ calendarSpan NOTIFY calendarSpanChanged)
    Q_PROPERTY(qint64 prevCalendarSpan READ prevCalendarSpan NOTIFY prevCalendarSpanChanged)
    Q_PROPERTY(QList<tavlo::SessionSummary> avgSessions READ avgSessions NOTIFY avgSessionsChanged)
    Q_PROPERTY(QList<tavlo::SessionSummary> avgPrevSessions READ avgPrevSessions NOTIFY avgPrevSessionsChanged)
    Q_PROPERTY(qint64 avgCalendarSpan READ avgCalendarSpan NOTIFY avgCalendarSpanChanged)
    Q_PROPERTY(qint64 avgPrevCalendarSpan READ avgPrevCalendarSpan NOTIFY avgPrevCalendarSpanChanged)
    Q_PROPERTY(qint64 version READ version NOTIFY versionChanged)
    // Derived: computed with each reload on its worker, kept for the period
    // it was read for; after a period change without a reload, at each read.
    Q_PROPERTY(qint64 activeDays READ activeDays NOTIFY derivedFiguresChanged)
    Q_PROPERTY(qint64 avgActiveDays READ avgActiveDays NOTIFY derivedFiguresChanged)
    Q_PROPERTY(double totalTime READ totalTime NOTIFY derivedFiguresChanged)
    Q_PROPERTY(double prevTotalTime READ prevTotalTime NOTIFY derivedFiguresChanged)
    Q_PROPERTY(double avgTimePerDay READ avgTimePerDay NOTIFY derivedFiguresChanged)
    Q_PROPERTY(double prevAvgTimePerDay READ prevAvgTimePerDay NOTIFY derivedFiguresChanged)
    Q_PROPERTY(std::optional<double> avgTimePerDayDelta READ avgTimePerDayDelta NOTIFY derivedFiguresChanged)
    Q_PROPERTY(std::optional<QString> rankLetter READ rankLetter NOTIFY derivedFiguresChanged)
    Q_PROPERTY(std::optional<qint64> scoreDelta READ scoreDelta NOTIFY derivedFiguresChanged)

public:
    struct Dependencies {
        const JobRunner* runner = nullptr;   // JobRunner::shared()
        const Clock* clock = nullptr;        // Clock::system(): "now" when a reload task runs
        std::function<Calendar()> calendar;  // Calendar::current, asked at every computation
    };

    explicit TrendsStore(QObject* parent = nullptr);
    explicit TrendsStore(Dependencies dependencies, QObject* parent = nullptr);
    ~TrendsStore() override;

    TrendsPeriod period() const { return period_; }
    void setPeriod(TrendsPeriod period);
    // Newest first.
    const QList<SessionSummary>& sessions() const { return sessions_; }
    const QList<SessionSummary>& prevSessions() const { return prevSessions_; }
    qint64 calendarSpan() const { return calendarSpan_; }
    qint64 prevCalendarSpan() const { return prevCalendarSpan_; }
    const QList<SessionSummary>& avgSessions() const { return avgSessions_; }
    const QList<SessionSummary>& avgPrevSessions() const { return avgPrevSessions_; }
    qint64 avgCalendarSpan() const { return avgCalendarSpan_; }
    qint64 avgPrevCalendarSpan() const { return avgPrevCalendarSpan_; }
    qint64 version() const { return version_; }
    // A reload is on its way.
    bool isReloading() const { return jobs_.isRunning(kReloadSlot); }

    // Reads the windows of the current period for the store's profile, with
    // `activity` (the start of each local day with sessions to its count).
    // Returns at once. `store` must outlive the task (the app's lives for the
    // process, and quitting waits for the pool).
    void reload(const SessionStore& store, const SessionStore::DailyCounts& activity);

    // Distinct local days of `sessions` (of `avgSessions`).
    qint64 activeDays() const;
    qint64 avgActiveDays() const;
    // Seconds.
    double totalTime() const;
    double prevTotalTime() const;
    // Seconds per active day; for `day` over the averaging windows.
    double avgTimePerDay() const;
    double prevAvgTimePerDay() const;
    // None when the previous (averaging) window has no session.
    std::optional<double> avgTimePerDayDelta() const;
    // None under three sessions.
    std::optional<QString> rankLetter() const;
    // None under three previous sessions or without current ones.
    std::optional<qint64> scoreDelta() const;

Q_SIGNALS:
    void periodChanged();
    void sessionsChanged();
    void prevSessionsChanged();
    void calendarSpanChanged();
    void prevCalendarSpanChanged();
    void avgSessionsChanged();
    void avgPrevSessionsChanged();
    void avgCalendarSpanChanged();
    void avgPrevCalendarSpanChanged();
    void versionChanged();
    // Whenever `period` or one of the four lists is assigned.
    void derivedFiguresChanged();

private:
    struct Windows;
    // The nine derived figures of one set of windows under one period.
    struct Derived {
        TrendsPeriod period = TrendsPeriod::month;
        qint64 activeDays = 0;
        qint64 avgActiveDays = 0;
        double totalTime = 0;
        double prevTotalTime = 0;
        double avgTimePerDay = 0;
        double prevAvgTimePerDay = 0;
        std::optional<double> avgTimePerDayDelta;
        std::optional<QString> rankLetter;
        std::optional<qint64> scoreDelta;
    };
    static Derived derive(TrendsPeriod period, const QList<SessionSummary>& current,
                          const QList<SessionSummary>& previous, const QList<SessionSummary>& averaging,
                          const QList<SessionSummary>& previousAveraging, const Calendar& calendar);
    // The kept figures while they belong to the held period, else new ones.
    Derived derived() const;
    void apply(Windows windows);
    static inline const QString kReloadSlot = QStringLiteral("reload");
    void assignList(QList<SessionSummary>& member, QList<SessionSummary> value, void (TrendsStore::*changed)());

    const JobRunner& runner_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;

    TrendsPeriod period_ = TrendsPeriod::month;
    QList<SessionSummary> sessions_;
    QList<SessionSummary> prevSessions_;
    qint64 calendarSpan_ = 0;
    qint64 prevCalendarSpan_ = 0;
    QList<SessionSummary> avgSessions_;
    QList<SessionSummary> avgPrevSessions_;
    qint64 avgCalendarSpan_ = 0;
    qint64 avgPrevCalendarSpan_ = 0;
    qint64 version_ = 0;
    std::optional<Derived> derived_;
    // Last: its jobs are cancelled before anything they land in goes.
    Jobs jobs_;
};

}  // namespace tavlo
