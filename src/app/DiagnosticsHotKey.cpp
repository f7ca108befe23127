/*
 * Watches key presses across the application through one event filter, tests them against a fixed
 * chord and starts the live log on a match.
 */
#include "app/DiagnosticsHotKey.h"

#include "diagnostics/DiagnosticLogger.h"
#include "keyboard/NativeKeyMap.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tavlo {
namespace {

class HotKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter sees the same press again for the widgets it is passed on to; only
        // the window's delivery counts.
        if (event->type() != QEvent::KeyPress || !watched->isWindowType())
            return false;
        if (!isDiagnosticsHotKey(*static_cast<QKeyEvent*>(event)))
            return false;
        DiagnosticLogger::shared().startLiveLog();
        return true;
    }
};

}  // namespace

bool isDiagnosticsHotKey(const QKeyEvent& event)
{
    namespace Flag = NativeKeyMap::ModifierFlag;
    // The keypad 0 also reports Key_0, so only this modifier tells them apart.
    if (event.modifiers() & Qt::KeypadModifier)
        return false;
    const quint64 flags = NativeKeyMap::flagsFor(event.modifiers(), event.nativeModifiers());
    return flags == (Flag::control | Flag::option | Flag::command) && event.key() == Qt::Key_0;
}

bool installDiagnosticsHotKey()
{
    static bool installed = false;
    auto* application = QCoreApplication::instance();
    // Without an application the flag stays false, so a later call can still install.
    if (installed || !application)
        return false;
    installed = true;
    // A child of the application: it goes with it.
    application->installEventFilter(new HotKeyFilter(application));
    return true;
}

}  // namespace tavlo
