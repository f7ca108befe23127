/*
 * Paints the trailing end of the calendar header as two stacked widgets and switches between them
 * as the hovered day changes. CalendarHeaderLegend listens to the hover state; followHover fades
 * the legend row through its own opacity and shows or hides the read-out, while showReadOut turns
 * the hovered day and its count into texts. Both children measure their content and draw it back
 * from their right edge, so they line up at any header width.
 */
#include "stats/views/CalendarHeaderLegend.h"

#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "stats/StreaksSectionRules.h"
#include "stats/models/HistoryStores.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kLegendTextPixels = 9;
constexpr qreal kLegendTextOpacity = 0.8;
constexpr qreal kLegendSquareRadius = 2;
constexpr int kReadOutPixels = 11;
constexpr qreal kReadOutSpacing = 6;

QFont calendarLegendFont()
{
    return UiFont::system(kLegendTextPixels);
}

QFont readOutDateFont()
{
    return UiFont::system(kReadOutPixels, QFont::Medium);
}

QFont readOutCountFont()
{
    return UiFont::system(kReadOutPixels);
}

// The baseline that centres a line of `metrics` in `height`.
qreal centredBaseline(const QFontMetricsF& metrics, qreal height)
{
    // For height 16, ascent 10 and descent 3 this gives 11.5: the text then spans 1.5 to 14.5,
    // with 1.5 left above and below.
    return (height + metrics.ascent() - metrics.descent()) / 2;
}

}  // namespace

// ---- CalendarLegendRow

CalendarLegendRow::CalendarLegendRow(QWidget* parent)
    : QWidget(parent),
      less_(localized(QStringLiteral("profile.streaks.legend.less"), QStringLiteral("Less"))),
      more_(localized(QStringLiteral("profile.streaks.legend.more"), QStringLiteral("More")))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(less_ + QStringLiteral(" – ") + more_);
}

void CalendarLegendRow::setOpacity(qreal opacity)
{
    // The fade calls this at each step; an equal value costs no repaint.
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

// Five squares, the four gaps between them, and a gap plus text padding on either side: 55 + 16 +
// 2 × (4 + 2) = 83, plus the widths of the two words. The count of five must match the loop in
// squareRects.
qreal CalendarLegendRow::contentWidth() const
{
    const QFontMetricsF metrics(calendarLegendFont());
    return metrics.horizontalAdvance(less_) + kTextPadding + kSpacing + 5 * kSquare + 4 * kSpacing + kSpacing
           + kTextPadding + metrics.horizontalAdvance(more_);
}

// Works from the right edge. With a width of 200 and words 20 and 22 wide, the content is 125 wide
// and starts at 75; the squares start at 101, 116, 131, 146 and 161. The last ends at 172, so the
// second word starts at 178 and ends at 200.
QList<QRectF> CalendarLegendRow::squareRects() const
{
    const QFontMetricsF metrics(calendarLegendFont());
    qreal x = width() - contentWidth() + metrics.horizontalAdvance(less_) + kTextPadding + kSpacing;
    // Divided as a real number: a height of 16 puts the squares at 2.5, not 2.
    const qreal y = (height() - kSquare) / 2.0;
    QList<QRectF> rects;
    for (int level = 0; level < 5; ++level) {
        rects << QRectF(x, y, kSquare, kSquare);
        x += kSquare + kSpacing;
    }
    return rects;
}

QSize CalendarLegendRow::sizeHint() const
{
    const QFontMetricsF metrics(calendarLegendFont());
    // Rounded up, so that a fractional text width is not cut off.
    return {int(std::ceil(contentWidth())), int(std::ceil(std::max<qreal>(kSquare, metrics.height())))};
}

void CalendarLegendRow::paintEvent(QPaintEvent*)
{
    if (opacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Multiplies with the alpha of the pen: halfway through a fade the words are drawn at 0.5 ×
    // 0.8 = 0.4.
    painter.setOpacity(opacity_);
    const QFont font = calendarLegendFont();
    const QFontMetricsF metrics(font);
    const qreal baseline = centredBaseline(metrics, height());
    painter.setFont(font);
    painter.setPen(kit::withAlpha(kit::colors().dashboardLabel, kLegendTextOpacity));
    const qreal start = width() - contentWidth();
    painter.drawText(QPointF(start, baseline), less_);
    const QList<QRectF> squares = squareRects();
    for (int level = 0; level < squares.size(); ++level) {
        QPainterPath square;
        square.addRoundedRect(squares[level], kLegendSquareRadius, kLegendSquareRadius);
        painter.fillPath(square, CalendarHeaderLegend::levelColor(level));
    }
    // Placed from the last square instead of being measured again; squareRects returns five
    // squares, so last() is valid.
    painter.drawText(QPointF(squares.last().right() + kSpacing + kTextPadding, baseline), more_);
}

// ---- CalendarHoverLabel

CalendarHoverLabel::CalendarHoverLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CalendarHoverLabel::setTexts(const QString& date, const QString& count)
{
    // Equal texts skip the new layout and repaint, for instance when new counts leave the shown
    // day's number unchanged.
    if (date == date_ && count == count_)
        return;
    date_ = date;
    count_ = count;
    setAccessibleName(date_ + QLatin1Char(' ') + count_);
    // The size hint is measured from the texts, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize CalendarHoverLabel::sizeHint() const
{
    const QFontMetricsF date(readOutDateFont());
    const QFontMetricsF count(readOutCountFont());
    const qreal width = date.horizontalAdvance(date_) + kReadOutSpacing + count.horizontalAdvance(count_);
    return {int(std::ceil(width)), int(std::ceil(std::max(date.height(), count.height())))};
}

void CalendarHoverLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors colors = kit::colors();
    const QFont dateFont = readOutDateFont();
    const QFont countFont = readOutCountFont();
    const QFontMetricsF dateMetrics(dateFont);
    const QFontMetricsF countMetrics(countFont);
    const qreal countWidth = countMetrics.horizontalAdvance(count_);
    // Laid out from the right: with width 200, a count 60 wide and a date 70 wide, the date starts
    // at 64 and the count at 140, 6 after the date ends.
    qreal x = width() - countWidth - kReadOutSpacing - dateMetrics.horizontalAdvance(date_);
    painter.setFont(dateFont);
    painter.setPen(colors.dashboardPrimary);
    painter.drawText(QPointF(x, centredBaseline(dateMetrics, height())), date_);
    x = width() - countWidth;
    painter.setFont(countFont);
    painter.setPen(colors.dashboardLabel);
    painter.drawText(QPointF(x, centredBaseline(countMetrics, height())), count_);
}

// ---- CalendarHeaderLegend

CalendarHeaderLegend::CalendarHeaderLegend(CalendarHoverState* hoverState, SessionStore::DailyCounts activityData,
                                           std::function<Calendar()> calendar, QWidget* parent)
    : QWidget(parent),
      hoverState_(hoverState),
      activityData_(std::move(activityData)),
      calendar_(calendar ? std::move(calendar) : std::function<Calendar()>(&Calendar::current)),
      stack_(new QStackedLayout(this)),
      row_(new CalendarLegendRow),
      label_(new CalendarHoverLabel),
      fade_(new QVariantAnimation(this))
{
    kit::ensureInstalled();
    setFixedHeight(kHeight);
    // Keeps both children shown in the same rectangle; the default mode would hide the row
    // whenever the label is current.
    stack_->setStackingMode(QStackedLayout::StackAll);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(row_);
    stack_->addWidget(label_);
    // Both fill the stack and draw at its trailing edge; the read-out lies
    // on top.
    label_->raise();
    fade_->setDuration(kFadeMilliseconds);
    fade_->setEasingCurve(easeInOutCurve());
    connect(fade_, &QVariantAnimation::valueChanged, row_,
            [this](const QVariant& value) { row_->setOpacity(value.toDouble()); });
    // Without a hover state the row simply stays at full opacity and the read-out hidden.
    if (hoverState_)
        connect(hoverState_, &CalendarHoverState::hoveredDayChanged, this, [this] { followHover(true); });
    // Sets the first state without a fade, also when a day is already hovered at construction.
    followHover(false);
}

void CalendarHeaderLegend::setActivityData(SessionStore::DailyCounts activityData)
{
    activityData_ = std::move(activityData);
    // Asks about the label's own state relative to this header, so the text is also renewed while
    // the header itself is hidden. A hidden label gets its texts at the next hover.
    if (label_->isVisibleTo(this))
        showReadOut();
}

QColor CalendarHeaderLegend::levelColor(int level)
{
    return streaks::activityLevelColor(kit::colors(), level);
}

// Moving from one day to another keeps the target at 0, so a row already faded out starts no
// animation and just the texts change.
void CalendarHeaderLegend::followHover(bool animated)
{
    const bool hovered = hoverState_ && hoverState_->hoveredDay();
    const qreal target = hovered ? 0 : 1;
    // Stopped before the opacity is read, so a reversed fade goes on from where the row stands:
    // left at 0.4, it runs from 0.4 to 1 over the full duration without a jump.
    fade_->stop();
    if (animated && row_->opacity() != target) {
        fade_->setStartValue(row_->opacity());
        fade_->setEndValue(target);
        fade_->start();
    } else {
        row_->setOpacity(target);
    }
    // The texts are set before the label shows, so it never comes up with the previous day's.
    if (hovered)
        showReadOut();
    label_->setVisible(hovered);
}

void CalendarHeaderLegend::showReadOut()
{
    // setActivityData can get here too, so the hover state and its day are tested again.
    if (!hoverState_ || !hoverState_->hoveredDay())
        return;
    const QDateTime& day = *hoverState_->hoveredDay();
    // The hovered day must equal a key of the counts to be found; a day without an entry reads as
    // 0 sessions.
    label_->setTexts(streaks::hoverDateText(day, QLocale::system(), calendar_()),
                     streaks::hoverCountText(activityData_.value(day, 0)));
}

}  // namespace tavlo
