#pragma once

#include "db/SessionStore.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedLayout;
class QVariantAnimation;

namespace tavlo {

class CalendarHoverState;

// The legend row of the year calendar's header: "Less", the five level
// squares (11 × 11, radius 2, 4 apart) and "More", 9 px in dashboardLabel
// at 0.8, drawn at the widget's trailing edge at `opacity()`.
class CalendarLegendRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSquare = 11;
    static constexpr int kSpacing = 4;
    static constexpr int kTextPadding = 2;

    explicit CalendarLegendRow(QWidget* parent = nullptr);

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);
    // Where the squares are drawn, level 0 first.
    QList<QRectF> squareRects() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal contentWidth() const;

    QString less_;
    QString more_;
    qreal opacity_ = 1;
};

// The read-out of a hovered day: its date (11 px medium, dashboardPrimary)
// and 6 px on its session count (11 px, dashboardLabel), at the trailing
// edge.
class CalendarHoverLabel final : public QWidget {
    Q_OBJECT
public:
    explicit CalendarHoverLabel(QWidget* parent = nullptr);

    void setTexts(const QString& date, const QString& count);
    const QString& dateText() const { return date_; }
    const QString& countText() const { return count_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString date_;
    QString count_;
};

// The trailing part of the year calendar's header line, 16 px high: the
// legend row and, over it while a day is hovered, that day's read-out. The
// row fades to 0 and back over 0.12 s as the hovered day comes and goes,
// keeping its place so the header never changes size; the read-out shows,
// hides and changes its text at once. It follows the hover state, which
// must outlive it or be null. GUI thread.
class CalendarHeaderLegend final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 16;
    static constexpr int kFadeMilliseconds = 120;

    // `calendar` gives the zone the hovered day is dated in (empty:
    // Calendar::current); the date reads in QLocale::system().
    CalendarHeaderLegend(CalendarHoverState* hoverState, SessionStore::DailyCounts activityData,
                         std::function<Calendar()> calendar = {}, QWidget* parent = nullptr);

    void setActivityData(SessionStore::DailyCounts activityData);

    // The fill of a level in the theme in force (the calendar's own).
    static QColor levelColor(int level);

    CalendarLegendRow* legendRow() const { return row_; }
    CalendarHoverLabel* hoverLabel() const { return label_; }

private:
    void followHover(bool animated);
    void showReadOut();

    QPointer<CalendarHoverState> hoverState_;
    SessionStore::DailyCounts activityData_;
    std::function<Calendar()> calendar_;
    QStackedLayout* stack_;
    CalendarLegendRow* row_;
    CalendarHoverLabel* label_;
    QVariantAnimation* fade_;
};

}  // namespace tavlo
