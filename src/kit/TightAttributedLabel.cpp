/*
 * Shows Markdown as a text document laid out to the widget's width, with links that open by mouse
 * or keyboard. The setters store a value and call changed(), which marks the document stale;
 * whoever needs text, height or links goes through document(width), where rebuild() reparses stale
 * text and lays it out for a new width. The const methods share that one document, so a call with
 * another width changes the layout, and the next reader must ask again with its own. focusedLink_
 * indexes the list from openableLinks(), with -1 for none.
 */
#include "kit/TightAttributedLabel.h"

#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/UrlOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

namespace tavlo {

TightAttributedLabel::TightAttributedLabel(QString markdown, qreal lineHeightMultiple, qreal baseFontSize,
                                           QFont::Weight fontWeight, QColor textColor, QColor linkColor,
                                           std::optional<QColor> boldColor, QWidget* parent)
    : QWidget(parent),
      markdown_(std::move(markdown)),
      lineHeightMultiple_(lineHeightMultiple),
      baseFontSize_(baseFontSize),
      fontWeight_(fontWeight),
      textColor_(textColor),
      linkColor_(linkColor),
      boldColor_(boldColor)
{
    kit::ensureInstalled();
    document_.setUndoRedoEnabled(false);
    // Without tracking, move events arrive just while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Last, because it already parses the text and needs the members and the font setup in place.
    changed();
}

void TightAttributedLabel::setMarkdown(const QString& markdown)
{
    if (markdown == markdown_)
        return;
    markdown_ = markdown;
    changed();
}

void TightAttributedLabel::setColors(QColor textColor, QColor linkColor, std::optional<QColor> boldColor)
{
    if (textColor == textColor_ && linkColor == linkColor_ && boldColor == boldColor_)
        return;
    textColor_ = textColor;
    linkColor_ = linkColor;
    boldColor_ = boldColor;
    changed();
}

void TightAttributedLabel::setTextSize(TextSize size)
{
    if (size == textSize_)
        return;
    textSize_ = size;
    changed();
}

void TightAttributedLabel::changed()
{
    // The order matters: openableLinks() below rebuilds the document, and without the flag it
    // would report the old text's links. The old index is dropped since it may point to another
    // link now.
    dirty_ = true;
    focusedLink_ = -1;
    setFocusPolicy(openableLinks().isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    updateGeometry();
    update();
}

qreal TightAttributedLabel::textSizeFactor(TextSize size)
{
    switch (size) {
    case TextSize::xSmall:
        return 0.85;
    case TextSize::small:
        return 0.9;
    case TextSize::medium:
        return 0.95;
    case TextSize::large:
        return 1.0;
    case TextSize::xLarge:
        return 1.1;
    case TextSize::xxLarge:
        return 1.2;
    case TextSize::xxxLarge:
        return 1.3;
    case TextSize::accessibility1:
        return 1.5;
    case TextSize::accessibility2:
        return 1.75;
    case TextSize::accessibility3:
        return 2.0;
    case TextSize::accessibility4:
        return 2.3;
    case TextSize::accessibility5:
        return 2.6;
    }
    return 1.0;
}

QFont TightAttributedLabel::scaledFont() const
{
    // Rounds to whole pixels, so neighbouring sizes can coincide: base 13 gives 11.7 at small and
    // 12.35 at medium, both 12, while xLarge gives 14.3, so 14.
    return UiFont::system(static_cast<int>(std::lround(baseFontSize_ * textSizeFactor(textSize_))), fontWeight_);
}

void TightAttributedLabel::parseMarkdown(QTextDocument& document, const QString& markdown)
{
    // This dialect also turns bare web and mail addresses into links.
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
}

void TightAttributedLabel::rebuild(qreal width) const
{
    if (dirty_) {
        document_.clear();
        document_.setDocumentMargin(0);
        parseMarkdown(document_, markdown_);
        const QFont regular = scaledFont();
        QFont bold = regular;
        bold.setWeight(QFont::Bold);

        struct Restyle {
            int start;
            int length;
            QTextCharFormat format;
        };
        // Collected first and applied after the walk, because setting a format can split or join
        // fragments under the iterator. Formats leave the text alone, so the stored positions stay
        // right.
        QList<Restyle> restyles;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            QTextBlockFormat blockFormat = block.blockFormat();
            // Proportional height is a percentage: 1.2 becomes 120.
            blockFormat.setLineHeight(lineHeightMultiple_ * 100, QTextBlockFormat::ProportionalHeight);
            blockFormat.setTopMargin(0);
            blockFormat.setBottomMargin(0);
            QTextCursor(block).setBlockFormat(blockFormat);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat old = fragment.charFormat();
                // Only bold survives the import; italic, code and
                // strike-through go back to the regular font.
                const bool isBold = old.fontWeight() >= QFont::Bold;
                // Starts from an empty format, so what the import set is lost unless copied here,
                // as the link target is.
                QTextCharFormat format;
                format.setFont(isBold ? bold : regular, QTextCharFormat::FontPropertiesAll);
                format.setForeground(old.isAnchor() ? linkColor_ : textColor_);
                if (old.isAnchor()) {
                    format.setAnchor(true);
                    format.setAnchorHref(old.anchorHref());
                }
                // Comes after the link colour, so a bold link takes the bold colour.
                if (isBold && boldColor_)
                    format.setForeground(*boldColor_);
                restyles.append({fragment.position(), fragment.length(), format});
            }
        }
        QTextCursor cursor(&document_);
        for (const Restyle& restyle : restyles) {
            cursor.setPosition(restyle.start);
            cursor.setPosition(restyle.start + restyle.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(restyle.format);
        }
        dirty_ = false;
        // The new text has not been laid out for a width; -1 forces the step below even when the
        // width is the same as before.
        builtWidth_ = -1;
    }
    if (width != builtWidth_) {
        document_.setTextWidth(width);
        builtWidth_ = width;
    }
}

const QTextDocument& TightAttributedLabel::document(qreal width) const
{
    rebuild(width);
    return document_;
}

std::optional<QUrl> TightAttributedLabel::openableUrl(const QString& href)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Web links need a host and mail links a recipient. Relative links and other schemes, such as
    // file, give nothing, so clicks and keys ignore them.
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty())
        return url;
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

// Widget and document coordinates are the same, as the document is drawn at the origin without a
// margin.
std::optional<QUrl> TightAttributedLabel::linkAt(const QPointF& point) const
{
    // anchorAt hit-tests the glyph itself (Qt::ExactHit): beside the end of
    // a line there is no link.
    const QString href = document(width()).documentLayout()->anchorAt(point);
    if (href.isEmpty())
        return std::nullopt;
    return openableUrl(href);
}

QList<TightAttributedLabel::LinkRange> TightAttributedLabel::openableLinks() const
{
    QList<LinkRange> links;
    // Link positions do not depend on the width; 1 serves while the widget has none.
    const QTextDocument& document = this->document(std::max(1, width()));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor())
                continue;
            const std::optional<QUrl> url = openableUrl(format.anchorHref());
            if (!url)
                continue;
            const int end = fragment.position() + fragment.length();
            // A link with a bold part comes as several fragments. Touching ones with the same URL
            // merge, so 4 to 9 and 9 to 13 become 4 to 13 and take a single Tab stop.
            if (!links.isEmpty() && links.last().end == fragment.position() && links.last().url == *url)
                links.last().end = end;
            else
                links.append({fragment.position(), end, *url});
        }
    }
    return links;
}

std::optional<QSizeF> TightAttributedLabel::sizeThatFits(std::optional<qreal> width) const
{
    // Refuses a missing, infinite, NaN, zero or negative width.
    if (!width || !std::isfinite(*width) || !(*width > 0))
        return std::nullopt;
    return QSizeF(*width, std::ceil(document(*width).size().height()));
}

int TightAttributedLabel::heightForWidth(int width) const
{
    const std::optional<QSizeF> size = sizeThatFits(qreal(width));
    return size ? static_cast<int>(size->height()) : -1;
}

QSize TightAttributedLabel::sizeHint() const
{
    // No width of its own: the layout gives one and asks heightForWidth.
    return QSize(-1, -1);
}

QSize TightAttributedLabel::minimumSizeHint() const
{
    return QSize(-1, -1);
}

QString TightAttributedLabel::accessibleText() const
{
    return document(std::max(1, width())).toPlainText();
}

void TightAttributedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Asks again with the real width, since a height query may have left the document at another.
    const QTextDocument& document = this->document(width());
    QAbstractTextDocumentLayout::PaintContext context;
    const QList<LinkRange> links = openableLinks();
    if (hasFocus() && focusedLink_ >= 0 && focusedLink_ < links.size()) {
        // A cursor needs a non-const document; this one just marks a range and edits nothing.
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(links[focusedLink_].start);
        cursor.setPosition(links[focusedLink_].end, QTextCursor::KeepAnchor);
        QTextCharFormat focus;
        focus.setBackground(kit::withAlpha(Accent::color(), 0.35));
        context.selections.append({cursor, focus});
    }
    document.documentLayout()->draw(&painter, context);
}

void TightAttributedLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (linkAt(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void TightAttributedLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<QUrl> url = linkAt(event->position())) {
            UrlOpener::open(*url);
            event->accept();
            return;
        }
    }
    // The base handler ignores the press, so it goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

void TightAttributedLabel::keyPressEvent(QKeyEvent* event)
{
    const QList<LinkRange> links = openableLinks();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusedLink_ >= 0
        && focusedLink_ < links.size()) {
        UrlOpener::open(links[focusedLink_].url);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TightAttributedLabel::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const qsizetype count = openableLinks().size();
    // Shift+Tab enters from the end: with three links it starts at index 2, other ways in at 0.
    if (count > 0)
        focusedLink_ = event->reason() == Qt::BacktabFocusReason ? static_cast<int>(count - 1) : 0;
    update();
}

void TightAttributedLabel::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Removes the highlight, which paintEvent() draws while the widget has focus; the index itself
    // is kept.
    update();
}

bool TightAttributedLabel::focusNextPrevChild(bool next)
{
    const int count = static_cast<int>(openableLinks().size());
    const int target = focusedLink_ + (next ? 1 : -1);
    // Moves among the links before giving focus away. With three links, Tab goes 0, 1, 2; the next
    // target, 3, is out of range, so the base class looks for another widget. Shift+Tab leaves
    // from 0 the same way, with target -1.
    if (hasFocus() && focusedLink_ >= 0 && target >= 0 && target < count) {
        focusedLink_ = target;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

}  // namespace tavlo
