/*
 * Reduces Qt's application state to one active flag and signals its changes, the general signal
 * first and then the one for the direction.
 */
#include "platform/AppActivation.h"

#include "platform/Observable.h"

#include <QGuiApplication>

namespace tavlo {

AppActivation::AppActivation(QObject* parent) : QObject(parent) {}

AppActivation& AppActivation::application()
{
    // A child of the application object, so it goes with it.
    static AppActivation* instance = [] {
        auto* activation = new AppActivation(QCoreApplication::instance());
        // Under a plain QCoreApplication the cast fails, and the flag stays false until
        // setActive() is called.
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            activation->isActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
            QObject::connect(
                gui, &QGuiApplication::applicationStateChanged, activation,
                [activation](Qt::ApplicationState state) { activation->setActive(state == Qt::ApplicationActive); });
        }
        return activation;
    }();
    return *instance;
}

void AppActivation::setActive(bool active)
{
    // Every state but ApplicationActive arrives as false, so going from inactive to hidden changes
    // nothing and emits nothing.
    if (!setIfChanged(this, isActive_, active, &AppActivation::isActiveChanged))
        return;
    if (active)
        Q_EMIT didBecomeActive();
    else
        Q_EMIT didResignActive();
}

}  // namespace tavlo
