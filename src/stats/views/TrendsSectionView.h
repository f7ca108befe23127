#pragma once

#include "stats/TrendCardsPresenter.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace tavlo {

class DashboardCard;
class ProfileViewModel;
class StatsSection;
class TrendFooterView;
class TrendValueView;
class TrendsStore;

// The trends section of the All history tab: "TRENDS" over a row of five
// cards, `blockGap` apart and 78 px high: SKILL SCORE, PROGRESS, STABILITY,
// TIME LOGGED and DAILY AVERAGE, each with its explanation. The cards show
// what `TrendCardsPresenter::present` derives from the history model's
// trends store. The section follows that store (and a store that replaces
// it); the signals of one turn (a reload assigns four lists, each followed
// by its derived figures) make one evaluation. Colours are read at paint,
// so a theme change only repaints. GUI thread.
class TrendsSectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 78;

    TrendsSectionView(ProfileViewModel& viewModel, int blockGap, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    int blockGap() const { return blockGap_; }

    StatsSection* section() const { return section_; }
    QWidget* row() const { return row_; }
    // In card order.
    const QList<DashboardCard*>& cards() const { return cards_; }
    TrendValueView* valueView(int card) const { return values_.value(card); }
    TrendFooterView* footerView(int card) const { return footers_.value(card); }
    // What the cards show, and how many evaluations made it.
    const QList<TrendCard>& presented() const { return presented_; }
    int evaluations() const { return evaluations_; }

private:
    void followTrends();
    void scheduleEvaluation();
    void evaluate();

    ProfileViewModel& viewModel_;
    int blockGap_;
    StatsSection* section_ = nullptr;
    QWidget* row_ = nullptr;
    QList<DashboardCard*> cards_;
    QList<TrendValueView*> values_;
    QList<TrendFooterView*> footers_;
    QPointer<TrendsStore> trends_;
    QList<QMetaObject::Connection> trendConnections_;
    QList<TrendCard> presented_;
    bool evaluationPending_ = false;
    int evaluations_ = 0;
};

}  // namespace tavlo
