#include "keyboard/LayoutDisplayNames.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QThread>

TAVLO_LOGGING_CATEGORY(lcLayoutDisplayNames, "com.tavlo.LayoutDisplayNames")

namespace tavlo {

namespace {
// Soft check of the thread rule: a write from elsewhere is logged and still
// done, since losing a name is worse than a late one.
void checkThread(const char* where)
{
    const auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qCWarning(lcLayoutDisplayNames) << where << "called off the GUI thread";
}
}  // namespace

QHash<QString, QString>& LayoutDisplayNames::table()
{
    static QHash<QString, QString> names;
    return names;
}

void LayoutDisplayNames::registerName(const QString& layoutId, const QString& name)
{
    checkThread("registerName");
    table().insert(layoutId, name);
}

void LayoutDisplayNames::registerNames(const QHash<QString, QString>& names)
{
    checkThread("registerNames");
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        table().insert(it.key(), it.value());
}

QString LayoutDisplayNames::name(const QString& layoutId)
{
    checkThread("name");
    return table().value(layoutId);
}

bool LayoutDisplayNames::contains(const QString& layoutId)
{
    checkThread("contains");
    return table().contains(layoutId);
}

}  // namespace tavlo
