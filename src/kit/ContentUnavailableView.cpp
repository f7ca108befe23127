/*
 * Stacks a symbol, two labels and a row of buttons between two stretches, and sizes the labels
 * itself instead of leaving wrapped text to the layout. makeText fits each label when it is built,
 * and resizeEvent fits both again through fitTexts when the view changes size. Labels of fixed
 * width would also keep the view from shrinking, so minimumSizeHint reports a smaller width, taken
 * from the longest word or the button row.
 */
#include "kit/ContentUnavailableView.h"

#include "kit/Accent.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

// Drawn, never an accessibility element of its own.
class UnavailableSymbol final : public QWidget {
public:
    UnavailableSymbol(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name))
    {
        // Rounded up so that a fractional size is not cut at the widget's edge.
        const int side = static_cast<int>(std::ceil(ContentUnavailableView::kSymbolSize * SymbolIcons::kMargin));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolIcons::draw(painter, QRectF(rect()).center(), name_, ContentUnavailableView::kSymbolSize,
                          SymbolWeight::regular, palette().color(QPalette::PlaceholderText));
    }

private:
    QString name_;
};

// The width a text takes on one line.
int naturalWidth(const QLabel& label)
{
    const int margins = label.contentsMargins().left() + label.contentsMargins().right();
    // The extra pixel leaves slack for rounding, so a text given its natural width stays on one
    // line.
    return QFontMetrics(label.font()).horizontalAdvance(label.text()) + margins + 1;
}

// A centred text as wide as it needs up to `maxWidth`, as high as its lines
// at that width (a wrapped label left to the layout guesses its width).
void fitText(QLabel& label, int maxWidth)
{
    // With a limit of 360, a text 500 px wide gets 360 and wraps, while one of 200 keeps 200. The
    // floor of 1 covers a view narrower than its margins, where the limit is zero or negative.
    const int width = std::max(1, std::min(maxWidth, naturalWidth(label)));
    // A label's height for a width counts no less than its minimum width,
    // which still holds the last fit.
    label.setMinimumWidth(0);
    label.setFixedSize(width, label.heightForWidth(width));
}

QLabel* makeText(const QString& text, const QFont& font, QPalette::ColorRole role, int maxWidth, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setForegroundRole(role);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // The search title contains what the user typed; as plain text, a query that looks like markup
    // is shown literally.
    label->setTextFormat(Qt::PlainText);
    fitText(*label, maxWidth);
    return label;
}

// The widest word of a label: less than that cannot wrap.
int longestWord(const QLabel& label)
{
    const QFontMetrics metrics(label.font());
    int widest = 0;
    // Only spaces separate words, and runs of them yield no empty ones. An empty label comes to
    // its margins plus 1.
    for (const QString& word : label.text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest + label.contentsMargins().left() + label.contentsMargins().right() + 1;
}

// Filled with the accent colour, its text white, whatever the palette.
class ProminentButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Replaces the whole of QPushButton's painting, so the pressed, disabled and focused looks
    // exist only as far as they are drawn here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Accent::color();
        if (isDown())
            fill = fill.darker(115);
        if (!isEnabled())
            fill.setAlphaF(0.5);
        // The inset leaves exactly the room the focus ring needs. On a 100 px wide button the body
        // spans 1.5 to 98.5, the ring's line runs at 0.75 and 99.25, and its 1.5 px pen reaches 0
        // and 100.
        const QRectF body = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(body, 5, 5);
        if (hasFocus()) {
            painter.setPen(QPen(fill.lighter(130), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(body.adjusted(-0.75, -0.75, 0.75, 0.75), 6, 6);
        }
        painter.setPen(Qt::white);
        // The mnemonic flag keeps an ampersand in the text from being drawn as a character; it
        // underlines the letter after it.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};

}  // namespace

ContentUnavailableView::ContentUnavailableView(const QString& symbolName, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(kSpacing);
    // Equal stretches here and at the end keep the column centred vertically.
    column->addStretch(1);
    column->addWidget(new UnavailableSymbol(symbolName, this), 0, Qt::AlignHCenter);
    title_ =
        makeText(title, UiFont::system(kTitleSize, QFont::DemiBold), QPalette::WindowText, kDescriptionWidth, this);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    description_ =
        makeText(description, UiFont::system(kDescriptionSize), QPalette::PlaceholderText, kDescriptionWidth, this);
    // The label exists even when empty, so description() and fitTexts need no null check; hidden,
    // it takes no room or spacing in the column.
    description_->setVisible(!description.isEmpty());
    column->addWidget(description_, 0, Qt::AlignHCenter);
    // The buttons sit further from the texts than the texts from each other.
    buttonRow_ = new QWidget(this);
    buttons_ = new QHBoxLayout(buttonRow_);
    // The column already puts 8 px above the row, so the margin adds only the rest: 12 - 8 = 4.
    buttons_->setContentsMargins(0, kButtonsGap - kSpacing, 0, 0);
    buttons_->setSpacing(kSpacing);
    // Shown by addButton, so a view without buttons has no empty gap under its texts.
    buttonRow_->hide();
    column->addWidget(buttonRow_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

ContentUnavailableView* ContentUnavailableView::search(const QString& query, QWidget* parent)
{
    return new ContentUnavailableView(symbol("magnifyingglass"),
                                      localizedFormat(QStringLiteral("contentUnavailable.search.title"),
                                                      QStringLiteral("No Results for “%@”"), {query}),
                                      localized(QStringLiteral("contentUnavailable.search.description"),
                                                QStringLiteral("Check the spelling or try a new search.")),
                                      parent);
}

QPushButton* ContentUnavailableView::addButton(const QString& text, bool prominent)
{
    auto* button = prominent ? new ProminentButton(text, buttonRow_) : new QPushButton(text, buttonRow_);
    buttons_->addWidget(button);
    buttonRow_->show();
    return button;
}

QString ContentUnavailableView::title() const
{
    return title_->text();
}

QString ContentUnavailableView::description() const
{
    return description_->text();
}

QSize ContentUnavailableView::minimumSizeHint() const
{
    // The layout's minimum includes the labels' last fitted widths. A description fitted at 360
    // would hold the view at 360 plus margins, and it could never get narrow enough to wrap
    // further.
    QSize size = QWidget::minimumSizeHint();
    const QMargins margins = layout()->contentsMargins();
    // isVisibleTo asks whether the part would show with the view, so the answer is right before
    // the view itself is on screen.
    int narrowest = std::max(longestWord(*title_), description_->isVisibleTo(this) ? longestWord(*description_) : 0);
    narrowest = std::max(narrowest, buttonRow_->isVisibleTo(this) ? buttonRow_->sizeHint().width() : 0);
    // Only ever lowers the layout's width: with a longest word of 90 and margins of 9 on each
    // side, the hint is 108.
    size.setWidth(std::min(size.width(), narrowest + margins.left() + margins.right()));
    return size;
}

void ContentUnavailableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins margins = layout()->contentsMargins();
    fitTexts(width() - margins.left() - margins.right());
}

void ContentUnavailableView::fitTexts(int available)
{
    // The sizes depend on the width alone, so the relayout this asks for
    // settles at once.
    const int limit = std::min(kDescriptionWidth, available);
    for (QLabel* label : {title_, description_})
        fitText(*label, limit);
}

}  // namespace tavlo
