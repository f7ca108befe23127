/*
 * Gives the drawn parts of a widget their own accessibility interfaces. The factory wraps a widget
 * that is also an AccessibleItemsHost in a container, which makes one child interface per item the
 * first time it is asked for. The container keeps the children's registry ids at the position of
 * their item index, and its lookups rest on that. Names, rectangles and the count are read from
 * the host on each call, so nothing here needs telling when the items change.
 */
#include "kit/AccessibleItems.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace tavlo {
namespace {

class ItemsContainerAccessible;

// One drawn item: no object of its own, so it asks its host on every call
// and turns invalid once the widget is gone or the item no longer exists.
class ItemAccessible final : public QAccessibleInterface {
public:
    ItemAccessible(QAccessibleInterface* container, QWidget* widget, AccessibleItemsHost* host, int index)
        : container_(container), widget_(widget), host_(host), index_(index)
    {
    }

    // The widget is tested first: host_ is a plain pointer into the same object, so it may be
    // followed only while widget_ is still set.
    bool isValid() const override { return widget_ && index_ < host_->accessibleItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return container_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return container_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? host_->accessibleItemText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = host_->accessibleItemRect(index_);
        // Only the corner is mapped: the host answers in widget coordinates, the interface in
        // screen coordinates, and the size is the same in both.
        return QRect(widget_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return host_->accessibleItemRole(); }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        if (widget_ && !widget_->isVisible())
            s.invisible = true;
        return s;
    }

private:
    QAccessibleInterface* container_;
    QPointer<QWidget> widget_;
    AccessibleItemsHost* host_;
    int index_;
};

class ItemsContainerAccessible final : public QAccessibleWidget {
public:
    ItemsContainerAccessible(QWidget* widget, AccessibleItemsHost* host)
        : QAccessibleWidget(widget, QAccessible::Grouping), host_(host)
    {
    }

    // The registry holds the item interfaces, and each points back here without a guard, so they
    // have to leave it together with the container.
    ~ItemsContainerAccessible() override
    {
        for (QAccessible::Id id : std::as_const(children_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? host_->accessibleItemsName() : QAccessibleWidget::text(t);
    }

    int childCount() const override { return host_->accessibleItemCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the list in order and without gaps: asking for item 3 first also registers 0 to 2.
        // Entries stay when the count falls; their items turn invalid and serve again if it grows.
        while (children_.size() <= index) {
            auto* item =
                new ItemAccessible(const_cast<ItemsContainerAccessible*>(this), widget(), host_, int(children_.size()));
            children_.append(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(children_.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_.at(i)) == child)
                return i;
        return -1;
    }

    // The point comes in screen coordinates. Where rectangles overlap, the item with the lowest
    // index wins.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (host_->accessibleItemRect(i).contains(local))
                return child(i);
        return nullptr;
    }

private:
    AccessibleItemsHost* host_;
    mutable QList<QAccessible::Id> children_;
};

// Returning null for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* itemsFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* host = dynamic_cast<AccessibleItemsHost*>(widget);
    return host ? new ItemsContainerAccessible(widget, host) : nullptr;
}

}  // namespace

void installAccessibleItems()
{
    static const bool installed = [] {
        QAccessible::installFactory(itemsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace tavlo
