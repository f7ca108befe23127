#pragma once

#include "model/CardInfoContent.h"
#include "settings/SpeedUnit.h"
#include "stats/LearnCourseRules.h"

#include <QWidget>

namespace tavlo {

class CardInfoButton;
class ProfileViewModel;

// The Final Test's card in the Learn tab's detail column: the FINAL TEST
// header with its "i", over a radius-12 box padded 16 and at least
// `cardHeight` high, its content at the top: STATUS and the tier reached
// (`finalTestTier` of the filtered history and the stored mission, each in
// its colour), REQUIREMENTS and the three tiers with their speed and
// accuracy. Reads the learn model on its change signals and keeps what it
// read last; colours and texts at each paint. GUI thread.
class FinalTestSummaryCard final : public QWidget {
    Q_OBJECT
public:
    FinalTestSummaryCard(ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight, int headerHeight,
                         QWidget* parent = nullptr);

    void setSpeedUnit(SpeedUnit unit);
    FinalTestTier tier() const { return tier_; }
    QString statusText() const;
    QColor statusColor() const;
    // The three requirement lines, Pass first.
    QStringList thresholdTexts() const;
    QWidget* box() const { return box_; }
    CardInfoButton* infoButton() const { return info_; }

    static CardInfoContent finalTestInfo();

private:
    void readStatus();

    ProfileViewModel& viewModel_;
    SpeedUnit speedUnit_;
    FinalTestTier tier_ = FinalTestTier::none;
    QWidget* box_;
    CardInfoButton* info_;
};

}  // namespace tavlo
