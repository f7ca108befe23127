#pragma once

// A seeded simulation of two to four computers ("homes") syncing their
// histories and libraries through copies of one sync folder, each running
// the real code: the folder backend, both sync services, the history
// database, the library and its editor, the archive service. One seed
// decides every step; the steps are readable lines, and a list of them
// replays the run (a regression test is such a list). See SimWorld.cpp.
//
// `ctest -R '^SyncSimulation'` runs the fixed seeds and the found faults'
// step lists. DISABLED_SimulateSeeds.Reduce (TAVLO_SIM_LIST) shortens a
// failing list; TAVLO_SIM_TRACE prints what every step did (the trace);
// TAVLO_SIM_SKIP=word,… draws again any step holding one of the words, to
// look past a fault already known.

#include "FolderHomes.h"
#include "SimCarrier.h"
#include "SimLockstep.h"

#include "customtext/CustomTextEditorModel.h"
#include "support/SeededRng.h"
#include "support/TempHome.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavlo::test::sim {

using Rng = test::SeededRng;

// The folder io of one home: the copy's plain calls, a full disk when told,
// and a hold before its n-th write or removal from now when armed (the
// second: between the two writes of a save or a compaction).
class SimIo final : public cloud::FolderIo {
public:
    explicit SimIo(QString who) : who_(std::move(who)), inner_(cloud::FolderIo::unflushed()) {}
    // In name order: the order a directory lists its entries in is the file
    // system's, not the seed's.
    Listing list(const QString& folder) override
    {
        Listing listing = inner_->list(folder);
        listing.names.sort();
        return listing;
    }
    Stat lstat(const QString& path) override { return inner_->lstat(path); }
    Read read(const QString& path, qint64 maxBytes) override { return inner_->read(path, maxBytes); }
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        holdIfArmed(QStringLiteral("writes ") + QFileInfo(path).fileName());
        if (diskFull)
            return ENOSPC;
        return inner_->writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        if (diskFull && !QFileInfo::exists(path))
            return ENOSPC;
        return inner_->makeDirectories(root, path);
    }
    int remove(const QString& root, const QString& path) override
    {
        holdIfArmed(QStringLiteral("removes ") + QFileInfo(path).fileName());
        return inner_->remove(root, path);
    }

    std::atomic<bool> diskFull{false};
    std::atomic<int> holdIn{0};

private:
    void holdIfArmed(const QString& what)
    {
        Lockstep* lockstep = Lockstep::instance();
        if (!lockstep || !lockstep->onLane())
            return;
        int left = holdIn.load();
        while (left > 0 && !holdIn.compare_exchange_weak(left, left - 1)) {
        }
        if (left != 1)
            return;
        lockstep->park((who_ + QLatin1Char(' ') + what).toStdString());
    }

    QString who_;
    std::shared_ptr<cloud::FolderIo> inner_;
};

// What the world should hold: every change a home reported done.
struct Oracle {
    struct Version {
        int number = 0;
        int text = 0;
        int parent = 0;  // 0: none (the import)
        QString name;
        QString word;
        bool deleted = false;
        QString home;
        bool done = false;
        bool lost = false;
        qint64 updatedAt = 0;  // ms, once done
        // What it changed: an import both, a rename the name, an edit the
        // words; each part is ordered apart, by its stamp (ms, once done).
        bool setsName = true;
        bool setsWords = true;
        // What its home showed when it was made, on top of `parent`.
        bool hasBase = false;
        QString baseName;
        QString baseWord;
        qint64 nameAt = 0;
        qint64 wordsAt = 0;
    };
    std::set<int> typed;      // sessions whose save was started
    std::set<int> typedDone;  // ... and reported done
    std::map<int, QString> typedBy;
    std::set<int> deleted;  // sessions whose deletion a home did
    std::map<int, QString> deletedBy;
    std::set<int> optionalSessions;   // may be there or not (a retired home's, a lost zone's)
    std::map<int, Version> versions;  // by number
    std::set<int> optionalTexts;
};

struct HomeState {
    QMap<int, QString> sessions;  // label -> its profile
    // text label -> "name | word" or "gone"
    QMap<int, QString> texts;
    // The texts no step made (words kept beside the winner's) -> "name | word"
    QMap<QString, QString> keptTexts;
    // text label -> reading position, live texts only
    QMap<int, qint64> positions;
};

class World {
public:
    struct Options {
        quint64 seed = 1;
        int steps = 200;
        int homes = 2;         // at the start
        int compactAfter = 4;  // segments before a device compacts
        bool verbose = false;
        // Keeps the trace of every step (trace()); TAVLO_SIM_TRACE also
        // prints it as it goes.
        bool trace = false;
    };

    explicit World(Options options);
    ~World();

    // Runs the seed's steps; the failures found (empty: none).
    QStringList runSeed();
    // Runs a list of step lines (a header "homes N; compact after K" first).
    QStringList runSteps(const QStringList& lines);

    // Every step taken, numbered.
    const QStringList& log() const { return log_; }
    // What every step did, when traced: the same seed or list, the same
    // bytes (World::traceStep).
    const QString& trace() const { return trace_; }
    QString describe() const;

    // Parses the header of a step list: "homes N; compact after K", and the
    // "seed S" a printed run starts with (the ids the code draws come from
    // it; a list without one draws seed 1's).
    static Options optionsOf(const QStringList& lines, Options base);
    static Options optionsOf(const QStringList& lines) { return optionsOf(lines, Options()); }

private:
    struct Home;

    // Runs one step line; false when it could not run here (skipped).
    bool execute(const QString& line);
    // The seed's next step, as a line.
    QString generate();
    QString generateOne();
    void takeStep(const QString& line);
    void afterStep();
    void traceStep();

    // Lanes.
    void runLane(Lane lane);
    void runAll();  // until quiet
    void releaseHeld();

    // Homes.
    Home* home(const QString& letter);
    Home& addHome(bool join);
    void holdHistoryWrites(Home& home);
    void startFolder(Home& home);
    void joinFolder(Home& home);
    void switchOn(Home& home);
    void switchOff(Home& home);
    void syncNow(Home& home);
    void quit(Home& home);
    void launch(Home& home);
    void relaunch(Home& home);
    // `settingsLost`: the settings changed in the last step had not reached
    // the disk yet.
    void kill(Home& home, bool settingsLost);
    // A new computer whose data folder is a copy of `from`'s as it is on
    // disk now, its sync folder with every file the others have.
    bool joinWithDataOf(Home& from);
    // Where the home's settings stand on disk: after each step, the values
    // it held (the settings file is written within moments of a change).
    void noteSettingsWritten();
    void passTime(double seconds);
    std::vector<Home*> liveHomes();

    // The oracle.
    void observeVersions();
    HomeState stateOf(Home& home);
    QString textStateOf(Home& home, int text);
    void reconcileAfterLoss(Home& home, const HomeState& before);

    // What came from outside the homes: a neighbour's line, a stray file.
    bool writeNeighbourLine(Home& where, int neighbour, int text, int version, const QString& how);
    bool putStrayFile(Home& home, const QString& zone, const QString& kind);
    QString ownZoneFolder(Home& home, const QString& zone);

    // Checks.
    void settle();
    void check();
    void checkStatuses();
    void checkFolderSize();
    // Per home letter, the sessions and texts whose files arrived damaged in
    // its copy: they may stay as they were there.
    struct Tolerated {
        std::set<int> sessions;
        std::set<int> texts;
    };
    std::map<QString, Tolerated> damagedRecords();

    QString sessionIdText(int label) const;
    QUuid sessionId(int label) const;
    QString textId(int label) const;
    int textLabelOf(const QString& id) const;
    int sessionLabelOf(const QUuid& id) const;
    QString withLetters(QString path) const;
    QString withDevices(QString path) const;
    // Names the ids a home took after its first (from its own-files ledger).
    void nameNewDevices();
    // A text a change picks: now and then one changed lately, so a change
    // meets a fetched copy of it on its way.
    int pickText(const std::vector<int>& texts);
    void fail(const QString& what);

    Options options_;
    Rng rng_;
    // The seed's own TAVLO_HOME: what its computers put in the temporary
    // folder (texts on their way to the sync folder) goes with the seed,
    // not on to the next seed of the process.
    TempHome home_;
    QTemporaryDir root_;
    std::unique_ptr<Lockstep> lockstep_;
    std::unique_ptr<Carrier> carrier_;
    std::vector<std::unique_ptr<Home>> homes_;
    Oracle oracle_;
    QStringList log_;
    QStringList failures_;
    bool printTrace_ = false;
    bool tracing_ = false;
    QString trace_;
    int sessions_ = 0;
    int texts_ = 0;
    int versions_ = 0;
    int deletions_ = 0;
    int archives_ = 0;
    int folders_ = 0;
    int conflicts_ = 0;
    int moves_ = 0;
    std::map<QString, QString> otherDevices_;  // id -> "<A2>", "<N1>"
    std::set<QString> strayPaths_;             // carried as any file, left out of the size check
    std::vector<int> recentTexts_;
    std::map<int, QString> archiveHome_;
    std::map<int, std::set<int>> archiveSessions_;
    int stepNumber_ = 0;
    bool settling_ = false;
    QString dying_;  // a killed home, while its last work runs out
};

}  // namespace tavlo::test::sim

namespace tavlo::test::sim {

// Runs a step list (a header line, then one step a line) in a fresh world
// and gives its failures; `printed` receives the numbered steps.
inline QStringList runStepList(const QString& steps, QString* printed = nullptr)
{
    const QStringList lines = steps.split(u'\n');
    World world(World::optionsOf(lines));
    const QStringList failures = world.runSteps(lines);
    if (printed)
        *printed = world.describe();
    return failures;
}

}  // namespace tavlo::test::sim
