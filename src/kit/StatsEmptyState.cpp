/*
 * Builds a static column out of a self-painted symbol widget and text widgets, taking its pixel
 * sizes from one metrics table. The work happens in the constructor; afterwards the child widgets
 * paint themselves, and the fallback symbol colour is looked up at paint time.
 */
#include "kit/StatsEmptyState.h"

#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

class EmptyStateSymbol final : public QWidget {
public:
    EmptyStateSymbol(QString name, int px, std::optional<QColor> color, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), px_(px), color_(color)
    {
        // Room for the drawing with its margin, rounded up so that nothing is clipped: 32 px gives
        // 36.8, so 37; 18 px gives 20.7, so 21.
        const int side = static_cast<int>(std::ceil(px_ * SymbolIcons::kMargin));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolIcons::draw(painter, QRectF(rect()).center(), name_, px_, SymbolWeight::regular,
                          color_.value_or(kit::colors().dashboardLabelFaint));
    }

private:
    QString name_;
    int px_;
    std::optional<QColor> color_;
};

}  // namespace

StatsEmptyState::Metrics StatsEmptyState::metrics(Size size)
{
    return size == Size::large ? Metrics{8, 32, 16, 13} : Metrics{6, 18, 12, 11};
}

StatsEmptyState::StatsEmptyState(QString icon, QString title, std::optional<QString> message, Size size,
                                 std::optional<QColor> iconColor, QWidget* parent)
    : QWidget(parent)
{
    kit::ensureInstalled();
    const Metrics m = metrics(size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m.spacing);
    column->addWidget(new EmptyStateSymbol(std::move(icon), m.symbol, iconColor, this), 0, Qt::AlignHCenter);
    // The text widgets are made without a parent; the layout hands them to this widget, which then
    // deletes them.
    column->addWidget(new KitText(
        {{std::move(title), UiFont::system(m.title, QFont::Medium), [] { return kit::colors().dashboardLabelDim; }}},
        QAccessible::StaticText, Qt::AlignHCenter));
    // Without a message there is no third widget, so no spacing is left under the title.
    if (message)
        column->addWidget(new KitText(
            {{std::move(*message), UiFont::system(m.message), [] { return kit::colors().dashboardLabelFaint; }}},
            QAccessible::StaticText, Qt::AlignHCenter));
}

}  // namespace tavlo
