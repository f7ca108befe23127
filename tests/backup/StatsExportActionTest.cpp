/*
 * Drives the stats export from the button press to the finished file, with the save dialog and the
 * background task both held by test doubles. A press only opens the dialog. Its answer fixes the
 * sessions and the scope and queues one task, and completing that task reads the database, writes
 * the file and reports back. Because each step waits for the test, state can be checked or changed
 * in between: a picker moved, a row deleted, the database made to fail. The last test leaves the
 * view model out and reads the store in chunks directly.
 */
#include "StatsExportTestSupport.h"

#include "backup/StatsExportBuilder.h"
#include "backup/StatsExportSelection.h"
#include "backup/StatsExportSessions.h"
#include "backup/StatsExportViewModel.h"
#include "db/Connection.h"
#include "model/SharedValues.h"
#include "platform/RevealFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

using test::tokyoTime;

// A file that cannot be opened gives empty bytes, the same as an empty file, so the callers
// compare with content that is not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three practice sessions in English (one on Dvorak) and a learn session,
// stored; the window's inputs read back from the store.
struct ActionFixture {
    test::TempHome home;
    test::ExportStore db;
    ManualClock clock{double(tokyoTime(2025, 3, 14).toSecsSinceEpoch())};
    UserDefaults defaults;
    test::HeldSaveDialog dialogs;
    test::HeldTasks tasks;
    StatsExportModel model{StatsExportMode::practice};
    QStringList revealed;
    RevealFile::Handler previousReveal;
    int closes = 0;
    QList<SessionResult> stored;
    // Declared last so that it is destroyed first: it holds raw pointers to the model, dialogs,
    // defaults, clock and task runner above, and they must outlive it.
    std::unique_ptr<StatsExportViewModel> vm;

    ActionFixture()
    {
        stored = {db.save(tokyoTime(2025, 3, 13, 9), "en_200"), db.save(tokyoTime(2025, 3, 12, 9), "en_200"),
                  db.save(tokyoTime(2025, 3, 11, 9), "en_1k", "en", "dvorak_en"),
                  db.save(tokyoTime(2025, 3, 10, 9), "learn", "en", "qwerty_en", 2)};
        // The handler is shared by the whole process and this one captures the fixture, so the
        // destructor has to put the previous one back before the fixture's memory goes.
        previousReveal = RevealFile::setHandler([this](const QString& path) { revealed << path; });
        // The lists are read once, here. Rows deleted later stay in the view model's selection,
        // which the test on deleted sessions relies on.
        const StatsExportSessions::Lists lists = StatsExportSessions::read(*db.store);
        StatsExportInputs inputs;
        inputs.practiceSessions = lists.practice;
        inputs.learnSessions = lists.learn;
        StatsExportViewModel::Services services;
        services.dialogs = &dialogs;
        services.defaults = &defaults;
        services.clock = &clock;
        services.runner = &tasks.runner;
        vm = std::make_unique<StatsExportViewModel>(
            &model, inputs, db.store, nullptr, [this] { ++closes; }, services);
    }
    ~ActionFixture() { RevealFile::setHandler(previousReveal); }

    // The stored results of the sessions the view now selects, in its order.
    QList<SessionResult> selectedResults() const
    {
        QList<QUuid> ids;
        for (const auto& s : vm->filteredSessions())
            ids << s.id;
        return db.store->fetchSessions(ids);
    }
};

}  // namespace

TEST(StatsExportAction, SaveDialogThenCancelChangesNothing)
{
    ActionFixture f;
    f.vm->setFormat(StatsExportFormat::csv);
    f.vm->exportStats();
    ASSERT_EQ(f.dialogs.requests.size(), 1u);
    const auto& request = f.dialogs.requests.back();
    EXPECT_EQ(request.texts.title, QStringLiteral("Export Stats"));
    EXPECT_EQ(request.texts.acceptLabel, QStringLiteral("Save"));
    // The date in the name comes from the manual clock, set to 14 March in Tokyo, and not from the
    // day the test runs.
    EXPECT_EQ(request.suggestedPath, QStringLiteral("tavlo-practice-stats-2025-03-14.csv"));
    EXPECT_EQ(request.nameFilters, QStringList{"CSV (*.csv)"});
    EXPECT_FALSE(f.vm->isExporting()) << "not while the dialog is open";

    f.dialogs.answer(std::nullopt);
    EXPECT_FALSE(f.vm->isExporting());
    EXPECT_EQ(f.tasks.size(), 0u);
    EXPECT_EQ(f.vm->errorMessage(), std::nullopt);
    EXPECT_EQ(f.closes, 0);
    // The selection is stored only after an export has succeeded, so a cancelled dialog leaves
    // nothing to load.
    EXPECT_FALSE(StatsExportSelection::load(f.defaults));
}

TEST(StatsExportAction, WritesTheSelectedSessionsThenSavesRevealsAndSaysWhere)
{
    struct Case {
        const char* chosen;
        StatsExportFormat format;
        const char* written;
    };
    // A name that already ends in the format's extension is kept, whatever its case. Otherwise the
    // extension is appended and does not replace the one typed: "notes.txt" becomes
    // "notes.txt.csv".
    const Case cases[] = {
        {"notes.txt", StatsExportFormat::csv, "notes.txt.csv"},
        {"Stats.CSV", StatsExportFormat::csv, "Stats.CSV"},
        {"stats", StatsExportFormat::json, "stats.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        ActionFixture f;
        f.vm->setLayoutId(QStringLiteral("qwerty_en"));
        f.vm->setFormat(c.format);
        // Taken before the export, because the period changes further down. The layout filter
        // drops the Dvorak session of 11 March, which leaves those of 13 and 12 March, newest
        // first.
        const QList<SessionResult> expected = f.selectedResults();
        ASSERT_EQ(expected.size(), 2);
        f.vm->exportStats();
        f.dialogs.answer(f.home.file(QString::fromLatin1(c.chosen)));
        EXPECT_TRUE(f.vm->isExporting());
        EXPECT_FALSE(f.vm->canExport());
        ASSERT_EQ(f.tasks.size(), 1u);
        EXPECT_EQ(f.tasks.priority(0), TaskPriority::userInitiated);

        // The pickers stay usable; the choice held at the end is remembered.
        f.vm->setPeriod(ChartScopePeriod::month);
        f.tasks.complete(0);

        const QString path = f.home.file(QString::fromLatin1(c.written));
        if (c.format == StatsExportFormat::csv) {
            EXPECT_EQ(fileBytes(path), *StatsExportBuilder::csv(expected, {}));
        } else {
            // The scope is the one in force when the dialog was answered, so its period is "all"
            // although the picker has since moved to month. The remembered selection checked below
            // says "month" instead. With the newest session first, from is the last one's date and
            // to the first one's.
            StatsExportScope scope;
            scope.layoutId = QStringLiteral("qwerty_en");
            scope.periodKey = QStringLiteral("all");
            scope.from = expected.last().date;
            scope.to = expected.first().date;
            scope.sessionIds = {expected[0].id, expected[1].id};
            EXPECT_EQ(fileBytes(path),
                      *StatsExportBuilder::json(expected, scope, currentAppBuildNumber(), {}, f.clock.nowDate()));
        }
        EXPECT_EQ(f.revealed, QStringList{path});
        // The window stays to say where the file went.
        EXPECT_EQ(f.vm->lastExport(), path);
        EXPECT_EQ(f.closes, 0);
        EXPECT_FALSE(f.vm->isExporting());
        EXPECT_EQ(StatsExportSelection::load(f.defaults),
                  (StatsExportSelection{"practice", std::nullopt, "qwerty_en", std::nullopt, "month",
                                        c.format == StatsExportFormat::csv ? "csv" : "json"}));
    }
}

TEST(StatsExportAction, FailuresShowOneMessageAndKeepEverything)
{
    const QString message = QStringLiteral("Couldn't export the file. Please try a different location.");
    for (const bool databaseFails : {false, true}) {
        SCOPED_TRACE(databaseFails ? "the fetch throws" : "a missing folder");
        ActionFixture f;
        QSignalSpy failed(f.vm.get(), &StatsExportViewModel::exportFailed);
        // One case aims at an existing file, to show that a failed export keeps the old content.
        // The other aims into a folder that does not exist and must not be created.
        const QString path =
            databaseFails ? f.home.file(QStringLiteral("old.json")) : f.home.file(QStringLiteral("missing/stats.json"));
        if (databaseFails) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("yesterday's export");
        }
        f.vm->exportStats();
        f.dialogs.answer(path);
        // Switched on only after the dialog is answered, so the failure happens in the held task,
        // while it fetches the sessions.
        f.db.failReads = databaseFails;
        f.tasks.complete(0);

        EXPECT_EQ(f.vm->errorMessage(), message);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(f.vm->isExporting());
        EXPECT_TRUE(f.vm->canExport()) << "the user can try again";
        EXPECT_EQ(f.closes, 0);
        EXPECT_TRUE(f.revealed.isEmpty());
        EXPECT_FALSE(StatsExportSelection::load(f.defaults));
        if (databaseFails)
            EXPECT_EQ(fileBytes(path), QByteArray("yesterday's export"));
        else
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
        // Hidden files and anything after ".json" are included, so a temporary file left beside
        // the target would show up in the list.
        EXPECT_EQ(QDir(f.home.path()).entryList({"*.json*"}, QDir::Files | QDir::Hidden),
                  databaseFails ? QStringList{"old.json"} : QStringList{});

        // The next press clears the message before its dialog.
        f.db.failReads = false;
        // The dialog of this second press is not answered, which shows that the message goes at
        // the press itself and not at the result.
        f.vm->exportStats();
        EXPECT_EQ(f.vm->errorMessage(), std::nullopt);
    }
}

TEST(StatsExportAction, SessionsDeletedAfterTheChoiceAreMissingButCounted)
{
    ActionFixture f;
    f.vm->exportStats();
    f.dialogs.answer(f.home.file(QStringLiteral("out.json")));
    // The ids were fixed when the dialog was answered, and the rows are read when the task
    // completes. Deleting one in between gives a sessionCount of 3 with two sessions in the array.
    f.db.db->write(
        [&](Connection& c) { c.execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {f.stored[1].id}); });
    f.tasks.complete(0);
    const QJsonObject document = QJsonDocument::fromJson(fileBytes(f.home.file(QStringLiteral("out.json")))).object();
    EXPECT_EQ(document.value("scope").toObject().value("sessionCount").toInt(), 3);
    const QJsonArray sessions = document.value("sessions").toArray();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].toObject().value("id").toString(), DatabaseUuid::toStored(f.stored[0].id));
    EXPECT_EQ(sessions[1].toObject().value("id").toString(), DatabaseUuid::toStored(f.stored[2].id));
    EXPECT_EQ(f.vm->lastExport(), f.home.file(QStringLiteral("out.json")));
}

TEST(StatsExportAction, ForEachSessionReadsInChunksInTheGivenOrder)
{
    test::ExportStore s;
    QList<QUuid> saved;
    for (int i = 0; i < 40; ++i)
        saved << s.save(tokyoTime(2025, 1, 1).addSecs(i * 60), "en_200").id;
    // 1,201 ids: the saved ones spread over three chunks, the rest missing.
    QList<QUuid> ids;
    QList<QUuid> expected;
    // The saved ids land on 7, 37, 67 and so on up to 1177, which is exactly 40 places. takeLast
    // hands them out newest first, the reverse of the order in which they were saved.
    for (int i = 0; i < 1201; ++i) {
        if (i % 30 == 7 && !saved.isEmpty()) {
            ids << saved.takeLast();
            expected << ids.last();
        } else {
            ids << QUuid::createUuid();
        }
    }
    QList<int> chunkSizes;
    QList<QUuid> seen;
    s.store->forEachSession(ids, [&](QList<SessionResult>&& chunk) {
        chunkSizes << int(chunk.size());
        for (const SessionResult& r : chunk)
            seen << r.id;
        return true;
    });
    // Missing ids are skipped without an error, and the order holds across the chunk borders.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(chunkSizes.size(), 3);

    // A row that does not decode, and a database that fails: both throw.
    s.db->write([&](Connection& c) {
        // This row is the eighth id asked for, so a single bad date is enough to make the whole
        // read throw.
        c.execute(QStringLiteral("UPDATE sessions SET date = 'garbage' WHERE id = ?"), {expected.first()});
    });
    EXPECT_ANY_THROW(s.store->forEachSession(ids, [](QList<SessionResult>&&) { return true; }));
    s.failReads = true;
    EXPECT_THROW(s.store->forEachSession(ids, [](QList<SessionResult>&&) { return true; }), DatabaseError);
}

}  // namespace tavlo
