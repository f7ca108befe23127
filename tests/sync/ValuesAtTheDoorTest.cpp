// A session's values are judged where they enter: a fetched record and an
// archive's history hold nothing past the limits of a typist, and one synced
// learn session cannot cost the course.
#include "SyncComputer.h"

#include "learn/LearnEngineTestSupport.h"
#include "learn/LearnHistorySync.h"
#include "model/Curriculum.h"
#include "model/JsonFields.h"
#include "support/LogCapture.h"
#include "sync/SessionCloudCodec.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace tavlo::test {
namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
const QString kSyncCategory = QStringLiteral("com.tavlo.CloudSyncService");
const QString kArchiveCategory = QStringLiteral("com.tavlo.ExportArchiveService");

// A session as this computer's engine would give it: a minute, 60 wpm.
SessionResult plainSession(int minute)
{
    SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * minute, Qt::UTC));
    r.correctByCharacter = {{QStringLiteral("e"), 40}, {QStringLiteral("t"), 30}};
    r.avgTimeByCharacter = {{QStringLiteral("e"), 180.0}};
    r.bigramTotal = {{QStringLiteral("te"), 12}};
    r.bigramCorrect = {{QStringLiteral("te"), 11}};
    r.bigramAvgMs = {{QStringLiteral("te"), 150.0}};
    return r;
}

// One value past its limit, as the records held them.
struct BadValue {
    const char* name;
    std::function<void(SessionResult&)> edit;
};

QList<BadValue> badValues()
{
    return {
        {"wpm 10^6", [](SessionResult& r) { r.wpm = 1'000'000; }},
        {"wpm 2^63-1", [](SessionResult& r) { r.wpm = kInt64Max; }},
        {"duration 1e308 s", [](SessionResult& r) { r.duration = 1e308; }},
        {"correct characters 2^63-1", [](SessionResult& r) { r.correctChars = kInt64Max; }},
        {"letter count 2^63-1", [](SessionResult& r) { r.correctByCharacter[QStringLiteral("e")] = kInt64Max; }},
        {"letter count -5", [](SessionResult& r) { r.errorsByCharacter[QStringLiteral("t")] = -5; }},
        {"letter 1e308 ms slow", [](SessionResult& r) { r.avgTimeByCharacter[QStringLiteral("e")] = 1e308; }},
        {"pair count 2^63-1", [](SessionResult& r) { r.bigramTotal[QStringLiteral("te")] = kInt64Max; }},
        {"10 MB language code", [](SessionResult& r) { r.language = QString(10'000'000, QLatin1Char('x')); }},
        {"letter key of 100,000 characters",
         [](SessionResult& r) { r.correctByCharacter.insert(QString(100'000, QLatin1Char('k')), 3); }},
    };
}

// The record a neighbour's codec makes of `result`; the plain fields are
// never read, so a long language there is cut to keep the record sendable.
cloud::Record neighbourRecord(const SessionResult& result)
{
    cloud::Record record =
        SessionCloudCodec::makeRecord(result,
                                      cloud::RecordID{DatabaseUuid::toStored(result.id),
                                                      cloud::ZoneID{QString::fromLatin1(cloud::kSessionsZoneName)}},
                                      QStringLiteral("default"));
    record.setField(QStringLiteral("language"), QStringLiteral("en"));
    return record;
}

// A neighbour computer writing straight into `folder`, as it would over a
// file-sync tool.
void neighbourSends(const QString& folder, const QList<cloud::Record>& records)
{
    ManualClock clock{1'700'000'000.0};
    cloud::FolderCloudDatabase neighbour(folder, QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2"), clock);
    const auto sent = await(neighbour.modifyRecords(records, {}));
    ASSERT_TRUE(sent.ok()) << (sent.error ? sent.error->code : 0);
    ASSERT_EQ(sent.value->savedRecords.size(), records.size());
}

}  // namespace

TEST(ValuesAtTheDoor, TheCodecRefusesARecordWithAValuePastItsLimit)
{
    for (const BadValue& bad : badValues()) {
        SCOPED_TRACE(bad.name);
        SessionResult r = plainSession(1);
        bad.edit(r);
        const cloud::Record record = neighbourRecord(r);
        EXPECT_THROW(SessionCloudCodec::sessionResult(record), SessionCloudCodec::CodecError);
    }
    EXPECT_EQ(SessionCloudCodec::sessionResult(neighbourRecord(plainSession(1))).wpm, 60);
}

// Each limit lets its own value in and refuses the next one past it.
TEST(ValuesAtTheDoor, AValueAtItsLimitDecodesAndOnePastItIsRefused)
{
    using namespace SessionLimits;
    struct Case {
        const char* name;
        std::function<void(SessionResult&, bool past)> set;
    };
    const QList<Case> cases = {
        {"wpm", [](SessionResult& r, bool past) { r.wpm = kWpm + past; }},
        {"cpm", [](SessionResult& r, bool past) { r.cpm = kCpm + past; }},
        {"duration", [](SessionResult& r,
                        bool past) { r.duration = past ? std::nextafter(kSessionSeconds, 1e9) : kSessionSeconds; }},
        {"accuracy", [](SessionResult& r, bool past) { r.accuracy = past ? std::nextafter(kPercent, 1e9) : kPercent; }},
        {"correct characters of a minute",
         [](SessionResult& r, bool past) { r.correctChars = countLimit(r.duration) + past; }},
        {"backspaces", [](SessionResult& r, bool past) { r.backspaceCount = past ? -1 : 0; }},
        {"a letter's count",
         [](SessionResult& r, bool past) { r.errorsByCharacter[QStringLiteral("t")] = past ? -1 : 0; }},
        {"a letter's time",
         [](SessionResult& r, bool past) { r.avgTimeByCharacter[QStringLiteral("e")] = kKeyMilliseconds + past; }},
        {"a letter key",
         [](SessionResult& r, bool past) {
             r.correctByCharacter.insert(QString(kLetterKeyLength + past, u'\u0301'), 1);
         }},
        {"a pair key",
         [](SessionResult& r, bool past) { r.bigramTotal.insert(QString(kPairKeyLength + past, u'p'), 1); }},
        {"a language code", [](SessionResult& r, bool past) { r.language = QString(kLanguageLength + past, u'x'); }},
        {"a word set", [](SessionResult& r, bool past) { r.wordSetId = QString(kIdLength + past, u'w'); }},
        {"a stage", [](SessionResult& r, bool past) { r.learnGroupIndex = -kStageIndex - past; }},
        {"the first date", [](SessionResult& r, bool past) { r.date = earliestDate().addMSecs(past ? -1 : 0); }},
        // The record carries whole seconds.
        {"the last date",
         [](SessionResult& r, bool past) { r.date = latestDate().addMSecs(-999).addSecs(past ? 1 : 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool past : {false, true}) {
            SessionResult r = plainSession(1);
            c.set(r, past);
            std::optional<cloud::Record> record;
            try {
                record = neighbourRecord(r);
            } catch (const tavlo::json::EncodeError&) {
                EXPECT_TRUE(past);  // past the year 9999: no record carries it
                continue;
            }
            if (past)
                EXPECT_THROW(SessionCloudCodec::sessionResult(*record), SessionCloudCodec::CodecError);
            else
                EXPECT_EQ(SessionCloudCodec::sessionResult(*record), r);
        }
    }
}

TEST(ValuesAtTheDoor, AFetchedSessionWithAValuePastItsLimitStaysOutWithOneLogLine)
{
    SyncComputer a(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1"));
    a.turnOn();
    QList<cloud::Record> records;
    const SessionResult good = plainSession(0);
    records.append(neighbourRecord(good));
    int minute = 1;
    for (const BadValue& bad : badValues()) {
        SessionResult r = plainSession(minute++);
        bad.edit(r);
        records.append(neighbourRecord(r));
    }
    neighbourSends(a.sync.path(), records);

    LogCapture log;
    a.syncNow();

    EXPECT_EQ(a.sessionIds(), (QSet<QUuid>{good.id}));
    QStringList refusals;
    for (const LogCapture::Line& line : log.lines(kSyncCategory)) {
        if (line.message.contains(QLatin1String("fetched record")))
            refusals.append(line.message);
    }
    EXPECT_EQ(refusals.size(), badValues().size()) << refusals.join('\n').toStdString();
}

TEST(ValuesAtTheDoor, ARestoredArchiveLeavesOutTheSessionsWithAValuePastItsLimit)
{
    // The history the archive is made of took these in before the door
    // judged them.
    SyncComputer a(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1"));
    const SessionResult good = plainSession(0);
    ASSERT_TRUE(a.store->saveSession(good));
    int minute = 1;
    for (const BadValue& bad : badValues()) {
        SessionResult r = plainSession(minute++);
        bad.edit(r);
        ASSERT_TRUE(a.store->saveSession(r)) << bad.name;
    }
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("A.tavloarchive"));
    a.archives().exportArchive(package);

    SyncComputer b(QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2"));
    LogCapture log;
    b.archives().restore(package);
    b.relaunch();

    EXPECT_EQ(b.sessionIds(), (QSet<QUuid>{good.id}));
    // The day's aggregate counts what stayed.
    const auto days = b.database->read([&](Connection& c) { return b.store->fetchDailyCounts(c, std::nullopt); });
    EXPECT_EQ(QList<qint64>(days.cbegin(), days.cend()), QList<qint64>{1});
    QStringList leftOut;
    for (const LogCapture::Line& line : log.lines(kArchiveCategory)) {
        if (line.message.contains(QLatin1String("past")))
            leftOut.append(line.message);
    }
    EXPECT_EQ(leftOut.size(), 1) << leftOut.join('\n').toStdString();
}

namespace {

// A learn session of English on qwerty at `stage`, passed with three stars.
SessionResult learnSessionAt(int minute, qint64 stage)
{
    SessionResult r = plainSession(minute);
    r.wordSetId = QStringLiteral("learn");
    r.learnGroupIndex = stage;
    r.curriculumPhaseId = Curriculum::phaseId(stage);
    r.wpm = 40;
    r.accuracy = 98;
    return r;
}

struct TrackFigures {
    qint64 current = 0;
    qint64 highest = 0;
    QMap<QString, double> stars;
    friend bool operator==(const TrackFigures&, const TrackFigures&) = default;
};

QMap<QString, TrackFigures> figuresOf(const LearnProgress& progress)
{
    QMap<QString, TrackFigures> tracks;
    for (auto it = progress.languageProgress.cbegin(); it != progress.languageProgress.cend(); ++it)
        tracks.insert(it.key(), {it->currentGroupIndex, it->highestUnlockedGroup, it->bestStars});
    return tracks;
}

std::ostream& operator<<(std::ostream& out, const TrackFigures& t)
{
    return out << "stage " << t.current << " of " << t.highest << ", " << t.stars.size() << " stages with stars";
}

}  // namespace

// One learn session from another computer whose letter keys are millions of
// characters long (its payload well under the codec's caps): the course of
// every track is there at the next launch.
TEST(ValuesAtTheDoor, ASyncedLearnSessionWithHugeKeysLeavesEveryTrackAsItWas)
{
    ManualClock saveClock;
    ManualScheduler saves{saveClock};
    LearnProgress::setSaveScheduler(&saves);
    const auto writeProgress = [&] {
        saves.advance(0.5);
        LearnProgress::flushPendingSave();
        learnSaveQueue().drain();
    };

    SyncComputer a(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1"));
    for (qint64 stage = 0; stage <= 9; ++stage)
        ASSERT_TRUE(a.store->saveSession(learnSessionAt(int(stage), stage)));
    a.turnOn();
    UserDefaults defaults;
    TestLiveLog liveLog{a.clock};
    auto engine = std::make_unique<LearnEngine>(LearnEngine::Services{&defaults, &a.clock, &liveLog.logger});
    // German lives in the file alone.
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress german;
    german.currentGroupIndex = 3;
    german.highestUnlockedGroup = 3;
    for (qint64 stage = 0; stage < 3; ++stage)
        german.bestStars.insert(Curriculum::phaseId(stage), 4);
    progress.languageProgress.insert(QStringLiteral("de|qwertz_de"), german);
    engine->setProgress(progress);
    // As the coordinator catches the track up with the history.
    const auto catchUp = [&](LearnHistoryRead what) {
        std::optional<LearnHistoryOutcome> outcome;
        syncLearnTrackWithHistory(*engine, *a.store, QStringLiteral("en"), QStringLiteral("qwerty_en"), what,
                                  [&](LearnHistoryOutcome o) { outcome = o; });
        DatabaseQueue::pool().waitForDone();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(outcome, LearnHistoryOutcome::applied);
        writeProgress();
    };
    catchUp({.rows = true, .stageLists = true});
    const QMap<QString, TrackFigures> before = figuresOf(LearnProgress::load(QStringLiteral("default")));
    ASSERT_EQ(before.value(QStringLiteral("en|qwerty_en")).highest, 9);
    ASSERT_EQ(before.value(QStringLiteral("de|qwertz_de")).highest, 3);

    SessionResult huge = learnSessionAt(20, 9);
    for (const char letter : {'a', 'b', 'c', 'd', 'e'})
        huge.correctByCharacter.insert(QString(4'500'000, QLatin1Char(letter)), 30);
    const cloud::Record record = neighbourRecord(huge);
    ASSERT_LT(record.bytesValue(QStringLiteral("payload"))->size(), SessionCloudCodec::kMaxPayloadBytes);
    neighbourSends(a.sync.path(), {record});
    a.syncNow();
    catchUp({.rows = true});

    engine.reset();
    learnDefaultsQueue().drain();
    a.relaunch();
    EXPECT_EQ(figuresOf(LearnProgress::load(QStringLiteral("default"))), before);
    LearnProgress::setSaveScheduler(nullptr);
}

}  // namespace tavlo::test
