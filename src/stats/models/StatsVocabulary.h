#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

// The small enumerations the statistics window, its models and views share.
// Each is stored and exchanged by its raw value; creation from a raw value
// is exact and case-sensitive. Titles are looked up in the interface
// language at every call, never kept.
namespace tavlo {

// The three tabs of the statistics window.
class ProfileTab {
public:
    enum Case { allHistory, learnProgress, practiceStats };

    constexpr ProfileTab(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // "Trends", "Learn", "Practice".
    static std::optional<ProfileTab> fromRawValue(const QString& rawValue);
    static const QList<ProfileTab>& allCases();
    QString rawValue() const;
    QString title() const;
    // "Stats — <title>", the title passed as an argument of the text.
    QString toolbarLabel() const;

private:
    Case case_;
};

// The window of the trends section.
class TrendsPeriod {
public:
    enum Case { day, week, month, year };

    constexpr TrendsPeriod(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // "1 Day", "7 Days", "30 Days", "365 Days".
    static std::optional<TrendsPeriod> fromRawValue(const QString& rawValue);
    static const QList<TrendsPeriod>& allCases();
    QString rawValue() const;
    QString title() const;

private:
    Case case_;
};

// The time scope of the progress charts and of the statistics export.
class ChartScopePeriod {
public:
    enum Case { today, week, month, all };

    constexpr ChartScopePeriod(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // "today", "week", "month", "all".
    static std::optional<ChartScopePeriod> fromRawValue(const QString& rawValue);
    static const QList<ChartScopePeriod>& allCases();
    QString rawValue() const;
    QString title() const;
    QString shortTitle() const;
    // How many of the most recent days with entries the scope keeps: 7 for
    // `week`, 30 for `month`, none for the others.
    std::optional<int> distinctDayCount() const;

private:
    Case case_;
};

inline size_t qHash(ProfileTab tab, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<ProfileTab::Case>(tab)), seed);
}

inline size_t qHash(TrendsPeriod period, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<TrendsPeriod::Case>(period)), seed);
}

inline size_t qHash(ChartScopePeriod scope, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<ChartScopePeriod::Case>(scope)), seed);
}

}  // namespace tavlo
