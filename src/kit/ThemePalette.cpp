/*
 * Builds a palette from the theme's colours and keeps a widget in it. followTheme() attaches a
 * follower object to the widget, as its child and event filter; on show events and theme signals
 * the follower compares a fresh themePalette() with what the widget has and sets it if needed. The
 * palette is computed anew on each call, so there is no stored copy to invalidate.
 */
#include "kit/ThemePalette.h"

#include "kit/KitStyle.h"
#include "kit/StandardPalette.h"
#include "settings/ThemeManager.h"

#include <QEvent>
#include <QWidget>

namespace tavlo::kit {
namespace {

// Applies the theme's palette whenever the watched widget shows.
class ThemePaletteFollower final : public QObject {
public:
    // A child of the widget, so it is deleted with it and needs no other owner.
    explicit ThemePaletteFollower(QWidget* widget) : QObject(widget), widget_(widget)
    {
        widget->installEventFilter(this);
        connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] { apply(); });
        apply();
    }

    void apply()
    {
        const QPalette palette = themePalette();
        // The attribute tells whether the widget has a palette of its own. One that merely
        // inherits equal colours still gets it set, or a change of its parent's palette would
        // carry it along.
        if (widget_->palette() != palette || !widget_->testAttribute(Qt::WA_SetPalette))
            widget_->setPalette(palette);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Show)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
};

}  // namespace

QPalette themePalette()
{
    const ThemeColors c = colors();
    // Roles not set below keep the standard palette's values.
    QPalette palette = standardPalette(!c.isLight);
    const QColor dim = c.dashboardLabelDim;
    // Inactive gets the same colours as Active, so losing window focus does not alter these roles.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, c.popoverBackground);
        palette.setColor(group, QPalette::Base, c.popoverBackground);
        palette.setColor(group, QPalette::AlternateBase, c.cardBackground);
        // A scroll bar's handle: it must stand out of a card.
        palette.setColor(group, QPalette::Button, c.cardBorder);
        palette.setColor(group, QPalette::WindowText, c.dashboardPrimary);
        palette.setColor(group, QPalette::Text, c.dashboardPrimary);
        palette.setColor(group, QPalette::ButtonText, c.dashboardPrimary);
        palette.setColor(group, QPalette::PlaceholderText, c.dashboardLabel);
        palette.setColor(group, QPalette::Highlight, c.rowActive);
        palette.setColor(group, QPalette::HighlightedText, c.dashboardPrimary);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, c.popoverBackground);
    palette.setColor(QPalette::Disabled, QPalette::Base, c.popoverBackground);
    palette.setColor(QPalette::Disabled, QPalette::Button, c.cardBorder);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dim);
    return palette;
}

void followTheme(QWidget* widget)
{
    static const char* const kFollows = "tavloFollowsTheme";
    // The property marks a widget that already has a follower, so a second call does not add
    // another.
    if (!widget || widget->property(kFollows).toBool())
        return;
    widget->setProperty(kFollows, true);
    new ThemePaletteFollower(widget);
}

}  // namespace tavlo::kit
