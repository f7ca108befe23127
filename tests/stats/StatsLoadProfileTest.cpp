// The statistics window's first load against a profile switch, and against
// the screen opening while it runs: one profile's figures, one load.
#include "WindowFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kDefault = QStringLiteral("default");
const QString kSecond = QStringLiteral("second");

// A window over "default" (3 practice sessions, 1 learn) and "second" (5
// practice, 2 learn); the store switches to `switchTo` in the next database
// read once armed, as a switch landing between two reads of a load.
struct TwoProfiles {
    std::atomic<bool> armed{false};
    QString switchTo;
    SessionStore* target = nullptr;
    WindowFixture f{nullptr, 0, [this](SessionStore::Dependencies& d) {
                        auto inner = d.dbProvider;
                        d.dbProvider = [this, inner] {
                            // The GUI thread waits for the worker meanwhile.
                            if (armed.exchange(false))
                                target->setProfileId(switchTo);
                            return inner();
                        };
                    }};
    QMap<QString, QList<QUuid>> ids;

    TwoProfiles()
    {
        target = f.s.store.get();
        f.s.db->write([&](Connection& c) { f.s.store->ensureProfileRow(c, kSecond); });
        saveFor(kDefault, 3, 1);
        saveFor(kSecond, 5, 2);
        f.s.seal();
    }
    void saveFor(const QString& profile, int practice, int learn)
    {
        for (int i = 0; i < practice + learn; ++i) {
            const QDateTime at = berlinTime(2025, 5, 1, 9).addSecs(3600 * i);
            const SessionResult r = i < learn ? learnAt(at, 1, 30 + i) : practiceAt(at, 40 + i);
            EXPECT_TRUE(f.s.store->saveSession(r, profile));
            ids[profile].append(r.id);
        }
    }
    void switchInNextRead(const QString& profile)
    {
        switchTo = profile;
        armed = true;
    }
    // What the window shows, in one line.
    QString shown() const
    {
        ProfileViewModel& m = *f.model;
        QStringList owners;
        for (const SessionSummary& s : f.list().sessions())
            owners << (ids[kDefault].contains(s.id) ? kDefault : ids[kSecond].contains(s.id) ? kSecond : "?");
        owners.removeDuplicates();
        return QStringLiteral("loaded=%1 total=%2 practice=%3 learn=%4 list=%5")
            .arg(m.isLoaded())
            .arg(m.allHistory().totalSessionCount())
            .arg(m.practice().practiceSessions().size())
            .arg(m.learn().learnSessions().size())
            .arg(owners.join(','));
    }
};

const QString kDefaultShown = QStringLiteral("loaded=1 total=4 practice=3 learn=1 list=default");
const QString kSecondShown = QStringLiteral("loaded=1 total=7 practice=5 learn=2 list=second");
const QString kNothingShown = QStringLiteral("loaded=0 total=0 practice=0 learn=0 list=");

}  // namespace

TEST(StatsLoadKeepsItsProfile, ASwitchDuringTheReadsNeverShowsAnotherProfile)
{
    struct Case {
        const char* name;
        std::function<void(TwoProfiles&)> run;
        QString expected;
        bool dirtyAfter;
    };
    const Case cases[] = {
        {"switched away while it read, no load after: nothing applies and the flag stays raised",
         [](TwoProfiles& p) {
             p.f.startLoad();
             p.switchInNextRead(kSecond);
             p.f.tasks.completeAll();
         },
         kNothingShown, true},
        {"switched away and back before it applied: its reads were all the first profile's",
         [](TwoProfiles& p) {
             p.f.startLoad();
             p.switchInNextRead(kSecond);
             p.f.tasks.runOnWorker(0);
             p.f.s.store->setProfileId(kDefault);
             HeldTasks::deliver();
             p.f.tasks.completeAll();
         },
         kDefaultShown, false},
        {"switched while it read, the switch's load applying first",
         [](TwoProfiles& p) {
             p.f.startLoad();
             p.f.s.store->setProfileId(kSecond);
             p.f.startLoad();
             p.f.tasks.complete(1);
             p.f.tasks.completeAll();
         },
         kSecondShown, false},
        {"switched while it read, the switch's load applying last",
         [](TwoProfiles& p) {
             p.f.startLoad();
             p.switchInNextRead(kSecond);
             p.f.tasks.runOnWorker(0);
             p.f.startLoad();
             p.f.tasks.completeAll();
         },
         kSecondShown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoProfiles p;
        c.run(p);
        EXPECT_EQ(p.shown(), c.expected);
        EXPECT_EQ(p.f.s.store->isStatsDirty(), c.dirtyAfter);
        // Opening the window again shows the active profile's figures.
        p.f.s.store->setProfileId(kSecond);
        p.f.model->setIsLoaded(false);
        p.f.load();
        EXPECT_EQ(p.shown(), kSecondShown);
    }
}

TEST(StatsLoadKeepsItsProfile, ASwitchStartsOneLoad)
{
    TwoProfiles p;
    p.f.load();
    ASSERT_EQ(p.shown(), kDefaultShown);
    const size_t before = p.f.tasks.size();
    // A switch opens the window twice: once itself, once for the history's
    // new reload token.
    p.f.s.store->setProfileId(kSecond);
    p.f.model->setIsLoaded(false);
    const QFuture<void> first = p.f.startLoad();
    const QFuture<void> second = p.f.startLoad();
    EXPECT_EQ(p.f.tasks.size(), before + 1);
    p.f.tasks.completeAll();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(p.shown(), kSecondShown);
}

TEST(StatsOneLoadInFlight, AScreenOpenedDuringTheLoadWaitsForIt)
{
    TwoProfiles p;
    const QFuture<void> startUp = p.f.startLoad();
    // The screen opens meanwhile, with the learn progress of that moment.
    LearnProgress newer = LearnProgress::defaultProgress(kDefault);
    newer.languageProgress[QStringLiteral("en|qwerty_en")].bestStars.insert(QStringLiteral("letter_g0"), 2.5);
    const QFuture<void> opened = p.f.startLoad(newer);
    EXPECT_EQ(p.f.tasks.size(), 1u);
    EXPECT_FALSE(opened.isFinished());
    EXPECT_FALSE(p.f.model->isLoaded());
    p.f.tasks.completeAll();
    EXPECT_TRUE(startUp.isFinished());
    EXPECT_TRUE(opened.isFinished());
    EXPECT_EQ(p.shown(), kDefaultShown);
    EXPECT_EQ(p.f.model->learnProgress(), newer);
    // Once it applied, the next opening's load reads anew.
    const size_t before = p.f.tasks.size();
    p.f.model->setIsLoaded(false);
    p.f.startLoad();
    EXPECT_EQ(p.f.tasks.size(), before + 1);
}

TEST(StatsOneLoadInFlight, LoadedOnlyOnceThePracticeFiguresAreIn)
{
    TwoProfiles p;
    // What the screen would show at the moment it leaves its loading state.
    QStringList atLoaded;
    QObject::connect(p.f.model.get(), &ProfileViewModel::isLoadedChanged, [&] {
        if (p.f.model->isLoaded())
            atLoaded << QStringLiteral("practice=%1 learn=%2 total=%3")
                            .arg(p.f.model->practice().totalPracticeSessions())
                            .arg(p.f.model->learn().totalLearnSessions())
                            .arg(p.f.model->allHistory().totalSessionCount());
    });
    const QFuture<void> done = p.f.startLoad();
    p.f.tasks.complete(0);
    // The figures are applied, the practice tab's still on a worker: the
    // window is still loading, not empty.
    EXPECT_EQ(p.f.model->allHistory().totalSessionCount(), 4);
    EXPECT_FALSE(p.f.model->isLoaded());
    EXPECT_FALSE(done.isFinished());
    p.f.tasks.completeAll();
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(atLoaded, QStringList{"practice=3 learn=1 total=4"});
}
