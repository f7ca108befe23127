/*
 * Connects widgets that implement AccessibleControl to Qt's accessibility framework. Qt passes
 * objects to the installed factory, which wraps a matching widget in a KitAccessible and returns
 * null for others, so that Qt can look elsewhere. The role is taken once at construction, while
 * name, value, state and children are asked of the control at each query. Actions travel the other
 * way, from the assistive technology into the control.
 */
#include "kit/KitAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace tavlo {
namespace {

class KitAccessible : public QAccessibleWidget {
public:
    KitAccessible(QWidget* widget, AccessibleControl* control)
        : QAccessibleWidget(widget, control->accessibleRole()), control_(control)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return control_->accessibleText();
        // An empty hint falls through to the description QAccessibleWidget gives.
        if (t == QAccessible::Description) {
            if (QString hint = control_->accessibleHint(); !hint.isEmpty())
                return hint;
        }
        if (t == QAccessible::Value) {
            if (auto* adjustable = dynamic_cast<AccessibleAdjustable*>(control_))
                return adjustable->accessibleValueText();
            return control_->accessibleValue();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return control_->accessibleLeaf() ? 0 : QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int index) const override
    {
        return control_->accessibleLeaf() ? nullptr : QAccessibleWidget::child(index);
    }

    QAccessible::State state() const override
    {
        // The base state comes first, so the control adds to or overrides what Qt derived from the
        // widget.
        QAccessible::State s = QAccessibleWidget::state();
        control_->addAccessibleState(s);
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (dynamic_cast<AccessibleAdjustable*>(control_))
            names << increaseAction() << decreaseAction();
        else
            names << pressAction();
        return names;
    }

    void doAction(const QString& name) override
    {
        // An adjustable control returns here even for a name it doesn't know, so it never receives
        // a press.
        if (auto* adjustable = dynamic_cast<AccessibleAdjustable*>(control_)) {
            if (name == increaseAction())
                adjustable->accessibleIncrement();
            else if (name == decreaseAction())
                adjustable->accessibleDecrement();
            return;
        }
        // Toggle is accepted as well, although actionNames() offers press alone.
        if (name == pressAction() || name == toggleAction())
            control_->accessiblePress();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccessibleControl* control_;
};

QAccessibleInterface* kitFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // A cross-cast, since AccessibleControl is no QObject. A null widget stays null here, so
    // objects that aren't widgets end in the null return too.
    auto* control = dynamic_cast<AccessibleControl*>(widget);
    return control ? new KitAccessible(widget, control) : nullptr;
}

}  // namespace

void installKitAccessibility()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(kitFactory);
    }
}

}  // namespace tavlo
