#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace tavlo::test {

// Names of the declared properties (of the object's own class) that
// notified since the last take(), once per signal, in property order.
class ChangeLog {
public:
    explicit ChangeLog(const QObject& object)
    {
        const QMetaObject* meta = object.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            spies_.push_back({property.name(), std::make_unique<QSignalSpy>(&object, property.notifySignal())});
        }
    }

    QStringList take()
    {
        QStringList names;
        for (auto& [name, spy] : spies_) {
            for (qsizetype i = 0; i < spy->count(); ++i)
                names.append(name);
            spy->clear();
        }
        return names;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

}  // namespace tavlo::test
