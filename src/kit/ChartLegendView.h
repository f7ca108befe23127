#pragma once

#include "settings/SpeedUnit.h"

#include <QStringList>
#include <QWidget>

namespace tavlo {

// The one-line legend of a speed chart, 20 between entries, 7 between mark
// and text, texts 12 px in dashboardLabel: a 22 × 2 capsule in cursor ×
// 0.8 for the speed ("wpm"), a 22 × 1.5 one in dashboardLabelFaint for the
// raw speed ("raw wpm") and an 8 px bold "xmark" in textError for typos.
// The capsules land on whole device rows at any ratio. GUI thread.
class ChartLegendView final : public QWidget {
    Q_OBJECT
public:
    explicit ChartLegendView(SpeedUnit unit, QWidget* parent = nullptr);

    // The three texts in the interface language in force.
    static QStringList texts(SpeedUnit unit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeedUnit unit_;
};

}  // namespace tavlo
