#pragma once

#include "kit/KitAccessibility.h"
#include "model/AppMode.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace tavlo {

class OnboardingFlowState;

// One choice card of the starting-path page: symbol badge, text badge,
// title and description on a rounded card whose whole shape takes the
// click. Its face follows a selection progress from 0 to 1 over 0.15 s
// ease-in-out (fill tint, border, badge colours, checkmark). One accessible
// button reading badge, title and description, checked while selected.
// GUI thread.
class OnboardingPathCard final : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    struct Face {
        QString symbol;
        QColor accent;
        QString badge;
        QString title;
        QString description;
        QString hint;  // the accessible hint, or empty
    };

    explicit OnboardingPathCard(Face face, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // 0 unselected … 1 selected, moving on a change.
    qreal selection() const { return selection_; }
    // Whether the checkmark is drawn now.
    bool drawsCheckmark() const;
    QColor fillTint() const;
    QColor borderColor() const;
    qreal borderWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    QString accessibleHint() const override { return face_.hint; }
    bool accessibleLeaf() const override { return true; }
    void addAccessibleState(QAccessible::State& state) const override;
    bool accessiblePress() override;

    static QColor selectionColor();
    static constexpr int kDurationMs = 150;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    int contentHeight(int width) const;

    Face face_;
    bool selected_ = false;
    qreal selection_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

// Page 4 of the tour: Learn and Practice side by side and a caption that
// recommends Learn. Showing the page with no mode chosen selects Learn; a
// click writes the card's mode into the flow state. GUI thread.
class OnboardingPathScreen final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPathScreen(OnboardingFlowState& state, QWidget* parent = nullptr);

    // The Practice card's face in the interface language in force; its
    // description names what Practice offers.
    static OnboardingPathCard::Face practiceFace();

    OnboardingPathCard* learnCard() const { return learn_; }
    OnboardingPathCard* practiceCard() const { return practice_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    OnboardingFlowState& state_;
    OnboardingPathCard* learn_ = nullptr;
    OnboardingPathCard* practice_ = nullptr;
};

}  // namespace tavlo
