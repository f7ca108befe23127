#include "app/TavloAppDelegate.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "platform/AppActivation.h"

#include <QCoreApplication>

namespace tavlo {

TavloAppDelegate::TavloAppDelegate(AppActivation& activation, QObject* parent) : QObject(parent)
{
    connect(&activation, &AppActivation::didBecomeActive, this, &TavloAppDelegate::scheduleMenuCleanup);
    // Connected before the app's own quit step, which drains the journal.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [] { DiagnosticRecorder::record(DiagCategory::app, QStringLiteral("terminate")); });
}

void TavloAppDelegate::setMainMenu(std::unique_ptr<MainMenu> menu)
{
    mainMenu_ = std::move(menu);
}

void TavloAppDelegate::applicationDidFinishLaunching()
{
    scheduleMenuCleanup();
}

void TavloAppDelegate::scheduleMenuCleanup()
{
    // The delegate is the context: a cleanup queued before it went does
    // nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            removeEmptyTopLevelMenus();
            lastMainMenuItemCount_ = currentCount();
        },
        Qt::QueuedConnection);
}

void TavloAppDelegate::tidyMenusIfChanged()
{
    if (!mainMenu_)
        return;
    if (currentCount() == lastMainMenuItemCount_)
        return;
    removeEmptyTopLevelMenus();
    lastMainMenuItemCount_ = currentCount();
}

void TavloAppDelegate::removeEmptyTopLevelMenus()
{
    if (!mainMenu_)
        return;
    // Listed once, before anything is removed.
    const QList<int> empty = emptyTopLevelMenus(mainMenu_->topLevelMenus());
    if (!empty.isEmpty())
        mainMenu_->removeTopLevelMenus(empty);
}

int TavloAppDelegate::currentCount() const
{
    return mainMenu_ ? mainMenu_->topLevelCount() : 0;
}

}  // namespace tavlo
