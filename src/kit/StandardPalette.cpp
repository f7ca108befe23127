/*
 * Supplies a light or dark application palette and keeps it in step with the desktop's preference.
 */
#include "kit/StandardPalette.h"

#include "platform/DesktopColorScheme.h"

#include <QApplication>
#include <QStyle>

namespace tavlo {

QPalette standardPalette(bool dark)
{
    // Starting from the style's palette keeps the roles not set below, such as Link, as the style
    // has them.
    QPalette palette = QApplication::style()->standardPalette();
    if (!dark)
        return palette;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), button(0x35, 0x35, 0x35);
    const QColor text(0xe6, 0xe6, 0xe6), secondary(0x9a, 0x9a, 0x9a), disabled(0x7a, 0x7a, 0x7a);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a group writes all groups, so the disabled greys have to come after the
    // general text colours or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void followDesktopColorScheme()
{
    DesktopColorScheme& scheme = DesktopColorScheme::shared();
    // Reads the preference each time it runs, so the first call and the later signals share one
    // path.
    auto apply = [&scheme] { QApplication::setPalette(standardPalette(scheme.prefersDark())); };
    // With qApp as context the connection ends with the application object, which must therefore
    // exist before this function is called.
    QObject::connect(&scheme, &DesktopColorScheme::prefersDarkChanged, qApp, apply);
    apply();
}

}  // namespace tavlo
