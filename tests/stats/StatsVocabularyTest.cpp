#include "StatsTestSupport.h"

#include "db/HistoryFilters.h"
#include "platform/Localized.h"
#include "settings/LocalizedText.h"
#include "stats/models/ChartScopeFilter.h"
#include "stats/models/StatsVocabulary.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// "<raw value>=<case index>" for every raw value that creates a case, so one
// comparison checks the whole enumeration's round trip and order.
template <typename E>
QString roundTrip()
{
    QStringList parts;
    for (E value : E::allCases()) {
        const auto back = E::fromRawValue(value.rawValue());
        parts << value.rawValue() + QLatin1Char('=')
                     + (back ? QString::number(static_cast<int>(static_cast<typename E::Case>(*back)))
                             : QStringLiteral("none"));
    }
    return parts.join(QLatin1Char(' '));
}

template <typename E>
bool creates(const char* raw)
{
    return E::fromRawValue(QString::fromUtf8(raw)).has_value();
}

QString bracketKey(const QString& key, const QString&)
{
    return QLatin1Char('[') + key + QLatin1Char(']');
}

}  // namespace

TEST(StatsVocabulary, RawValuesRoundTripExactly)
{
    EXPECT_EQ(roundTrip<ProfileTab>(), QStringLiteral("Trends=0 Learn=1 Practice=2"));
    EXPECT_EQ(roundTrip<SessionModeFilter>(), QStringLiteral("Learn=0 Practice=1"));
    EXPECT_EQ(roundTrip<TrendsPeriod>(), QStringLiteral("1 Day=0 7 Days=1 30 Days=2 365 Days=3"));
    EXPECT_EQ(roundTrip<ChartScopePeriod>(), QStringLiteral("today=0 week=1 month=2 all=3"));
    EXPECT_EQ(roundTrip<SortColumn>(), QStringLiteral("date=0 wpm=1 accuracy=2 consistency=3 duration=4"));

    EXPECT_EQ(ProfileTab::fromRawValue(QStringLiteral("Trends")), ProfileTab(ProfileTab::allHistory));
    EXPECT_EQ(SessionModeFilter::fromRawValue(QStringLiteral("Learn")), SessionModeFilter(SessionModeFilter::learn));
    // Exact and case-sensitive: case names, other spellings and padding give none.
    struct Refused {
        const char* raw;
        bool (*creates)(const char*);
    };
    const Refused refused[] = {
        {"Week", &creates<ChartScopePeriod>},      {"weekly", &creates<ChartScopePeriod>},
        {"week ", &creates<ChartScopePeriod>},     {"allHistory", &creates<ProfileTab>},
        {"trends", &creates<ProfileTab>},          {"learn", &creates<SessionModeFilter>},
        {"practice", &creates<SessionModeFilter>}, {"1 day", &creates<TrendsPeriod>},
        {"month", &creates<TrendsPeriod>},         {"Date", &creates<SortColumn>},
        {"", &creates<ChartScopePeriod>},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(r.creates(r.raw)) << '"' << r.raw << '"';

    // Equal values hash alike.
    const QSet<ChartScopePeriod> scopes{ChartScopePeriod::week,
                                        *ChartScopePeriod::fromRawValue(QStringLiteral("week"))};
    EXPECT_EQ(scopes.size(), 1);
}

TEST(StatsVocabulary, EnglishTitlesShortTitlesAndToolbarLabel)
{
    const auto titles = [](const auto& cases, auto title) {
        QStringList out;
        for (const auto& value : cases)
            out << title(value);
        return out.join(QLatin1Char('|'));
    };
    EXPECT_EQ(titles(ProfileTab::allCases(), [](ProfileTab t) { return t.title(); }),
              QStringLiteral("Trends|Learn|Practice"));
    EXPECT_EQ(titles(SessionModeFilter::allCases(), [](SessionModeFilter f) { return f.title(); }),
              QStringLiteral("Learn|Practice"));
    EXPECT_EQ(titles(TrendsPeriod::allCases(), [](TrendsPeriod p) { return p.title(); }),
              QStringLiteral("1 Day|7 Days|30 Days|365 Days"));
    EXPECT_EQ(titles(ChartScopePeriod::allCases(), [](ChartScopePeriod s) { return s.title(); }),
              QStringLiteral("Today|7 Days|30 Days|All Time"));
    EXPECT_EQ(titles(ChartScopePeriod::allCases(), [](ChartScopePeriod s) { return s.shortTitle(); }),
              QStringLiteral("Today|7d|30d|All"));
    EXPECT_EQ(titles(ProfileTab::allCases(), [](ProfileTab t) { return t.toolbarLabel(); }),
              QString::fromUtf8("Stats \u2014 Trends|Stats \u2014 Learn|Stats \u2014 Practice"));
}

TEST(StatsVocabulary, TitlesUseTheirKeysAtEveryRead)
{
    // Each title names its key; the scope shares the trends periods' keys
    // and uses one key for both of today's titles.
    setLocalizedLookup(&bracketKey);
    EXPECT_EQ(ProfileTab(ProfileTab::allHistory).title(), QStringLiteral("[profile.tab.trends]"));
    EXPECT_EQ(SessionModeFilter(SessionModeFilter::practice).title(), QStringLiteral("[profile.tab.practice]"));
    EXPECT_EQ(TrendsPeriod(TrendsPeriod::year).title(), QStringLiteral("[stats.period.year]"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::today).title(), QStringLiteral("[stats.scope.today.short]"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::today).shortTitle(), QStringLiteral("[stats.scope.today.short]"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::week).title(), QStringLiteral("[stats.period.week]"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::month).title(), QStringLiteral("[stats.period.month]"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::all).title(), QStringLiteral("[stats.period.allTime]"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::all).shortTitle(), QStringLiteral("[stats.scope.all.short]"));

    // A translation may put the title elsewhere; a table that lacks a key
    // shows the English title.
    setLocalizedLookup([](const QString& key, const QString& fallback) {
        if (key == QLatin1String("profile.toolbar.statsLabel"))
            return QStringLiteral("%@ (Statistik)");
        if (key == QLatin1String("profile.tab.learn"))
            return QStringLiteral("Lernen");
        return fallback;
    });
    EXPECT_EQ(ProfileTab(ProfileTab::learnProgress).toolbarLabel(), QStringLiteral("Lernen (Statistik)"));
    EXPECT_EQ(ProfileTab(ProfileTab::allHistory).toolbarLabel(), QStringLiteral("Trends (Statistik)"));
    EXPECT_EQ(ChartScopePeriod(ChartScopePeriod::month).shortTitle(), QStringLiteral("30d"));

    // The real German table, installed after the first reads, shows at once.
    setLocalizedLookup(nullptr);
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(TrendsPeriod(TrendsPeriod::week).title(), QStringLiteral("7 Tage"));
}

namespace {

ChartEntry entryAt(const QDateTime& date, double wpm = 50)
{
    return {date, wpm, 95};
}

SessionStore::StatsSession rowAt(const QDateTime& date)
{
    SessionStore::StatsSession s;
    s.id = QUuid::createUuid();
    s.date = date.toUTC();  // as the store reads it
    s.wpm = 50;
    return s;
}

// "dd HH:mm" in Berlin of each element, in list order.
template <typename T>
QString times(const QList<T>& items)
{
    QStringList out;
    for (const T& item : items)
        out << item.date.toTimeZone(berlin()).toString(QStringLiteral("dd HH:mm"));
    return out.join(QLatin1Char(' '));
}

// Two entries a day on 1 to 9 March 2025, but 3 March's is late at night and
// 4 March's just after midnight: twenty minutes apart, two days.
QList<ChartEntry> nineDays()
{
    QList<ChartEntry> entries;
    for (int day = 1; day <= 9; ++day) {
        if (day == 3) {
            entries << entryAt(berlinTime(2025, 3, 3, 23, 50));
        } else if (day == 4) {
            entries << entryAt(berlinTime(2025, 3, 4, 0, 10));
        } else {
            entries << entryAt(berlinTime(2025, 3, day, 9)) << entryAt(berlinTime(2025, 3, day, 21));
        }
    }
    return entries;
}

const QDateTime kNow = berlinTime(2025, 3, 9, 22);

}  // namespace

TEST(ChartScopeFilter, EmptyListsAndFewerDaysThanTheScopeKeepEverything)
{
    for (ChartScopePeriod scope : ChartScopePeriod::allCases()) {
        SCOPED_TRACE(scope.rawValue().toStdString());
        EXPECT_TRUE(filterChartEntries({}, kNow, mondayFirst(), scope).isEmpty());
        EXPECT_TRUE(filterStatsSessions({}, kNow, mondayFirst(), scope).isEmpty());
    }
    const QList<ChartEntry> entries = nineDays();
    EXPECT_EQ(filterChartEntries(entries, kNow, mondayFirst(), ChartScopePeriod::month), entries);
    EXPECT_EQ(filterChartEntries(entries, kNow, mondayFirst(), ChartScopePeriod::all), entries);
    QList<SessionStore::StatsSession> rows;
    for (const ChartEntry& e : entries)
        rows << rowAt(e.date);
    EXPECT_EQ(filterStatsSessions(rows, kNow, mondayFirst(), ChartScopePeriod::month), rows);
    // Seven days exactly: nothing to drop either.
    const QList<ChartEntry> seven = entries.mid(4);
    EXPECT_EQ(filterChartEntries(seven, kNow, mondayFirst(), ChartScopePeriod::week), seven);
}

TEST(ChartScopeFilter, WeekKeepsTheSevenMostRecentDaysWhole)
{
    const QList<ChartEntry> entries = nineDays();
    const QString lastSevenDays = QStringLiteral("03 23:50 04 00:10 05 09:00 05 21:00 06 09:00 06 21:00 07 09:00 "
                                                 "07 21:00 08 09:00 08 21:00 09 09:00 09 21:00");
    EXPECT_EQ(times(filterChartEntries(entries, kNow, mondayFirst(), ChartScopePeriod::week)), lastSevenDays);

    // The statistics rows keep the same days in either order, each in the
    // order it came.
    QList<SessionStore::StatsSession> oldestFirst;
    for (const ChartEntry& e : entries)
        oldestFirst << rowAt(e.date);
    QList<SessionStore::StatsSession> newestFirst(oldestFirst.crbegin(), oldestFirst.crend());
    const auto keptOldestFirst = filterStatsSessions(oldestFirst, kNow, mondayFirst(), ChartScopePeriod::week);
    const auto keptNewestFirst = filterStatsSessions(newestFirst, kNow, mondayFirst(), ChartScopePeriod::week);
    EXPECT_EQ(times(keptOldestFirst), lastSevenDays);
    EXPECT_EQ(keptNewestFirst, QList<SessionStore::StatsSession>(keptOldestFirst.crbegin(), keptOldestFirst.crend()));

    // For chart entries the walk from the last entry decides: newest first,
    // the seven days met first are the oldest ones, and the seventh of them
    // is the cutoff.
    const QList<ChartEntry> reversed(entries.crbegin(), entries.crend());
    EXPECT_EQ(times(filterChartEntries(reversed, kNow, mondayFirst(), ChartScopePeriod::week)),
              QStringLiteral("09 21:00 09 09:00 08 21:00 08 09:00 07 21:00 07 09:00"));
}

TEST(ChartScopeFilter, TodayComparesTheElementsOwnInstant)
{
    // 30 March 2025 lasts 23 hours in Berlin; today starts at its midnight.
    const QDateTime now = berlinTime(2025, 3, 30, 10);
    const QList<ChartEntry> entries = {
        entryAt(berlinTime(2025, 3, 29, 23, 59, 59)),                             // a second before: dropped
        entryAt(berlinTime(2025, 3, 30, 0, 0, 0)),                                // the start of today: kept
        entryAt(berlinTime(2025, 3, 30, 9)), entryAt(berlinTime(2025, 4, 2, 8)),  // later than now: kept
    };
    EXPECT_EQ(times(filterChartEntries(entries, now, mondayFirst(), ChartScopePeriod::today)),
              QStringLiteral("30 00:00 30 09:00 02 08:00"));
    QList<SessionStore::StatsSession> rows;
    for (const ChartEntry& e : entries)
        rows << rowAt(e.date);
    EXPECT_EQ(times(filterStatsSessions(rows, now, mondayFirst(), ChartScopePeriod::today)),
              QStringLiteral("30 00:00 30 09:00 02 08:00"));
}

TEST(ChartScopeFilter, TheCutoffDayStartsAtItsLocalMidnightWhateverTheDatesZone)
{
    // UTC instants; the cutoff day, 31 March 2025 in Berlin, starts at 22:00
    // UTC the day before, just after a 23-hour day.
    QList<ChartEntry> entries = {entryAt(berlinTime(2025, 3, 30, 23, 59, 59).toUTC()),
                                 entryAt(berlinTime(2025, 3, 31, 0, 0, 0).toUTC())};
    for (int day = 1; day <= 6; ++day)
        entries << entryAt(berlinTime(2025, 4, day, 0, 30).toUTC());
    EXPECT_EQ(times(filterChartEntries(entries, kNow, mondayFirst(), ChartScopePeriod::week)),
              QStringLiteral("31 00:00 01 00:30 02 00:30 03 00:30 04 00:30 05 00:30 06 00:30"));
    QList<SessionStore::StatsSession> rows;
    for (const ChartEntry& e : entries)
        rows << rowAt(e.date);
    EXPECT_EQ(filterStatsSessions(rows, kNow, mondayFirst(), ChartScopePeriod::week).size(), 7);
}
