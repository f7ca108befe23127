// A restore replaces the history under the running app, which keeps going
// until the user relaunches it ("Relaunch Later"). Whatever is typed in
// that time must not be shown as kept and then lost: no session starts, the
// typing area says why, and after the relaunch the restored history is
// there and typing is kept again.
#include "LifecycleFixture.h"

#include "backup/ExportArchiveService.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/RelaunchRequired.h"
#include "engine/OverlayRouter.h"
#include "engine/views/TypingAreaView.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class TypedAfterRestoreKept : public LifecycleFixture {
protected:
    TypedAfterRestoreKept() { launch(); }
    ~TypedAfterRestoreKept() override { RelaunchRequired::shared().release(); }

    // What a launch does with the data folder: finish what a restore left,
    // open the history there, build the coordinator over it.
    void launch()
    {
        QDir().mkpath(folder);
        service().cleanUpAtLaunch();
        pool = std::make_shared<DatabasePool>(folder + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(sessionClock).migrate(*pool);
        make([this](SessionCoordinatorServices& s) {
            useDoubles(s);
            s.dbProvider = [db = pool]() -> std::shared_ptr<DatabaseWriter> { return db; };
        });
        lifecycle().installCallbacks();
        useText(QStringLiteral("hello world "));
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(AppMode::practice);
        app().setSelectedDuration(15);
    }
    // The process ends and the app is opened again: nothing it held in
    // memory stays.
    void relaunch()
    {
        tasks.completeAll();
        coordinator.reset();
        deliverQueued();
        pool.reset();
        LearnProgress::resumeSaves();
        RelaunchRequired::shared().release();
        launch();
    }
    ExportArchiveService service()
    {
        return ExportArchiveService([this] { return pool; }, [f = folder] { return f; });
    }

    // A practice session of 30 right keys ended by the clock, its save
    // run; the id of the result shown, none when no result came up.
    std::optional<QUuid> typeSession()
    {
        lifecycle().startFromKeyboard();
        typeKeys(30);
        runOut();
        tasks.completeAll();
        deliverQueued();
        if (!app().showResults())
            return std::nullopt;
        const QUuid id = results().result().id;
        coordinator->router().closeResults();
        deliverQueued();
        return id;
    }
    QList<QUuid> history()
    {
        QList<QUuid> ids;
        for (const QUuid& id : {first, second, afterRestore, afterRelaunch}) {
            if (!id.isNull() && coordinator->sessionStore().fetchSession(id))
                ids << id;
        }
        return ids;
    }

    QString folder = DatabaseManager::databaseFolder();
    QTemporaryDir out;
    std::shared_ptr<DatabaseWriter> pool;
    QUuid first, second, afterRestore, afterRelaunch;
};

TEST_F(TypedAfterRestoreKept, NoSessionStartsUntilTheRelaunchAndNothingShownIsLost)
{
    first = typeSession().value_or(QUuid());
    ASSERT_FALSE(first.isNull());
    const QString package = out.filePath(QStringLiteral("Backup.tavloarchive"));
    service().exportArchive(package);
    second = typeSession().value_or(QUuid());
    ASSERT_EQ(history(), (QList<QUuid>{first, second}));

    service().restore(package);
    deliverQueued();
    // "Relaunch Later": the app goes on, and the user types.
    const std::optional<QUuid> shown = typeSession();
    EXPECT_FALSE(shown) << "a session was typed and shown that the history cannot keep";
    EXPECT_FALSE(app().isSessionActive());
    TypingAreaView area(&engine(), &app());
    EXPECT_FALSE(TypingAreaView::notice().isEmpty());
    EXPECT_EQ(area.accessibleValue(), TypingAreaView::notice()) << "the typing area says why";
    afterRestore = shown.value_or(QUuid());

    relaunch();
    // The restored history, and whatever a results screen showed since.
    QList<QUuid> expected{first};
    if (shown)
        expected << *shown;
    EXPECT_EQ(history(), expected) << "a session shown after the restore is gone after the relaunch";
    EXPECT_TRUE(TypingAreaView::notice().isEmpty());
    afterRelaunch = typeSession().value_or(QUuid());
    ASSERT_FALSE(afterRelaunch.isNull());
    expected << afterRelaunch;
    EXPECT_EQ(history(), expected);
}

}  // namespace
