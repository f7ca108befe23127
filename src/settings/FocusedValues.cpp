/*
 * Keeps one set of values per window in a process-wide hash and finds the focused window's set by
 * asking Qt which window has focus.
 */
#include "settings/FocusedValues.h"

#include "settings/AppViewModel.h"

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

}  // namespace

void FocusedValues::publish(QWindow* window, const FocusedValues& values)
{
    if (!window)
        return;
    // Connects only when the window has no entry yet, so publishing again replaces the values
    // without adding another handler.
    if (!registry().contains(window)) {
        QObject::connect(window, &QObject::destroyed, [window] { registry().remove(window); });
    }
    registry().insert(window, values);
}

void FocusedValues::withdraw(QWindow* window)
{
    registry().remove(window);
}

FocusedValues FocusedValues::of(const QWindow* window)
{
    // A null or unpublished window gives default-constructed values.
    return registry().value(window);
}

FocusedValues FocusedValues::focused()
{
    return of(QGuiApplication::focusWindow());
}

}  // namespace tavlo
