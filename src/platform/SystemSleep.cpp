/*
 * Turns logind's D-Bus signal into the Qt signal willSleep. shared() makes the instance and
 * subscribes it once; a failed subscription is logged and not tried again, and the instance then
 * stays silent.
 */
#include "platform/SystemSleep.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcSystemSleep, "com.tavlo.SystemSleep")

SystemSleep::SystemSleep(QObject* parent) : QObject(parent) {}

SystemSleep& SystemSleep::shared()
{
    static SystemSleep* instance = [] {
        // The application object must exist by now, as it becomes the parent that deletes this
        // instance.
        auto* sleep = new SystemSleep(QCoreApplication::instance());
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            qCDebug(lcSystemSleep) << "no system bus: sleep is not watched";
            return sleep;
        }
        const bool connected =
            bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), sleep,
                        SLOT(prepareForSleep(bool)));
        if (!connected)
            qCDebug(lcSystemSleep) << "logind's PrepareForSleep is not available";
        return sleep;
    }();
    return *instance;
}

void SystemSleep::prepareForSleep(bool sleeping)
{
    // Waking sends false and is ignored.
    if (sleeping)
        Q_EMIT willSleep();
}

}  // namespace tavlo
