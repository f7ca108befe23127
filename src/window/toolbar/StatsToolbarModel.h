#pragma once

#include "appmodel/AppViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/models/StatsVocabulary.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavlo {

// What the statistics bar reads of the statistics and application models,
// and the model operations its choices call, one for one. `changed` is
// emitted whenever any value read here changes. GUI thread.
class StatsToolbarModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasProfileModel() const = 0;
    // allHistory without a statistics model.
    virtual ProfileTab selectedTab() const = 0;
    virtual bool isModeTabSelected() const = 0;
    virtual QStringList learnAvailableLanguages() const = 0;
    virtual QStringList learnAvailableLayouts() const = 0;
    virtual std::optional<QString> learnLanguageFilter() const = 0;
    virtual std::optional<QString> learnLayoutFilter() const = 0;
    virtual QStringList practiceAvailableLanguages() const = 0;
    virtual QStringList practiceAvailableLayouts() const = 0;
    virtual std::optional<QString> practiceLanguageFilter() const = 0;
    virtual std::optional<QString> practiceLayoutFilter() const = 0;
    virtual TrendsPeriod period() const = 0;
    virtual int calendarYear() const = 0;
    virtual QList<int> availableCalendarYears() const = 0;

    virtual void setSelectedTab(ProfileTab tab) = 0;
    virtual void selectLearnLanguage(const QString& code) = 0;
    virtual void setLearnLayoutFilter(const QString& identifier) = 0;
    virtual void applyLearnFilters() = 0;
    virtual void selectPracticeLanguage(const QString& code) = 0;
    virtual void setPracticeLayoutFilter(const QString& identifier) = 0;
    // The practice history's word-set filter.
    virtual void setPracticeHistoryWordSetFilter(const std::optional<QString>& wordSetId) = 0;
    virtual void setSelectedWordSetId(const std::optional<QString>& wordSetId) = 0;
    virtual void recomputePracticeStats() = 0;
    virtual void reloadPracticeHistory() = 0;
    // The trends store's period.
    virtual void setPeriod(TrendsPeriod period) = 0;
    virtual void reloadTrends() = 0;
    virtual void setCalendarYear(int year) = 0;
    virtual void setShowProfile(bool show) = 0;

Q_SIGNALS:
    void changed();
};

// The choices of the bar's popovers, each as the model calls it, in order.
// A repeated choice runs the same calls; the setters that compare then
// change nothing.
void chooseStatsTab(StatsToolbarModel& model, ProfileTab tab);
void chooseLearnLanguage(StatsToolbarModel& model, const QString& code);
void chooseLearnLayout(StatsToolbarModel& model, const QString& identifier);
void choosePracticeLanguage(StatsToolbarModel& model, const QString& code);
void choosePracticeLayout(StatsToolbarModel& model, const QString& identifier);
// The period is written only when it differs; the trends reload always.
void chooseTrendsPeriod(StatsToolbarModel& model, TrendsPeriod period);
// The year (0: all) is written only when it differs.
void chooseCalendarYear(StatsToolbarModel& model, int year);

// The bar's model over the app's statistics model (may be absent) and the
// application model; follows the trends store the statistics model holds.
class ProfileStatsToolbarModel final : public StatsToolbarModel {
    Q_OBJECT
public:
    ProfileStatsToolbarModel(ProfileViewModel* profile, AppViewModel& app, QObject* parent = nullptr);

    bool hasProfileModel() const override { return profile_ != nullptr; }
    ProfileTab selectedTab() const override;
    bool isModeTabSelected() const override;
    QStringList learnAvailableLanguages() const override;
    QStringList learnAvailableLayouts() const override;
    std::optional<QString> learnLanguageFilter() const override;
    std::optional<QString> learnLayoutFilter() const override;
    QStringList practiceAvailableLanguages() const override;
    QStringList practiceAvailableLayouts() const override;
    std::optional<QString> practiceLanguageFilter() const override;
    std::optional<QString> practiceLayoutFilter() const override;
    TrendsPeriod period() const override;
    int calendarYear() const override;
    QList<int> availableCalendarYears() const override;

    void setSelectedTab(ProfileTab tab) override;
    void selectLearnLanguage(const QString& code) override;
    void setLearnLayoutFilter(const QString& identifier) override;
    void applyLearnFilters() override;
    void selectPracticeLanguage(const QString& code) override;
    void setPracticeLayoutFilter(const QString& identifier) override;
    void setPracticeHistoryWordSetFilter(const std::optional<QString>& wordSetId) override;
    void setSelectedWordSetId(const std::optional<QString>& wordSetId) override;
    void recomputePracticeStats() override;
    void reloadPracticeHistory() override;
    void setPeriod(TrendsPeriod period) override;
    void reloadTrends() override;
    void setCalendarYear(int year) override;
    void setShowProfile(bool show) override;

private:
    void followTrends();

    QPointer<ProfileViewModel> profile_;
    QPointer<AppViewModel> app_;
    QMetaObject::Connection trendsPeriod_;
};

}  // namespace tavlo
