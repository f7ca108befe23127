#pragma once

#include "stats/TrendCardsPresenter.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace tavlo {

struct ThemeColors;

// The colour of a role in `colors`, at the run's opacity.
QColor trendRoleColor(const ThemeColors& colors, TrendColorRole role, double opacity = 1);

// A trend card's value: its runs side by side in the 22 px bold value font,
// centred, coloured at paint. A shrinking value scales all its runs down to
// 0.7 of their size to fit its width, then cuts its text with "…"; the
// others keep full size. GUI thread.
class TrendValueView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMinScale = 0.7;

    explicit TrendValueView(QWidget* parent = nullptr);

    static QFont valueFont();

    void setValue(TrendRuns runs, bool shrinks);
    const TrendRuns& runs() const { return runs_; }
    // The width of the runs at full size.
    qreal naturalWidth() const;
    // The scale the runs draw at in the current width, and whether they are
    // cut.
    qreal drawnScale() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrendRuns runs_;
    bool shrinks_ = false;
};

// A trend card's footer: the label runs in the shared 10 px semibold footer
// font, then, 3 px on, the change indicator (an 8 px semibold arrow, 1 px,
// its runs) in the indicator's colour. GUI thread.
class TrendFooterView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kIndicatorSpacing = 3;
    static constexpr qreal kArrowGap = 1;
    static constexpr qreal kArrowPixels = 8;

    explicit TrendFooterView(QWidget* parent = nullptr);

    // Made once, shared by every footer.
    static const QFont& footerFont();

    void setFooter(TrendFooter footer);
    const TrendFooter& footer() const { return footer_; }
    // Where the arrow is drawn (empty without an indicator).
    QRectF arrowRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal labelWidth() const;
    qreal indicatorWidth() const;

    TrendFooter footer_;
};

}  // namespace tavlo
