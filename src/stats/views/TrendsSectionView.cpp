/*
 * Fills a row of cards from the current trends store and keeps them up to date as the store
 * changes or is replaced. Store signals do not touch the cards directly: they request an
 * evaluation, which later reads the store once, lets the presenter derive the cards and hands the
 * results to the value and footer widgets by index. The cards are built once in the constructor
 * and only change content afterwards.
 */
#include "stats/views/TrendsSectionView.h"

#include "kit/DashboardCard.h"
#include "kit/StatsSection.h"
#include "model/CardInfoContent.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/models/TrendsStore.h"
#include "stats/views/TrendCardParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {

TrendsSectionView::TrendsSectionView(ProfileViewModel& viewModel, int blockGap, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), blockGap_(blockGap)
{
    row_ = new QWidget;
    row_->setFixedHeight(kRowHeight);
    auto* cardsLayout = new QHBoxLayout(row_);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(blockGap_);
    // The order here is the card order. evaluate() matches presented cards to widgets by index, so
    // it must agree with the order in which TrendCardsPresenter::present returns them.
    const std::optional<CardInfoContent> infos[] = {CardInfoContent::skillScoreInfo(), CardInfoContent::progressInfo(),
                                                    CardInfoContent::stabilityInfo(), CardInfoContent::timeLoggedInfo(),
                                                    CardInfoContent::dailyAverageInfo()};
    for (const std::optional<CardInfoContent>& info : infos) {
        auto* value = new TrendValueView;
        auto* footer = new TrendFooterView;
        auto* card = new DashboardCard(value, footer, info);
        cardsLayout->addWidget(card, 1);
        values_ << value;
        footers_ << footer;
        cards_ << card;
    }
    section_ = new StatsSection(LocalizedKey{"profile.trends.header", "TRENDS"}, 0.8, 8, nullptr, row_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section_);

    connect(&viewModel_.allHistory(), &AllHistoryTabViewModel::trendsChanged, this, [this] {
        followTrends();
        scheduleEvaluation();
    });
    followTrends();
    // Called directly rather than queued, so the cards have content before the event loop runs
    // again.
    evaluate();
}

void TrendsSectionView::followTrends()
{
    // Drops the links to the previous store first. Otherwise a replaced store that still lives
    // would keep asking for evaluations, and following the same store twice would double its
    // connections.
    for (const QMetaObject::Connection& c : std::as_const(trendConnections_))
        disconnect(c);
    trendConnections_.clear();
    trends_ = viewModel_.allHistory().trends();
    if (!trends_)
        return;
    trendConnections_ << connect(trends_, &TrendsStore::sessionsChanged, this, &TrendsSectionView::scheduleEvaluation)
                      << connect(trends_, &TrendsStore::prevSessionsChanged, this,
                                 &TrendsSectionView::scheduleEvaluation)
                      << connect(trends_, &TrendsStore::derivedFiguresChanged, this,
                                 &TrendsSectionView::scheduleEvaluation);
}

void TrendsSectionView::scheduleEvaluation()
{
    if (evaluationPending_)
        return;
    evaluationPending_ = true;
    // Runs once control is back in the event loop, after the signals of the current turn. The
    // first signal posts the call and later ones stop at the flag; Qt drops the posted call if the
    // section is destroyed before it.
    QMetaObject::invokeMethod(this, &TrendsSectionView::evaluate, Qt::QueuedConnection);
}

void TrendsSectionView::evaluate()
{
    // Cleared before the work, so a signal raised while the store is being read can queue another
    // evaluation.
    evaluationPending_ = false;
    // Without a store, or after it was destroyed and the QPointer became null, the inputs keep
    // their defaults and the cards are still presented from those.
    TrendCardInputs in;
    if (trends_) {
        // Each derived figure is computed at its read: read each once.
        in.sessions = trends_->sessions();
        in.prevSessions = trends_->prevSessions();
        in.rankLetter = trends_->rankLetter();
        in.scoreDelta = trends_->scoreDelta();
        in.totalTime = trends_->totalTime();
        in.prevTotalTime = trends_->prevTotalTime();
        in.avgTimePerDay = trends_->avgTimePerDay();
        in.avgTimePerDayDelta = trends_->avgTimePerDayDelta();
    }
    presented_ = TrendCardsPresenter::present(in);
    ++evaluations_;
    for (int i = 0; i < presented_.size() && i < values_.size(); ++i) {
        values_[i]->setValue(presented_[i].value, presented_[i].shrinks);
        footers_[i]->setFooter(presented_[i].footer);
    }
}

}  // namespace tavlo
