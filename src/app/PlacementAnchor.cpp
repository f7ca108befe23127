/*
 * Picks the window that auxiliary windows are placed against, asking Qt afresh on each call. The
 * top-level windows are tried first, then the focused one, and both go through
 * isPlacementCandidate, which joins a window type test with a list of object names.
 */
#include "app/PlacementAnchor.h"

#include <QGuiApplication>
#include <QWindow>

namespace tavlo {
namespace {

bool isPanel(const QWindow& window)
{
    switch (window.type()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Popup:
    case Qt::Tool:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool isPlacementCandidate(const QWindow& window)
{
    return !isPanel(window) && !auxiliaryWindowIdentifiers().contains(window.objectName());
}

const QStringList& auxiliaryWindowIdentifiers()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList identifiers{
        QStringLiteral("TavloSettingsWindow"),    QStringLiteral("TavloThirdPartyComponentsWindow"),
        QStringLiteral("WhatsNewWindow"),         QStringLiteral("TavloCustomTextsWindow"),
        QStringLiteral("TavloStatsExportWindow"),
    };
    return identifiers;
}

QWindow* placementAnchor()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized) && isPlacementCandidate(*window))
            return window;
    }
    // Reached only when the loop found none; a focused dialog still gives null.
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused && isPlacementCandidate(*focused))
        return focused;
    return nullptr;
}

}  // namespace tavlo
