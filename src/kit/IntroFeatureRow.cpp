/*
 * Measures and paints a badge with a wrapped title and text beside it. Measuring and painting both
 * go through wrappedHeight() with the same fonts, so the text starts just below the title's last
 * line and the height promised to the layout matches what is drawn. No child widgets are involved;
 * the strings are fixed at construction.
 */
#include "kit/IntroFeatureRow.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kBadge = 40;
constexpr qreal kIconPx = 18;
constexpr int kGap = 14;
constexpr int kTitleGap = 3;
constexpr int kIdealTextWidth = 360;

QFont titleFont()
{
    return UiFont::system(15, QFont::DemiBold);
}

QFont textFont()
{
    return UiFont::system(13);
}

int wrappedHeight(const QFont& font, const QString& text, int width)
{
    // The rectangle is given a practically unlimited height, so only the width shapes the
    // wrapping. The width is held to at least 1, because heightForWidth() can pass zero or less
    // for a very narrow row.
    return static_cast<int>(std::ceil(
        QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap, text).height()));
}

}  // namespace

IntroFeatureRow::IntroFeatureRow(QString icon, QColor iconAccent, QString title, QString text, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), iconAccent_(iconAccent), title_(std::move(title)), text_(std::move(text))
{
    kit::ensureInstalled();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult the size policy's flag before they ask for heightForWidth(); without it, a
    // narrowed row would keep its ideal height and cut the wrapped text.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString IntroFeatureRow::accessibleText() const
{
    return title_ + QStringLiteral(", ") + text_;
}

int IntroFeatureRow::textHeight(int textWidth) const
{
    return wrappedHeight(titleFont(), title_, textWidth) + kTitleGap + wrappedHeight(textFont(), text_, textWidth);
}

int IntroFeatureRow::heightForWidth(int width) const
{
    // The badge sets the floor. At a width of 414 the text gets 360: a title 18 high and a text 32
    // high make 18 + 3 + 32 = 53, while a total below 40 still gives 40.
    return std::max(kBadge, textHeight(width - kBadge - kGap));
}

QSize IntroFeatureRow::sizeHint() const
{
    const int width = kBadge + kGap + kIdealTextWidth;
    return {width, heightForWidth(width)};
}

QSize IntroFeatureRow::minimumSizeHint() const
{
    return {kBadge + kGap + 80, kBadge};
}

void IntroFeatureRow::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::withAlpha(iconAccent_, 0.16));
    painter.drawEllipse(QRectF(0, 0, kBadge, kBadge));
    SymbolIcons::draw(painter, QPointF(kBadge / 2.0, kBadge / 2.0), icon_, kIconPx, SymbolWeight::medium, iconAccent_);

    const int x = kBadge + kGap;
    // Must stay the same width that heightForWidth() measures with, or the lines would break
    // differently from the height reserved.
    const int textWidth = std::max(1, width() - x);
    const int titleHeight = wrappedHeight(titleFont(), title_, textWidth);
    painter.setFont(titleFont());
    painter.setPen(colors.textUntyped);
    painter.drawText(QRectF(x, 0, textWidth, titleHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title_);
    painter.setFont(textFont());
    painter.setPen(colors.dashboardPrimary);
    // The rectangle reaches past the widget's bottom edge, which does no harm: the text is aligned
    // to its top and painting is clipped to the widget.
    painter.drawText(QRectF(x, titleHeight + kTitleGap, textWidth, height()),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

}  // namespace tavlo
