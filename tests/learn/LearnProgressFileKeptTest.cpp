// The learn progress file against what the world does to it: a file torn,
// mangled or grown past its reader's cap is kept aside, never written over,
// and a progress grown past that cap is saved so the next launch reads it.
#include "LearnEngineTestSupport.h"

#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "learn/LearnHistorySync.h"
#include "model/Curriculum.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "support/LogCapture.h"
#include "support/SmallFileCap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kKeptCategory = QStringLiteral("com.tavlo.LearnProgress");
const QString kKeptFile = QStringLiteral("learn_progress.json");

QString keptFolder()
{
    return AppPaths::applicationSupportDir();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 savedFileSize()
{
    learnSaveQueue().drain();
    return QFileInfo(keptFolder() + QLatin1Char('/') + kKeptFile).size();
}

// The copies an unreadable file was kept as.
QStringList asideCopies()
{
    return QDir(keptFolder()).entryList({kKeptFile + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
}

// A stored learn session of the "en" track on stage `stage`.
SessionResult keptStageSession(qint64 minute, qint64 stage, qint64 wpm, double accuracy)
{
    SessionResult r =
        resultAt(QDateTime(QDate(2024, 3, 1), QTime(9, int(minute)), Qt::UTC), wpm, QStringLiteral("learn"), accuracy);
    r.language = QStringLiteral("en");
    r.layoutId = QStringLiteral("qwerty_en");
    r.learnGroupIndex = stage;
    r.curriculumPhaseId = Curriculum::phaseId(stage);
    r.incorrectChars = 1;
    r.correctByCharacter = {{QStringLiteral("e"), 40}};
    r.errorsByCharacter = {};
    r.avgTimeByCharacter = {{QStringLiteral("e"), 180}};
    r.bigramCorrect = {};
    r.bigramTotal = {};
    r.bigramAvgMs = {};
    return r;
}

// "stage/highest stars…" of a track: what the learner sees of the course.
QString courseOf(const LanguageLearnProgress& t)
{
    QStringList stars;
    for (auto it = t.bestStars.cbegin(); it != t.bestStars.cend(); ++it)
        stars.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
    return QStringLiteral("stage %1/%2 %3").arg(t.currentGroupIndex).arg(t.highestUnlockedGroup).arg(stars.join(' '));
}

using LearnProgressFileKept = LearnSaveFixture;

}  // namespace

// A learn session whose per-letter figures name keys of millions of
// characters is in the history (taken in from another computer before its
// keys were checked). The rebuild takes them into the track and saves: the
// next launch must still read the course back.
TEST_F(LearnProgressFileKept, AHistoryOfGiantLetterKeysIsSavedSoTheNextLaunchReadsIt)
{
    StoreOnMemory history;
    for (qint64 stage = 0; stage <= 4; ++stage)
        ASSERT_TRUE(history.store->saveSession(keptStageSession(stage, stage, 30 + stage, 97)));
    SessionResult giant = keptStageSession(10, 4, 34, 97);
    for (char c : {'a', 'b', 'c', 'd', 'e'})
        giant.correctByCharacter.insert(QString(4'500'000, QLatin1Char(c)), 1);
    ASSERT_TRUE(history.store->saveSession(giant));

    make();
    std::optional<LearnHistoryOutcome> outcome;
    syncLearnTrackWithHistory(*engine, *history.store, "en", "qwerty_en", {.rows = true, .stageLists = true},
                              [&](LearnHistoryOutcome o) { outcome = o; });
    DatabaseQueue::pool().waitForDone();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(outcome, LearnHistoryOutcome::applied);
    const LanguageLearnProgress rebuilt = track();
    ASSERT_EQ(rebuilt.highestUnlockedGroup, 4);
    ASSERT_EQ(rebuilt.bestStars.size(), 5);

    // The rebuild's debounced save, then the next launch's read.
    const LanguageLearnProgress saved = savedAfterDebounce();
    EXPECT_LT(savedFileSize(), LearnProgress::kMaxFileBytes) << "a file its reader refuses was written";
    EXPECT_EQ(courseOf(saved), courseOf(rebuilt)) << "the next launch lost the course";
    EXPECT_EQ(saved.letterStats.value(QStringLiteral("e")), rebuilt.letterStats.value(QStringLiteral("e")));
}

// Many tracks, each with its maps full: past the reader's cap as a whole.
// What the learner sees of each course (stages, stars) must come back.
// Scaled down from the shipped cap: the stages and stars of the tracks fit
// in it, their letter and pair figures several times over do not.
TEST_F(LearnProgressFileKept, ManyFullTracksAreSavedSoTheNextLaunchReadsEveryCourse)
{
    const SmallFileCap small(LearnProgress::fileCap);
    const qint64 cap = LearnProgress::fileCap.bytes();
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    // Pairs of a script of many letters, each key within the keys' cap.
    const QString pairPad(60, QChar(0x4E00));
    for (int n = 0; n < 8; ++n) {
        LanguageLearnProgress t;
        t.currentGroupIndex = n % 12;
        t.highestUnlockedGroup = n % 12 + 1;
        for (qint64 stage = 0; stage <= t.highestUnlockedGroup; ++stage) {
            t.bestStars.insert(Curriculum::phaseId(stage), 3.5);
            t.bestWpm.insert(Curriculum::phaseId(stage), 30 + n);
        }
        for (int i = 0; i < 20; ++i)
            t.letterStats.insert(QString::number(i), mastery(100 + i, 95));
        for (int i = 0; i < 40; ++i)
            t.bigramStats.insert(pairPad + QString::number(i), BigramMastery{5, 6, 120.5});
        progress.languageProgress.insert(QStringLiteral("l%1|layout_%1").arg(n), t);
    }

    ASSERT_GE(LearnProgress::encode(progress).value().size(), 3 * cap);
    LearnProgress::saveNow(progress);
    EXPECT_LT(savedFileSize(), cap) << "a file its reader refuses was written";
    const LearnProgress read = LearnProgress::load(QStringLiteral("default"));
    ASSERT_EQ(read.languageProgress.size(), progress.languageProgress.size()) << "the next launch lost the courses";
    for (auto it = progress.languageProgress.cbegin(); it != progress.languageProgress.cend(); ++it)
        EXPECT_EQ(courseOf(read.languageProgress.value(it.key())), courseOf(*it)) << qPrintable(it.key());
}

// A file torn by a crash, mangled in one track, or grown past the reader's
// cap: it is kept aside with one log line, what can be read is kept, and no
// save writes over the copy.
TEST_F(LearnProgressFileKept, AnUnreadableFileIsSetAsideAndWhatReadsIsKept)
{
    const SmallFileCap small(LearnProgress::fileCap);
    const QByteArray goodTrack = R"("de|qwertz_de": {"currentGroupIndex": 7, "highestUnlockedGroup": 7})";
    QByteArray overCap = "{\"languageProgress\": {" + goodTrack + "}}";
    overCap.append(LearnProgress::fileCap.bytes() - overCap.size(), ' ');
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 keptStage;  // of the German track
    };
    const Case cases[] = {
        {"torn", "{\"languageProgress\": {" + goodTrack + ", \"en|qwerty_en\": {\"currentGr", 0},
        {"one wrong type in one track",
         "{\"languageProgress\": {" + goodTrack + R"(, "en|qwerty_en": {"currentGroupIndex": "3"}}})", 7},
        {"over its cap", overCap, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(keptFolder()).removeRecursively();
        ASSERT_TRUE(Files::writeAtomically(keptFolder() + QLatin1Char('/') + kKeptFile, c.bytes));

        LogCapture logs;
        const LearnProgress loaded = LearnProgress::load(QStringLiteral("default"));
        learnSaveQueue().drain();
        EXPECT_EQ(loaded.trackProgress("de", "qwertz_de").currentGroupIndex, c.keptStage) << "what could be read";
        EXPECT_EQ(logs.lines(kKeptCategory).size(), 1) << "one log line";

        // The next save, as the app makes one.
        LearnProgress::saveNow(loaded);
        const QStringList copies = asideCopies();
        EXPECT_EQ(copies.size(), 1) << "no copy of the unreadable file was kept";
        if (copies.size() == 1) {
            EXPECT_TRUE(bytesOf(keptFolder() + QLatin1Char('/') + copies.first()) == c.bytes) << "the copy is the file";
        }
        EXPECT_EQ(LearnProgress::load(QStringLiteral("default")).trackProgress("de", "qwertz_de").currentGroupIndex,
                  c.keptStage)
            << "the next launch";
    }
}
