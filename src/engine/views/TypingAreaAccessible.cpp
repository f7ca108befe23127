/*
 * Connects the typing area to Qt's accessibility framework: a factory hands out an interface whose
 * name and value are read from the view at the time of the request.
 */
#include "engine/views/TypingAreaAccessible.h"

#include "engine/views/TypingAreaView.h"

namespace tavlo {

TypingAreaAccessible::TypingAreaAccessible(TypingAreaView* area) : QAccessibleWidget(area, QAccessible::StaticText) {}

QString TypingAreaAccessible::text(QAccessible::Text kind) const
{
    // The cast holds because the constructor accepts nothing but a TypingAreaView.
    const auto* area = static_cast<const TypingAreaView*>(widget());
    switch (kind) {
    case QAccessible::Name:
        return area->accessibleText();
    case QAccessible::Value:
        return area->accessibleValue();
    default:
        return QAccessibleWidget::text(kind);
    }
}

namespace {

QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String(TypingAreaView::staticMetaObject.className())) {
        if (auto* area = qobject_cast<TypingAreaView*>(object))
            return new TypingAreaAccessible(area);
    }
    // Null tells Qt that this factory does not handle the class, so it goes on looking elsewhere.
    return nullptr;
}

}  // namespace

void installTypingAreaAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace tavlo
