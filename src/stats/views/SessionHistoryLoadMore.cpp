/*
 * Paints a flat, full-width button and runs the given action on each click. The label is looked up
 * afresh for painting and sizing, and is also stored as the button's text.
 */
#include "stats/views/SessionHistoryLoadMore.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kLoadMorePadY = 10;

}  // namespace

SessionHistoryLoadMore::SessionHistoryLoadMore(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action))
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(label());
    // Storing the new text makes QAbstractButton repaint and ask for a new layout, and keeps the
    // name that assistive technologies read in step with the painted label.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            [this] { setText(label()); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            // Called through a copy, so the action may delete this button, and action_ with it,
            // while it runs.
            const auto action = action_;
            action();
        }
    });
}

QString SessionHistoryLoadMore::label()
{
    return localized(QStringLiteral("profile.sessionHistory.loadMore"), QStringLiteral("Load more"));
}

QFont SessionHistoryLoadMore::labelFont()
{
    return UiFont::system(12, QFont::Medium);
}

QSize SessionHistoryLoadMore::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // Rounded up to whole pixels: a text height of 15.2 plus 10 above and below gives 35.2, so 36.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(label()))),
                 static_cast<int>(std::ceil(fm.height() + 2 * kLoadMorePadY)));
}

QSize SessionHistoryLoadMore::minimumSizeHint() const
{
    return sizeHint();
}

void SessionHistoryLoadMore::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.fillRect(rect(), kit::withAlpha(colors.rowActive, 0.15));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(labelFont());
    painter.setPen(colors.dashboardLabel);
    painter.drawText(rect(), Qt::AlignCenter, label());
}

}  // namespace tavlo
