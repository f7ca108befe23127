#pragma once

#include "kit/Accent.h"
#include "kit/KitAccessibility.h"
#include "settings/SpeedUnit.h"

#include <QWidget>

class QTextDocument;

namespace tavlo {

// The learn course's unlock goal in one centred line of five runs: "To
// unlock the next group, reach ", "≥95%", " accuracy  ·  ", "≥25" (or
// "≥125" for characters per minute), a space and the spelled-out unit. The
// goals are in practiceAccentColor() semibold in every theme, the rest in
// dashboardPrimary at 12.5 px. Its accessible name is the sentence
// "learn.a11y.stageGoal" filled with the goals and the unit. GUI thread.
class StageGoalLine final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit StageGoalLine(SpeedUnit speedUnit, QWidget* parent = nullptr);
    ~StageGoalLine() override;

    static QColor goalColor() { return practiceAccentColor(); }
    QString accuracyGoal() const;
    QString speedGoal() const;
    // The five runs as one string.
    QString plainText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text laid out for `width` (or unwrapped below 0) in today's
    // colours and language.
    std::unique_ptr<QTextDocument> document(qreal width) const;

    SpeedUnit speedUnit_;
};

}  // namespace tavlo
