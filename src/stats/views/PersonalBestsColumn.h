#pragma once

#include "kit/DashboardCard.h"
#include "settings/SpeedUnit.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/views/ScopeStatsColumn.h"

#include <QColor>
#include <QList>
#include <functional>

namespace tavlo {

class PersonalBestLine;

// One cell of the personal bests: the best's speed (22 px bold, `accent`)
// over the length label ("15s", 11 px semibold monospaced, dashboardPrimary)
// and the best's accuracy (the same font, dashboardLabelDim), 10 and 2
// apart, 8 above and 10 below, on the dashboard card look with the
// length's information card. Without a best the speed and the accuracy read
// "—" in dashboardLabelFaint. Colours are read at each paint. GUI thread.
class PersonalBestCell final : public DashboardCardFrame {
    Q_OBJECT
public:
    PersonalBestCell(qint64 duration, SpeedUnit speedUnit, QColor accent, QWidget* parent = nullptr);

    qint64 duration() const { return duration_; }
    void setBest(const std::optional<SessionStore::StatsSession>& best);
    bool hasBest() const { return hasBest_; }

    QString headlineText() const;
    QString lengthText() const;
    QString accuracyText() const;
    // The colours the next paint uses.
    QColor headlineColor() const;
    QColor lengthColor() const;
    QColor accuracyColor() const;

    // The card of a d-second best: "%lld-second Personal Best".
    static CardInfoContent personalBestInfo(qint64 duration);

    QString accessibleText() const override;

private:
    qint64 duration_;
    SpeedUnit speedUnit_;
    QColor accent_;
    bool hasBest_ = false;
    PersonalBestLine* headline_;
    PersonalBestLine* length_;
    PersonalBestLine* accuracy_;
};

// The practice tab's column beside its chart: PERSONAL BESTS, trailing,
// over the cells of the model's timed durations, two a row (15 and 30
// seconds, then 60 and 120), `blockGap` apart. It shows the practice
// model's bests whatever the chart's scope: the figures the chart hands it
// are ignored. GUI thread.
class PersonalBestsColumn final : public ScopeStatsColumn {
    Q_OBJECT
public:
    PersonalBestsColumn(const PersonalBestMap& personalBests, int blockGap, SpeedUnit speedUnit, QColor accent,
                        QWidget* parent = nullptr);

    void setPersonalBests(const PersonalBestMap& personalBests);
    void setStats(const ChartScopeStats&) override {}

    // The cell of `duration`, or none.
    PersonalBestCell* cell(qint64 duration) const;

private:
    QList<PersonalBestCell*> cells_;
};

}  // namespace tavlo
