/*
 * Paints keys as keycap chips and lines them up in a centred row. Whether the label is one
 * grapheme is settled at construction, and that choice drives the font, the padding and the
 * minimum width, so sizeHint() and paintEvent() agree.
 */
#include "kit/CelebrationKeycapChip.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "model/Unicode.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kSingleMinWidth = 44;
constexpr int kMinHeight = 40;
constexpr int kWordPadding = 14;

}  // namespace

// single_ is declared before caption_, so the label is counted before it is moved from; keep that
// order. Upper-casing may lengthen the caption ("ß" becomes "SS"), yet the chip stays single.
CelebrationKeycapChip::CelebrationKeycapChip(QString label, QWidget* parent)
    : QWidget(parent), single_(text::graphemeCount(label) == 1), caption_(single_ ? label.toUpper() : std::move(label))
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont CelebrationKeycapChip::captionFont() const
{
    return UiFont::system(single_ ? 20 : 15, QFont::Bold);
}

int CelebrationKeycapChip::sidePadding() const
{
    return single_ ? 0 : kWordPadding;
}

QSize CelebrationKeycapChip::sizeHint() const
{
    const QFontMetricsF metrics(captionFont());
    const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance(caption_)));
    // A single caption 14 px wide is widened to 44; a word of 60 px gets 60 + 28 = 88.
    const int width = text + 2 * sidePadding();
    return {single_ ? std::max(kSingleMinWidth, width) : width,
            std::max(kMinHeight, static_cast<int>(std::ceil(metrics.height())))};
}

void CelebrationKeycapChip::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all = rect();
    kit::fillRounded(painter, all, 8, colors.keyBackground);
    kit::fillRounded(painter, all.adjusted(1, 1, -1, -1), 7, colors.nextKeyHighlight);
    CrispLine::insideBorder(painter, all, 8, 1, colors.keyLabel);
    painter.setFont(captionFont());
    painter.setPen(colors.keyLabelHighlighted);
    painter.drawText(all, Qt::AlignCenter, caption_);
}

KeycapChipRow::KeycapChipRow(const QStringList& letters, QString label, QWidget* parent)
    : QWidget(parent), label_(std::move(label))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch();
    // The chips are made without a parent; adding them to the installed layout gives them to this
    // row.
    for (const QString& letter : letters)
        row->addWidget(new CelebrationKeycapChip(letter), 0, Qt::AlignVCenter);
    row->addStretch();
}

}  // namespace tavlo
