#pragma once

#include "app/TavloApp.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QStringList>
#include <memory>

namespace tavlo::test {

// An application object whose start-up steps only note their names in
// `steps`, on a manual scheduler; no coordinator, no fonts, no database.
struct FakeStartup {
    QStringList steps;
    int cloudSyncStarts = 0;  // the main-window-ready step of the cloud sync
    ManualClock clock;
    ManualScheduler scheduler{clock};

    TavloAppServices services()
    {
        TavloAppServices s;
        s.scheduler = &scheduler;
        s.makeCoordinator = [this](QObject*) -> SessionCoordinator* {
            steps << QStringLiteral("coordinator");
            return nullptr;
        };
        const auto note = [this](const char* name) { return [this, name] { steps << QString::fromLatin1(name); }; };
        s.recordLaunch = note("launch");
        s.makeUpdater = note("updater");
        s.registerFonts = note("fonts");
        s.prewarmGlyphs = note("prewarm");
        s.installHotKey = note("hotkey");
        s.openDatabase = note("database");
        s.presentHealth = [this](Jobs&) { steps << QStringLiteral("health"); };
        s.backupIfDue = note("backup");
        s.checkWhatsNew = note("whatsnew");
        s.releaseFreedMemory = note("trim");
        s.startCloudSync = [this] { ++cloudSyncStarts; };
        return s;
    }
};

}  // namespace tavlo::test
