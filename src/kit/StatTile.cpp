/*
 * Shows a value above a caption, both painted by small private widgets stacked in the card's
 * layout. The value row keeps no text: it asks the tile whenever it measures or paints, while the
 * caption row holds a copy that setLabel() must renew. For painting, fitValue() picks a scale and
 * perhaps a shortened text, styledValue() splits that into font runs, and the row draws them side
 * by side. A custom widget can stand in for the value row, which then stays hidden in the layout.
 * The fonts and fitting helpers are static and depend only on their arguments.
 */
#include "kit/StatTile.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "model/Unicode.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kValueMinScale = 0.6;
constexpr qreal kCaptionMinScale = 0.75;

int scaled(qreal points, qreal scale)
{
    return static_cast<int>(std::lround(points * scale));
}

int basePoints(StatTile::Size size)
{
    return size == StatTile::Size::large ? 36 : 22;
}

bool staysInValueFont(const QString& character)
{
    return character == QLatin1String(".") || character == QLatin1String(" ") || text::isNumber(character);
}

// Has to add up the same advances that ValueRow::paintEvent() steps by, or the drawn value would
// be off centre.
qreal runsWidth(const QList<StatTile::ValueRun>& runs, const QFont& valueFont)
{
    qreal width = 0;
    for (const StatTile::ValueRun& run : runs)
        width += QFontMetricsF(run.font.value_or(valueFont)).horizontalAdvance(run.text);
    return width;
}

// The value, painted run by run on one baseline under its fitted scale.
class ValueRow final : public QWidget {
public:
    ValueRow(StatTile* tile, StatTile::Size size, qreal scale, QColor color)
        : QWidget(tile), tile_(tile), size_(size), scale_(scale), color_(color)
    {
        // Lets clicks pass through to the tile underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(StatTile::valueMinHeight(size, scale));
        // The width is ignored, so a long value cannot widen the card; it is shrunk or cut when
        // painted.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    QColor color() const { return color_; }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

    QSize sizeHint() const override
    {
        const QFont font = StatTile::valueFont(size_, scale_);
        const qreal width = runsWidth(StatTile::styledValue(tile_->value(), scale_), font);
        return QSize(static_cast<int>(std::ceil(width)), StatTile::valueMinHeight(size_, scale_));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QFont font = StatTile::valueFont(size_, scale_);
        const StatTile::FittedValue fit = StatTile::fitValue(tile_->value(), size_, scale_, width());
        // Split again from the fitted text, which may be shorter than the tile's value.
        const QList<StatTile::ValueRun> runs = StatTile::styledValue(fit.text, scale_);
        const qreal natural = runsWidth(runs, font);
        const QFontMetricsF metrics(font);
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color_);
        // The shift happens before scaling, in widget pixels, so the width is multiplied by the
        // scale by hand: a natural width of 100 at 0.8 in a row of 120 starts at 20.
        painter.translate((width() - natural * fit.scale) / 2, height() / 2.0);
        painter.scale(fit.scale, fit.scale);
        qreal x = 0;
        // Puts the middle of the line at the row's middle. With an ascent of 20 and a descent of 6
        // the baseline lies 7 below it, so the line reaches 13 up and 13 down. Unit runs share
        // this baseline although their font may be smaller.
        const qreal baseline = (metrics.ascent() - metrics.descent()) / 2;
        for (const StatTile::ValueRun& run : runs) {
            const QFont runFont = run.font.value_or(font);
            painter.setFont(runFont);
            painter.drawText(QPointF(x, baseline), run.text);
            x += QFontMetricsF(runFont).horizontalAdvance(run.text);
        }
    }

private:
    const StatTile* tile_;
    StatTile::Size size_;
    qreal scale_;
    QColor color_;
};

class CaptionRow final : public QWidget {
public:
    CaptionRow(QString text, qreal scale, QColor color, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), scale_(scale), color_(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Taken from the full-size font, so a caption that has to shrink does not change the
        // height of the row.
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(StatTile::captionFont(scale_)).height())));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setText(const QString& text)
    {
        text_ = text;
        update();
    }
    QColor color() const { return color_; }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QFont font = StatTile::captionFont(scale_);
        const UiFont::Fit fit = UiFont::fitFont(text_, font, width(), kCaptionMinScale);
        const QFontMetricsF metrics(font);
        const qreal natural = metrics.horizontalAdvance(fit.text);
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(color_);
        // As in ValueRow, the origin is set in widget pixels first and the text is then drawn in
        // unscaled ones.
        painter.translate((width() - natural * fit.scale) / 2, height() / 2.0);
        painter.scale(fit.scale, fit.scale);
        painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), fit.text);
    }

private:
    QString text_;
    qreal scale_;
    QColor color_;
};

}  // namespace

StatTile::StatTile(QString label, QString value, Size size, QColor valueColor, QColor labelColor,
                   std::optional<CardInfoContent> info, qreal scale, QWidget* parent)
    : DashboardCardFrame(std::move(info), parent),
      label_(std::move(label)),
      value_(std::move(value)),
      size_(size),
      scale_(scale)
{
    QVBoxLayout* stack = contentLayout();
    stack->setContentsMargins(0, scaled(8, scale_), 0, scaled(10, scale_));
    stack->setSpacing(scaled(14, scale_));
    // This stretch and its twin below the caption share spare height, which keeps the pair
    // vertically centred.
    stack->addStretch(1);
    valueRow_ = new ValueRow(this, size_, scale_, valueColor);
    stack->addWidget(valueRow_);
    captionRow_ = new CaptionRow(label_, scale_, labelColor, this);
    stack->addWidget(captionRow_);
    stack->addStretch(1);
    // Widgets created later lie above their earlier siblings, so the button is brought back to the
    // top.
    if (infoButton())
        infoButton()->raise();
}

void StatTile::setValue(const QString& value)
{
    value_ = value;
    // The row's size hint depends on the value it reads from the tile, so the layout is told as
    // well as the painter.
    valueRow_->updateGeometry();
    valueRow_->update();
}

void StatTile::setLabel(const QString& label)
{
    label_ = label;
    static_cast<CaptionRow*>(captionRow_)->setText(label);
}

void StatTile::setColors(const QColor& valueColor, const QColor& labelColor)
{
    // The members are plain QWidget pointers because the row classes are private to this source;
    // the casts hold as the constructor creates exactly these types.
    static_cast<ValueRow*>(valueRow_)->setColor(valueColor);
    static_cast<CaptionRow*>(captionRow_)->setColor(labelColor);
}

QColor StatTile::valueColor() const
{
    return static_cast<const ValueRow*>(valueRow_)->color();
}

QColor StatTile::labelColor() const
{
    return static_cast<const CaptionRow*>(captionRow_)->color();
}

// The tile becomes the parent of the widget and deletes the previous one, so a widget that has
// been replaced must not be used or passed in again. Null brings the value text back.
void StatTile::setValueWidget(QWidget* widget)
{
    QVBoxLayout* stack = contentLayout();
    if (valueWidget_) {
        stack->removeWidget(valueWidget_);
        // Deletion waits for the event loop, so the old widget may itself be the one whose event
        // led here.
        valueWidget_->deleteLater();
    }
    valueWidget_ = widget;
    valueRow_->setVisible(!widget);
    if (!widget)
        return;
    widget->setParent(this);
    widget->setMinimumHeight(valueMinHeight(size_, scale_));
    // The hidden value row takes no space but stays in the layout, where it marks the place for
    // the replacement.
    stack->insertWidget(stack->indexOf(valueRow_) + 1, widget);
    // Needed because setParent() hides a widget.
    widget->show();
    if (infoButton())
        infoButton()->raise();
}

// Neighbouring characters of the same kind are joined: "1h 20m" becomes "1", "h", " 20" and "m",
// with the unit font on the second and fourth.
QList<StatTile::ValueRun> StatTile::styledValue(const QString& text, qreal scale)
{
    QList<ValueRun> runs;
    const QFont unit = unitFont(scale);
    for (const QString& character : text::graphemes(text)) {
        const std::optional<QFont> font = staysInValueFont(character) ? std::nullopt : std::optional<QFont>(unit);
        // Comparing whether a font is present is enough, since unit runs all carry the same one.
        if (!runs.isEmpty() && runs.last().font.has_value() == font.has_value())
            runs.last().text += character;
        else
            runs.append({character, font});
    }
    return runs;
}

QFont StatTile::valueFont(Size size, qreal scale)
{
    return UiFont::system(scaled(basePoints(size), scale), QFont::Bold);
}

QFont StatTile::unitFont(qreal scale)
{
    return UiFont::system(scaled(19, scale), QFont::Bold);
}

QFont StatTile::captionFont(qreal scale)
{
    return UiFont::tracked(UiFont::system(scaled(11, scale), QFont::DemiBold), 0.5 * scale);
}

// Shrinking comes first and cutting second. A value 200 wide still needs 120 at the smallest scale
// of 0.6, so a width of 100 forces a cut. The small tolerance keeps rounding errors in the product
// from cutting a value that fits exactly.
StatTile::FittedValue StatTile::fitValue(const QString& text, Size size, qreal scale, qreal width)
{
    const QFont font = valueFont(size, scale);
    const qreal natural = runsWidth(styledValue(text, scale), font);
    FittedValue fit{UiFont::fitScale(natural, width, kValueMinScale), text};
    if (natural * fit.scale <= width + 1e-6)
        return fit;
    // Even the smallest size is too wide: cut whole characters from the end.
    const QString ellipsis = QStringLiteral("…");
    // Split into graphemes so that a base character and its combining marks are removed together.
    QStringList characters = text::graphemes(text);
    while (!characters.isEmpty()) {
        characters.removeLast();
        fit.text = characters.join(QString()) + ellipsis;
        // Measured afresh with the ellipsis included and at the unchanged scale: "12345" is tried
        // as "1234…", then "123…" and so on.
        if (runsWidth(styledValue(fit.text, scale), font) * fit.scale <= width + 1e-6)
            return fit;
    }
    // Given back even where the ellipsis alone is wider than the space.
    fit.text = ellipsis;
    return fit;
}

namespace {

// Created on first use and shared by all tiles, with no lock of its own.
QHash<int, int>& valueHeights()
{
    static QHash<int, int> heights;
    return heights;
}

}  // namespace

int StatTile::valueMinHeight(Size size, qreal scale)
{
    // The rounded pixel size is the key, so scales that round alike share one entry: 22 × 1 and 22
    // × 1.02 both give 22.
    const int pixels = scaled(basePoints(size), scale);
    QHash<int, int>& heights = valueHeights();
    if (const auto found = heights.constFind(pixels); found != heights.cend())
        return *found;
    // Linux has no rounded design of the system font: the bold face itself.
    const QFontMetricsF metrics(UiFont::system(pixels, QFont::Bold));
    // Rounded up so the line is not clipped: 20.3 + 5.4 + 0.6 = 26.3 gives 27.
    const int height = static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
    heights.insert(pixels, height);
    return height;
}

int StatTile::valueMinHeightMeasurements()
{
    return static_cast<int>(valueHeights().size());
}

QAccessible::Role StatTile::accessibleRole() const
{
    // A tile with info content is announced as something to press, the others as plain text.
    return info() ? QAccessible::Button : QAccessible::StaticText;
}

QString StatTile::accessibleText() const
{
    // Uses the full value, even where the painted one is cut or replaced by a widget: "42" over
    // "Words" is spoken as "42, Words".
    return value_ + QStringLiteral(", ") + label_;
}

}  // namespace tavlo
