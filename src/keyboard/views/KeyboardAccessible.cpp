/*
 * Presents the on-screen keyboard to assistive tools as a single element: a factory registered
 * with Qt wraps a ScaledKeyboardView in a KeyboardAccessible, whose text() asks the views for the
 * name and the latest announcement.
 */
#include "keyboard/views/KeyboardAccessible.h"

#include "keyboard/views/KeyboardView.h"
#include "keyboard/views/ScaledKeyboardView.h"

namespace tavlo {

KeyboardAccessible::KeyboardAccessible(ScaledKeyboardView* keyboard)
    : QAccessibleWidget(keyboard, QAccessible::Grouping)
{
}

QString KeyboardAccessible::text(QAccessible::Text kind) const
{
    const auto* keyboard = static_cast<const ScaledKeyboardView*>(widget());
    switch (kind) {
    case QAccessible::Name:
        return KeyboardView::accessibleName();
    case QAccessible::Description:
        return keyboard->announcement();
    default:
        return QAccessibleWidget::text(kind);
    }
}

namespace {

QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    // Qt asks by class name; nullptr leaves any other object to the other factories.
    if (className == QLatin1String(ScaledKeyboardView::staticMetaObject.className())) {
        if (auto* keyboard = qobject_cast<ScaledKeyboardView*>(object))
            return new KeyboardAccessible(keyboard);
    }
    return nullptr;
}

}  // namespace

void installKeyboardAccessibility()
{
    // The static's initialiser runs on the first call only, so the factory is registered once
    // however many keyboards are built.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace tavlo
