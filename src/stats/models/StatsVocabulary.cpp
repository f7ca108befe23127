/*
 * Maps the small enumerations of the statistics window to text and back. Raw values are fixed
 * strings that do not follow the interface language, while titles go through the localization
 * lookup with an English fallback. A new case has to be added to the enum, to the case list and to
 * each switch of its type, since nothing here derives one from another.
 */
#include "stats/models/StatsVocabulary.h"

#include "model/RawValueCases.h"
#include "platform/LocalizedFormat.h"

namespace tavlo {

std::optional<ProfileTab> ProfileTab::fromRawValue(const QString& rawValue)
{
    return caseWithRawValue<ProfileTab>(rawValue);
}

const QList<ProfileTab>& ProfileTab::allCases()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // may be held. C++ makes this initialization thread-safe.
    static const QList<ProfileTab> cases{allHistory, learnProgress, practiceStats};
    return cases;
}

QString ProfileTab::rawValue() const
{
    // These texts equal the English fallbacks of title() but are never translated. They are the
    // stored form, so changing one would leave values stored earlier without a matching case.
    switch (case_) {
    case allHistory:
        return QStringLiteral("Trends");
    case learnProgress:
        return QStringLiteral("Learn");
    case practiceStats:
        return QStringLiteral("Practice");
    }
    // Reached only if case_ holds no enumerator. Leaving out a default label lets the compiler
    // warn when a new case is missing from the switch.
    return {};
}

QString ProfileTab::title() const
{
    switch (case_) {
    case allHistory:
        return localized(QStringLiteral("profile.tab.trends"), QStringLiteral("Trends"));
    case learnProgress:
        return localized(QStringLiteral("profile.tab.learn"), QStringLiteral("Learn"));
    case practiceStats:
        return localized(QStringLiteral("profile.tab.practice"), QStringLiteral("Practice"));
    }
    return {};
}

QString ProfileTab::toolbarLabel() const
{
    // The translated title replaces %@ in the translated pattern, so both follow the interface
    // language. With the fallback texts, learnProgress gives "Stats — Learn".
    return localizedFormat(QStringLiteral("profile.toolbar.statsLabel"), QStringLiteral("Stats — %@"), {title()});
}

std::optional<TrendsPeriod> TrendsPeriod::fromRawValue(const QString& rawValue)
{
    return caseWithRawValue<TrendsPeriod>(rawValue);
}

const QList<TrendsPeriod>& TrendsPeriod::allCases()
{
    static const QList<TrendsPeriod> cases{day, week, month, year};
    return cases;
}

QString TrendsPeriod::rawValue() const
{
    // Not interchangeable with the raw values of ChartScopePeriod: seven days are "7 Days" here
    // and "week" there.
    switch (case_) {
    case day:
        return QStringLiteral("1 Day");
    case week:
        return QStringLiteral("7 Days");
    case month:
        return QStringLiteral("30 Days");
    case year:
        return QStringLiteral("365 Days");
    }
    return {};
}

QString TrendsPeriod::title() const
{
    switch (case_) {
    case day:
        return localized(QStringLiteral("stats.period.day"), QStringLiteral("1 Day"));
    case week:
        return localized(QStringLiteral("stats.period.week"), QStringLiteral("7 Days"));
    case month:
        return localized(QStringLiteral("stats.period.month"), QStringLiteral("30 Days"));
    case year:
        return localized(QStringLiteral("stats.period.year"), QStringLiteral("365 Days"));
    }
    return {};
}

std::optional<ChartScopePeriod> ChartScopePeriod::fromRawValue(const QString& rawValue)
{
    return caseWithRawValue<ChartScopePeriod>(rawValue);
}

const QList<ChartScopePeriod>& ChartScopePeriod::allCases()
{
    static const QList<ChartScopePeriod> cases{today, week, month, all};
    return cases;
}

QString ChartScopePeriod::rawValue() const
{
    switch (case_) {
    case today:
        return QStringLiteral("today");
    case week:
        return QStringLiteral("week");
    case month:
        return QStringLiteral("month");
    case all:
        return QStringLiteral("all");
    }
    return {};
}

QString ChartScopePeriod::title() const
{
    switch (case_) {
    case today:
        return localized(QStringLiteral("stats.scope.today.short"), QStringLiteral("Today"));
    case week:
        // The same texts as the trends periods of that length.
        return localized(QStringLiteral("stats.period.week"), QStringLiteral("7 Days"));
    case month:
        return localized(QStringLiteral("stats.period.month"), QStringLiteral("30 Days"));
    case all:
        return localized(QStringLiteral("stats.period.allTime"), QStringLiteral("All Time"));
    }
    return {};
}

QString ChartScopePeriod::shortTitle() const
{
    // `today` uses the same key as in title(); the other three cases have shorter texts under keys
    // of their own.
    switch (case_) {
    case today:
        return localized(QStringLiteral("stats.scope.today.short"), QStringLiteral("Today"));
    case week:
        return localized(QStringLiteral("stats.scope.week.short"), QStringLiteral("7d"));
    case month:
        return localized(QStringLiteral("stats.scope.month.short"), QStringLiteral("30d"));
    case all:
        return localized(QStringLiteral("stats.scope.all.short"), QStringLiteral("All"));
    }
    return {};
}

std::optional<int> ChartScopePeriod::distinctDayCount() const
{
    switch (case_) {
    case week:
        return 7;
    case month:
        return 30;
    // `today` is not a count of 1: that would keep the latest day with entries, which may be an
    // earlier day. `all` has no limit to give.
    case today:
    case all:
        break;
    }
    return std::nullopt;
}

}  // namespace tavlo
