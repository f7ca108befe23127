// The simulation's world. Determinism: every choice comes from the world's
// own Rng; the work of other threads runs only when a step runs its lane
// (SimLockstep.h); files are looked at in sorted order; no wall clock is
// read (each home has a manual clock of its own, moved by the steps). The
// steps are lines: the seed makes them, execute() runs them, and a list of
// them runs the same way without the seed.

#include "SimWorld.h"

#include "backup/ExportArchiveService.h"
#include "model/PayloadCompression.h"
#include "platform/TaskRunner.h"
#include "platform/cloud/FolderLayout.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavlo::test::sim {

namespace {

// Captures the home count and the compaction limit: "homes 3; compact after 4" gives 3 and 4.
// describe() prints this very line, optionsOf() reads it back and runSteps() passes over it, so
// the wording has to change in all three together.
const QString kHeaderPattern = QStringLiteral(R"(^homes (\d+); compact after (\d+)$)");

// Neighbours: computers outside the simulation (another version, a damaged
// copy) whose lines reach the folder; one sorts before every home, one after.
const QStringList kNeighbours{QStringLiteral("01010101-0000-4000-8000-000000000101"),
                              QStringLiteral("fefefefe-0000-4000-8000-000000000202")};
// Milliseconds since the epoch, the unit of a line's modifiedAt. A neighbour's line dated with it
// sorts after every date the homes' clocks reach.
constexpr qint64 kLastMomentOf9999 = 253'402'300'799'999;

// Writes the version in base 26 with letters for digits, so each version has a word of its own: 1
// gives "wb", 26 gives "wba", 27 gives "wbb". The result has no space in it, which lets
// textStateOf() recover the version's word as the first word of the text.
QString wordOf(int version)
{
    // The loop runs at least once, so version 0 still gets a letter ("wa") and not a bare "w".
    QString letters;
    int n = version;
    do {
        letters.prepend(QChar(u'a' + n % 26));
        n /= 26;
    } while (n > 0);
    return QStringLiteral("w") + letters;
}

// Text 3 at version 17 is named "t3 v17". The name must not contain " | ", because states join
// name and word with it and are split at it again.
QString nameOf(int text, int version)
{
    return QStringLiteral("t%1 v%2").arg(text).arg(version);
}

// Sixty copies of one word, without the last space. The words are numbered from 0 to 59, so the
// reading positions that generateOne() draws, 0 to 60, run from the first word to just past the
// last.
QString wordsOf(const QString& word)
{
    return QString(word + u' ').repeated(60).trimmed();
}

// Copies hidden and system entries too, as a killed home's disk must come back whole.
// QFile::copy() does not overwrite, so a file already at the target would keep its old bytes:
// callers copy into a new folder or run emptyFolder() first.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The entries are gathered before anything is copied, because the iterator gives them in
    // whatever order the file system has. Sorted, a folder comes before what lies in it ("a"
    // before "a/b"), so the target folder exists by the time its files are copied.
    QStringList entries;
    while (it.hasNext())
        entries.append(it.next());
    entries.sort();
    for (const QString& path : entries) {
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        // Folders are made on their own account, not just for the files in them, so an empty
        // folder survives the copy as well.
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// Removes the content and leaves the folder itself, so paths held elsewhere to the data folder or
// the sync copy still name an existing folder when copyTree() fills it again.
void emptyFolder(const QString& folder)
{
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link. Going into it with removeRecursively() would
        // delete files that lie outside this folder.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

// Short words for a status, used in the trace and in the reports of check() and checkStatuses().
// Errors and unavailability carry their own text along, since that is what tells one failed run
// from another.
QString statusText(const cloud::SyncStatus& status)
{
    switch (status.kind()) {
    case cloud::SyncStatus::Case::idle:
        return QStringLiteral("synced");
    case cloud::SyncStatus::Case::error:
        return QStringLiteral("error \"%1\"").arg(status.errorText());
    case cloud::SyncStatus::Case::unavailable:
        return QStringLiteral("unavailable \"%1\"").arg(status.reason());
    case cloud::SyncStatus::Case::disabled:
        return QStringLiteral("off");
    case cloud::SyncStatus::Case::enabling:
        return QStringLiteral("enabling");
    case cloud::SyncStatus::Case::uploadingInitial:
        return QStringLiteral("uploading");
    }
    return QStringLiteral("?");
}

}  // namespace

// One simulated computer: its clock, disk, app and copy of the sync folder, together with what the
// simulation must remember about it across a quit, a kill or a folder change. World keeps each in
// a unique_ptr, so a Home pointer or reference stays good when further computers join. A retired
// home stays in the list, which keeps letters and indexes from being reused.
struct World::Home {
    QString letter;
    QString device;
    int index = 0;
    std::unique_ptr<ManualClock> clock;
    std::shared_ptr<SimIo> io;
    std::unique_ptr<FolderHome> app;
    // Built on references to the app's library and scheduler, so it must be destroyed before the
    // app quits or goes away.
    std::unique_ptr<CustomTextEditorModel> editor;
    // The number of the text open in the editor, 0 while there is no editor.
    int editorText = 0;
    // The carrier's number for this home's copy of the folder; -1 until addCopy() has given one.
    int copy = -1;
    // How many seconds pass here for each second that passTime() lets pass.
    double drift = 1.0;
    bool retired = false;
    QString folder;  // the folder chosen now
    bool syncOn = false;
    // Set on the GUI thread and taken on whichever lane writes the history, hence atomic. It is
    // shared so that the write hook can hold it weakly and find it gone once the home is.
    std::shared_ptr<std::atomic<bool>> holdHistoryWrite = std::make_shared<std::atomic<bool>>(false);
    // Changes made in the editor that the library does not show yet. While one is here, no other
    // editor change is made and generateOne() leaves the open text out of its picks;
    // observeVersions() takes the number out once the library holds the change.
    std::set<int> pendingEditorVersions;
    // Its copy of the sync folder, where it is now (the user may move it).
    QString root;
    // Its settings as the file holds them, and as it held them a step before.
    QHash<QString, QVariant> settingsOnDisk;
    QHash<QString, QVariant> settingsAStepBefore;
    // The profile its history shows and types in.
    QString profile = QStringLiteral("default");

    QString mainFolder() const { return root; }
    // False after a change to another folder, and also after the folder was moved, since `root`
    // then names the new place while `folder` still holds the old one.
    bool onMainFolder() const { return folder == mainFolder(); }
};

namespace {

// Takes a copy of the settings, so that later changes by the app do not reach it. kill() depends
// on that to go back to an earlier moment.
QHash<QString, QVariant> settingsOf(const UserDefaults& defaults)
{
    QHash<QString, QVariant> values;
    for (const QString& key : defaults.keys()) {
        if (const auto value = defaults.object(key))
            values.insert(key, *value);
    }
    return values;
}

// Makes the settings equal to `values`, not a merge of the two: keys that `values` lacks are
// removed first. Otherwise a setting written after the saved moment would outlive the kill that
// should have undone it.
void putSettings(UserDefaults& defaults, const QHash<QString, QVariant>& values)
{
    for (const QString& key : defaults.keys()) {
        if (!values.contains(key))
            defaults.remove(key);
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        defaults.set(it.key(), it.value());
}

}  // namespace

// The order matters: the lanes must be closed before any home queues work, and the settler must be
// in place before the first FolderHome is made. No home exists yet when this returns; runSeed()
// and runSteps() add them.
World::World(Options options) : options_(options), rng_(options.seed)
{
    // The code's own log lines cost more than the run; TAVLO_SIM_LOG keeps them.
    if (!qEnvironmentVariableIsSet("TAVLO_SIM_LOG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    // This default holds for the whole process, so the destructor puts the usual one back for the
    // tests that follow.
    cloud::FolderCloudDatabase::setDefaultCompactAfterSegments(options_.compactAfter);
    lockstep_ = std::make_unique<Lockstep>();
    // A static hook that captures this world. The destructor clears it, as a later FolderHome
    // would otherwise call into a world that is gone.
    FolderHome::settler = [this] { runAll(); };
    carrier_ = std::make_unique<Carrier>(root_.filePath(QStringLiteral("ledger")),
                                         [this](const QString& path) { return withLetters(path); });
    // The neighbours get their labels, <N1> and <N2>, before any path is printed. nameNewDevices()
    // then takes them for known ids and does not look for a home that owns them.
    for (qsizetype i = 0; i < kNeighbours.size(); ++i)
        otherDevices_[kNeighbours[i]] = QStringLiteral("<N%1>").arg(i + 1);
}

// Held writes go first, because a parked lane would keep its queue from ending. Then the apps
// close and their last work runs while the lanes are still in step. The lockstep is dropped last
// of these, as the homes' queued work needs its lanes to run.
World::~World()
{
    // A destructor must not throw, and a stuck lane throws LaneStuck from here. It is swallowed so
    // that the report of the run, made earlier, is not lost to an abort.
    try {
        releaseHeld();
        for (auto& home : homes_) {
            if (home->app) {
                home->editor.reset();
                home->app.reset();
            }
        }
        runAll();
    } catch (...) {
    }
    FolderHome::settler = nullptr;
    lockstep_.reset();
    cloud::FolderCloudDatabase::setDefaultCompactAfterSegments(cloud::FolderCloudDatabase::kCompactAfterSegments);
}

// Reads the options of a printed run back, so a list of steps runs with as many homes and the same
// compaction limit as the run that made it. Without a header line `base` comes back as it was;
// with several, the last one counts.
World::Options World::optionsOf(const QStringList& lines, Options base)
{
    const QRegularExpression header(kHeaderPattern);
    for (const QString& line : lines) {
        const auto m = header.match(line.trimmed());
        if (m.hasMatch()) {
            base.homes = m.captured(1).toInt();
            base.compactAfter = m.captured(2).toInt();
        }
    }
    return base;
}

// The whole run as text that can be run again: optionsOf() takes the header from it, and
// runSteps() takes the steps and stops at the first FAILED line.
QString World::describe() const
{
    QString out = QStringLiteral("seed %1\nhomes %2; compact after %3\n")
                      .arg(options_.seed)
                      .arg(options_.homes)
                      .arg(options_.compactAfter);
    for (const QString& line : log_)
        out += line + u'\n';
    for (const QString& failure : failures_)
        out += QStringLiteral("FAILED ") + failure + u'\n';
    return out;
}

// --- Ids

QUuid World::sessionId(int label) const
{
    // Label 12 gives 00000000-0000-4000-8000-000000000012. The label is written in decimal and
    // padded to twelve digits, so it can be read straight off the end of an id.
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(label, 12, 10, QLatin1Char('0')));
}
QString World::sessionIdText(int label) const
{
    return sessionId(label).toString(QUuid::WithoutBraces);
}
// The session id form of the label behind "custom_". Texts and sessions may share a number, as the
// prefix keeps their record names apart.
QString World::textId(int label) const
{
    return QStringLiteral("custom_") + sessionId(label).toString(QUuid::WithoutBraces).toUpper();
}
// The way back from textId(). The last twelve characters are read as a number and the id is built
// again from it, so an id that merely ends in digits is not taken for a simulated one. 0 means
// "not ours", which is why labels start at 1.
int World::textLabelOf(const QString& id) const
{
    bool ok = false;
    const int label = id.right(12).toInt(&ok);
    return ok && id == textId(label) ? label : 0;
}
// As for texts: 0 for any id that sessionId() would not make. check() reports a session with that
// label as one nobody typed.
int World::sessionLabelOf(const QUuid& id) const
{
    bool ok = false;
    const int label = id.toString(QUuid::WithoutBraces).right(12).toInt(&ok);
    return ok && id == sessionId(label) ? label : 0;
}

// Replaces device ids by labels such as <A>, so that step lines stay short and name the same thing
// in each run. withDevices() must undo it exactly, since execute() gets its paths back from the
// line.
QString World::withLetters(QString path) const
{
    for (const auto& home : homes_)
        path.replace(home->device, QStringLiteral("<%1>").arg(home->letter));
    for (const auto& [device, label] : otherDevices_)
        path.replace(device, label);
    return path;
}
// Turns the labels of a step line back into device ids. The closing ">" belongs to the label, so
// <A> does not match inside <A2>.
QString World::withDevices(QString path) const
{
    for (const auto& home : homes_)
        path.replace(QStringLiteral("<%1>").arg(home->letter), home->device);
    for (const auto& [device, label] : otherDevices_)
        path.replace(label, device);
    return path;
}

// Gives a label to each device id that turns up in the folder and is neither a home's first id nor
// known already. Called after carrier_->look(), whose live paths it reads. An id that no home's
// own ledger names stays without a label and is tried again after the next step.
void World::nameNewDevices()
{
    static const QRegularExpression devicePath(QStringLiteral(R"(^zones/[^/]+/devices/([^/]+)/)"));
    // A sorted set, so that two ids found in the same step are named in the same order in each
    // replay.
    std::set<QString> unknown;
    for (const QString& path : carrier_->livePaths()) {
        const auto m = devicePath.match(path);
        if (!m.hasMatch() || otherDevices_.count(m.captured(1)))
            continue;
        if (std::none_of(homes_.begin(), homes_.end(), [&](const auto& h) { return h->device == m.captured(1); }))
            unknown.insert(m.captured(1));
    }
    if (unknown.empty())
        return;
    // A home takes one id at a time, so its ids are named in the order taken.
    for (auto& home : homes_) {
        // The ledger in the home's data folder lists the files it wrote itself, so an id found in
        // it belongs to this home.
        QFile ledger(home->app->data.filePath(QStringLiteral("CloudSync/own-files.json")));
        if (!ledger.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = ledger.readAll();
        for (const QString& device : unknown) {
            if (!otherDevices_.count(device) && bytes.contains(device.toLatin1())) {
                // Counts the ids this home has had, starting with the first one, which is plain
                // <A>. If A has no other label yet, the new id becomes <A2>; once <A2> is in the
                // list, the next becomes <A3>.
                int taken = 1;
                for (const auto& [id, label] : otherDevices_)
                    taken += label.startsWith(QStringLiteral("<%1").arg(home->letter)) ? 1 : 0;
                otherDevices_[device] = QStringLiteral("<%1%2>").arg(home->letter).arg(taken + 1);
            }
        }
    }
}

// Half the time the text changed last among those given, so that homes often change the same text
// and conflicts do arise; otherwise any of them. If none of the recent ones is in the list, the
// pick is an even one too. `texts` must not be empty.
int World::pickText(const std::vector<int>& texts)
{
    if (rng_.percent(50)) {
        for (auto it = recentTexts_.rbegin(); it != recentTexts_.rend(); ++it) {
            if (std::find(texts.begin(), texts.end(), *it) != texts.end())
                return *it;
        }
    }
    return rng_.pick(texts);
}

// Notes the failure and returns, so a check can report more than one. runSeed() stops drawing
// steps after the first; runSteps() goes on to the end of its list.
void World::fail(const QString& what)
{
    failures_.append(QStringLiteral("step %1: %2").arg(stepNumber_).arg(what));
}

// --- Lanes

void World::runLane(Lane lane)
{
    // The lane may park on the way, which is as good an end here as reaching its gate. The GUI
    // events come after it because finished work reports back to the GUI thread through them.
    lockstep_->run(lane);
    Lockstep::processGuiEvents();
}

// Runs the lanes in turn until nothing more happens. Work on one lane can queue work on another or
// on the GUI thread, so a single pass is not enough. Parked lanes are passed over, and what they
// hold stays held; callers who want it finished call releaseHeld() first.
void World::runAll()
{
    int quiet = 0;
    // Only GUI events count as a sign of work, since a lane does not tell whether it had any. So
    // two quiet rounds in a row are asked for: the work one round queues on a lane already passed
    // runs in the next. The 400 rounds bound a run in which events never stop coming.
    for (int round = 0; round < 400 && quiet < 2; ++round) {
        bool busy = Lockstep::processGuiEvents();
        const std::vector<Lane> lanes = lockstep_->lanes();
        for (Lane lane : lanes) {
            if (!lockstep_->isParked(lane))
                lockstep_->run(lane);
            busy = Lockstep::processGuiEvents() || busy;
        }
        quiet = busy ? 0 : quiet + 1;
    }
}

// Lets all held work go. A released lane may park again at its next hold point, so the lanes are
// gone through again, up to ten times, until none is parked.
void World::releaseHeld()
{
    // The holds not yet used up are taken back first; otherwise a released lane could meet one and
    // park again.
    for (auto& home : homes_) {
        home->io->holdIn = 0;
        home->holdHistoryWrite->store(false);
    }
    for (int round = 0; round < 10; ++round) {
        bool any = false;
        const std::vector<Lane> lanes = lockstep_->lanes();
        for (Lane lane : lanes) {
            if (lockstep_->isParked(lane)) {
                lockstep_->release(lane);
                any = true;
            }
        }
        if (!any)
            break;
    }
    Lockstep::processGuiEvents();
}

// --- Homes

World::Home* World::home(const QString& letter)
{
    // Finds retired homes too, and gives null for a letter nobody has. Steps that act on a home
    // must check both.
    for (auto& home : homes_) {
        if (home->letter == letter)
            return home.get();
    }
    return nullptr;
}

// The homes still taking part, in the order they joined. That order is fixed, so a pick made from
// the list replays the same.
std::vector<World::Home*> World::liveHomes()
{
    std::vector<Home*> live;
    for (auto& home : homes_) {
        if (!home->retired)
            live.push_back(home.get());
    }
    return live;
}

// Adds the next computer, lettered by how many there are already, retired ones included. With
// `join` it gets the folder's files and switches sync on; without it the caller sets up the
// folder, as startFolder() and joinWithDataOf() do.
World::Home& World::addHome(bool join)
{
    auto home = std::make_unique<Home>();
    home->index = int(homes_.size());
    home->letter = QString(QChar(u'A' + home->index));
    // The letter is also a hex digit, which makes a valid id for the six homes A to F: B gets
    // bbbbbbbb-0000-4000-8000-0000000000bb. The limit of six elsewhere keeps to that.
    const QString hex = QString(QChar(u'a' + home->index));
    home->device = hex.repeated(8) + QStringLiteral("-0000-4000-8000-0000000000") + hex.repeated(2);
    // Each home's clock starts a little apart and runs at its own rate.
    home->clock = std::make_unique<ManualClock>(1'700'000'000.0 + 101.25 * home->index);
    // Multiplying by 5 and taking the rest by 7 scatters the rates, so that joining later does not
    // simply mean running faster: A runs at 0.97, B at 1.0325, C at 1.0075, D at 0.9825.
    home->drift = 1.0 + 0.0125 * ((home->index * 5) % 7) - 0.03;
    home->io = std::make_shared<SimIo>(home->letter);
    // Its own folder and state lanes, closed before it queues anything.
    lockstep_->addHome(char(home->letter.at(0).toLatin1()),
                       SerialQueue::named(QStringLiteral("com.tavlo.cloud.folder.") + home->letter),
                       SerialQueue::named(QStringLiteral("com.tavlo.cloud.state.") + home->letter));
    home->app = std::make_unique<FolderHome>(*home->clock, home->device, home->io, home->letter);
    holdHistoryWrites(*home);
    home->root = home->app->folder();
    home->copy = carrier_->addCopy(home->root);
    home->folder = home->root;
    // The home is in the list before it joins, because carrying files and running lanes name
    // devices through homes_. The reference is to the Home, not to the list's slot, so it stays
    // good when the list grows.
    homes_.push_back(std::move(home));
    Home& added = *homes_.back();
    if (join)
        joinFolder(added);
    return added;
}

// The history's next write parks on its lane when the home holds it.
void World::holdHistoryWrites(Home& home)
{
    // The hook belongs to the app while the flag belongs to the home. Held weakly, the flag does
    // not outlive its home, and a late write finds null and goes on without parking.
    std::weak_ptr<std::atomic<bool>> hold = home.holdHistoryWrite;
    const QString letter = home.letter;
    home.app->writes->beforeWrite = [hold, letter] {
        const auto flag = hold.lock();
        Lockstep* lockstep = Lockstep::instance();
        // The order of the tests matters: exchange() comes last, so that a write off the lanes,
        // which could not park, does not use up the hold. Taking the flag also clears it, so one
        // hold parks one write.
        if (flag && lockstep && lockstep->onLane() && flag->exchange(false))
            lockstep->park((letter + QStringLiteral(" writes its history")).toStdString());
    };
}

// For the first home, whose folder is still empty: there is nothing to carry in. The folder must
// be chosen before sync is switched on, and everything runs to its end so that the steps start
// from a settled state.
void World::startFolder(Home& home)
{
    if (const auto refused = home.app->container->chooseFolder(home.mainFolder()))
        fail(home.letter + QStringLiteral(" cannot choose its folder: ") + *refused);
    switchOn(home);
    runAll();
}

void World::joinFolder(Home& home)
{
    // The folder's files arrive first.
    carrier_->look();
    // Brings the files of the other copies into this one before the app is told of the folder, as
    // when a file-sync tool finishes its first download before the user opens the app.
    for (const Delivery& d : carrier_->pending(home.copy))
        carrier_->carry(d.to, d.path);
    if (const auto refused = home.app->container->chooseFolder(home.mainFolder()))
        fail(home.letter + QStringLiteral(" cannot choose its folder: ") + *refused);
    home.folder = home.mainFolder();
    switchOn(home);
    runAll();
}

// Switches both halves, sessions and texts, on together. What they start waits on closed lanes, so
// the caller decides whether to run it now or let later steps mix with it.
void World::switchOn(Home& home)
{
    (void)home.app->sessions->enable();
    home.app->texts->startBoot();
    home.syncOn = true;
}

// Must set syncOn along with the engines, since generateOne() picks between "off" and "on" by it
// and settle() switches on the homes where it is false.
void World::switchOff(Home& home)
{
    home.app->sessions->disable();
    home.app->texts->disable();
    home.syncOn = false;
}

// Asks both halves for a sync and does not wait for the result: the requests are served when steps
// run the lanes.
void World::syncNow(Home& home)
{
    (void)home.app->sessions->syncNow();
    (void)home.app->texts->syncNow();
}

// Closes the app in the order its objects need: held work first, then the editor, which uses the
// library, then the app itself. The home stays in the list without an open library until launch(),
// and the steps and checks pass over it for that long.
void World::quit(Home& home)
{
    // The app's quit waits for the background work it started.
    releaseHeld();
    home.editor.reset();
    home.editorText = 0;
    // The editor is gone, so nothing will finish these changes any more. Left in place, they would
    // keep the next editor from being typed in.
    home.pendingEditorVersions.clear();
    home.app->quit();
    // The quit writes the settings.
    home.settingsOnDisk = home.settingsAStepBefore = settingsOf(home.app->defaults);
}

// Starts the app on whatever its data folder and settings hold now, so a caller that replaces
// either must do so before this. It ends with all lanes run, so what the app does at launch is
// done before the next step.
void World::launch(Home& home)
{
    // The export service cleans up in the data folder while the app is closed. No database is open
    // at that moment, so the service is handed an empty pointer.
    ExportArchiveService([] { return std::shared_ptr<DatabaseWriter>(); },
                         [folder = home.app->data.path()] { return folder; }, FileOps::real(), *home.clock)
        .cleanUpAtLaunch();
    home.app->launch();
    // The profile is the simulation's own record of what the user looked at, so it is set again
    // after each launch, as is the write hook.
    home.app->history->setProfileId(home.profile);
    holdHistoryWrites(home);
    home.app->sessions->startAtLaunch();
    home.app->texts->startAtLaunch();
    runAll();
}

void World::relaunch(Home& home)
{
    quit(home);
    launch(home);
}

// Ends the app as a lost process would: the disk stays as it is at this moment, and what was still
// under way is undone. The real objects cannot be cut off, so the disk is copied, the app is
// closed in the normal way, and the copy is put back over whatever the closing wrote.
void World::kill(Home& home, bool settingsLost)
{
    // Taken before anything is released, as reconcileAfterLoss() compares it with what the home
    // holds after the launch to find what the kill undid.
    const HomeState before = stateOf(home);
    // A copy, because quit() below overwrites both of the home's records. If the settings were
    // lost, those of one step earlier come back: in step 8 the disk counts as written after step
    // 7, and the older record is from after step 6.
    const QHash<QString, QVariant> settings = settingsLost ? home.settingsAStepBefore : home.settingsOnDisk;
    // What the disk holds at this moment is all that outlives the kill.
    const QString saved = root_.filePath(QStringLiteral("killed-%1-%2").arg(home.letter).arg(stepNumber_));
    // Copied before the held work is let go, so a write parked halfway is saved just as it lies on
    // the disk. This is how a kill in the middle of a write comes about.
    copyTree(home.app->data.path(), saved + QStringLiteral("/data"));
    copyTree(home.mainFolder(), saved + QStringLiteral("/copy"));
    // The dead process's work ends with nothing of it kept: what it reports
    // done now was never done.
    dying_ = home.letter;
    // The old app's threads must end before its folders are emptied; otherwise work still queued
    // would write into the restored files.
    releaseHeld();
    runAll();
    quit(home);
    dying_.clear();
    emptyFolder(home.app->data.path());
    emptyFolder(home.mainFolder());
    copyTree(saved + QStringLiteral("/data"), home.app->data.path());
    copyTree(saved + QStringLiteral("/copy"), home.mainFolder());
    QDir(saved).removeRecursively();
    // The files changed behind the carrier's back, so it has to look at this copy afresh rather
    // than compare it with what it saw before the kill.
    carrier_->relook(home.copy);
    // The settings as the file held them when the process died.
    putSettings(home.app->defaults, settings);
    home.settingsOnDisk = home.settingsAStepBefore = settings;
    // Whether sync is on is a setting, so it goes back with the others. If the switch was made in
    // the step whose settings were lost, the home returns with the older choice, and its folder is
    // likewise read back from the app below.
    home.syncOn = home.app->defaults.boolean(QStringLiteral("iCloudSyncEnabled"));
    launch(home);
    home.folder = home.app->container->folder();
    reconcileAfterLoss(home, before);
}

// Moves each open home's settings one step on: what was on disk becomes the older record, and the
// present ones become the disk's. The order of the two lines keeps them apart; the other way round
// both would hold the same. afterStep() must call it once a step for "a step before" to be true.
void World::noteSettingsWritten()
{
    for (auto& home : homes_) {
        if (home->retired || !home->app->library)
            continue;
        home->settingsAStepBefore = home->settingsOnDisk;
        home->settingsOnDisk = settingsOf(home->app->defaults);
    }
}

// Adds a computer whose data folder is a copy of another's, so that both start with the same
// database, ledger and device id on disk. False, with nothing added, when the letters are used up,
// the other home is not on the shared folder, or the account file is in no copy that is online.
bool World::joinWithDataOf(Home& from)
{
    // Only a computer on the shared folder: the new one has that folder
    // where the other has it, and no other.
    if (homes_.size() >= 6 || !from.app->library || !from.onMainFolder()
        || !carrier_->availableOnline(QStringLiteral("account.json")))
        return false;
    // What the disk holds of the other computer's data folder now.
    const QString saved = root_.filePath(QStringLiteral("copied-%1-%2").arg(from.letter).arg(stepNumber_));
    copyTree(from.app->data.path(), saved);
    Home& joined = addHome(false);
    // The new home's app was opened on an empty data folder of its own. It is closed so that the
    // folder can be filled with the copied files, and launch() then opens it on those.
    joined.app->quit();
    emptyFolder(joined.app->data.path());
    copyTree(saved, joined.app->data.path());
    QDir(saved).removeRecursively();
    // Its settings too, the sync folder where this computer keeps it.
    QHash<QString, QVariant> settings = from.settingsOnDisk;
    // A setting that holds the other computer's folder path is pointed at this one's copy. Left as
    // it was, the new app would read and write the other home's files directly, past the carrier.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (it.value().typeId() == QMetaType::QString && it.value().toString() == from.mainFolder())
            it.value() = joined.mainFolder();
    }
    putSettings(joined.app->defaults, settings);
    joined.settingsOnDisk = joined.settingsAStepBefore = settings;
    joined.profile = from.profile;
    joined.syncOn = joined.app->defaults.boolean(QStringLiteral("iCloudSyncEnabled"));
    // The folder's files arrive first.
    carrier_->look();
    for (const Delivery& d : carrier_->pending(joined.copy))
        carrier_->carry(d.to, d.path);
    launch(joined);
    joined.app->history->setProfileId(joined.profile);
    joined.folder = joined.app->container->folder();
    if (joined.folder.isEmpty()) {
        // The other computer had no folder chosen: this one chooses its own.
        if (const auto refused = joined.app->container->chooseFolder(joined.mainFolder()))
            fail(joined.letter + QStringLiteral(" cannot choose its folder: ") + *refused);
        joined.folder = joined.mainFolder();
    }
    // If the copied settings had sync on, launch() started it already; otherwise it is switched on
    // here, as a computer that joins is meant to take part.
    if (!joined.syncOn)
        switchOn(joined);
    runAll();
    return true;
}

// Lets the time pass through each home's scheduler, so timers due in it fire, in contrast to the
// clock jumps, which only move the clock. The drift makes homes differ: 3600 seconds pass as 3492
// on A and 3717 on B. Events are handled home by home, so the order of what the timers start is
// fixed.
void World::passTime(double seconds)
{
    for (Home* home : liveHomes()) {
        home->app->scheduler->advance(seconds * home->drift);
        Lockstep::processGuiEvents();
    }
}

// --- What a home holds

QString World::textStateOf(Home& home, int text)
{
    // Text 3 at version 17 reads "t3 v17 | wr". One word stands for all, since a version repeats a
    // single word.
    CustomTextStore& store = *home.app->library;
    const std::optional<CustomText> entry = store.entryIncludingDeleted(textId(text));
    // A text this home never had and one it deleted give the same answer, so a home that missed
    // both the text and its deletion still agrees with the others.
    if (!entry || entry->isDeleted())
        return QStringLiteral("gone");
    const QString words = store.cleanedText(textId(text)).value_or(QStringLiteral("?"));
    return entry->name + QStringLiteral(" | ") + words.section(u' ', 0, 0);
}

// Takes one picture of what the home holds, to compare with other homes or with the same home
// later. The library must be open. The texts are read one by one by number, so a number that was
// drawn but never imported shows as "gone" on all homes and does no harm.
HomeState World::stateOf(Home& home)
{
    HomeState state;
    home.app->database->read([&](Connection& c) {
        for (const Row& row : c.fetchAll(QStringLiteral("SELECT id, profileId FROM sessions")))
            state.sessions.insert(sessionLabelOf(row.uuid(QStringLiteral("id"))),
                                  row.optionalText(QStringLiteral("profileId")).value_or(QString()));
    });
    QSet<QString> numbered;
    for (int text = 1; text <= texts_; ++text) {
        state.texts.insert(text, textStateOf(home, text));
        numbered.insert(textId(text));
        const auto entry = home.app->library->entryIncludingDeleted(textId(text));
        if (entry && !entry->isDeleted())
            state.positions.insert(text, entry->cursorIndex);
    }
    CustomTextStore& store = *home.app->library;
    // What is left after the numbered texts: texts the app made itself under ids of its own, such
    // as words kept from a conflict. No oracle entry stands for them, so they are compared between
    // homes only.
    for (const CustomText& entry : store.entries()) {
        if (numbered.contains(entry.id))
            continue;
        state.keptTexts.insert(
            entry.id, entry.isDeleted()
                          ? QStringLiteral("gone")
                          : entry.name + QStringLiteral(" | ")
                                + store.cleanedText(entry.id).value_or(QStringLiteral("?")).section(u' ', 0, 0));
    }
    return state;
}

// A text's state holds a change once it holds the parts the change set: a
// rename's name, an edit's words (the other part may be another change's).
static bool holdsVersion(const Oracle::Version& version, const QString& state)
{
    if (version.deleted)
        return state == QStringLiteral("gone");
    // With a rename to "t3 v17", both "t3 v17 | wb" and "t3 v17 | wu" hold the change, because a
    // rename does not set the words. Demanding both parts would miss changes that another home's
    // edit was merged with.
    return state != QStringLiteral("gone") && state != QStringLiteral("missing")
           && (!version.setsName || state.section(QStringLiteral(" | "), 0, 0) == version.name)
           && (!version.setsWords || state.section(QStringLiteral(" | "), 1) == version.word);
}

// Marks a change as done the first time a live home's library shows it, and notes the stamps the
// app gave it there. check() judges by done changes only: one that was overwritten before any step
// saw it, such as an editor draft, demands nothing.
void World::observeVersions()
{
    for (auto& [number, version] : oracle_.versions) {
        if (version.done || version.lost)
            continue;
        for (Home* home : liveHomes()) {
            if (!home->app->library)
                continue;
            if (!holdsVersion(version, textStateOf(*home, version.text)))
                continue;
            version.done = true;
            const auto entry = home->app->library->entryIncludingDeleted(textId(version.text));
            // The stamps come from the app and not from the simulation, as the app decides when an
            // edit is stored. check() later compares them to find which change should have won.
            if (entry) {
                version.updatedAt = entry->updatedAt.toMSecsSinceEpoch();
                version.nameAt = entry->nameStamp.at;
                version.wordsAt = entry->wordsStamp.at;
            }
            home->pendingEditorVersions.erase(number);
            break;
        }
    }
}

// Brings the oracle back in line with the disk after a kill. Without it, check() would demand
// sessions, deletions and text changes that were lost with the process, as a real crash loses
// them. Things another live home holds are still demanded, since sync must bring those back.
void World::reconcileAfterLoss(Home& home, const HomeState& before)
{
    const HomeState after = stateOf(home);
    std::vector<HomeState> others;
    for (Home* other : liveHomes()) {
        if (other != &home)
            others.push_back(stateOf(*other));
    }
    // A session whose save the kill undid, known nowhere else.
    for (int session : std::set<int>(oracle_.typedDone)) {
        // The loop runs over a copy of the set, because it erases from the set itself. Sessions of
        // other homes, and those still here, are left alone.
        if (oracle_.typedBy[session] != home.letter || after.sessions.contains(session))
            continue;
        const bool elsewhere =
            std::any_of(others.begin(), others.end(), [&](const HomeState& s) { return s.sessions.contains(session); });
        if (!elsewhere && before.sessions.contains(session))
            oracle_.typedDone.erase(session);
    }
    // A deletion the kill undid, done nowhere else.
    for (int session : std::set<int>(oracle_.deleted)) {
        if (oracle_.deletedBy[session] == home.letter && after.sessions.contains(session)
            && !before.sessions.contains(session)) {
            // The session is here again after the kill. If another home holds it too, or there is
            // no other home, nobody knows of the deletion any more, so the session has to stay. If
            // the others all lack it, the deletion has reached them and is still expected to win.
            const bool keptElsewhere = std::any_of(others.begin(), others.end(),
                                                   [&](const HomeState& s) { return s.sessions.contains(session); });
            if (keptElsewhere || others.empty())
                oracle_.deleted.erase(session);
        }
    }
    // A text change the kill undid: this home's, held nowhere now.
    for (auto& [number, version] : oracle_.versions) {
        if (version.home != home.letter || version.lost)
            continue;
        // Only a change this home showed before the kill and no longer shows can have been undone
        // by it. One that was not visible before, such as a draft still in the editor, is left as
        // it is.
        if (!holdsVersion(version, before.texts.value(version.text))
            || holdsVersion(version, after.texts.value(version.text)))
            continue;
        const bool elsewhere = std::any_of(others.begin(), others.end(), [&](const HomeState& s) {
            return holdsVersion(version, s.texts.value(version.text));
        });
        if (!elsewhere)
            version.lost = true;
    }
}

// --- Steps

QStringList World::runSeed()
{
    // The first home starts the folder and the others join it one after another. These openings
    // are logged with the number 0, which runSteps() passes over, as it does the same openings
    // itself.
    Home& first = addHome(false);
    log_.append(QStringLiteral("0 A starts the sync folder"));
    startFolder(first);
    carrier_->look();
    for (int i = 1; i < options_.homes; ++i) {
        addHome(true);
        log_.append(QStringLiteral("0 %1 joins").arg(homes_.back()->letter));
        carrier_->look();
    }
    try {
        // Stops at the first failure, since what follows a broken state says little. A clean run
        // always ends in a settle, so that each seed is checked at least once.
        for (int i = 0; i < options_.steps && failures_.isEmpty(); ++i)
            takeStep(generate());
        if (failures_.isEmpty())
            takeStep(QStringLiteral("settle"));
    } catch (const std::exception& e) {
        fail(QStringLiteral("stopped: ") + QString::fromUtf8(e.what()));
    }
    return failures_;
}

QStringList World::runSteps(const QStringList& lines)
{
    // Starts the homes exactly as runSeed() does; any difference here would make a printed run
    // replay otherwise than it first ran. The random source is not drawn from, so the lines alone
    // decide the run.
    Home& first = addHome(false);
    startFolder(first);
    carrier_->look();
    for (int i = 1; i < options_.homes; ++i) {
        addHome(true);
        carrier_->look();
    }
    const QRegularExpression numbered(QStringLiteral(R"(^\d+\s+)"));
    const QRegularExpression header(kHeaderPattern);
    bool settledLast = false;
    try {
        for (QString line : lines) {
            line = line.trimmed();
            // A printed "12 B syncs now  (skipped)" becomes "B syncs now" after this and the
            // removal of its number. A skipped step is tried again, not left out: it may apply
            // once lines before it have been cut from the list.
            line.remove(QRegularExpression(QStringLiteral(R"(\s+\(skipped\)$)")));
            // What a printed run says after its steps is not a step.
            if (line.startsWith(QStringLiteral("FAILED")))
                break;
            if (line.isEmpty() || line.startsWith(u'#') || header.match(line).hasMatch()
                || line.startsWith(QStringLiteral("seed ")) || line.startsWith(QStringLiteral("0 ")))
                continue;
            line.remove(numbered);
            takeStep(line);
            settledLast = line == QStringLiteral("settle");
        }
        // A list without a settle at its end gets one, so that shortened lists are checked too.
        // One that ends in settle is not settled twice, which would add steps the first run did
        // not have.
        if (!settledLast)
            takeStep(QStringLiteral("settle"));
    } catch (const std::exception& e) {
        fail(QStringLiteral("stopped: ") + QString::fromUtf8(e.what()));
    }
    return failures_;
}

// Numbers, logs, runs and follows up one line; seeded and listed steps both come through here. The
// line is logged before it runs, so that if it throws or hangs, the step at fault is the last one
// in the log.
void World::takeStep(const QString& line)
{
    ++stepNumber_;
    log_.append(QStringLiteral("%1 %2").arg(stepNumber_).arg(line));
    static const bool trace = qEnvironmentVariableIsSet("TAVLO_SIM_TRACE");
    if (trace) {
        std::printf("%s\n", qPrintable(log_.last()));
        // Flushed at once, so the line is on the screen even if the step never returns.
        std::fflush(stdout);
    }
    if (!execute(line))
        log_.last() += QStringLiteral("  (skipped)");
    afterStep();
}

// The bookkeeping after each step, skipped ones too. The order matters: events first, so that
// finished work counts; then the carrier's look, which supplies the paths nameNewDevices() reads;
// and the versions last, when the libraries have taken in what the step did.
void World::afterStep()
{
    Lockstep::processGuiEvents();
    noteSettingsWritten();
    carrier_->look();
    nameNewDevices();
    observeVersions();
    // TAVLO_SIM_TRACE: what each home holds after every step.
    static const bool trace = qEnvironmentVariableIsSet("TAVLO_SIM_TRACE");
    if (!trace)
        return;
    for (Home* h : liveHomes()) {
        if (!h->app->library)
            continue;
        const HomeState state = stateOf(*h);
        QStringList texts;
        for (auto it = state.texts.cbegin(); it != state.texts.cend(); ++it) {
            const auto entry = h->app->library->entryIncludingDeleted(textId(it.key()));
            // A star marks a text whose content still waits to be uploaded. The time is cut to its
            // last seven digits, enough to compare changes made close together.
            texts.append(
                QStringLiteral("t%1=%2%3@%4")
                    .arg(it.key())
                    .arg(it.value(), entry && entry->needsContentUpload ? QStringLiteral("*") : QString(),
                         entry ? QString::number(entry->updatedAt.toMSecsSinceEpoch() % 10'000'000) : QString()));
        }
        QStringList sessions;
        for (auto it = state.sessions.cbegin(); it != state.sessions.cend(); ++it)
            sessions.append(QStringLiteral("s%1").arg(it.key()));
        std::printf("    %s [%s/%s] sessions %s; texts %s\n", qPrintable(h->letter),
                    qPrintable(statusText(h->app->sessions->status())), qPrintable(statusText(h->app->texts->status())),
                    qPrintable(sessions.join(u' ')), qPrintable(texts.join(u' ')));
        // Its copy of the folder: each file with its first line's session or
        // text labels.
        QStringList files;
        QDirIterator it(h->root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(h->root).relativeFilePath(it.next());
            if (!path.endsWith(QStringLiteral(".jsonl")) && !path.endsWith(QStringLiteral("zone.json")))
                continue;
            QFile file(h->root + u'/' + path);
            QString labels;
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                // For a zone file the trace shows the bytes from "generation" on, so a zone that
                // was removed and made anew can be told from the old one.
                if (path.endsWith(QStringLiteral("zone.json")))
                    labels = QString::fromUtf8(bytes.mid(bytes.indexOf("generation"), 20));
                for (int label = 1; label <= sessions_; ++label) {
                    if (bytes.contains(DatabaseUuid::toStored(sessionId(label)).toLatin1()))
                        labels += QStringLiteral(" s%1").arg(label);
                }
            }
            files.append(withLetters(path) + QStringLiteral("[") + labels.trimmed() + QStringLiteral("]"));
        }
        files.sort();
        std::printf("      copy: %s\n", qPrintable(files.join(u' ')));
    }
    std::printf("    files: %s\n", qPrintable(withLetters(carrier_->livePaths().join(u' '))));
    std::fflush(stdout);
}

// TAVLO_SIM_SKIP: steps holding any of these comma-separated words are
// drawn again, to look past a fault already known (hunting only; a seed
// replays only under the same list).
QString World::generate()
{
    static const QStringList skip = qEnvironmentVariable("TAVLO_SIM_SKIP").split(u',', Qt::SkipEmptyParts);
    for (int tries = 0;; ++tries) {
        const QString line = generateOne();
        // With an empty list the first draw is taken. With one, up to fifty draws are thrown away
        // and the one after them is taken whatever it holds, so a list that matches everything
        // cannot loop for ever.
        if (tries == 50
            || std::none_of(skip.begin(), skip.end(), [&](const QString& word) { return line.contains(word); }))
            return line;
        // A drawn step that counted a new label keeps it: labels may skip numbers.
    }
}

// Draws one step as a line and leaves carrying it out to execute(). It changes no home, just the
// random source and the counters of labels. The conditions keep most draws possible, but execute()
// checks again, because a list run without the seed can hold any line.
QString World::generateOne()
{
    std::vector<Home*> live;
    for (Home* home : liveHomes()) {
        if (home->app && home->app->library)
            live.push_back(home);
    }
    Home& h = *rng_.pick(live);
    const QString H = h.letter;
    // Live texts and sessions this home holds, sorted.
    std::vector<int> texts;
    for (int t = 1; t <= texts_; ++t) {
        const auto entry = h.app->library->entryIncludingDeleted(textId(t));
        // The text open in the editor is left out while a change of it is pending; a second change
        // from outside could replace it before it was ever seen.
        if (entry && !entry->isDeleted() && !(h.editorText == t && !h.pendingEditorVersions.empty()))
            texts.push_back(t);
    }
    // The sessions of the profile it shows.
    std::vector<int> sessions;
    h.app->database->read([&](Connection& c) {
        for (const Row& row : c.fetchAll(QStringLiteral("SELECT id FROM sessions WHERE profileId = ?"), {h.profile})) {
            if (const int label = sessionLabelOf(row.uuid(QStringLiteral("id"))))
                sessions.push_back(label);
        }
    });
    // The query asks for no order, and the pick goes by position, so the labels are sorted to make
    // the same draw mean the same session in each replay.
    std::sort(sessions.begin(), sessions.end());

    // One number from 0 to 999 chooses the step by adding up widths: the first band takes 0 to 89,
    // the next 90 to 124, the next 125 to 134. A band whose condition fails hands its rolls on: a
    // roll of 100 with no session to delete becomes a switch of profile.
    const int roll = rng_.below(1000);
    int at = 0;
    // Must come first in each condition. Each call moves the limit up, so a call skipped by &&
    // would shift all the bands after it.
    const auto band = [&](int width) {
        at += width;
        return roll < at;
    };
    if (band(90))
        return QStringLiteral("%1 types session s%2").arg(H).arg(++sessions_);
    if (band(35) && !sessions.empty())
        return QStringLiteral("%1 deletes session s%2").arg(H).arg(rng_.pick(sessions));
    // Profiles: sessions typed in another one, a profile deleted with its
    // history.
    if (band(10)) {
        const std::vector<QString> profiles{QStringLiteral("default"), QStringLiteral("p1"), QStringLiteral("p2")};
        return QStringLiteral("%1 switches to profile %2").arg(H, rng_.pick(profiles));
    }
    if (band(3)) {
        // Always a profile other than the one shown, because execute() refuses to delete the
        // profile in use.
        const QString other = h.profile == QLatin1String("p1") ? QStringLiteral("p2") : QStringLiteral("p1");
        return QStringLiteral("%1 deletes profile %2").arg(H, other);
    }
    // Limits how many live texts a home gathers, so that changes keep meeting on the same few
    // texts.
    if (band(50) && texts.size() < 12) {
        ++texts_;
        return QStringLiteral("%1 imports text t%2 (v%3)").arg(H).arg(texts_).arg(++versions_);
    }
    if (band(60) && !texts.empty())
        return QStringLiteral("%1 renames text t%2 (v%3)").arg(H).arg(pickText(texts)).arg(++versions_);
    if (band(15) && !texts.empty())
        return QStringLiteral("%1 renames text t%2 (v%3) between a fetch's read and its write")
            .arg(H)
            .arg(pickText(texts))
            .arg(++versions_);
    if (band(45) && !texts.empty())
        return QStringLiteral("%1 edits text t%2 (v%3)").arg(H).arg(pickText(texts)).arg(++versions_);
    if (band(30) && !texts.empty())
        return QStringLiteral("%1 deletes text t%2").arg(H).arg(pickText(texts));
    if (band(30) && !texts.empty())
        return QStringLiteral("%1 reads t%2 to word %3").arg(H).arg(pickText(texts)).arg(rng_.below(61));
    if (band(25)) {
        if (h.editor) {
            // With a change pending, the one editor step left is closing it, which makes the
            // editor hand over what it held back. An open editor whose text is not loaded yet
            // gives no step here, and the roll goes on to the next band.
            if (!h.pendingEditorVersions.empty() || rng_.percent(40))
                return QStringLiteral("%1 closes the editor").arg(H);
            if (h.editor->loadedId() && rng_.percent(50))
                return QStringLiteral("%1 renames in the editor (v%2)").arg(H).arg(++versions_);
            if (h.editor->loadedId())
                return QStringLiteral("%1 types in the editor (v%2)").arg(H).arg(++versions_);
        } else if (!texts.empty()) {
            return QStringLiteral("%1 opens the editor on t%2").arg(H).arg(pickText(texts));
        }
    }
    if (band(25))
        return h.syncOn ? QStringLiteral("%1 switches sync off").arg(H) : QStringLiteral("%1 switches sync on").arg(H);
    if (band(70))
        return QStringLiteral("%1 syncs now").arg(H);
    if (band(20))
        return QStringLiteral("%1 quits and relaunches").arg(H);
    if (band(15))
        return rng_.percent(40) ? QStringLiteral("%1 is killed before its settings are written").arg(H)
                                : QStringLiteral("%1 is killed").arg(H);
    if (band(12))
        return h.io->diskFull ? QStringLiteral("%1's disk has room again").arg(H)
                              : QStringLiteral("%1's disk is full").arg(H);
    if (band(10))
        return QStringLiteral("%1 exports archive r%2").arg(H).arg(++archives_);
    // Mostly its own archive; now and then one made on another computer
    // (the user's backup restored on a second one).
    if (band(10)) {
        std::vector<int> mine;
        std::vector<int> any;
        for (const auto& [archive, who] : archiveHome_) {
            any.push_back(archive);
            if (who == H)
                mine.push_back(archive);
        }
        // A home with archives of its own takes one of those six times in ten and any archive
        // otherwise; a home without takes any.
        if (!any.empty())
            return QStringLiteral("%1 restores archive r%2")
                .arg(H)
                .arg(mine.empty() || rng_.percent(40) ? rng_.pick(any) : rng_.pick(mine));
    }
    if (band(8))
        return h.onMainFolder() ? QStringLiteral("%1 changes to a new folder f%2").arg(H).arg(++folders_)
                                : QStringLiteral("%1 changes back to the sync folder").arg(H);
    if (band(4) && live.size() > 2) {
        Home* other = rng_.pick(live);
        // If the draw names the home itself, no step is made here and the roll falls to the next
        // band, the removal of a zone.
        if (other != &h)
            return QStringLiteral("%1 is retired; its folder removed in %2's copy").arg(H, other->letter);
    }
    if (band(4))
        return QStringLiteral("zone %1 removed in %2's copy")
            .arg(rng_.percent(50) ? QStringLiteral("sessions") : QStringLiteral("texts"), H);
    if (band(6) && homes_.size() < 6 && live.size() < 4)
        return QStringLiteral("%1 joins").arg(QChar(u'A' + int(homes_.size())));
    // The user moves to a new computer with a copy of this one's data folder,
    // or keeps both.
    if (band(3) && homes_.size() < 6 && live.size() < 4 && h.onMainFolder())
        return QStringLiteral("%1 joins with a copy of %2's data folder").arg(QChar(u'A' + int(homes_.size()))).arg(H);
    if (band(4) && h.onMainFolder())
        return QStringLiteral("%1's sync folder is moved").arg(H);
    if (band(12)) {
        // An hour back, ten minutes, a day and half a year on. The step back gives changes that
        // are made later but stamped earlier.
        const std::vector<qint64> jumps{-3600, 600, 86'400, 181LL * 86'400};
        return QStringLiteral("%1's clock jumps %2s").arg(H).arg(rng_.pick(jumps));
    }
    // Half a year on every computer: compactions meet deletions that old.
    if (band(6))
        return QStringLiteral("every clock jumps %1s").arg(181LL * 86'400);
    if (band(6) && !texts.empty() && h.onMainFolder()) {
        const std::vector<QString> hows{
            QStringLiteral("seeing %1 past its files"), QStringLiteral("seeing %1 at the highest seq"),
            QStringLiteral("seeing itself at the highest seq"),
            QStringLiteral("without seen at the calendar's last moment"), QStringLiteral("as it should")};
        const Home* seen = rng_.pick(live);
        const int neighbour = 1 + rng_.below(int(kNeighbours.size()));
        const int text = pickText(texts);
        // The letter is filled in here, because the placeholder inside the chosen phrase would
        // otherwise stay in the line as it is. It takes the form <A>, which writeNeighbourLine()
        // looks for.
        const QString how =
            QString(rng_.pick(hows)).replace(QStringLiteral("%1"), QStringLiteral("<%1>").arg(seen->letter));
        return QStringLiteral("neighbour N%1 writes t%2 (v%3) %4 in %5's copy")
            .arg(neighbour)
            .arg(text)
            .arg(++versions_)
            .arg(how, H);
    }
    if (band(4) && h.onMainFolder()) {
        const std::vector<QString> kinds{QStringLiteral("highest-numbered"), QStringLiteral("far-above"),
                                         QStringLiteral("half-written")};
        const QString kind = rng_.pick(kinds);
        const QString zone = rng_.percent(50) ? QStringLiteral("sessions") : QStringLiteral("texts");
        return QStringLiteral("%1 finds a stray %2 file in its own %3 folder").arg(H, kind, zone);
    }
    if (band(20)) {
        // Of five equal draws, two hold the next folder write, one the write after it and two the
        // next history write.
        const int which = rng_.below(5);
        return which < 2   ? QStringLiteral("%1 holds its next folder write").arg(H)
               : which < 3 ? QStringLiteral("%1 holds its folder write after next").arg(H)
                           : QStringLiteral("%1 holds its next history write").arg(H);
    }
    if (band(20)) {
        // The first parked lane in sorted order is let go. If none is parked, the roll goes on to
        // the next band.
        for (Lane lane : lockstep_->lanes()) {
            if (!lockstep_->isParked(lane))
                continue;
            return lane.home ? QStringLiteral("let %1's held %2 work go")
                                   .arg(QChar(lane.home))
                                   .arg(lane.kind == Lane::folder ? "folder" : "state")
                             : QStringLiteral("let the held %1 work go").arg(QString::fromStdString(laneName(lane)));
        }
    }
    if (band(15))
        return carrier_->isOnline(h.copy) ? QStringLiteral("%1 goes offline").arg(H)
                                          : QStringLiteral("%1 comes online").arg(H);
    if (band(6)) {
        QStringList paths;
        for (const QString& path : carrier_->livePaths()) {
            // Only a file this copy has can get a conflict copy, and conflict copies are not
            // copied again, or their names would grow with each round.
            if (QFileInfo::exists(QDir(h.mainFolder()).filePath(path))
                && !path.contains(QStringLiteral("sync-conflict")))
                paths.append(path);
        }
        if (!paths.isEmpty())
            return QStringLiteral("conflict copy of %1 in %2's copy")
                .arg(withLetters(paths.at(rng_.below(int(paths.size())))), H);
    }
    // A file put back from a backup, or by the tool, as it was before.
    if (band(5)) {
        const QStringList paths = carrier_->pathsWithHistory();
        if (!paths.isEmpty())
            return QStringLiteral("%1's copy of %2 is put back to an older copy")
                .arg(H, withLetters(paths.at(rng_.below(int(paths.size())))));
    }
    if (band(55)) {
        const std::vector<int> seconds{1, 3, 5, 60, 3600};
        return QStringLiteral("time passes %1s").arg(rng_.pick(seconds));
    }
    if (band(110)) {
        // A kind of lane, then for a computer's own lanes, whose.
        static const std::vector<Lane::Kind> kinds{Lane::folder, Lane::database, Lane::shared, Lane::state};
        // The kind is drawn before the home, so each kind gets a quarter of the draws. Drawn
        // evenly from the lanes of four homes, the database would get one in ten, as there are
        // eight folder and state lanes beside the two pools.
        const Lane::Kind kind = rng_.pick(kinds);
        const char home =
            kind == Lane::folder || kind == Lane::state ? char(rng_.pick(live)->letter.at(0).toLatin1()) : 0;
        return QStringLiteral("run %1 work").arg(QString::fromStdString(laneName(Lane{kind, home})));
    }
    if (band(30))
        return QStringLiteral("run everything");
    if (band(8))
        return QStringLiteral("settle");
    // Otherwise the file-sync tool carries something.
    const std::vector<Delivery> pending = carrier_->pending();
    // The bands above add up to 881, so the rolls from 881 to 999 end here and about one step in
    // eight carries a file. With nothing to carry, the lanes run instead, which may give the
    // carrier something.
    if (pending.empty())
        return QStringLiteral("run everything");
    if (rng_.percent(10)) {
        const Delivery& d = rng_.pick(pending);
        return QStringLiteral("carry everything to %1").arg(homes_[size_t(d.to)]->letter);
    }
    // Removals before additions, now and then; otherwise any.
    const Delivery& d = rng_.percent(30) ? pending.front() : rng_.pick(pending);
    // Now and then the tool has written half of it to its temporary file.
    if (!d.removal && rng_.percent(10))
        return QStringLiteral("carry %1→%2 %3 begins")
            .arg(homes_[size_t(d.from)]->letter, homes_[size_t(d.to)]->letter, withLetters(d.path));
    // Now and then a file arrives damaged, and stays so.
    QString damage;
    if (!d.removal && rng_.percent(4)) {
        // The kind of damage fits the file: an asset gets wrong bytes, a segment is garbled or
        // torn. Other files, such as a zone's own, arrive whole, and the line then says nothing of
        // damage.
        if (d.path.contains(QStringLiteral("/assets/")))
            damage = QStringLiteral(" damaged");
        else if (d.path.endsWith(QStringLiteral(".jsonl")))
            damage = rng_.percent(50) ? QStringLiteral(" garbled") : QStringLiteral(" torn");
    }
    return QStringLiteral("carry %1→%2 %3%4%5")
        .arg(homes_[size_t(d.from)]->letter, homes_[size_t(d.to)]->letter,
             d.removal ? QStringLiteral("removal of ") : QString(), withLetters(d.path), damage);
}

// Runs one line and answers whether it could be done; takeStep() marks the others "(skipped)".
// Lines about the world are tried first, since "B joins" would also fit the pattern of a home's
// step. Numbers in a line raise the matching counter, so labels drawn later do not repeat them.
bool World::execute(const QString& line)
{
    static const QRegularExpression homeStep(QStringLiteral(R"(^([A-F])(?:'s)? (.*)$)"));
    QRegularExpressionMatch m;
    // The whole line must match. The captures land in the shared `m`, and the next call replaces
    // them, so they are read before another pattern is tried. Alternatives in a pattern need
    // brackets of their own, as "^" and "$" are simply put around it.
    const auto matches = [&](const QString& text, const QString& pattern) {
        m = QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(text);
        return m.hasMatch();
    };

    // World steps.
    if (line == QStringLiteral("settle")) {
        settle();
        return true;
    }
    if (line == QStringLiteral("run everything")) {
        runAll();
        return true;
    }
    // "run A's folder work" runs one computer's lane; "run folder work"
    // (lists from before each computer had its own) every computer's, in
    // turn.
    if (matches(line, QStringLiteral(R"(run (?:([A-F])'s )?(folder|database|background|state) work)"))) {
        bool any = false;
        const std::vector<Lane> lanes = lockstep_->lanes();
        for (Lane lane : lanes) {
            const QString name = QString::fromStdString(laneName(lane));
            // From "run A's folder work" the first four and last five characters are cut, which
            // leaves "A's folder", a lane's name. "run folder work" leaves "folder", which is no
            // lane's name, so there the second test takes each lane that ends in "'s folder".
            if (name == m.captured(0).mid(4).chopped(5)
                || (lane.home && m.captured(1).isEmpty() && name.endsWith(QStringLiteral("'s ") + m.captured(2)))) {
                runLane(lane);
                any = true;
            }
        }
        return any;
    }
    if (matches(line, QStringLiteral(R"(let (?:the|([A-F])'s) held (folder|database|background|state) work go)"))) {
        const std::vector<Lane> lanes = lockstep_->lanes();
        for (Lane lane : lanes) {
            const QString name = QString::fromStdString(laneName(lane));
            // With no letter given, the first parked lane of that kind is taken; with one, only
            // that computer's lane.
            const bool named = m.captured(1).isEmpty()
                                   ? name == m.captured(2) || name.endsWith(QStringLiteral("'s ") + m.captured(2))
                                   : name == m.captured(1) + QStringLiteral("'s ") + m.captured(2);
            if (named && lockstep_->isParked(lane)) {
                lockstep_->release(lane);
                Lockstep::processGuiEvents();
                return true;
            }
        }
        return false;
    }
    if (matches(line, QStringLiteral(R"(time passes (\d+)s)"))) {
        passTime(m.captured(1).toDouble());
        return true;
    }
    if (matches(line, QStringLiteral(R"(carry ([A-F])→([A-F]) (removal of )?(\S+)( damaged| garbled| torn)?)"))) {
        Home* to = home(m.captured(2));
        if (!to)
            return false;
        // The sender's letter is there for the reader: the carrier gets the receiving copy and the
        // path, and decides by itself what there is to bring.
        const QString path = withDevices(m.captured(4));
        if (m.captured(5).isEmpty())
            return carrier_->carry(to->copy, path);
        const Damage how = m.captured(5) == QLatin1String(" damaged")   ? Damage::bytes
                           : m.captured(5) == QLatin1String(" garbled") ? Damage::garbled
                                                                        : Damage::torn;
        return carrier_->carryDamaged(to->copy, path, how);
    }
    if (matches(line, QStringLiteral(R"(carry ([A-F])→([A-F]) (\S+) begins)"))) {
        Home* to = home(m.captured(2));
        return to && carrier_->beginCarry(to->copy, withDevices(m.captured(3)));
    }
    if (matches(line, QStringLiteral(R"(([A-F]) joins with a copy of ([A-F])'s data folder)"))) {
        Home* from = home(m.captured(2));
        // A home can only join under the next free letter, because addHome() gives letters by
        // count. In a shortened list, where an earlier join was cut out, the later one is skipped
        // rather than given another name.
        if (m.captured(1) != QString(QChar(u'A' + int(homes_.size()))) || !from || from->retired)
            return false;
        return joinWithDataOf(*from);
    }
    if (matches(line, QStringLiteral(R"(every clock jumps (\d+)s)"))) {
        // Moves the clocks alone, by the same amount on each home and without drift. Timers do not
        // fire through it, as they would in passTime().
        for (Home* h : liveHomes())
            h->clock->advance(m.captured(1).toDouble());
        return true;
    }
    if (matches(line, QStringLiteral(R"(neighbour N(\d) writes t(\d+) \(v(\d+)\) (.+) in ([A-F])'s copy)"))) {
        Home* where = home(m.captured(5));
        const int neighbour = m.captured(1).toInt();
        // Raised even when the step is then refused, so that the number stays used and no later
        // change shares it.
        versions_ = std::max(versions_, m.captured(3).toInt());
        if (!where || where->retired || !where->app->library || neighbour < 1 || neighbour > kNeighbours.size())
            return false;
        return writeNeighbourLine(*where, neighbour, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4));
    }
    if (matches(line, QStringLiteral(R"(carry everything to ([A-F]))"))) {
        Home* to = home(m.captured(1));
        if (!to)
            return false;
        // The list of what is pending is asked for anew each round, so files that show up through
        // the carrying itself are brought as well. Five rounds bound it.
        for (int round = 0; round < 5; ++round) {
            for (const Delivery& d : carrier_->pending(to->copy))
                carrier_->carry(d.to, d.path);
        }
        return true;
    }
    if (matches(line, QStringLiteral(R"(zone (sessions|texts) removed in ([A-F])'s copy)"))) {
        Home* where = home(m.captured(2));
        if (!where || where->retired)
            return false;
        const QString zone = m.captured(1) == QLatin1String("sessions") ? where->app->sessions->zoneID().zoneName
                                                                        : where->app->texts->zoneID().zoneName;
        // Deletions not yet everywhere may come back once the zone is gone.
        std::vector<HomeState> states;
        for (Home* other : liveHomes())
            states.push_back(stateOf(*other));
        if (m.captured(1) == QLatin1String("sessions")) {
            // A deletion that some home has not applied yet may have been known only from the
            // removed zone. Such a session may end up kept or deleted, but check() still demands
            // the same end on all homes.
            for (int session : oracle_.deleted) {
                if (std::any_of(states.begin(), states.end(),
                                [&](const HomeState& s) { return s.sessions.contains(session); }))
                    oracle_.optionalSessions.insert(session);
            }
        } else {
            for (const auto& [number, version] : oracle_.versions) {
                // The same for texts: once a text was deleted but still stands on some home,
                // either end is allowed for it.
                if (version.deleted && std::any_of(states.begin(), states.end(), [&](const HomeState& s) {
                        return s.texts.value(version.text) != QStringLiteral("gone");
                    }))
                    oracle_.optionalTexts.insert(version.text);
            }
        }
        return QDir(QDir(where->mainFolder()).filePath(QStringLiteral("zones/") + zone)).removeRecursively();
    }
    if (matches(line, QStringLiteral(R"(conflict copy of (\S+) in ([A-F])'s copy)"))) {
        Home* where = home(m.captured(2));
        return where && !where->retired
               && carrier_->conflictCopy(where->copy, withDevices(m.captured(1)), ++conflicts_);
    }
    if (matches(line, QStringLiteral(R"(([A-F]) joins)"))) {
        // A computer joins once the folder's files reach it: some copy that
        // holds the account is online.
        if (m.captured(1) != QString(QChar(u'A' + int(homes_.size())))
            || !carrier_->availableOnline(QStringLiteral("account.json")))
            return false;
        addHome(true);
        return true;
    }

    // A home's steps.
    const QRegularExpressionMatch hm = homeStep.match(line);
    if (!hm.hasMatch())
        return false;
    Home* found = home(hm.captured(1));
    // A home that is retired or closed takes no steps; everything below may use its open library.
    if (!found || found->retired || !found->app->library)
        return false;
    Home& h = *found;
    const QString what = hm.captured(2);
    CustomTextStore& library = *h.app->library;

    // The version a change builds on: what this home shows of the text, or
    // the change whose name it shows (its words may be another change's).
    const auto currentVersion = [&](int text) -> int {
        // Looks for a change with exactly the name and word shown. Failing that, it settles for
        // the highest-numbered one with the same name, which covers a name and words merged from
        // two changes. 0 means the home does not show the text as a known change, and the callers
        // then skip the step.
        const QString state = textStateOf(h, text);
        int byName = 0;
        for (const auto& [number, version] : oracle_.versions) {
            if (version.text != text || version.deleted || version.lost)
                continue;
            if (version.name + QStringLiteral(" | ") + version.word == state)
                return number;
            if (state != QStringLiteral("gone") && version.name == state.section(QStringLiteral(" | "), 0, 0))
                byName = number;
        }
        return byName;
    };
    // What this home shows of the text, as the base of a change.
    const auto shownVersion = [&](int text, int parent) {
        // Starts from the parent's record but takes name and word from what the home shows. If the
        // two were merged from different changes, comparing with the parent alone would make a
        // rename look like a change of words too.
        Oracle::Version shown = oracle_.versions[parent];
        const QString state = textStateOf(h, text);
        shown.name = state.section(QStringLiteral(" | "), 0, 0);
        shown.word = state.section(QStringLiteral(" | "), 1);
        return shown;
    };
    const auto addVersion = [&](int number, int text, int parent, QString name, QString word, bool deleted,
                                const Oracle::Version* base = nullptr) {
        Oracle::Version v;
        v.number = number;
        v.text = text;
        v.parent = parent;
        v.name = std::move(name);
        v.word = std::move(word);
        v.deleted = deleted;
        v.home = h.letter;
        // Works out which part the change sets by comparing with its base: a rename from "t3 v5"
        // to "t3 v17" with the same word sets the name only. check() then lets another home's edit
        // of the words stand beside it. Imports have no base and keep the defaults.
        if (base && !deleted) {
            v.setsName = v.name != base->name;
            v.setsWords = v.word != base->word;
        }
        oracle_.versions[number] = v;
    };

    if (matches(what, QStringLiteral(R"(types session s(\d+))"))) {
        const int label = m.captured(1).toInt();
        sessions_ = std::max(sessions_, label);
        // Each session gets a time of its own, a minute after the one before it by label, taken
        // from the label and not from a clock, so clock jumps do not change it.
        SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * label, Qt::UTC));
        r.id = sessionId(label);
        // Typed at once, but in typedDone only when the save has reported success. Until then the
        // session may be lost without check() demanding it.
        oracle_.typed.insert(label);
        oracle_.typedBy[label] = h.letter;
        // As the app saves a finished session: on the shared pool, in the
        // profile it was typed in.
        SessionStore* store = h.app->history.get();
        startBackgroundTask(
            sharedPool(), store, [store, r, profile = h.profile] { return store->saveSession(r, profile); },
            [this, label, letter = h.letter](bool saved) {
                // Runs on the GUI thread once the save has ended. While this home is being killed
                // the report is ignored, since the disk put back afterwards may lack the save.
                if (saved && dying_ != letter)
                    oracle_.typedDone.insert(label);
            })
            .detach();
        return true;
    }
    if (matches(what, QStringLiteral(R"(deletes session s(\d+))"))) {
        const int label = m.captured(1).toInt();
        if (!storedSessionIds(*h.app->database).contains(sessionId(label)))
            return false;
        h.app->history->deleteSession(sessionId(label));
        // Read again after the call, so that the deletion is expected of the other homes only if
        // it really took place here.
        if (!storedSessionIds(*h.app->database).contains(sessionId(label))) {
            oracle_.deleted.insert(label);
            oracle_.deletedBy[label] = h.letter;
        }
        return true;
    }
    if (matches(what, QStringLiteral(R"(imports text t(\d+) \(v(\d+)\))"))) {
        const int text = m.captured(1).toInt();
        const int version = m.captured(2).toInt();
        texts_ = std::max(texts_, text);
        versions_ = std::max(versions_, version);
        // An id is imported once. A text deleted here still has its entry, so the number is not
        // used for a new text either.
        if (library.entryIncludingDeleted(textId(text)))
            return false;
        try {
            // A quarter of a second before each change, so that two changes in a row on one home
            // do not get the same time and the later one can be told by its stamp.
            h.clock->advance(0.25);
            library.commitImport(CustomTextStore::prepareTextImport(nameOf(text, version), wordsOf(wordOf(version))),
                                 textId(text));
        } catch (const std::exception&) {
            return false;
        }
        addVersion(version, text, 0, nameOf(text, version), wordOf(version), false);
        recentTexts_.push_back(text);
        return true;
    }
    // A fetch of the texts read and judged, its files waiting to be written
    // on the background lane, when the user renames a text: the copy is
    // written after the rename.
    if (matches(what, QStringLiteral(R"(renames text t(\d+) \(v(\d+)\) between a fetch's read and its write)"))) {
        (void)h.app->texts->syncNow();
        // The lanes are run one by one to stop at an exact point: the folder is read, the
        // background lane judges, and the folder lane gets the files. The write then waits on the
        // background lane while the rename goes through, and the last run lets it happen.
        const Lane folder{Lane::folder, char(h.letter.at(0).toLatin1())};
        runLane(folder);
        runLane(Lane{Lane::shared});
        runLane(folder);
        // Goes through execute() and not takeStep(), so the rename gets no step number or log line
        // of its own; the outer line already tells of it.
        const bool renamed =
            execute(QStringLiteral("%1 renames text t%2 (v%3)").arg(h.letter, m.captured(1), m.captured(2)));
        runLane(Lane{Lane::shared});
        return renamed;
    }
    if (matches(what, QStringLiteral(R"((renames|edits) text t(\d+) \(v(\d+)\))"))) {
        const int text = m.captured(2).toInt();
        const int version = m.captured(3).toInt();
        versions_ = std::max(versions_, version);
        const int parent = currentVersion(text);
        if (!parent)
            return false;
        // Taken before the library changes, as afterwards the home would show the new name or
        // words and the change would seem to set nothing.
        const Oracle::Version base = shownVersion(text, parent);
        h.clock->advance(0.25);
        try {
            if (m.captured(1) == QLatin1String("renames")) {
                library.rename(textId(text), nameOf(text, version));
                addVersion(version, text, parent, nameOf(text, version), base.word, false, &base);
            } else {
                library.saveCleanedText(textId(text), wordsOf(wordOf(version)));
                addVersion(version, text, parent, base.name, wordOf(version), false, &base);
            }
        } catch (const std::exception&) {
            return false;
        }
        recentTexts_.push_back(text);
        return true;
    }
    if (matches(what, QStringLiteral(R"(deletes text t(\d+))"))) {
        const int text = m.captured(1).toInt();
        const int parent = currentVersion(text);
        if (!parent)
            return false;
        h.clock->advance(0.25);
        library.deleteText(textId(text));
        // Numbered apart from the changes the lines name.
        addVersion(-(++deletions_), text, parent, QString(), QString(), true);
        return true;
    }
    if (matches(what, QStringLiteral(R"(opens the editor on t(\d+))"))) {
        const int text = m.captured(1).toInt();
        if (h.editor || !currentVersion(text))
            return false;
        // The editor works on this home's own library and scheduler, so what it saves late comes
        // when passTime() moves that scheduler or when it is closed.
        h.editor = std::make_unique<CustomTextEditorModel>(library, *h.app->scheduler, TaskRunner::shared());
        h.editor->setTextId(textId(text));
        h.editorText = text;
        return true;
    }
    if (matches(what, QStringLiteral(R"((renames in|types in) the editor \(v(\d+)\))"))) {
        const int version = m.captured(2).toInt();
        versions_ = std::max(versions_, version);
        // One change at a time in the editor: a second one would replace the first before the
        // library showed it, and the first would then stay in the pending list.
        if (!h.editor || !h.editor->loadedId() || !h.pendingEditorVersions.empty())
            return false;
        const int text = h.editorText;
        const int parent = currentVersion(text);
        if (!parent)
            return false;
        const Oracle::Version base = shownVersion(text, parent);
        h.clock->advance(0.25);
        if (m.captured(1) == QLatin1String("renames in")) {
            h.editor->setNameDraft(nameOf(text, version));
            h.editor->commitName(h.editor->textId());
            addVersion(version, text, parent, nameOf(text, version), base.word, false, &base);
        } else {
            h.editor->userEdited(wordsOf(wordOf(version)));
            addVersion(version, text, parent, base.name, wordOf(version), false, &base);
        }
        // The change counts as pending until observeVersions() sees it in the library, since the
        // editor may store it later than this step.
        h.pendingEditorVersions.insert(version);
        recentTexts_.push_back(text);
        return true;
    }
    if (matches(what, QStringLiteral(R"(finds a stray (\S+) file in its own (sessions|texts) folder)")))
        return putStrayFile(h, m.captured(2), m.captured(1));
    if (what == QStringLiteral("closes the editor")) {
        if (!h.editor)
            return false;
        h.editor.reset();
        h.editorText = 0;
        return true;
    }
    if (what == QStringLiteral("switches sync off")) {
        switchOff(h);
        return true;
    }
    if (what == QStringLiteral("switches sync on")) {
        switchOn(h);
        return true;
    }
    if (what == QStringLiteral("syncs now")) {
        syncNow(h);
        return true;
    }
    if (what == QStringLiteral("quits and relaunches")) {
        relaunch(h);
        return true;
    }
    if (what == QStringLiteral("is killed") || what == QStringLiteral("is killed before its settings are written")) {
        kill(h, what != QStringLiteral("is killed"));
        return true;
    }
    if (matches(what, QStringLiteral(R"(switches to profile (default|p1|p2))"))) {
        h.profile = m.captured(1);
        h.app->history->setProfileId(h.profile);
        return true;
    }
    // As the profile service deletes one: its history, then the deletions
    // handed to sync.
    if (matches(what, QStringLiteral(R"(deletes profile (p1|p2))"))) {
        const QString profile = m.captured(1);
        // The profile in use cannot be deleted. generateOne() does not ask for it, but a list with
        // lines cut out can.
        if (profile == h.profile)
            return false;
        QList<QUuid> ids;
        try {
            ids = h.app->history->deleteProfileData(profile);
        } catch (const std::exception&) {
            return false;
        }
        // Every deletion is handed to sync, whether or not its id has a label; the oracle can only
        // keep those that have one.
        for (const QUuid& id : ids) {
            h.app->sessions->queueSessionDelete(id);
            if (const int label = sessionLabelOf(id)) {
                oracle_.deleted.insert(label);
                oracle_.deletedBy[label] = h.letter;
            }
        }
        return true;
    }
    if (matches(what, QStringLiteral(R"(reads t(\d+) to word (\d+))"))) {
        const int text = m.captured(1).toInt();
        if (!currentVersion(text))
            return false;
        // As a session's end stores where the reader got to.
        h.clock->advance(0.25);
        // The position is not noted in the oracle: check() asks only that the homes agree on one,
        // not which of them wins.
        library.setCursor(textId(text), m.captured(2).toLongLong(), /*touch=*/false, /*userChange=*/true);
        h.app->texts->queuePositionUpload(textId(text));
        return true;
    }
    // The user moves the folder the tool keeps (the tool told of it); the
    // app still has the old place until the user chooses the new one.
    if (what == QStringLiteral("sync folder is moved")) {
        const QString moved = root_.filePath(QStringLiteral("moved/%1%2").arg(h.letter).arg(++moves_));
        QDir().mkpath(QFileInfo(moved).path());
        // Only a home on the shared folder can have it moved, and the parent folder is made
        // beforehand because a rename does not make it.
        if (!h.onMainFolder() || !QDir().rename(h.root, moved))
            return false;
        carrier_->moveRoot(h.copy, moved);
        // Now `root` is the new place and `folder` still the old one, so onMainFolder() is false.
        // That makes "changes back to the sync folder", or the next settle, choose the folder
        // again, as the user would.
        h.root = moved;
        return true;
    }
    if (matches(what, QStringLiteral(R"(copy of (\S+) is put back to an older copy)")))
        return carrier_->putBackOlder(h.copy, withDevices(m.captured(1)));
    if (what == QStringLiteral("disk is full")) {
        h.io->diskFull = true;
        return true;
    }
    if (what == QStringLiteral("disk has room again")) {
        h.io->diskFull = false;
        return true;
    }
    if (matches(what, QStringLiteral(R"(clock jumps (-?\d+)s)"))) {
        const double seconds = m.captured(1).toDouble();
        // Going back in time is done by setting the clock outright, with advance() kept for steps
        // forward.
        if (seconds >= 0)
            h.clock->advance(seconds);
        else
            h.clock->set(h.clock->now() + seconds);
        return true;
    }
    if (what == QStringLiteral("holds its next folder write")) {
        // The count of folder writes up to the one to hold: 1 is the next, 2 the one after it.
        // releaseHeld() sets it back to 0.
        h.io->holdIn = 1;
        return true;
    }
    if (what == QStringLiteral("holds its folder write after next")) {
        h.io->holdIn = 2;
        return true;
    }
    if (what == QStringLiteral("holds its next history write")) {
        h.holdHistoryWrite->store(true);
        return true;
    }
    if (what == QStringLiteral("goes offline")) {
        carrier_->setOnline(h.copy, false);
        return true;
    }
    if (what == QStringLiteral("comes online")) {
        carrier_->setOnline(h.copy, true);
        return true;
    }
    if (matches(what, QStringLiteral(R"(exports archive r(\d+))"))) {
        const int archive = m.captured(1).toInt();
        archives_ = std::max(archives_, archive);
        const QString path = root_.filePath(QStringLiteral("archives/r%1.tavloarchive").arg(archive));
        QDir().mkpath(QFileInfo(path).path());
        try {
            ExportArchiveService([db = h.app->database] { return std::shared_ptr<DatabaseWriter>(db); },
                                 [folder = h.app->data.path()] { return folder; }, FileOps::real(), *h.clock)
                .exportArchive(path);
        } catch (const std::exception&) {
            return false;
        }
        archiveHome_[archive] = h.letter;
        // Notes which sessions the history held when the archive was made. The restore step needs
        // this to tell what it may take away.
        std::set<int> held;
        for (const QUuid& id : storedSessionIds(*h.app->database))
            held.insert(sessionLabelOf(id));
        archiveSessions_[archive] = held;
        return true;
    }
    if (matches(what, QStringLiteral(R"(restores archive r(\d+))"))) {
        const int archive = m.captured(1).toInt();
        if (archiveHome_.count(archive) == 0)
            return false;
        // Everything under way ends first, so that the states compared below are what the restore
        // really replaces and not something a held write would still change.
        releaseHeld();
        runAll();
        const std::set<int>& inArchive = archiveSessions_[archive];
        // Sessions here that the archive lacks and no other home holds: the
        // restore may take them away with the history it replaces (a session
        // sent only to another folder, or not sent at all).
        std::vector<HomeState> others;
        for (Home* other : liveHomes()) {
            if (other != &h)
                others.push_back(stateOf(*other));
        }
        const HomeState here = stateOf(h);
        for (int session : std::set<int>(oracle_.typedDone)) {
            // Left as they are: sessions the archive holds, as the restore brings them back, and
            // sessions that neither came from this home nor are on it, as the restore cannot touch
            // those.
            if ((oracle_.typedBy[session] != h.letter && !here.sessions.contains(session)) || inArchive.count(session))
                continue;
            if (std::none_of(others.begin(), others.end(),
                             [&](const HomeState& s) { return s.sessions.contains(session); })) {
                // The session is no longer demanded but is not forbidden either: it may still come
                // back from the folder. Moving it from one set to the other says just that.
                oracle_.typedDone.erase(session);
                oracle_.optionalSessions.insert(session);
            }
        }
        // A deletion made here, of a session or a text: the restore brings
        // back what the archive holds over it, and a deletion the folder
        // holds applies again after; the rules allow either end, as long as
        // every home ends the same.
        for (int session : oracle_.deleted) {
            if (oracle_.deletedBy[session] == h.letter)
                oracle_.optionalSessions.insert(session);
        }
        for (const auto& [number, version] : oracle_.versions) {
            if (version.deleted && version.home == h.letter)
                oracle_.optionalTexts.insert(version.text);
        }
        const QString path = root_.filePath(QStringLiteral("archives/r%1.tavloarchive").arg(archive));
        try {
            ExportArchiveService([db = h.app->database] { return std::shared_ptr<DatabaseWriter>(db); },
                                 [folder = h.app->data.path()] { return folder; }, FileOps::real(), *h.clock)
                .restore(path);
        } catch (const std::exception&) {
            return false;
        }
        relaunch(h);
        return true;
    }
    if (matches(what, QStringLiteral(R"(changes to a new folder f(\d+))"))) {
        const int number = m.captured(1).toInt();
        folders_ = std::max(folders_, number);
        const QString path = root_.filePath(QStringLiteral("folders/f%1").arg(number));
        QDir().mkpath(path);
        // Sync is off while the folder changes, so that no engine works across two folders, and it
        // starts afresh on the new one.
        switchOff(h);
        if (h.app->container->chooseFolder(path))
            return false;
        h.folder = path;
        switchOn(h);
        return true;
    }
    if (what == QStringLiteral("changes back to the sync folder")) {
        if (h.onMainFolder())
            return false;
        switchOff(h);
        if (const auto refused = h.app->container->chooseFolder(h.mainFolder())) {
            fail(h.letter + QStringLiteral(" cannot choose its folder again: ") + *refused);
            return false;
        }
        h.folder = h.mainFolder();
        switchOn(h);
        return true;
    }
    if (matches(what, QStringLiteral(R"(is retired; its folder removed in ([A-F])'s copy)"))) {
        Home* where = home(m.captured(1));
        // At least two homes must remain, or there would be nothing left to compare. The copy the
        // folder is removed from must be another live home's.
        if (!where || where == &h || where->retired || liveHomes().size() <= 2)
            return false;
        // Its data and its copy stay on the shelf; the copy takes no part.
        quit(h);
        h.retired = true;
        carrier_->retire(h.copy);
        // With its device folder gone, whatever this home had sent may or may not have reached the
        // others, so its sessions, deletions and texts may end either way. The homes that remain
        // must still agree.
        for (int session : oracle_.typed) {
            if (oracle_.typedBy[session] == h.letter)
                oracle_.optionalSessions.insert(session);
        }
        for (const auto& [session, who] : oracle_.deletedBy) {
            if (who == h.letter)
                oracle_.optionalSessions.insert(session);
        }
        for (const auto& [number, version] : oracle_.versions) {
            if (version.home == h.letter)
                oracle_.optionalTexts.insert(version.text);
        }
        // Removes the retired home's device folder in each zone of one copy only; the carrier has
        // to bring the removal to the others, as a user's cleanup on one computer would spread.
        QDir zones(QDir(where->mainFolder()).filePath(QStringLiteral("zones")));
        for (const QString& zone : zones.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            QDir(zones.filePath(zone + QStringLiteral("/devices/") + h.device)).removeRecursively();
        return true;
    }
    return false;
}

// --- From outside the homes

QString World::ownZoneFolder(Home& home, const QString& zone)
{
    // Empty when the home is not on the shared folder, by the simulation's record or by the app's
    // own. Both are asked because after a kill or a move they can differ, and a path built then
    // would name a folder the app does not write to.
    if (!home.onMainFolder() || home.app->container->folder() != home.mainFolder())
        return {};
    const QString zoneName =
        zone == QLatin1String("sessions") ? home.app->sessions->zoneID().zoneName : home.app->texts->zoneID().zoneName;
    // Asked of the app, not taken from Home::device, because an app can take a new device id
    // during a run.
    const QString device = home.app->container->privateDatabase()->deviceId();
    return QStringLiteral("zones/%1/devices/%2").arg(zoneName, device);
}

// A file in a home's own folder that it never wrote (another program, a
// copy put back): the highest number readers take, one far above its own,
// or its next one half written and never finished.
bool World::putStrayFile(Home& home, const QString& zone, const QString& kind)
{
    const QString folder = ownZoneFolder(home, zone);
    if (folder.isEmpty() || !QFileInfo::exists(QDir(home.mainFolder()).filePath(folder)))
        return false;
    // The highest number the carrier knows for this folder. If it is 7, the far-above file gets 57
    // and the half-written one 8, the number the home itself would take next.
    const qint64 own = carrier_->highestSeq(folder);
    QString name;
    // A complete segment with no records in it: the end line gives the count of lines before it.
    // The half-written kind lacks that line and breaks off inside a record.
    QByteArray bytes = "{\"end\":0}\n";
    if (kind == QLatin1String("highest-numbered")) {
        name = cloud::FolderLayout::segmentFileName(cloud::FolderLayout::kMaxSeq, false);
    } else if (kind == QLatin1String("far-above")) {
        name = cloud::FolderLayout::segmentFileName(own + 50, false);
    } else if (kind == QLatin1String("half-written")) {
        name = cloud::FolderLayout::segmentFileName(own + 1, false);
        bytes = "{\"op\":\"save\"";
    } else {
        return false;
    }
    const QString path = folder + u'/' + name;
    QFile file(QDir(home.mainFolder()).filePath(path));
    // A file already there is left alone, as the stray must not destroy what the home itself
    // wrote.
    if (file.exists() || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // Remembered so that checkFolderSize() does not count a file the home never made against its
    // compaction.
    strayPaths_.insert(path);
    return true;
}

// A neighbour's version of a text, built on its newest line in this copy (a
// new name), with what it claims to have seen made bad as `how` says:
// "seeing <X> past its files" (two segments more than X wrote), "seeing <X>
// at the highest seq", "seeing itself at the highest seq", "without seen at
// the calendar's last moment" (a line of a version before "seen"), or "as it
// should".
bool World::writeNeighbourLine(Home& where, int neighbour, int text, int version, const QString& how)
{
    const QString zone = where.app->texts->zoneID().zoneName;
    const QDir devices(QDir(where.mainFolder()).filePath(QStringLiteral("zones/%1/devices").arg(zone)));
    const QString device = kNeighbours.at(neighbour - 1);
    QJsonObject base;
    QString baseDevice;
    qint64 baseSeq = 0;
    // Looks through all writers' segments in this copy for the newest saved line of the text, by
    // modifiedAt. Names are read in sorted order and an equal time does not replace the line
    // found, so the choice is the same in each replay.
    for (const QString& writer : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folder(devices.filePath(writer));
        for (const QString& name : folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
            const auto segment = cloud::FolderLayout::parseSegmentFileName(name);
            QFile file(folder.filePath(name));
            if (!segment || !file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QJsonObject line = QJsonDocument::fromJson(raw).object();
                if (line.value(QStringLiteral("name")).toString() != textId(text)
                    || line.value(QStringLiteral("op")).toString() != QLatin1String("save"))
                    continue;
                if (base.isEmpty()
                    || line.value(QStringLiteral("modifiedAt")).toInteger()
                           > base.value(QStringLiteral("modifiedAt")).toInteger()) {
                    base = line;
                    baseDevice = writer;
                    // A line that carries origSeq was written first in another segment, and that
                    // number is the one to claim as seen. Otherwise the number of the file it lies
                    // in is right.
                    baseSeq = line.contains(QStringLiteral("origSeq"))
                                  ? line.value(QStringLiteral("origSeq")).toInteger()
                                  : segment->seq;
                }
            }
        }
    }
    if (base.isEmpty())
        return false;
    // What the line holds: its name, and its words from its asset.
    QString baseName;
    QString word;
    QStringList assets;
    QJsonArray fields = base.value(QStringLiteral("fields")).toArray();
    // A field is a pair of key and value, and the value's own key tells its type: "s" a string,
    // "t" a time, "a" an asset. Fields not named here go into the new line unchanged.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QJsonArray pair = fields[i].toArray();
        const QString key = pair[0].toString();
        const QJsonObject value = pair[1].toObject();
        if (value.contains(QStringLiteral("a")))
            assets.append(value.value(QStringLiteral("a")).toObject().value(QStringLiteral("sha256")).toString());
        if (key == QLatin1String("cleanedAsset")) {
            // The asset just added to the list is this field's own. It lies in the folder of the
            // device that wrote the line, compressed, and its first word tells which change the
            // words come from.
            QFile asset(devices.filePath(baseDevice + QStringLiteral("/assets/") + assets.last()));
            if (asset.open(QIODevice::ReadOnly))
                word = QString::fromUtf8(tavloDecompressed(asset.readAll())).section(u' ', 0, 0);
        } else if (key == QLatin1String("name")) {
            baseName = value.value(QStringLiteral("s")).toString();
            pair[1] = QJsonObject{{QStringLiteral("s"), nameOf(text, version)}};
        } else if (key == QLatin1String("updatedAt")) {
            pair[1] = QJsonObject{{QStringLiteral("t"), value.value(QStringLiteral("t")).toInteger() + 1000}};
        } else if (key == QLatin1String("nameStamp")) {
            // A rename of its own: a second after the name it replaces.
            const auto stamp = cloud::VersionStamp::fromString(value.value(QStringLiteral("s")).toString());
            pair[1] = QJsonObject{
                {QStringLiteral("s"), cloud::VersionStamp{stamp ? stamp->at + 1000 : 1000, device}.toString()}};
        }
        fields[i] = pair;
    }
    int parent = 0;
    // The line found must match a change the oracle knows, name and word both. Without such a
    // parent the result could not be judged, so the step is skipped before anything is written.
    for (const auto& [number, v] : oracle_.versions) {
        if (v.text == text && !v.deleted && v.name == baseName && v.word == word)
            parent = number;
    }
    if (!parent || word.isEmpty())
        return false;
    QJsonObject line = base;
    // The new line is the neighbour's own first writing, so it must not carry the number of the
    // line it was copied from.
    line.remove(QStringLiteral("origSeq"));
    line.insert(QStringLiteral("fields"), fields);
    line.insert(QStringLiteral("tag"), QStringLiteral("neighbour-v%1").arg(version));
    line.insert(QStringLiteral("modifiedAt"), base.value(QStringLiteral("modifiedAt")).toInteger() + 1000);
    QJsonObject seen = base.value(QStringLiteral("seen")).toObject();
    // An honest claim first: everything the base had seen, and the base itself. If B wrote the
    // base in segment 12, the new line has seen B up to 12. A device does not list itself; the bad
    // claims below are put on top of this.
    if (baseDevice != device)
        seen.insert(baseDevice, std::max(seen.value(baseDevice).toInteger(), baseSeq));
    seen.remove(device);
    static const QRegularExpression seeing(QStringLiteral(R"(^seeing <([A-F])> (past its files|at the highest seq)$)"));
    const auto claim = seeing.match(how);
    if (claim.hasMatch()) {
        Home* other = home(claim.captured(1));
        if (!other)
            return false;
        const QString otherFolder = ownZoneFolder(*other, QStringLiteral("texts"));
        const QString otherDevice = otherFolder.isEmpty() ? other->device : otherFolder.section(u'/', -1);
        seen.insert(otherDevice,
                    claim.captured(2) == QLatin1String("at the highest seq")
                        ? cloud::FolderLayout::kMaxSeq
                        : carrier_->highestSeq(QStringLiteral("zones/%1/devices/%2").arg(zone, otherDevice)) + 2);
    } else if (how == QLatin1String("seeing itself at the highest seq")) {
        seen.insert(device, cloud::FolderLayout::kMaxSeq);
    } else if (how == QLatin1String("without seen at the calendar's last moment")) {
        // Such a line has nothing but its date to be judged by, and the date is as late as it can
        // be.
        line.remove(QStringLiteral("seen"));
        line.insert(QStringLiteral("modifiedAt"), kLastMomentOf9999);
    } else if (how != QLatin1String("as it should")) {
        return false;
    }
    if (line.contains(QStringLiteral("seen")))
        line.insert(QStringLiteral("seen"), seen);
    // Its next segment, and the assets its line names, in this copy.
    const QString own = QStringLiteral("zones/%1/devices/%2").arg(zone, device);
    // One above the neighbour's highest known number, so that its segments follow one another as a
    // real writer's do.
    const qint64 seq = carrier_->highestSeq(own) + 1;
    const QString root = where.mainFolder();
    QDir().mkpath(QDir(root).filePath(own + QStringLiteral("/assets")));
    // Readers look for an asset beside the line that names it, so the neighbour needs its own
    // copies. They are put there before the segment, so no line names an asset that is not there
    // yet.
    for (const QString& sha : assets) {
        const QString target = QDir(root).filePath(own + QStringLiteral("/assets/") + sha);
        if (!QFileInfo::exists(target)
            && !QFile::copy(devices.filePath(baseDevice + QStringLiteral("/assets/") + sha), target))
            return false;
    }
    QFile segment(QDir(root).filePath(own + u'/' + cloud::FolderLayout::segmentFileName(seq, false)));
    if (!segment.open(QIODevice::WriteOnly))
        return false;
    // One record and the end line that counts it, written in one go, which makes the segment
    // complete.
    segment.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n{\"end\":1}\n");
    const Oracle::Version& from = oracle_.versions[parent];
    Oracle::Version v;
    v.number = version;
    v.text = text;
    v.parent = parent;
    v.name = nameOf(text, version);
    v.word = from.word;
    // The neighbour changes the name alone. Saying so lets a home's own edit of the words stand
    // when check() looks for the latest change of each part.
    v.setsWords = false;
    v.home = QStringLiteral("N%1").arg(neighbour);
    oracle_.versions[version] = v;
    recentTexts_.push_back(text);
    return true;
}

// --- Settling and the checks

void World::settle()
{
    // Brings the world to rest and then checks it: everything held is let go, disks and
    // connections are mended, each home is back on the shared folder with sync on, and files are
    // carried until all copies should be equal. Differences that remain after this are failures,
    // not delays.
    settling_ = true;
    releaseHeld();
    for (Home* h : liveHomes()) {
        h->io->diskFull = false;
        carrier_->setOnline(h->copy, true);
        // The user closes the library window: what it held back is taken in.
        if (h->editor) {
            h->editor.reset();
            h->editorText = 0;
        }
    }
    // Run once before any folder changes, so that what the closed editors and released writes left
    // behind is done under the old folder.
    runAll();
    for (Home* h : liveHomes()) {
        if (!h->onMainFolder()) {
            switchOff(*h);
            if (const auto refused = h->app->container->chooseFolder(h->mainFolder()))
                fail(h->letter + QStringLiteral(" cannot choose its folder again: ") + *refused);
            h->folder = h->mainFolder();
        }
        if (!h->syncOn)
            switchOn(*h);
    }
    runAll();
    // Several rounds, because one home's answer to another's files is itself a file: a merge
    // written in round one has to be carried and read in round two.
    for (int round = 0; round < 3; ++round) {
        carrier_->look();
        // Carrying a file can leave it still to be passed on, so look and carry alternate four
        // times before the homes sync.
        for (int pass = 0; pass < 4; ++pass) {
            for (const Delivery& d : carrier_->pending())
                carrier_->carry(d.to, d.path);
            carrier_->look();
        }
        for (Home* h : liveHomes()) {
            syncNow(*h);
            runAll();
        }
        passTime(5);
        runAll();
        carrier_->look();
    }
    // What the homes wrote in the last round still has to reach the other copies, or
    // checkFolderSize() would see a folder half carried.
    for (int pass = 0; pass < 4; ++pass) {
        for (const Delivery& d : carrier_->pending())
            carrier_->carry(d.to, d.path);
        carrier_->look();
    }
    observeVersions();
    check();
    settling_ = false;
}

// For each home, the records it may lack because their file arrived damaged in its copy. check()
// leaves those out for that home only; the others must still agree on them.
std::map<QString, World::Tolerated> World::damagedRecords()
{
    std::map<QString, Tolerated> out;
    const QStringList live = carrier_->livePaths();
    static const QRegularExpression nameField(QStringLiteral(R"re("name":"([^"]+)")re"));
    const auto take = [&](Tolerated& t, const QByteArray& line) {
        const auto m = nameField.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            return;
        const QString name = m.captured(1);
        // A text's reading position is a record of its own, "pos_" in place of "custom_". Both
        // lead to the same text number, so damage to either excuses the text.
        if (const int text =
                textLabelOf(name.startsWith(QStringLiteral("pos_")) ? QStringLiteral("custom_") + name.mid(4) : name))
            t.texts.insert(text);
        else if (const int session = sessionLabelOf(QUuid(name)))
            t.sessions.insert(session);
    };
    for (Home* h : liveHomes()) {
        for (const QString& path : carrier_->damagedIn(h->copy)) {
            Tolerated& t = out[h->letter];
            if (path.contains(QStringLiteral("/assets/"))) {
                // The lines that name the asset, in any file of the folder.
                const QByteArray sha = path.section(u'/', -1).toLatin1();
                // An asset does not say whose it is, so the segments are searched for its hash.
                // Any text with a line that names it may be without its words here.
                for (const QString& other : live) {
                    if (!other.endsWith(QStringLiteral(".jsonl")))
                        continue;
                    for (const QByteArray& line : carrier_->latestBytes(other).split('\n')) {
                        if (line.contains(sha))
                            take(t, line);
                    }
                }
            } else {
                // Only the first line is damaged: the others must still arrive.
                const QByteArray bytes = carrier_->latestBytes(path);
                take(t, bytes.left(bytes.indexOf('\n')));
            }
        }
    }
    return out;
}

// Compares the homes with each other first and with the oracle second, so that "they differ" and
// "they agree on the wrong thing" are reported apart. Statuses and folder sizes are looked at only
// when the contents are right, since a wrong content would make those reports mere echoes of it.
void World::check()
{
    struct Seen {
        Home* home;
        HomeState state;
    };
    std::vector<Seen> seen;
    const std::map<QString, Tolerated> damaged = damagedRecords();
    for (Home* h : liveHomes()) {
        Seen s{h, stateOf(*h)};
        // What arrived damaged here may stay as it was before.
        const auto found = damaged.find(h->letter);
        // A damaged record is taken out of this home's picture, so it counts neither as held nor
        // as agreeing.
        if (found != damaged.end()) {
            for (int session : found->second.sessions)
                s.state.sessions.remove(session);
            for (int text : found->second.texts) {
                s.state.texts.remove(text);
                s.state.positions.remove(text);
            }
        }
        seen.push_back(std::move(s));
    }
    if (seen.empty())
        return;
    const auto statusOf = [](Home* h) {
        return QStringLiteral("sessions %1, texts %2")
            .arg(statusText(h->app->sessions->status()), statusText(h->app->texts->status()));
    };
    QStringList problems;
    // Sessions.
    std::set<int> everySession;
    for (const Seen& s : seen) {
        for (auto it = s.state.sessions.cbegin(); it != s.state.sessions.cend(); ++it) {
            if (it.key() == 0)
                problems.append(s.home->letter + QStringLiteral(" holds a session the simulation never typed"));
            everySession.insert(it.key());
        }
    }
    // Sessions that should exist are added to those found, or one lost from every home would not
    // be looked at at all.
    everySession.insert(oracle_.typedDone.begin(), oracle_.typedDone.end());
    for (int session : everySession) {
        if (session == 0)
            continue;
        QStringList holders;
        QStringList lacking;
        for (const Seen& s : seen) {
            // A home excused by damage is put neither among the holders nor among those lacking
            // the session.
            const auto found = damaged.find(s.home->letter);
            if (found != damaged.end() && found->second.sessions.count(session))
                continue;
            (s.state.sessions.contains(session) ? holders : lacking).append(s.home->letter);
        }
        const bool optional = oracle_.optionalSessions.count(session) != 0;
        const bool wasDeleted = oracle_.deleted.count(session) != 0;
        // Demanded only if its save was reported and no deletion is known; one typed but never
        // saved may be missing.
        const bool mustBe = oracle_.typedDone.count(session) && !wasDeleted;
        QMap<QString, QStringList> byProfile;
        for (const Seen& s : seen) {
            if (s.state.sessions.contains(session))
                byProfile[s.state.sessions.value(session)].append(s.home->letter);
        }
        if (byProfile.size() > 1) {
            QStringList parts;
            for (auto it = byProfile.cbegin(); it != byProfile.cend(); ++it)
                parts.append(QStringLiteral("%1 in %2").arg(it.value().join(u','), it.key()));
            problems.append(QStringLiteral("session s%1 is in another profile on each: %2")
                                .arg(session)
                                .arg(parts.join(QStringLiteral(", "))));
        }
        // Tested before the optional ones are excused: whatever a session's end may be, it has to
        // be the same on every home.
        if (!holders.isEmpty() && !lacking.isEmpty()) {
            problems.append(
                QStringLiteral("session s%1 is on %2 but not on %3%4")
                    .arg(session)
                    .arg(holders.join(u','), lacking.join(u','),
                         wasDeleted ? QStringLiteral(" (deleted by %1)").arg(oracle_.deletedBy[session]) : QString()));
        } else if (!optional && wasDeleted && !holders.isEmpty()) {
            problems.append(QStringLiteral("session s%1, deleted by %2, is back on every home")
                                .arg(session)
                                .arg(oracle_.deletedBy[session]));
        } else if (!optional && mustBe && holders.isEmpty()) {
            problems.append(
                QStringLiteral("session s%1, typed on %2, is on no home").arg(session).arg(oracle_.typedBy[session]));
        }
    }
    // Texts.
    for (int text = 1; text <= texts_; ++text) {
        QMap<QString, QStringList> byState;
        for (const Seen& s : seen) {
            if (s.state.texts.contains(text))
                byState[s.state.texts.value(text)].append(s.home->letter);
        }
        // Empty when each home had this text excused by damage; there is nothing left to compare.
        if (byState.isEmpty())
            continue;
        if (byState.size() > 1) {
            QStringList parts;
            for (auto it = byState.cbegin(); it != byState.cend(); ++it)
                parts.append(QStringLiteral("%1: \"%2\"").arg(it.value().join(u','), it.key()));
            problems.append(QStringLiteral("text t%1 differs: %2").arg(text).arg(parts.join(QStringLiteral("; "))));
            continue;
        }
        // One reading position wherever the text is.
        QMap<qint64, QStringList> byPosition;
        for (const Seen& s : seen) {
            if (s.state.positions.contains(text))
                byPosition[s.state.positions.value(text)].append(s.home->letter);
        }
        if (byPosition.size() > 1) {
            QStringList parts;
            for (auto it = byPosition.cbegin(); it != byPosition.cend(); ++it)
                parts.append(QStringLiteral("%1 at word %2").arg(it.value().join(u',')).arg(it.key()));
            problems.append(QStringLiteral("text t%1 is read to another word on each: %2")
                                .arg(text)
                                .arg(parts.join(QStringLiteral(", "))));
        }
        // The text may end either way, so only the agreement tested above is asked of it, not what
        // the homes agree on.
        if (oracle_.optionalTexts.count(text))
            continue;
        const QString state = byState.firstKey();
        bool any = false;
        bool deleted = false;
        for (const auto& [number, v] : oracle_.versions) {
            if (v.text != text || !v.done || v.lost)
                continue;
            any = true;
            deleted = deleted || v.deleted;
        }
        if (!any)
            continue;
        // A deletion that took effect anywhere wins over all changes of the text, whatever their
        // stamps.
        if (deleted) {
            if (state != QStringLiteral("gone"))
                problems.append(
                    QStringLiteral("text t%1 was deleted, yet every home holds \"%2\"").arg(text).arg(state));
            continue;
        }
        if (state == QStringLiteral("gone")) {
            problems.append(QStringLiteral("text t%1 is gone from every home, and no home deleted it").arg(text));
            continue;
        }
        // The name and the words each go to the change of the greatest stamp
        // that set them (equal stamps: either).
        const auto latestOf = [&](bool name) {
            // Two passes: the first finds the greatest stamp, the second gathers the values that
            // carry it. With renames to "t3 v5" at 1000 and "t3 v8" at 2000, only "t3 v8" is
            // allowed; if both were at 2000, either would be. The full list goes into the report.
            qint64 latest = LLONG_MIN;
            for (const auto& [number, v] : oracle_.versions) {
                if (v.text == text && v.done && !v.lost && !v.deleted && (name ? v.setsName : v.setsWords))
                    latest = std::max(latest, name ? v.nameAt : v.wordsAt);
            }
            QStringList allowed;
            QStringList all;
            for (const auto& [number, v] : oracle_.versions) {
                if (v.text != text || !v.done || v.lost || v.deleted || !(name ? v.setsName : v.setsWords))
                    continue;
                const qint64 at = name ? v.nameAt : v.wordsAt;
                if (at == latest)
                    allowed.append(name ? v.name : v.word);
                all.append(QStringLiteral("\"%1\" by %2 at %3").arg(name ? v.name : v.word, v.home).arg(at));
            }
            return std::pair(allowed, all);
        };
        const auto [names, nameChanges] = latestOf(true);
        const auto [words, wordChanges] = latestOf(false);
        const QString name = state.section(QStringLiteral(" | "), 0, 0);
        const QString word = state.section(QStringLiteral(" | "), 1);
        // If no done change set the name, there is nothing to hold the homes to.
        if (!names.isEmpty() && !names.contains(name))
            problems.append(QStringLiteral("text t%1 is named \"%2\" everywhere, but the later rename is one of %3")
                                .arg(text)
                                .arg(name, nameChanges.join(QStringLiteral(", "))));
        if (!words.isEmpty() && !words.contains(word))
            problems.append(
                QStringLiteral("text t%1 holds \"%2\" everywhere, but the later change of its words is one of %3")
                    .arg(text)
                    .arg(word, wordChanges.join(QStringLiteral(", "))));
    }
    // Words kept beside the winner's: the same texts on every home.
    QMap<QString, QStringList> keptByState;
    // Ids are shortened to their last four characters, and gone texts are listed too. The state is
    // a sorted list as text, so two homes agree exactly when their strings are equal.
    for (const Seen& s : seen) {
        QStringList kept;
        for (auto it = s.state.keptTexts.cbegin(); it != s.state.keptTexts.cend(); ++it)
            kept.append(it.key().right(4) + QStringLiteral(" = ") + it.value());
        keptByState[kept.join(QStringLiteral(", "))].append(s.home->letter);
    }
    if (keptByState.size() > 1) {
        QStringList parts;
        for (auto it = keptByState.cbegin(); it != keptByState.cend(); ++it)
            parts.append(QStringLiteral("%1: [%2]").arg(it.value().join(u','), it.key()));
        problems.append(QStringLiteral("kept texts differ: %1").arg(parts.join(QStringLiteral("; "))));
    }
    if (!problems.isEmpty()) {
        QStringList statuses;
        for (const Seen& s : seen)
            statuses.append(s.home->letter + QStringLiteral(" says ") + statusOf(s.home));
        // One failure for everything found, with the statuses added: they show whether a home knew
        // that it was behind.
        fail(problems.join(QStringLiteral("\n  ")) + QStringLiteral("\n  ") + statuses.join(QStringLiteral("\n  ")));
        return;
    }
    checkStatuses();
    checkFolderSize();
}

// Once every home holds the same, each says so: a status left at an error
// would have the user mend what is whole.
void World::checkStatuses()
{
    // Both halves of each live home must be idle. Called only when the contents agree, so any
    // other status is wrong by itself.
    QStringList problems;
    for (Home* h : liveHomes()) {
        const cloud::SyncStatus sessions = h->app->sessions->status();
        const cloud::SyncStatus texts = h->app->texts->status();
        if (!sessions.is(cloud::SyncStatus::Case::idle) || !texts.is(cloud::SyncStatus::Case::idle))
            problems.append(QStringLiteral("%1 says sessions %2, texts %3")
                                .arg(h->letter, statusText(sessions), statusText(texts)));
    }
    if (!problems.isEmpty())
        fail(QStringLiteral("every home holds the same, yet not every one says synced:\n  ")
             + problems.join(QStringLiteral("\n  ")));
}

void World::checkFolderSize()
{
    // Per device and zone: its plain files stay within what compaction
    // keeps and its snapshots few (each merges the newer ones while they are
    // not much larger, so their number grows with the log of the records),
    // each snapshot within the records ever made (each a head or a deletion
    // kept for good), and its assets within what its lines name.
    struct Files {
        int segments = 0;
        int snapshots = 0;
        qint64 largestSnapshot = 0;
        qint64 snapshotLines = 0;
        qint64 plainLines = 0;
        int assets = 0;
    };
    QMap<QString, Files> folders;
    for (const QString& path : carrier_->livePaths()) {
        const QStringList parts = path.split(u'/');
        // Counts only files under a home's device folder. Strays and neighbours are left out, as
        // no home compacts those.
        if (parts.size() < 5 || parts[0] != QLatin1String("zones") || parts[2] != QLatin1String("devices")
            || strayPaths_.count(path) || kNeighbours.contains(parts[3]))
            continue;
        Files& files = folders[parts[1] + u'/' + withLetters(parts[3])];
        if (parts.size() == 6 && parts[4] == QLatin1String("assets")) {
            ++files.assets;
            continue;
        }
        const auto name = cloud::FolderLayout::parseSegmentFileName(parts[4]);
        if (parts.size() != 5 || !name)
            continue;
        // The last line of a segment is its end line, so a file with three records has four line
        // ends and counts as 3. The lower bound keeps an empty file from counting as -1.
        const qint64 lines = std::max<qint64>(0, carrier_->latestBytes(path).count('\n') - 1);
        if (name->snapshot) {
            ++files.snapshots;
            files.snapshotLines += lines;
            files.largestSnapshot = std::max(files.largestSnapshot, lines);
        } else {
            ++files.segments;
            files.plainLines += lines;
        }
    }
    const QString sessionZone = liveHomes().front()->app->sessions->zoneID().zoneName;
    // Words kept beside the winner's are texts of their own.
    QSet<QString> kept;
    for (Home* h : liveHomes()) {
        if (!h->app->library)
            continue;
        const HomeState state = stateOf(*h);
        for (auto k = state.keptTexts.cbegin(); k != state.keptTexts.cend(); ++k)
            kept.insert(k.key());
    }
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const Files& files = it.value();
        // Sessions have one record each. A text has two, itself and its reading position, so 10
        // texts and 2 kept ones allow 24 records.
        const qint64 records =
            it.key().startsWith(sessionZone + u'/') ? qint64(sessions_) : 2LL * (texts_ + kept.size());
        // The slack of three is for files written since the last compaction: with a limit of 4, up
        // to 7 plain files pass.
        if (files.segments > options_.compactAfter + 3)
            fail(QStringLiteral("the folder keeps %1 files of %2, past the %3 compaction keeps")
                     .arg(files.segments)
                     .arg(it.key())
                     .arg(options_.compactAfter + 3));
        // The bound grows with the logarithm: 10 records give 2 + 4 = 6 snapshots, 100 give 2 + 7
        // = 9. Fewer than two records count as two, as the logarithm of zero is no number to
        // compare with.
        const int snapshotsKept = 2 + int(std::ceil(std::log2(double(std::max<qint64>(2, records)))));
        if (files.snapshots > snapshotsKept)
            fail(QStringLiteral("the folder keeps %1 snapshots of %2, past the %3 its records call for")
                     .arg(files.snapshots)
                     .arg(it.key())
                     .arg(snapshotsKept));
        if (files.largestSnapshot > records)
            fail(QStringLiteral("a snapshot of %1 holds %2 lines, more than the %3 records ever made")
                     .arg(it.key())
                     .arg(files.largestSnapshot)
                     .arg(records));
        // Two assets a text's version (its words and its raw text).
        if (files.assets > 2 * (texts_ + files.plainLines + files.snapshotLines))
            fail(QStringLiteral("the folder keeps %1 assets of %2, more than its %3 texts and %4 lines name")
                     .arg(files.assets)
                     .arg(it.key())
                     .arg(texts_)
                     .arg(files.plainLines + files.snapshotLines));
    }
}

}  // namespace tavlo::test::sim
