#pragma once

#include "kit/KitControl.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

// What a celebration dialog's button row shows. The back button only with
// onBack; the secondary button only with both its title and its action.
struct CelebrationActions {
    std::function<void()> onBack;
    QString primaryTitle;
    std::function<void()> onPrimary;
    std::optional<QColor> primaryTint;  // the accent colour when unset
    std::optional<QString> secondaryTitle;
    std::function<void()> onSecondary;
};

// A painted button of the row: Tab focus only, the kit's focus ring, a click
// or Space calls its action once.
class CelebrationButton final : public KitControl {
    Q_OBJECT
public:
    enum class Kind { back, secondary, primary };

    CelebrationButton(Kind kind, QString title, std::function<void()> action, std::optional<QColor> tint = {},
                      QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // A screen whose primary action follows a choice renames its button.
    void setTitle(const QString& title);
    // The primary button's fill: its tint or the accent colour.
    QColor fillColor() const;
    // The back circle's side (30 unless set).
    void setBackSide(int side);
    // The fill's inset from each edge: the focus ring's own margin.
    static constexpr int kPrimaryRingMargin = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;

protected:
    void activate() override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QString title_;
    std::function<void()> action_;
    std::optional<QColor> tint_;
    int backSide_ = 30;
};

// Back, a spacer of at least 8 px that pushes the rest to the trailing edge,
// the secondary and the primary button, 12 px apart. GUI thread.
class CelebrationActionRow final : public QWidget {
    Q_OBJECT
public:
    explicit CelebrationActionRow(CelebrationActions actions, QWidget* parent = nullptr);

    CelebrationButton* backButton() const { return back_; }
    CelebrationButton* secondaryButton() const { return secondary_; }
    CelebrationButton* primaryButton() const { return primary_; }

private:
    CelebrationButton* back_ = nullptr;
    CelebrationButton* secondary_ = nullptr;
    CelebrationButton* primary_ = nullptr;
};

}  // namespace tavlo
