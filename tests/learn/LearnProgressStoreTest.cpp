/*
 * Checks how learn progress is read from, upgraded in and written to one JSON file per profile.
 * The fixture swaps the save timer for a clock moved by hand, so a debounced save falls due only
 * when a test advances it. The writes run on a named serial queue, which tests drain before they
 * look at the disk. Values are told apart by the stage number that marked() puts in and
 * storedStage() reads back from the raw file. Some tests block the queue with a promise to fix the
 * order in which a waiting save and a later call meet.
 */
#include "model/Curriculum.h"
#include "model/LearnProgress.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <sys/xattr.h>
#include <thread>

using namespace tavlo;

namespace {

// Captured log lines are filtered by this category, so it must equal the one the progress code
// logs under. With another name every count of log lines would come out as zero.
const QString kLearnProgressStoreCategory = QStringLiteral("com.tavlo.LearnProgress");

class LearnProgressStore : public ::testing::Test {
protected:
    void SetUp() override { LearnProgress::setSaveScheduler(&scheduler); }
    // Queued writes have to finish before the next test looks at the folder, hence the drain. The
    // scheduler is then taken out again because it is a member of the fixture and dies with it.
    void TearDown() override
    {
        queue().drain();
        LearnProgress::setSaveScheduler(nullptr);
    }

    // The name has to be that of the queue the saves run on. Draining another queue would return
    // while a write still waits, and a check that a file is absent would then pass by luck.
    static SerialQueue& queue() { return SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")); }
    static QString dir() { return AppPaths::applicationSupportDir(); }
    static QString file(const QString& name) { return dir() + QLatin1Char('/') + name; }

    // A failed ASSERT_TRUE leaves only this helper, not the calling test, which runs on without
    // the file it wanted.
    static void put(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(Files::writeAtomically(file(name), bytes));
    }
    // A missing file and an empty one both give an empty array, so tests of absence ask
    // QFile::exists instead.
    static QByteArray contents(const QString& name)
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Decodes the bytes directly instead of calling load(), whose upgrades and trimming would hide
    // what is really on disk. The check is an EXPECT because ASSERT does not compile in a function
    // that returns a value.
    static LearnProgress stored(const QString& name)
    {
        auto p = LearnProgress::decode(contents(name));
        EXPECT_TRUE(p.has_value()) << qPrintable(name);
        return p.value_or(LearnProgress{});
    }
    // A value of `profile` told apart by the stage of its one track.
    static LearnProgress marked(qint64 stage, const QString& profile = QStringLiteral("default"))
    {
        LearnProgress p = LearnProgress::defaultProgress(profile);
        // Tracks are keyed as language, bar, layout; trackProgress("en", "qwerty_en") finds this
        // same entry.
        p.languageProgress[QStringLiteral("en|qwerty_en")].currentGroupIndex = stage;
        return p;
    }
    static qint64 storedStage(const QString& name)
    {
        return stored(name).trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")).currentGroupIndex;
    }
    // The current curriculum versions with some entries changed or dropped.
    static QByteArray versionsJson(const QMap<QString, qint64>& changes, const QString& drop = QString())
    {
        QByteArray json = "{";
        auto versions = Curriculum::versions();
        // insert() overwrites entries that are already there. The drop comes after it, so a
        // language named in both arguments would be missing from the result.
        versions.insert(changes);
        versions.remove(drop);
        // The opening brace alone makes the size 1, so the first entry gets no comma and each
        // later one does.
        for (auto it = versions.begin(); it != versions.end(); ++it)
            json += (json.size() > 1 ? "," : "") + ("\"" + it.key().toUtf8() + "\":" + QByteArray::number(it.value()));
        return json + "}";
    }

    // Must stay declared before the scheduler, which is built from it: members are initialised in
    // the order of their declaration.
    ManualClock clock{0};
    ManualScheduler scheduler{clock};
};

// Letter stats with `total` strokes for each letter.
QByteArray letterStats(const QStringList& letters, int total)
{
    // The result has no braces around it, so a caller can join two lists with a comma, as the
    // remap test does to give one letter fewer strokes than the others.
    QByteArray json;
    for (const QString& l : letters)
        json += (json.isEmpty() ? "" : ",") + ("\"" + l.toUtf8() + "\":{\"total\":" + QByteArray::number(total) + "}");
    return json;
}

// The quit flush of a waiting debounced save.
using LearnProgressFlush = LearnProgressStore;

}  // namespace

TEST_F(LearnProgressStore, NewProfilesReadDefaultsAndGetAFileOnlyWhenSaved)
{
    // No file exists yet, so this value is built from defaults, stamped with the current versions
    // and the id that was asked for.
    const LearnProgress p2 = LearnProgress::load(QStringLiteral("p2"));
    EXPECT_EQ(p2, LearnProgress::defaultProgress(QStringLiteral("p2")));
    EXPECT_EQ(p2.version, 15);
    EXPECT_EQ(p2.phaseCount, 16);
    EXPECT_EQ(p2.languageVersions, Curriculum::versions());
    EXPECT_TRUE(p2.languageProgress.isEmpty());
    EXPECT_EQ(p2.activeProfileId, QStringLiteral("p2"));
    // A track that was never stored reads as a default one; the lookup needs no entry in
    // languageProgress.
    EXPECT_EQ(p2.trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")), LanguageLearnProgress{});
    // Reading alone must leave no file behind. The first one may appear only with the saves below.
    EXPECT_TRUE(QDir(dir()).entryList(QDir::Files).isEmpty());

    LearnProgress::saveNow(marked(4, QStringLiteral("p2")));
    LearnProgress::saveNow(marked(6));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), (QStringList{"learn_progress.json", "learn_progress_p2.json"}));
    EXPECT_EQ(storedStage("learn_progress_p2.json"), 4);
    EXPECT_EQ(LearnProgress::load(QStringLiteral("default")).trackProgress("en", "qwerty_en").currentGroupIndex, 6);

    // The default profile never uses a file of its own name.
    put("learn_progress_default.json", LearnProgress::encode(marked(9)).value());
    // Still 6 and not the 9 just put in the decoy: the id "default" maps to learn_progress.json
    // without a suffix, while "p2" maps to learn_progress_p2.json.
    EXPECT_EQ(LearnProgress::load(QStringLiteral("default")).trackProgress("en", "qwerty_en").currentGroupIndex, 6);
}

TEST_F(LearnProgressStore, FilesOfTwentyMillionBytesOrMoreAreNotRead)
{
    // There is no languageVersions object at all here, and stage 7 is still expected back. A remap
    // from version 0 needs an existing object that lacks the language, as a later test shows.
    const QByteArray json = R"({"languageProgress": {"en|qwerty_en": {"currentGroupIndex": 7}}})";
    QByteArray padded = json;
    // Trailing spaces are valid JSON, so the size is the only thing that changes. This fills the
    // file to one byte below the limit, 19,999,999 bytes, which is still read.
    padded.append(LearnProgress::kMaxFileBytes - 1 - json.size(), ' ');
    put("learn_progress.json", padded);
    EXPECT_EQ(LearnProgress::load(QStringLiteral("default")).trackProgress("en", "qwerty_en").currentGroupIndex, 7);

    // One more byte reaches the limit itself, which is already too large. The assertion on the
    // size also pins the constant to 20,000,000.
    padded.append(' ');
    ASSERT_EQ(padded.size(), 20'000'000);
    put("learn_progress.json", padded);
    test::LogCapture logs;
    EXPECT_EQ(LearnProgress::load(QStringLiteral("default")), LearnProgress::defaultProgress("default"));
    EXPECT_EQ(logs.lines(kLearnProgressStoreCategory).size(), 1);
    EXPECT_FALSE(QFile::exists(file("learn_progress.json")));  // set aside
}

TEST_F(LearnProgressStore, AnUndecodableFileLogsAndIsSetAsideBeforeTheNextSave)
{
    // A lone brace is cut-off JSON, so decoding fails although the file can be opened and read.
    put("learn_progress_p2.json", "{");
    test::LogCapture logs;
    EXPECT_EQ(LearnProgress::load(QStringLiteral("p2")), LearnProgress::defaultProgress("p2"));
    ASSERT_EQ(logs.lines(kLearnProgressStoreCategory).size(), 1);
    EXPECT_EQ(logs.lines(kLearnProgressStoreCategory)[0].type, QtCriticalMsg);
    EXPECT_TRUE(logs.lines(kLearnProgressStoreCategory)[0].message.startsWith(
        QStringLiteral("Learn progress file unreadable (")));
    queue().drain();
    // The wildcard stands for a suffix that the test does not fix. The size check after it guards
    // the calls of first() further down.
    const QStringList aside = QDir(dir()).entryList({"learn_progress_p2.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(contents(aside.first()), QByteArray("{"));
    EXPECT_FALSE(QFile::exists(file("learn_progress_p2.json")));

    // The new save has to create a fresh file under the normal name and must not touch the copy
    // that was set aside.
    LearnProgress::save(marked(2, QStringLiteral("p2")));
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress_p2.json"), 2);
    EXPECT_EQ(contents(aside.first()), QByteArray("{"));
}

TEST_F(LearnProgressStore, AnOlderCurriculumMovesTheLearnerBackToTheFirstOpenGroup)
{
    // en groups 0-3: "e t n o", "a h", "s i", "r l".
    auto fileWith = [&](const QByteArray& letters) {
        // Only "en" is put back to version 14 while the other languages stay current, so exactly
        // one remap line may be logged.
        return R"({"languageVersions": )" + versionsJson({{QStringLiteral("en"), 14}})
               + R"(, "languageProgress": {"en|qwerty_en": {"currentGroupIndex": 5, "highestUnlockedGroup": 5,
                 "bestWpm": {"letter_g4": 30}, "letterStats": {)"
               + letters + "}}}}";
    };
    const QStringList firstThree{"e", "t", "n", "o", "a", "h", "s", "i"};
    // Every letter of groups 0 to 2 and "r" have 5 strokes, but "l" has 4. That leaves group 3 as
    // the first open one, so 5 strokes are enough for a letter and 4 are not.
    put("learn_progress.json", fileWith(letterStats(firstThree + QStringList{"r"}, 5) + "," + letterStats({"l"}, 4)));

    test::LogCapture logs;
    const LearnProgress p = LearnProgress::load(QStringLiteral("default"));
    EXPECT_TRUE(logs.contains(kLearnProgressStoreCategory,
                              QStringLiteral("Language 'en' curriculum v14 → v15: graceful remap")));
    EXPECT_EQ(logs.lines(kLearnProgressStoreCategory).size(), 1);
    const auto track = p.trackProgress("en", "qwerty_en");
    // The current stage falls from 5 to 3. The highest unlocked stage and the best results are not
    // part of the remap and stay as stored.
    EXPECT_EQ(track.currentGroupIndex, 3);
    EXPECT_EQ(track.highestUnlockedGroup, 5);
    EXPECT_EQ(track.bestWpm.value("letter_g4"), 30);
    EXPECT_EQ(p.languageVersions.value("en"), 15);
    EXPECT_FALSE(p.structuralChangeDetected);
    // Written at once.
    EXPECT_EQ(stored("learn_progress.json").languageVersions.value("en"), 15);
    EXPECT_EQ(storedStage("learn_progress.json"), 3);

    // Every letter up to group 4 practised (keys are matched by their first
    // character): the stage stays, the version is still raised and written.
    const QStringList upToFour = firstThree + QStringList{"r", "l", "dx", "u"};
    put("learn_progress.json", fileWith(letterStats(upToFour, 5)));
    EXPECT_EQ(LearnProgress::load(QStringLiteral("default")).trackProgress("en", "qwerty_en").currentGroupIndex, 5);
    EXPECT_EQ(stored("learn_progress.json").languageVersions.value("en"), 15);
}

// Sets up the two ways a version can differ besides being older: "de" has no entry and counts as
// version 0, while "fr" has one above the current version.
TEST_F(LearnProgressStore, AMissingLanguageVersionRemapsThatLanguageFromZero)
{
    put("learn_progress.json",
        R"({"languageVersions": )" + versionsJson({{QStringLiteral("fr"), 99}}, "de") + R"(, "languageProgress": {
            "de|qwertz_de": {"currentGroupIndex": 4}, "de": {"currentGroupIndex": 2},
            "dex|qwerty_dex": {"currentGroupIndex": 4}, "en|qwerty_en": {"currentGroupIndex": 4}}})");
    test::LogCapture logs;
    const LearnProgress p = LearnProgress::load(QStringLiteral("default"));
    // One line for the language, although two of its tracks are remapped, and none for the newer
    // "fr".
    EXPECT_EQ(logs.lines(kLearnProgressStoreCategory).size(), 1);
    EXPECT_TRUE(logs.contains(kLearnProgressStoreCategory,
                              QStringLiteral("Language 'de' curriculum v0 → v16: graceful remap")));
    // Neither "de" track has letter stats, so group 0 is the first open one and both fall back to
    // it.
    EXPECT_EQ(p.languageProgress.value("de|qwertz_de").currentGroupIndex, 0);
    EXPECT_EQ(p.languageProgress.value("de").currentGroupIndex, 0);
    // "dex" only begins with the same letters. A plain prefix match on "de" would wrongly move
    // this track too.
    EXPECT_EQ(p.languageProgress.value("dex|qwerty_dex").currentGroupIndex, 4);
    EXPECT_EQ(p.languageProgress.value("en|qwerty_en").currentGroupIndex, 4);
    EXPECT_EQ(p.languageVersions.value("de"), 16);
    EXPECT_EQ(p.languageVersions.value("fr"), 99);  // a newer version stays
    EXPECT_EQ(stored("learn_progress.json").languageVersions.value("de"), 16);
}

TEST_F(LearnProgressStore, VersionAndPhaseCountUpgradesAreWrittenAtOnce)
{
    struct Case {
        const char* json;
        bool written;
        bool structural;
    };
    // The first file is current and has to stay untouched. An older version alone is raised
    // without a log line; a lower phase count also sets the structural flag.
    const Case cases[] = {
        {R"({"version": 15, "phaseCount": 16, "languageProgress": {"en|qwerty_en": {"currentGroupIndex": 1}}})", false,
         false},
        {R"({"version": 14, "phaseCount": 16})", true, false},
        {R"({"version": 15, "phaseCount": 15})", true, true},
    };
    for (const Case& c : cases) {
        put("learn_progress_p2.json", c.json);
        test::LogCapture logs;
        const LearnProgress p = LearnProgress::load(QStringLiteral("p2"));
        queue().drain();
        EXPECT_EQ(p.version, 15) << c.json;
        EXPECT_EQ(p.phaseCount, 16) << c.json;
        EXPECT_EQ(p.structuralChangeDetected, c.structural) << c.json;
        // Compares raw bytes, so even a rewrite that kept the same values would show as a
        // difference from this hand-written text.
        EXPECT_EQ(contents("learn_progress_p2.json") != QByteArray(c.json), c.written) << c.json;
        if (c.structural) {
            EXPECT_TRUE(logs.contains(
                kLearnProgressStoreCategory,
                QStringLiteral("Phase count 15 → 16: structural change, will re-align frontier from sessions")));
            // The flag belongs to the value this load returned. It is not stored, while the raised
            // phase count is.
            EXPECT_FALSE(contents("learn_progress_p2.json").contains("structuralChangeDetected"));
            EXPECT_EQ(stored("learn_progress_p2.json").phaseCount, 16);
        } else {
            EXPECT_TRUE(logs.lines(kLearnProgressStoreCategory).isEmpty()) << c.json;
        }
    }
}

TEST_F(LearnProgressStore, LoadingTrimsTracksWithoutWriting)
{
    QByteArray stars, letters, pairs, morePairs;
    // Starting at 100 gives 60 keys of equal length, idx_100 to idx_159, ten more than a track
    // keeps.
    for (int i = 0; i < 60; ++i)
        stars += (i ? "," : "") + ("\"idx_" + QByteArray::number(100 + i) + "\":4.5");
    // Each total equals its index. Keeping the 200 most practised of 250 letters therefore means
    // totals 50 to 249, which the loop below checks.
    for (int i = 0; i < 250; ++i)
        letters += (i ? "," : "") + ("\"L" + QByteArray::number(i) + "\":{\"total\":" + QByteArray::number(i) + "}");
    for (int i = 0; i < 1001; ++i) {
        const QByteArray pair = "\"P" + QByteArray::number(i) + "\":{\"total\":" + QByteArray::number(i) + "}";
        // One list stops at exactly 1000 pairs and must survive whole. The other has 1001, and P0
        // with its total of 0 is the one that must go.
        if (i < 1000)
            pairs += (i ? "," : "") + pair;
        morePairs += (i ? "," : "") + pair;
    }
    const QByteArray json = R"({"languageProgress": {"en|qwerty_en": {"bestStars": {)" + stars + "}, \"letterStats\": {"
                            + letters + "}, \"practiceLetterStats\": {" + letters + "}, \"bigramStats\": {" + pairs
                            + "}}, \"de|qwertz_de\": {\"bigramStats\": {" + morePairs + "}}}}";
    put("learn_progress.json", json);

    const LearnProgress p = LearnProgress::load(QStringLiteral("default"));
    const auto en = p.trackProgress("en", "qwerty_en");
    EXPECT_EQ(en.bestStars.size(), 50);
    ASSERT_EQ(en.letterStats.size(), 200);
    for (auto it = en.letterStats.begin(); it != en.letterStats.end(); ++it)
        EXPECT_GE(it->total, 50) << qPrintable(it.key());
    // The practice stats hold the same 250 letters but are not cut to 200.
    EXPECT_EQ(en.practiceLetterStats.size(), 250);
    EXPECT_EQ(en.bigramStats.size(), 1000);
    const auto de = p.trackProgress("de", "qwertz_de");
    ASSERT_EQ(de.bigramStats.size(), 1000);
    EXPECT_FALSE(de.bigramStats.contains("P0"));
    queue().drain();
    // Trimming happens in memory only. It is not an upgrade, so the file keeps its bytes until
    // something is saved.
    EXPECT_EQ(contents("learn_progress.json"), json);
}

TEST_F(LearnProgressStore, ABurstOfDebouncedSavesWritesTheLastValueOnce)
{
    LearnProgress::scheduleSave(marked(1));
    scheduler.advance(0.1);
    LearnProgress::scheduleSave(marked(2));
    scheduler.advance(0.1);
    LearnProgress::scheduleSave(marked(3));
    // The calls came at 0, 0.1 and 0.2 seconds and each restarts the delay of 0.5, so the write is
    // due at 0.7. This step stops at 0.69 and the one of 0.01 reaches it.
    scheduler.advance(0.49);
    queue().drain();
    EXPECT_FALSE(QFile::exists(file("learn_progress.json")));
    scheduler.advance(0.01);
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress.json"), 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // A queued save cancels the pending debounced one.
    LearnProgress::scheduleSave(marked(4));
    // The value 4 would be due at 0.5 seconds. The later advance by a whole second passes that
    // point and must not bring it back over the 5.
    scheduler.advance(0.2);
    LearnProgress::save(marked(5));
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress.json"), 5);
    scheduler.advance(1);
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress.json"), 5);

    // Also when its delay has passed but it waits behind other work.
    std::promise<void> gate;
    // A std::future cannot be copied. Sharing it lets the lambda hold it by value and stay
    // copyable.
    auto gated = gate.get_future().share();
    LearnProgress::scheduleSave(marked(6));
    queue().async([gated] { gated.wait(); });
    // The timer fires now, but the gate holds the queue, so the value 6 is not on disk when 7 is
    // saved.
    scheduler.advance(0.5);
    LearnProgress::save(marked(7));
    // Has to come before the drain, which would otherwise wait for a gate that nobody opens.
    gate.set_value();
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress.json"), 7);
}

TEST_F(LearnProgressStore, ASaveGoesToTheFileOfTheValuesOwnProfile)
{
    std::promise<void> gate;
    auto gated = gate.get_future().share();
    queue().async([gated] { gated.wait(); });
    LearnProgress::save(marked(8, QStringLiteral("p2")));
    // The active profile becomes "default" and its progress is loaded while
    // the write of p2 still waits.
    const LearnProgress active = LearnProgress::load(QStringLiteral("default"));
    gate.set_value();
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress_p2.json"), 8);
    // The target comes from the profile id inside the saved value. A path taken from the profile
    // loaded last would have put stage 8 here.
    EXPECT_FALSE(QFile::exists(file("learn_progress.json")));
    EXPECT_EQ(active.activeProfileId, QStringLiteral("default"));
}

TEST_F(LearnProgressStore, AnOlderQueuedSaveNeverOverwritesALaterSaveNow)
{
    std::promise<void> gate;
    auto gated = gate.get_future().share();
    queue().async([gated] { gated.wait(); });
    LearnProgress::save(marked(1));

    std::promise<void> started;
    // saveNow() has to wait behind the blocked queue. Called on the test's own thread it would
    // never return, because that thread is the one that opens the gate.
    std::thread caller([&] {
        started.set_value();
        LearnProgress::saveNow(marked(2));
        // Returns only once the value is on disk.
        EXPECT_EQ(storedStage("learn_progress.json"), 2);
    });
    // Shows only that the thread is about to call saveNow(). If the gate opens first, the older
    // value is simply written earlier and the end result is the same.
    started.get_future().wait();
    gate.set_value();
    caller.join();
    queue().drain();
    EXPECT_EQ(storedStage("learn_progress.json"), 2);

    // From the save queue itself it writes inline instead of waiting on itself.
    queue().sync([] { LearnProgress::saveNow(marked(3)); });
    EXPECT_EQ(storedStage("learn_progress.json"), 3);
}

TEST_F(LearnProgressStore, InvalidProfileIdsNeverReachTheDisk)
{
    const QStringList ids{"../x", "", "A", "a/b", ".."};
    for (const QString& id : ids) {
        EXPECT_FALSE(LearnProgress::filePath(id).has_value()) << qPrintable(id);
        // An invalid id gives defaults without any file access, and they still carry the id that
        // was asked for.
        EXPECT_EQ(LearnProgress::load(id), LearnProgress::defaultProgress(id)) << qPrintable(id);
    }
    EXPECT_FALSE(QFileInfo::exists(dir()));  // not even the folder

    test::LogCapture logs;
    // One bad id goes through the immediate save and one through the queued save. Each refuses its
    // value with a log line of its own.
    LearnProgress::saveNow(marked(1, QStringLiteral("../x")));
    LearnProgress::save(marked(1, QStringLiteral("A")));
    queue().drain();
    const auto lines = logs.lines(kLearnProgressStoreCategory);
    ASSERT_EQ(lines.size(), 2);
    for (const auto& line : lines)
        EXPECT_TRUE(line.message.startsWith(QStringLiteral("Failed to save learn progress: ")));
    EXPECT_FALSE(QFileInfo::exists(file("../x")));
    EXPECT_TRUE(QDir(dir()).entryList(QDir::Files).isEmpty());
}

TEST_F(LearnProgressStore, AFailedWriteOnlyLogsAndKeepsThePreviousFile)
{
    LearnProgress::saveNow(marked(1));
    const QByteArray before = contents("learn_progress.json");

    LearnProgress broken = marked(2);
    // JSON has no way to write infinity, so encoding fails before the file is touched and its old
    // bytes stay.
    broken.languageProgress[QStringLiteral("en|qwerty_en")].bestStars.insert(QStringLiteral("letter_g0"),
                                                                             std::numeric_limits<double>::infinity());
    test::LogCapture logs;
    LearnProgress::saveNow(broken);
    EXPECT_EQ(contents("learn_progress.json"), before);

    // The target is a folder, so the atomic replace fails.
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("learn_progress_p3.json")));
    LearnProgress::saveNow(marked(3, QStringLiteral("p3")));
    const auto lines = logs.lines(kLearnProgressStoreCategory);
    // One line is from the failed encoding and one from the failed replace.
    ASSERT_EQ(lines.size(), 2);
    for (const auto& line : lines) {
        EXPECT_EQ(line.type, QtCriticalMsg);
        EXPECT_TRUE(line.message.startsWith(QStringLiteral("Failed to save learn progress: ")));
    }
}

TEST_F(LearnProgressStore, WrittenFilesAreMarkedAsExcludedFromBackups)
{
    LearnProgress::saveNow(marked(1));
    const QByteArray path = QFile::encodeName(file("learn_progress.json"));
    char value[16] = {};
    const ssize_t size = ::getxattr(path.constData(), "user.xdg.robots.backup", value, sizeof(value));
    // Only a file system without such attributes skips the test. Another error, such as a missing
    // attribute, leaves the size at -1 and fails the next assertion.
    if (size < 0 && (errno == ENOTSUP))
        GTEST_SKIP() << "no user extended attributes on this file system";
    ASSERT_EQ(size, 5);
    // getxattr adds no terminating zero, so the length is given explicitly.
    EXPECT_EQ(QByteArray(value, 5), QByteArray("false"));
}

TEST_F(LearnProgressFlush, AWaitingSaveIsWrittenAtOnceAndOnlyOnce)
{
    const QString name = QStringLiteral("learn_progress.json");
    LearnProgress::scheduleSave(marked(1));
    LearnProgress::scheduleSave(marked(2));
    scheduler.advance(0.2);
    // At 0.2 seconds the timer still has 0.3 to go. The flush writes the latest value, 2, without
    // waiting for it.
    LearnProgress::flushPendingSave();
    queue().drain();
    EXPECT_EQ(storedStage(name), 2);

    // The timer that was due would write it again over a newer file.
    ASSERT_TRUE(QFile::remove(file(name)));
    scheduler.advance(1);
    queue().drain();
    EXPECT_FALSE(QFile::exists(file(name)));
    // A second flush has nothing left to write, as the first one used up the waiting value.
    LearnProgress::flushPendingSave();
    queue().drain();
    EXPECT_FALSE(QFile::exists(file(name)));

    // The debounce goes on working after a flush.
    LearnProgress::scheduleSave(marked(3));
    scheduler.advance(0.5);
    queue().drain();
    EXPECT_EQ(storedStage(name), 3);
}

TEST_F(LearnProgressFlush, NothingWaitingWritesNothing)
{
    const QString name = QStringLiteral("learn_progress.json");
    LearnProgress::flushPendingSave();
    queue().drain();
    EXPECT_FALSE(QFile::exists(file(name)));

    // A save that replaced the waiting one leaves nothing to flush.
    LearnProgress::scheduleSave(marked(1));
    // The queued save takes the place of the waiting 1. After its file is removed, neither the
    // flush nor the old timer may create one again.
    LearnProgress::save(marked(2));
    queue().drain();
    ASSERT_TRUE(QFile::remove(file(name)));
    LearnProgress::flushPendingSave();
    scheduler.advance(1);
    queue().drain();
    EXPECT_FALSE(QFile::exists(file(name)));
}
