#pragma once

#include "kit/KitControl.h"
#include "settings/ThemeId.h"

#include <QList>
#include <QWidget>

namespace tavlo {

class ThemeManager;

// One theme of the themes tab: its selection mark, shown name and five
// swatches of its own palette. The whole row takes clicks; a click commits
// its theme. Up and Down move to the neighbouring row, Space or Return
// chooses. GUI thread.
class ThemeRow final : public KitControl {
    Q_OBJECT
public:
    static constexpr int kVerticalPadding = 6;
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kSpacing = 10;
    static constexpr int kMarkSize = 16;
    static constexpr int kMinGap = 12;
    static constexpr int kSwatchSize = 13;
    static constexpr int kSwatchSpacing = 3;
    static constexpr qreal kSwatchBorder = 0.75;
    static constexpr qreal kRadius = 6;
    static constexpr qreal kSelectedTint = 0.12;

    ThemeRow(ThemeId theme, ThemeManager& manager, QWidget* parent = nullptr);

    ThemeId theme() const { return theme_; }
    bool isCommitted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State& state) const override;

Q_SIGNALS:
    // Up (-1) or Down (+1) was pressed on the focused row.
    void moveRequested(int step);

protected:
    void activate() override;
    bool handleKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeId theme_;
    ThemeManager& manager_;
};

// The Themes tab: one section listing the selectable themes in shown-name
// order. Drawn in the application's standard palette; only the swatches
// show theme colours. The rows are one focus group: Tab enters at the
// committed row (the first when a hidden theme is committed). GUI thread.
class ThemeSettingsTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowSpacing = 4;
    static constexpr int kStackPadding = 2;

    explicit ThemeSettingsTab(ThemeManager& manager, QWidget* parent = nullptr);

    const QList<ThemeRow*>& rows() const { return rows_; }

private:
    void followCommittedTheme();
    void moveFocus(ThemeRow* from, int step);

    ThemeManager& manager_;
    QList<ThemeRow*> rows_;
};

}  // namespace tavlo
