/*
 * Builds the title, subtitle and explanatory rows of an introduction page and stacks them on a
 * widget. layOutIntroPage puts the pieces together; IntroRowsColumn keeps its rows in an inner
 * widget that it sizes by hand, so the column can stay narrower than the space it gets. Heights
 * come from measuring the inner layout at the column's width.
 */
#include "onboarding/views/IntroCardParts.h"

#include "kit/IntroFeatureRow.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/UiFont.h"

#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace tavlo {
namespace {

constexpr int kIntroTitleSize = 28;
constexpr int kIntroSubtitleSize = 17;
constexpr int kIntroHeaderSpacing = 10;
constexpr int kIntroMinGap = 16;

// Handed to KitText as a function, so the palette is read at each call rather than fixed as one
// colour.
QColor introTextColor()
{
    return kit::colors().textUntyped;
}

}  // namespace

KitText* introTitle(const QString& text)
{
    return new KitText({{text, UiFont::system(kIntroTitleSize, QFont::DemiBold), introTextColor}}, QAccessible::Heading,
                       Qt::AlignHCenter);
}

KitText* introSubtitle(const QString& text)
{
    return new KitText({{text, UiFont::system(kIntroSubtitleSize), introTextColor}}, QAccessible::StaticText,
                       Qt::AlignHCenter);
}

IntroRowsColumn::IntroRowsColumn(const QList<IntroRow>& rows, const QColor& accent, QWidget* parent)
    : QWidget(parent), column_(new QWidget(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSpacing);
    for (const IntroRow& row : rows)
        stack->addWidget(new IntroFeatureRow(row.symbol, accent, row.title, row.text));
}

int IntroRowsColumn::columnWidth(int width) const
{
    // An offered 600 gives 466, 300 stays 300, and a negative width becomes 0.
    return std::clamp(width, 0, kMaxWidth);
}

int IntroRowsColumn::heightForWidth(int width) const
{
    return column_->layout()->totalHeightForWidth(columnWidth(width)) + kBottomPadding;
}

QSize IntroRowsColumn::sizeHint() const
{
    return {kMaxWidth, heightForWidth(kMaxWidth)};
}

QSize IntroRowsColumn::minimumSizeHint() const
{
    const int width = column_->layout()->totalMinimumSize().width();
    return {width, heightForWidth(width)};
}

void IntroRowsColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = columnWidth(width());
    // No layout manages the column, so it is placed here: at 600 wide it gets 466 and starts at x
    // = 67. The max keeps its height from going negative when less than the bottom padding is
    // available.
    column_->setGeometry((width() - w) / 2, 0, w, std::max(0, height() - kBottomPadding));
}

void layOutIntroPage(QWidget* page, const QString& title, const QString& subtitle, const QList<IntroRow>& rows,
                     const QColor& accent)
{
    // Needs a page without a layout, since Qt refuses a second one. The layouts reparent the
    // widgets added below to the page, which then owns them.
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setSpacing(kIntroHeaderSpacing);
    header->addWidget(introTitle(title));
    header->addWidget(introSubtitle(subtitle));
    stack->addLayout(header);
    stack->addItem(new QSpacerItem(0, kIntroMinGap, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stack->addWidget(new IntroRowsColumn(rows, accent));
    stack->addItem(new QSpacerItem(0, kIntroMinGap, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

}  // namespace tavlo
