/*
 * Keeps one set of values per window and remembers which window last had the focus. Publishing
 * stores the set and announces it through the shared notifier; readers go from the remembered
 * window to its set. Registry, remembered window and notifier are function-local statics, created
 * on first use.
 */
#include "appmodel/FocusedValues.h"

#include "appmodel/AppViewModel.h"

#include <QGuiApplication>
#include <QHash>
#include <QWindow>

namespace tavlo {
namespace {

QHash<const QWindow*, FocusedValues>& registry()
{
    static QHash<const QWindow*, FocusedValues> values;
    return values;
}

bool takesFocusedRole(const QWindow* window)
{
    if (!window || !window->isTopLevel())
        return false;
    const Qt::WindowType type = window->type();
    return type != Qt::Popup && type != Qt::ToolTip;
}

// Followed from the first use on; an open menu or tool tip taking the focus
// leaves it where it was.
QPointer<QWindow>& lastFocused()
{
    static QPointer<QWindow> window;
    // The initializer runs once, so the focus signal is connected a single time; the application
    // object must exist by the first call.
    static const bool following = [] {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow* focus) {
                if (takesFocusedRole(focus))
                    lastFocused() = focus;
            });
        }
        return true;
    }();
    (void)following;
    // Catches a window that had the focus before the signal was connected.
    if (QWindow* focus = QGuiApplication::focusWindow(); takesFocusedRole(focus))
        window = focus;
    return window;
}

}  // namespace

void FocusedValues::publish(QWindow* window, const FocusedValues& values)
{
    if (!window)
        return;
    lastFocused();  // starts following the focus
    if (!registry().contains(window)) {
        // By the time destroyed is emitted the QWindow part is gone, so the pointer serves only as
        // a key here.
        QObject::connect(window, &QObject::destroyed, [window] { registry().remove(window); });
    }
    registry().insert(window, values);
    Q_EMIT FocusedValuesChanges::shared().changed(window);
}

void FocusedValues::withdraw(QWindow* window)
{
    if (registry().remove(window))
        Q_EMIT FocusedValuesChanges::shared().changed(window);
}

FocusedValuesChanges& FocusedValuesChanges::shared()
{
    static FocusedValuesChanges changes;
    return changes;
}

FocusedValues FocusedValues::of(const QWindow* window)
{
    return registry().value(window);
}

QWindow* FocusedValues::focusedWindow()
{
    QWindow* window = lastFocused();
    // A hidden window stays remembered and is returned again once it is shown.
    return window && window->isVisible() ? window : nullptr;
}

FocusedValues FocusedValues::focused()
{
    return of(focusedWindow());
}

}  // namespace tavlo
