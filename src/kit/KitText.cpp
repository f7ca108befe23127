/*
 * Measures and paints a paragraph of styled runs through a temporary QTextDocument. Size hints,
 * height for width and painting all go through layoutAt(), so what is measured matches what is
 * drawn. No document is kept between calls, which is why a changed spacing needs just a new
 * geometry and a repaint.
 */
#include "kit/KitText.h"

#include "kit/KitStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace tavlo {

KitText::KitText(QList<Run> runs, QAccessible::Role role, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), role_(role), alignment_(alignment)
{
    kit::ensureInstalled();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString KitText::text() const
{
    QString text;
    for (const Run& run : runs_)
        text += run.text;
    return text;
}

void KitText::setExtraLineSpacing(qreal pixels)
{
    if (pixels == extraLineSpacing_)
        return;
    extraLineSpacing_ = pixels;
    updateGeometry();
    update();
}

std::unique_ptr<QTextDocument> KitText::layoutAt(qreal width) const
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    QTextBlockFormat block;
    block.setAlignment(alignment_);
    if (extraLineSpacing_ > 0)
        block.setLineHeight(extraLineSpacing_, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    for (const Run& run : runs_) {
        QTextCharFormat format;
        format.setFont(run.font);
        // A run without a colour function is drawn black. Colour has no effect on the measured
        // size.
        format.setForeground(run.color ? run.color() : QColor(Qt::black));
        cursor.insertText(run.text, format);
    }
    document->setTextWidth(width);
    return document;
}

int KitText::heightForWidth(int width) const
{
    // Clamped to 1 because a negative width would turn wrapping off. Rounded up so the last line
    // isn't cut: 40.2 becomes 41.
    return static_cast<int>(std::ceil(layoutAt(std::max(1, width))->size().height()));
}

QSize KitText::sizeHint() const
{
    // Unwrapped, so the preferred width is that of the whole text on one line.
    const auto line = layoutAt(-1);
    const int width = static_cast<int>(std::ceil(line->idealWidth()));
    return QSize(width, static_cast<int>(std::ceil(line->size().height())));
}

QSize KitText::minimumSizeHint() const
{
    // The zero width lets a layout squeeze the widget below its one-line width, where the text
    // wraps and heightForWidth() gives the height.
    return QSize(0, sizeHint().height());
}

void KitText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto document = layoutAt(width());
    QAbstractTextDocumentLayout::PaintContext context;
    document->documentLayout()->draw(&painter, context);
}

}  // namespace tavlo
