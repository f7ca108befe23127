/*
 * Paints a one-line header that shrinks to its width, and stacks such a header above a content
 * widget. The header's text comes from a localized key or from a plain string, and text() resolves
 * which one; sizing, fitting and painting go through it, so they agree. StatsSection builds its
 * layouts in the constructor and keeps a pointer to its header.
 */
#include "kit/StatsSection.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kHeaderMinScale = 0.85;
// The desktop's usual gap between a header's title and its controls.
constexpr int kHeaderSpacing = 8;

}  // namespace

StatsHeaderText::StatsHeaderText(LocalizedKey key, qreal opacity, QWidget* parent)
    : QWidget(parent), key_(key), opacity_(opacity)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

StatsHeaderText::StatsHeaderText(QString text, qreal opacity, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), opacity_(opacity)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString StatsHeaderText::text() const
{
    return key_ ? key_->text() : text_;
}

void StatsHeaderText::setText(const QString& text)
{
    // With a key set, even an identical text goes through, because the key has to be dropped for
    // the text to stay fixed.
    if (!key_ && text == text_)
        return;
    key_.reset();
    text_ = text;
    updateGeometry();
    update();
}

QFont StatsHeaderText::font()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 1);
}

qreal StatsHeaderText::fittedScale(qreal width) const
{
    return UiFont::fitFont(text(), font(), width, kHeaderMinScale).scale;
}

QSize StatsHeaderText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                 static_cast<int>(std::ceil(metrics.height())));
}

QSize StatsHeaderText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the header below its natural width, which is when the
    // fitting starts to matter.
    return QSize(0, sizeHint().height());
}

void StatsHeaderText::paintEvent(QPaintEvent*)
{
    const QFont headerFont = font();
    const UiFont::Fit fit = UiFont::fitFont(text(), headerFont, width(), kHeaderMinScale);
    const QFontMetricsF metrics(headerFont);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(headerFont);
    painter.setPen(kit::withAlpha(kit::colors().dashboardLabel, opacity_));
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const qreal drawn = metrics.horizontalAdvance(fit.text) * fit.scale;
    // Moving the origin to the vertical middle before scaling keeps the line centred whatever the
    // scale. Right to left, a line drawn 80 wide in 100 starts at 20 and ends at the right edge.
    painter.translate(rightToLeft ? width() - drawn : 0, height() / 2.0);
    painter.scale(fit.scale, fit.scale);
    painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), fit.text);
}

StatsSection::StatsSection(LocalizedKey title, qreal headerOpacity, int spacing, QWidget* trailing, QWidget* content,
                           QWidget* parent)
    : QWidget(parent), header_(new StatsHeaderText(title, headerOpacity))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto* headerLine = new QHBoxLayout;
    headerLine->setSpacing(kHeaderSpacing);
    // Stretch 1 gives the title the spare width and pushes the trailing widget to the far end.
    headerLine->addWidget(header_, 1, Qt::AlignVCenter);
    if (trailing)
        headerLine->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(headerLine);
    if (content)
        column->addWidget(content);
}

StatsHeaderText* StatsSection::headerText(const QString& text, qreal opacity)
{
    // Has no parent yet; the caller owns it until a layout or a parent takes it.
    return new StatsHeaderText(text, opacity);
}

}  // namespace tavlo
