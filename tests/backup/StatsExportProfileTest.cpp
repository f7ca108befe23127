// The statistics export writes the sessions of the profile it was opened
// for, even when the user switches profile while its window is open or
// while it reads the history.
#include "StatsExportTestSupport.h"

#include "backup/StatsExportSessions.h"
#include "backup/StatsExportViewModel.h"
#include "backup/views/StatsExportView.h"
#include "backup/views/StatsExportWindow.h"
#include "db/Connection.h"
#include "model/UuidText.h"
#include "platform/RevealFile.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

using test::tokyoTime;

// Two practice sessions of "default" and one of "second".
struct ProfileFixture {
    // The fixture's save dialog and tasks both wait for the test, so a test decides what happens
    // between opening the export, the answer with a path and the end of each task.
    test::TempHome home;
    test::ExportStore db;
    ManualClock clock{double(tokyoTime(2025, 3, 14).toSecsSinceEpoch())};
    UserDefaults defaults;
    test::HeldSaveDialog dialogs;
    test::HeldTasks tasks;
    RevealFile::Handler previousReveal;
    // The stored ids of the two "default" sessions, newest first: 13 March, then 12 March. The
    // tests compare whole lists, so the order in the file counts too.
    QStringList firstIds;

    ProfileFixture()
    {
        // The handler is shared by the whole process. This one does nothing, so a finished export
        // opens no file manager, and the destructor puts the earlier one back.
        previousReveal = RevealFile::setHandler([](const QString&) {});
        firstIds << DatabaseUuid::toStored(db.save(tokyoTime(2025, 3, 13, 9), "en_200").id)
                 << DatabaseUuid::toStored(db.save(tokyoTime(2025, 3, 12, 9), "en_200").id);
        // The profile row is inserted before the store switches to it, so the next session is
        // saved for a profile that exists.
        db.db->write([](Connection& c) {
            c.execute(
                QStringLiteral("INSERT INTO profiles (id, displayName, sortOrder, createdAt) VALUES (?, ?, 1, ?)"),
                {QStringLiteral("second"), QStringLiteral("Second"), QDateTime::currentDateTimeUtc()});
        });
        // Sessions are saved for the store's current profile. The switch covers just the save of
        // 11 March, and both tests then start in "default".
        db.store->setProfileId(QStringLiteral("second"));
        db.save(tokyoTime(2025, 3, 11, 9), "en_200");
        db.store->setProfileId(QStringLiteral("default"));
    }
    ~ProfileFixture() { RevealFile::setHandler(previousReveal); }

    // The ids of the sessions in a written JSON export.
    static QStringList writtenIds(const QString& path)
    {
        QFile file(path);
        // The marker makes a missing file fail the comparison with a readable text; an empty list
        // would look like an export without sessions.
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no file)")};
        QStringList ids;
        for (const QJsonValue& s : QJsonDocument::fromJson(file.readAll()).object().value("sessions").toArray())
            ids << s.toObject().value("id").toString();
        return ids;
    }
};

TEST(ExportKeepsItsProfile, ASwitchWhileTheWindowIsOpenChangesNothing)
{
    ProfileFixture f;
    StatsExportInputs inputs;
    // Read while "default" is current, so the inputs hold its two sessions.
    inputs.practiceSessions = StatsExportSessions::read(*f.db.store).practice;
    StatsExportModel model{StatsExportMode::practice};
    StatsExportViewModel::Services services;
    services.dialogs = &f.dialogs;
    services.defaults = &f.defaults;
    services.clock = &f.clock;
    services.runner = &f.tasks.runner;
    StatsExportViewModel vm(
        &model, inputs, f.db.store, nullptr, [] {}, services);

    // The switch comes after the view model is built and before the export starts. An export that
    // asked for the current profile only now would write the single session of "second".
    f.db.store->setProfileId(QStringLiteral("second"));
    vm.setFormat(StatsExportFormat::json);
    vm.exportStats();
    const QString path = f.home.file(QStringLiteral("stats.json"));
    f.dialogs.answer(path);
    ASSERT_EQ(f.tasks.size(), 1u);
    f.tasks.complete(0);
    EXPECT_EQ(ProfileFixture::writtenIds(path), f.firstIds);
}

TEST(ExportKeepsItsProfile, ASwitchWhileTheWindowReadsTheHistoryChangesNothing)
{
    ProfileFixture f;
    StatsExportWindow::Services services;
    services.viewModel.dialogs = &f.dialogs;
    services.viewModel.defaults = &f.defaults;
    services.viewModel.clock = &f.clock;
    services.viewModel.runner = &f.tasks.runner;
    // The window's own runner and the view model's put their work in the same queue: the history
    // read becomes task 0 and the export task 1.
    services.runner = &f.tasks.runner;
    StatsExportWindow::setServices(services);

    StatsExportInputs inputs;
    inputs.practiceSessions = StatsExportSessions::read(*f.db.store).practice;
    StatsExportWindow::open(inputs, f.db.store, nullptr);
    ASSERT_EQ(f.tasks.size(), 1u);
    // The read is requested but its task is not completed yet, so the switch falls into the middle
    // of it.
    f.db.store->setProfileId(QStringLiteral("second"));
    f.tasks.complete(0);
    ASSERT_TRUE(StatsExportWindow::view());
    StatsExportViewModel* vm = StatsExportWindow::view()->viewModel();
    ASSERT_TRUE(vm);
    vm->setFormat(StatsExportFormat::json);
    vm->exportStats();
    const QString path = f.home.file(QStringLiteral("stats.json"));
    f.dialogs.answer(path);
    ASSERT_EQ(f.tasks.size(), 2u);
    f.tasks.complete(1);
    EXPECT_EQ(ProfileFixture::writtenIds(path), f.firstIds);

    // The window and its pending deletions go first, while the fixture's objects still exist; then
    // the services, which point into the fixture, are cleared.
    StatsExportWindow::closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StatsExportWindow::setServices({});
}

}  // namespace
}  // namespace tavlo
