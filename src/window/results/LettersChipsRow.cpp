/*
 * Measures and paints one line of letter chips, with an optional marker symbol in front.
 * naturalWidth() and paintEvent() step through the same items with the same rounded sizes, and
 * must stay in step: the first decides the scale and the centring that the second draws with.
 * Sizes and colours are worked out afresh on each call.
 */
#include "window/results/LettersChipsRow.h"

#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "window/results/ResultsMetrics.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

// Shared by fitScale() and minimumSizeHint(), so the least width asked for matches the smallest
// scale: a natural width of 200 gives a minimum of 120.
constexpr qreal kMinScale = 0.6;
constexpr double kBorderOpacity = 0.55;

}  // namespace

LettersChipsRow::LettersChipsRow(QStringList letters, LetterChipKind kind, double scale, bool differentiate,
                                 QWidget* parent)
    : QWidget(parent), letters_(std::move(letters)), kind_(kind), scale_(scale), differentiate_(differentiate)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The width hint is ignored, so a long list cannot widen the tile; fitScale() shrinks the
    // drawing instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString LettersChipsRow::markerSymbol() const
{
    return kind_ == LetterChipKind::newLetter ? symbol("plus.circle.fill") : symbol("target");
}

QColor LettersChipsRow::markerColor() const
{
    const ThemeColors palette = kit::colors();
    return kind_ == LetterChipKind::newLetter ? palette.successGreen : palette.textError;
}

QColor LettersChipsRow::borderColor() const
{
    QColor color = kind_ == LetterChipKind::newLetter ? practiceAccentColor() : kit::colors().textError;
    color.setAlphaF(static_cast<float>(color.alphaF() * kBorderOpacity));
    return color;
}

qreal LettersChipsRow::naturalWidth() const
{
    const int gap = ResultsMetrics::scaled(4, scale_);
    const int font = ResultsMetrics::scaled(11, scale_);
    qreal width = 0;
    int items = 0;
    if (differentiate_) {
        width += ResultsMetrics::scaled(12, scale_) * SymbolIcons::kMargin;
        ++items;
    }
    for (const QString& letter : letters_) {
        width += SessionKeyChip::sizeFor(letter, font).width();
        ++items;
    }
    // Gaps lie only between items: a marker and three letters make four items and three gaps. With
    // no items the max keeps the width at 0 instead of minus one gap.
    return width + std::max(0, items - 1) * gap;
}

qreal LettersChipsRow::fitScale() const
{
    return UiFont::fitScale(naturalWidth(), width(), kMinScale);
}

QSize LettersChipsRow::sizeHint() const
{
    const int font = ResultsMetrics::scaled(11, scale_);
    // One sample chip gives the height, so an empty list still has one.
    int height = SessionKeyChip::sizeFor(QStringLiteral("W"), font).height();
    if (differentiate_)
        height =
            std::max(height, static_cast<int>(std::ceil(ResultsMetrics::scaled(12, scale_) * SymbolIcons::kMargin)));
    return QSize(static_cast<int>(std::ceil(naturalWidth())), height);
}

QSize LettersChipsRow::minimumSizeHint() const
{
    const QSize natural = sizeHint();
    return QSize(static_cast<int>(std::ceil(natural.width() * kMinScale)), natural.height());
}

QString LettersChipsRow::accessibleText() const
{
    return results::letterListLabel(letters_, kind_);
}

void LettersChipsRow::paintEvent(QPaintEvent*)
{
    const int gap = ResultsMetrics::scaled(4, scale_);
    const int font = ResultsMetrics::scaled(11, scale_);
    const qreal scale = fitScale();
    const qreal natural = naturalWidth();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Puts the origin at the row's left end and vertical middle, so items are drawn around y 0. In
    // a width of 300, a natural 200 at scale 1 starts at 50. Translating before scaling keeps this
    // offset in widget pixels.
    painter.translate((width() - natural * scale) / 2, height() / 2.0);
    painter.scale(scale, scale);
    qreal x = 0;
    if (differentiate_) {
        const qreal px = ResultsMetrics::scaled(12, scale_);
        const qreal side = px * SymbolIcons::kMargin;
        SymbolIcons::draw(painter, QPointF(x + side / 2, 0), markerSymbol(), px, SymbolWeight::semibold, markerColor());
        x += side + gap;
    }
    const QColor border = borderColor();
    const QColor label = kit::colors().keyLabel;
    for (const QString& letter : letters_) {
        const QSize size = SessionKeyChip::sizeFor(letter, font);
        SessionKeyChip::paint(painter, QRectF(x, -size.height() / 2.0, size.width(), size.height()), letter, border,
                              label, font, ResultsMetrics::scaled(4, scale_), 1);
        x += size.width() + gap;
    }
}

}  // namespace tavlo
