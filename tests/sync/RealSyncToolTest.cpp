// Three computers syncing through a real file-sync tool: three Syncthing
// instances on loopback (Debian's package, scripts/install-deps), each with a
// home of its own, its GUI/REST address and sync port on 127.0.0.1, no
// discovery, relays, NAT, usage reporting or upgrades, and one shared folder
// that is each computer's copy of the sync folder. Each computer runs the
// real session and text sync services (FolderHomes.h). The tool is paused,
// resumed and throttled through its REST interface; every wait is on a
// condition with a deadline (the REST event stream, the copies' files, the
// services' state), bounded by what the tool does, not by the clock of a
// quiet machine (support/WorkClock.h); every process goes with the test,
// even one that fails or dies (support/ChildProcesses.h).

#include "FolderHomes.h"
#include "support/ChildProcesses.h"
#include "support/WorkClock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavlo::test {
namespace {

const QString kToolFolderId = QStringLiteral("tavlo-sync");

int freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// One Syncthing instance: its home (keys, config, database, log), its REST
// address and key, and its process.
class ToolInstance {
public:
    explicit ToolInstance(QString binary) : binary_(std::move(binary))
    {
        apiKey_ = QStringLiteral("tavlo-test-key-") + QString::number(quintptr(this), 16);
        guiPort_ = freeLoopbackPort();
        syncPort_ = freeLoopbackPort();
        // Each ends by itself: its own time is its bound.
        QProcess generate;
        adoptChild(generate);
        generate.start(binary_, {QStringLiteral("generate"), QStringLiteral("--home=") + home_.path(),
                                 QStringLiteral("--no-default-folder")});
        generate.waitForFinished(-1);
        QProcess id;
        adoptChild(id);
        id.start(binary_,
                 {QStringLiteral("serve"), QStringLiteral("--home=") + home_.path(), QStringLiteral("--device-id")});
        id.waitForFinished(-1);
        deviceId_ = QString::fromUtf8(id.readAllStandardOutput()).trimmed();
    }
    ~ToolInstance() { stop(); }
    ToolInstance(const ToolInstance&) = delete;
    ToolInstance& operator=(const ToolInstance&) = delete;

    const QString& deviceId() const { return deviceId_; }
    QString home() const { return home_.path(); }
    int syncPort() const { return syncPort_; }
    QString logFile() const { return home_.filePath(QStringLiteral("syncthing.log")); }

    // The config the instance starts from: every peer, the shared folder at
    // `folder`, everything that reaches past loopback off.
    void writeConfig(const QString& folder, const std::vector<ToolInstance*>& peers)
    {
        QString devices;
        QString folderDevices;
        for (const ToolInstance* peer : peers) {
            folderDevices += QStringLiteral("<device id=\"%1\"></device>").arg(peer->deviceId_);
            devices += QStringLiteral("<device id=\"%1\" name=\"%2\" "
                                      "compression=\"never\"><address>tcp://127.0.0.1:%3</address></device>\n")
                           .arg(peer->deviceId_, peer->deviceId_.left(7))
                           .arg(peer->syncPort_);
        }
        const QString config =
            QStringLiteral(
                "<configuration version=\"36\">\n"
                "<folder id=\"%1\" label=\"Tavlo\" path=\"%2\" type=\"sendreceive\" rescanIntervalS=\"3600\" "
                "fsWatcherEnabled=\"false\" ignorePerms=\"false\">%3<minDiskFree unit=\"%\">0</minDiskFree>"
                // Small files first, so a large one on a slow link
                // is the last on its way.
                "<order>smallestFirst</order></folder>\n"
                "%4"
                "<gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%5</address><apikey>%6</apikey></gui>\n"
                "<options><listenAddress>tcp://127.0.0.1:%7</listenAddress>"
                "<globalAnnounceEnabled>false</globalAnnounceEnabled><localAnnounceEnabled>false</localAnnounceEnabled>"
                "<relaysEnabled>false</relaysEnabled><natEnabled>false</natEnabled><urAccepted>-1</urAccepted>"
                "<autoUpgradeIntervalH>0</autoUpgradeIntervalH><startBrowser>false</startBrowser>"
                "<crashReportingEnabled>false</crashReportingEnabled><reconnectionIntervalS>1</reconnectionIntervalS>"
                "<limitBandwidthInLan>true</limitBandwidthInLan><minHomeDiskFree unit=\"%\">0</minHomeDiskFree>"
                // At the priority of the test: lowered (a group of its own at
                // niceness 9), a busy machine starves it past its peers' 20 s
                // wait for its hello, and the connection drops.
                "<setLowPriority>false</setLowPriority>"
                "</options>\n</configuration>\n")
                .arg(kToolFolderId, xmlEscaped(folder), folderDevices, devices)
                .arg(guiPort_)
                .arg(apiKey_)
                .arg(syncPort_);
        QFile file(home_.filePath(QStringLiteral("config.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(config.toUtf8());
        // The folder marker the tool looks for before it touches a folder.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral(".stfolder")));
    }

    void start()
    {
        process_ = std::make_unique<QProcess>();
        // The instance goes with the test, whatever ends it.
        adoptChild(*process_);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
        // The instance itself, without the monitor process that would start
        // it as a child (and, with --no-restart too, outlive a killed
        // monitor).
        environment.insert(QStringLiteral("STMONITORED"), QStringLiteral("yes"));
        process_->setProcessEnvironment(environment);
        process_->setStandardOutputFile(logFile());
        process_->setStandardErrorFile(logFile(), QIODevice::Append);
        process_->start(binary_, {QStringLiteral("serve"), QStringLiteral("--home=") + home_.path(),
                                  QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                                  QStringLiteral("--no-upgrade")});
        ASSERT_TRUE(process_->waitForStarted(-1)) << "syncthing did not start";
    }
    void stop()
    {
        if (!process_)
            return;
        stopChild(*process_);
        process_.reset();
    }
    bool running() const { return process_ && process_->state() == QProcess::Running; }

    // A REST call; none when the instance does not answer (yet) or fails.
    std::optional<QJsonValue> rest(const QByteArray& method, const QString& path, const QUrlQuery& query = {},
                                   const QByteArray& body = {},
                                   std::chrono::milliseconds quiet = std::chrono::seconds(10))
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(guiPort_).arg(path));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("X-API-Key", apiKey_.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(busyBoundMs(quiet));
        std::unique_ptr<QNetworkReply> reply(network_.sendCustomRequest(request, method, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->error() != QNetworkReply::NoError)
            return std::nullopt;
        const QByteArray bytes = reply->readAll();
        if (bytes.trimmed().isEmpty())
            return QJsonValue();
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        if (document.isObject())
            return document.object();
        if (document.isArray())
            return document.array();
        return QJsonValue(QString::fromUtf8(bytes));
    }
    QJsonObject restObject(const QString& path, const QUrlQuery& query = {})
    {
        const auto value = rest("GET", path, query);
        return value ? value->toObject() : QJsonObject();
    }

    // Returns once the instance reports anything new, or after `seconds`:
    // the way to wait on it without sleeping.
    void awaitEvents(int seconds = 1)
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("since"), QString::number(lastEvent_));
        query.addQueryItem(QStringLiteral("timeout"), QString::number(seconds));
        const auto events = rest("GET", QStringLiteral("/rest/events"), query, {}, std::chrono::seconds(seconds + 10));
        if (!events) {
            // Not answering yet (starting): wait on the process itself.
            if (process_)
                process_->waitForFinished(200);
            return;
        }
        for (const QJsonValue& event : events->toArray())
            lastEvent_ = std::max(lastEvent_, event.toObject().value(QStringLiteral("id")).toInteger());
    }

    void scan() { (void)rest("POST", QStringLiteral("/rest/db/scan"), folderQuery(), {}, std::chrono::seconds(60)); }
    // An order the instance must take: asked again while it does not answer
    // (a busy machine lets a call run past its bound).
    void order(const char* what, const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        EXPECT_TRUE(waitUntil([&] { return rest(method, path, {}, body).has_value(); }, std::chrono::seconds(60)))
            << what << " refused";
    }
    void pauseAll() { order("pause", "POST", QStringLiteral("/rest/system/pause")); }
    void resumeAll() { order("resume", "POST", QStringLiteral("/rest/system/resume")); }
    void limitReceiving(int kibPerSecond)
    {
        order("the rate", "PATCH", QStringLiteral("/rest/config/options"),
              QStringLiteral("{\"maxRecvKbps\": %1, \"limitBandwidthInLan\": true}").arg(kibPerSecond).toUtf8());
    }

    int connectedPeers()
    {
        const QJsonObject connections =
            restObject(QStringLiteral("/rest/system/connections")).value(QStringLiteral("connections")).toObject();
        int connected = 0;
        for (const QJsonValue& connection : connections)
            connected += connection.toObject().value(QStringLiteral("connected")).toBool() ? 1 : 0;
        return connected;
    }
    // Its copy holds everything the folder holds and nothing is on its way.
    bool inSync(const std::vector<ToolInstance*>& peers)
    {
        const QJsonObject status = restObject(QStringLiteral("/rest/db/status"), folderQuery());
        if (status.value(QStringLiteral("state")).toString() != QLatin1String("idle")
            || status.value(QStringLiteral("needTotalItems")).toInteger(-1) != 0)
            return false;
        for (const ToolInstance* peer : peers) {
            if (peer == this)
                continue;
            QUrlQuery query = folderQuery();
            query.addQueryItem(QStringLiteral("device"), peer->deviceId_);
            const QJsonObject completion = restObject(QStringLiteral("/rest/db/completion"), query);
            if (completion.value(QStringLiteral("completion")).toDouble(-1) < 100.0
                || completion.value(QStringLiteral("needItems")).toInteger(-1) != 0)
                return false;
        }
        return true;
    }

private:
    static QUrlQuery folderQuery()
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("folder"), kToolFolderId);
        return query;
    }

    QString binary_;
    QTemporaryDir home_;
    QString deviceId_;
    QString apiKey_;
    int guiPort_ = 0;
    int syncPort_ = 0;
    qint64 lastEvent_ = 0;
    std::unique_ptr<QProcess> process_;
    QNetworkAccessManager network_;
};

// What a computer shows of its library and history, to compare: each live
// text's name and a digest of its words, the session ids.
struct Shown {
    QMap<QString, QString> texts;
    QStringList sessions;
    bool operator==(const Shown&) const = default;
};

QString describe(const Shown& shown)
{
    QStringList texts;
    for (auto it = shown.texts.cbegin(); it != shown.texts.cend(); ++it)
        texts.append(it.value());
    return QStringLiteral("texts [%1], %2 sessions").arg(texts.join(QStringLiteral("; "))).arg(shown.sessions.size());
}

QString statusText(const cloud::SyncStatus& status)
{
    if (status.is(cloud::SyncStatus::Case::idle))
        return QStringLiteral("synced");
    if (status.is(cloud::SyncStatus::Case::error))
        return QStringLiteral("error \"%1\"").arg(status.errorText());
    if (status.is(cloud::SyncStatus::Case::unavailable))
        return QStringLiteral("unavailable \"%1\"").arg(status.reason());
    return QStringLiteral("busy or off");
}

// Words enough to pass the library's minimum, the same for a seed; `own`
// in sixteen of them are words of their own (a large text that stays large
// once compressed).
QString wordsOf(const QString& seed, int count, int own = 1)
{
    static const QStringList pool{QStringLiteral("harbour"), QStringLiteral("tide"),   QStringLiteral("lantern"),
                                  QStringLiteral("meadow"),  QStringLiteral("copper"), QStringLiteral("willow"),
                                  QStringLiteral("ember"),   QStringLiteral("quartz"), QStringLiteral("falcon"),
                                  QStringLiteral("river"),   QStringLiteral("saddle"), QStringLiteral("thistle")};
    QStringList words{seed};
    quint32 state = qHash(seed) | 1u;
    for (int i = 1; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        words.append(int(state >> 28) < own ? QStringLiteral("w%1").arg(state >> 4, 0, 36)
                                            : pool.at(int(state >> 20) % pool.size()));
    }
    return words.join(u' ');
}

// The processes whose command line names `home`: an instance, or anything
// it started, still running.
int processesOf(const QString& home)
{
    const QByteArray needle = QStringLiteral("--home=%1").arg(home).toUtf8();
    int found = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.toInt() <= 0)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            ++found;
    }
    return found;
}

class RealSyncTool : public ::testing::Test {
protected:
    // How long anything the tool does here may go without moving on a quiet
    // machine; a wait fails once that much of a quiet machine's time
    // (WorkClock) passed with nothing it looks at changing.
    static constexpr std::chrono::milliseconds kQuietStall = std::chrono::seconds(60);

    void SetUp() override
    {
        binary_ = QStandardPaths::findExecutable(QStringLiteral("syncthing"));
        ASSERT_FALSE(binary_.isEmpty()) << "syncthing is not installed: scripts/install-deps installs Debian's package";
        for (int i = 0; i < 3; ++i) {
            clocks_.push_back(std::make_unique<ManualClock>(1'750'000'000.0 + 7.5 * i));
            homes_.push_back(std::make_unique<FolderHome>(
                *clocks_.back(),
                QStringLiteral("%1-0000-4000-8000-000000000000").arg(QString(QChar(u'a' + i)).repeated(8))));
            tools_.push_back(std::make_unique<ToolInstance>(binary_));
            ASSERT_FALSE(tools_.back()->deviceId().isEmpty()) << "syncthing gave no device id";
        }
        for (int i = 0; i < 3; ++i)
            tools_[size_t(i)]->writeConfig(homes_[size_t(i)]->folder(), peers());
        for (auto& tool : tools_)
            tool->start();
        waitFor(
            "every instance connected to the other two",
            [&] {
                return std::all_of(tools_.begin(), tools_.end(),
                                   [](auto& tool) { return tool->connectedPeers() == 2; });
            },
            [&] { return connections(); });
    }

    void TearDown() override
    {
        for (auto& tool : tools_) {
            tool->stop();
            EXPECT_EQ(processesOf(tool->home()), 0)
                << "a process of the instance in " << qPrintable(tool->home()) << " still runs";
        }
        if (HasFailure()) {
            for (size_t i = 0; i < tools_.size(); ++i) {
                QFile log(tools_[i]->logFile());
                if (log.open(QIODevice::ReadOnly))
                    std::fprintf(stderr, "--- syncthing %zu, last lines:\n%s\n", i,
                                 log.readAll().right(3000).constData());
            }
        }
        homes_.clear();
    }

    // Each instance's connected peers, "2 2 1": a wait for connections moves
    // on with them.
    QString connections()
    {
        QStringList counts;
        for (auto& tool : tools_)
            counts << QString::number(tool->connectedPeers());
        return counts.join(u' ');
    }

    std::vector<ToolInstance*> peers()
    {
        std::vector<ToolInstance*> all;
        for (auto& tool : tools_)
            all.push_back(tool.get());
        return all;
    }
    FolderHome& home(int i) { return *homes_.at(size_t(i)); }
    ToolInstance& tool(int i) { return *tools_.at(size_t(i)); }

    // Waits until `condition` holds, looking again whenever an instance
    // reports something (or a second passes). What `seen` tells is the
    // wait's progress: each change of it starts the bound anew, so a slow
    // machine that moves on is waited for. Once kQuietStall of a quiet
    // machine's time passed without a change it fails with `what` and what
    // `seen` tells, and throws to end the test.
    void waitFor(const char* what, const std::function<bool()>& condition, const std::function<QString()>& seen = {})
    {
        WorkClock stalled;
        QElapsedTimer waited;
        waited.start();
        QString last = seen ? seen() : QString();
        size_t next = 0;
        while (!condition()) {
            if (seen) {
                if (QString now = seen(); now != last) {
                    last = std::move(now);
                    stalled.restart();
                }
            }
            if (stalled.passed(kQuietStall)) {
                ADD_FAILURE() << "waited " << waited.elapsed() / 1000 << " s for " << what << ", nothing moving for "
                              << kQuietStall.count() / 1000 << " s of a quiet machine's time"
                              << (seen ? qPrintable(QStringLiteral(": ") + seen()) : "");
                throw std::runtime_error(what);
            }
            tools_[next++ % tools_.size()]->awaitEvents(1);
            FolderHome::settle();
        }
    }

    // The tool has carried every file each copy of `which` changed to the
    // others of them: the copies hold the same files, and the tool says so
    // too. Its word alone is not enough: under load it can say "in sync"
    // before a scan it was asked for has run (or after it refused one), and
    // a computer joining then finds a copy without the account the first
    // one started, starts one of its own, and both stop at "another
    // account". A scan is asked for again while the copies still differ.
    void toolCarriesEverything(const std::vector<int>& which = {0, 1, 2})
    {
        std::vector<ToolInstance*> those;
        for (int i : which) {
            tool(i).scan();
            those.push_back(&tool(i));
        }
        QStringList differing;
        waitFor(
            "the tool to carry every file",
            [&] {
                const QMap<QString, QByteArray> first = contentsOf(home(which.front()).folder());
                differing.clear();
                for (int i : which) {
                    const QMap<QString, QByteArray> other = contentsOf(home(i).folder());
                    for (const QString& path : first.keys() + other.keys()) {
                        if (first.value(path) != other.value(path) && !differing.contains(path))
                            differing.append(path);
                    }
                }
                const bool toolSaysSo =
                    std::all_of(those.begin(), those.end(), [&](ToolInstance* t) { return t->inSync(those); });
                if (toolSaysSo && !differing.isEmpty()) {
                    for (ToolInstance* t : those)
                        t->scan();
                }
                return toolSaysSo && differing.isEmpty();
            },
            [&] { return QStringLiteral("the copies differ in ") + differing.join(QStringLiteral(", ")); });
    }

    // Each finished file of a copy by its path, with a digest of its bytes
    // (the tool's own files and those still on their way left out).
    static QMap<QString, QByteArray> contentsOf(const QString& root)
    {
        QMap<QString, QByteArray> contents;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            if (relative.startsWith(QLatin1Char('.')) || it.fileName().startsWith(QLatin1Char('.'))
                || it.fileName().startsWith(QLatin1Char('~')))
                continue;
            QFile file(path);
            contents.insert(relative, file.open(QIODevice::ReadOnly)
                                          ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArrayLiteral("unreadable"));
        }
        return contents;
    }

    Shown shownBy(int i)
    {
        Shown shown;
        FolderHome& h = home(i);
        for (const CustomText& text : h.library->entries()) {
            if (text.isDeleted())
                continue;
            const QString words = h.library->cleanedText(text.id).value_or(QStringLiteral("?"));
            shown.texts.insert(
                text.id, text.name + QStringLiteral(" | ")
                             + QString::fromLatin1(
                                 QCryptographicHash::hash(words.toUtf8(), QCryptographicHash::Sha1).toHex().left(10))
                             + QStringLiteral(" ") + words.left(24));
        }
        for (const QUuid& id : h.sessionIds())
            shown.sessions.append(id.toString());
        shown.sessions.sort();
        return shown;
    }

    // Sync Now on each computer in `which`, the tool carrying what it
    // wrote, until they show the same and say "synced".
    void syncUntilTheyAgree(const std::vector<int>& which = {0, 1, 2})
    {
        const auto report = [&] {
            QString text;
            for (int i : which)
                text += QStringLiteral("\n  %1 (sessions %2, texts %3): %4")
                            .arg(QChar(u'A' + i))
                            .arg(statusText(home(i).sessions->status()), statusText(home(i).texts->status()),
                                 describe(shownBy(i)));
            return text;
        };
        // Each round that changes what the computers show is progress.
        WorkClock stalled;
        QString last = report();
        for (;;) {
            for (int i : which)
                home(i).syncNow();
            toolCarriesEverything(which);
            for (int i : which)
                home(i).syncNow();
            bool agree = true;
            for (int i : which) {
                agree = agree && shownBy(i) == shownBy(which.front())
                        && home(i).sessions->status().is(cloud::SyncStatus::Case::idle)
                        && home(i).texts->status().is(cloud::SyncStatus::Case::idle);
            }
            if (agree)
                return;
            if (QString now = report(); now != last) {
                last = std::move(now);
                stalled.restart();
            } else if (stalled.passed(kQuietStall)) {
                ADD_FAILURE() << "the computers never agreed:" << qPrintable(last);
                throw std::runtime_error("no agreement");
            }
        }
    }

    // A computer takes up the folder its tool keeps and switches sync on.
    void join(int i)
    {
        home(i).chooseFolder();
        home(i).switchOn();
    }

    // The id of the live text named `name` on computer `i`.
    QString textNamed(int i, const QString& name)
    {
        for (const CustomText& text : home(i).library->entries()) {
            if (!text.isDeleted() && text.name == name)
                return text.id;
        }
        return {};
    }
    QString wordsAt(int i, const QString& id) { return home(i).library->cleanedText(id).value_or(QString()); }

    QString binary_;
    std::vector<std::unique_ptr<ManualClock>> clocks_;
    std::vector<std::unique_ptr<FolderHome>> homes_;
    std::vector<std::unique_ptr<ToolInstance>> tools_;
};

// A shipped sample the user edited keeps the edit when a fresh computer,
// which seeds the sample anew at its own later time, joins: the shipped
// copy carries the lowest stamp.
TEST_F(RealSyncTool, AnEditedSampleKeepsItsEditWhenAComputerJoins)
{
    const QString title = QStringLiteral("English Travel Phrasebook");
    for (int i : {0, 1}) {
        home(i).library->seedBuiltInTexts(QStringLiteral("en"));
        FolderHome::settle();
    }
    const QString id = textNamed(0, title);
    ASSERT_FALSE(id.isEmpty()) << "no built-in " << qPrintable(title);
    join(0);
    toolCarriesEverything();
    join(1);
    syncUntilTheyAgree({0, 1});

    const QString edited = wordsOf(QStringLiteral("phrasebook"), 80);
    home(0).changeLibrary([&](CustomTextStore& library) { library.saveCleanedText(id, edited); });
    syncUntilTheyAgree({0, 1});
    ASSERT_EQ(wordsAt(1, id), edited);

    // A day later a new computer is set up: the app seeds its samples.
    clocks_[2]->advance(86'400);
    home(2).library->seedBuiltInTexts(QStringLiteral("en"));
    FolderHome::settle();
    toolCarriesEverything();
    join(2);
    syncUntilTheyAgree();
    for (int i : {0, 1, 2})
        EXPECT_TRUE(wordsAt(i, id) == edited)
            << "computer " << char('A' + i) << " lost the edit of the sample: it holds \""
            << qPrintable(wordsAt(i, id).left(40)) << "…\"";
}

// A 1.5 MB text on its way through a slow link while Sync Now runs on the
// computer it goes to: the texts and the deletion that arrived whole are
// taken in, no error is shown, and the large text is taken once it lands.
TEST_F(RealSyncTool, ALargeTextOnItsWayHoldsNothingBack)
{
    join(0);
    toolCarriesEverything();
    join(1);
    join(2);
    home(0).changeLibrary([](CustomTextStore& library) {
        library.commitImport(
            CustomTextStore::prepareTextImport(QStringLiteral("Old"), wordsOf(QStringLiteral("old"), 80)));
    });
    syncUntilTheyAgree();
    const QString old = textNamed(2, QStringLiteral("Old"));
    ASSERT_FALSE(old.isEmpty());

    // C receives slowly: the large text's asset (some 700 KiB) stays on its
    // way for minutes, however long a loaded machine takes to bring the rest.
    tool(2).limitReceiving(5);
    home(0).changeLibrary([&](CustomTextStore& library) {
        library.commitImport(
            CustomTextStore::prepareTextImport(QStringLiteral("Large"), wordsOf(QStringLiteral("large"), 200'000, 16)));
        library.commitImport(
            CustomTextStore::prepareTextImport(QStringLiteral("Harbour"), wordsOf(QStringLiteral("harbour"), 80)));
        library.deleteText(old);
    });
    home(0).syncNow();
    tool(0).scan();
    // Once everything but the large text's assets is in C's copy, the
    // tool's temporary file beside each of those, C's link is paused: they
    // stay half there for as long as the test looks.
    const QString copyA = home(0).folder();
    const QString copyC = home(2).folder();
    const auto filesOf = [](const QString& root) {
        QMap<QString, qint64> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            if (!relative.startsWith(QLatin1Char('.')) && !it.fileName().startsWith(QLatin1Char('.')))
                files.insert(relative, it.fileInfo().size());
        }
        return files;
    };
    QStringList onItsWay;
    QStringList lastMissing;
    waitFor(
        "every file but the large text's in C's copy, those on their way",
        [&] {
            const QMap<QString, qint64> a = filesOf(copyA);
            const QMap<QString, qint64> c = filesOf(copyC);
            QStringList missing;
            for (auto it = a.cbegin(); it != a.cend(); ++it) {
                if (c.value(it.key(), -1) != it.value())
                    missing.append(it.key());
            }
            lastMissing = missing;
            if (missing.isEmpty())
                return false;
            for (const QString& path : missing) {
                const QFileInfo info(QDir(copyC).filePath(path));
                // The small texts' files travel beside the large one's and may
                // still be on their way too: wait for them.
                if (!path.contains(QStringLiteral("/assets/")) || a.value(path) < 64 * 1024)
                    return false;
                if (!QFileInfo::exists(
                        info.dir().filePath(QStringLiteral(".syncthing.") + info.fileName() + QStringLiteral(".tmp"))))
                    return false;
            }
            onItsWay = missing;
            return true;
        },
        [&] {
            return QStringLiteral("missing in C's copy: ") + lastMissing.join(QStringLiteral(", "))
                   + QStringLiteral("; C's hidden files: ")
                   + QDir(copyC).entryList(QDir::Hidden | QDir::Files).join(u' ');
        });
    tool(2).pauseAll();

    // Sync Now, then a launch, while the asset is half there.
    home(2).syncNow();
    EXPECT_FALSE(home(2).texts->status().is(cloud::SyncStatus::Case::error))
        << "C shows " << qPrintable(statusText(home(2).texts->status())) << " while a file is on its way";
    EXPECT_FALSE(textNamed(2, QStringLiteral("Harbour")).isEmpty()) << "the text that arrived whole is held back";
    EXPECT_TRUE(textNamed(2, QStringLiteral("Old")).isEmpty()) << "the deletion that arrived is held back";
    home(2).relaunch();
    EXPECT_FALSE(home(2).texts->status().is(cloud::SyncStatus::Case::error))
        << "C shows " << qPrintable(statusText(home(2).texts->status())) << " at a launch while a file is on its way";
    EXPECT_FALSE(textNamed(2, QStringLiteral("Harbour")).isEmpty());

    tool(2).resumeAll();
    tool(2).limitReceiving(0);
    syncUntilTheyAgree();
    EXPECT_FALSE(textNamed(2, QStringLiteral("Large")).isEmpty());
}

// Two computers change the same text and the history while one is cut off
// from the tool; once it is back, every computer holds the same.
TEST_F(RealSyncTool, CrossingOfflineEditsEndTheSameEverywhere)
{
    join(0);
    toolCarriesEverything();
    join(1);
    join(2);
    home(0).changeLibrary([](CustomTextStore& library) {
        library.commitImport(
            CustomTextStore::prepareTextImport(QStringLiteral("Tide"), wordsOf(QStringLiteral("tide"), 80)));
    });
    home(1).typeSession();
    syncUntilTheyAgree();
    const QString id = textNamed(1, QStringLiteral("Tide"));
    ASSERT_FALSE(id.isEmpty());

    tool(1).pauseAll();
    waitFor(
        "B cut off", [&] { return tool(1).connectedPeers() == 0; }, [&] { return connections(); });
    home(0).changeLibrary([&](CustomTextStore& library) { library.rename(id, QStringLiteral("Harbour")); });
    home(0).typeSession();
    home(1).changeLibrary(
        [&](CustomTextStore& library) { library.saveCleanedText(id, wordsOf(QStringLiteral("edited"), 80)); });
    home(1).typeSession();
    home(1).deleteSession(home(1).sessionIds().values().first());
    home(0).syncNow();
    home(1).syncNow();
    toolCarriesEverything({0, 2});

    tool(1).resumeAll();
    waitFor(
        "B back", [&] { return tool(1).connectedPeers() == 2; }, [&] { return connections(); });
    syncUntilTheyAgree();
    EXPECT_EQ(home(0).sessionIds().size(), 2);
}

// The same crossing: the rename made on one computer and the new words
// made on the other both survive: a text's name and words are ordered
// apart.
TEST_F(RealSyncTool, ACrossingRenameAndEditBothSurvive)
{
    join(0);
    toolCarriesEverything();
    join(1);
    join(2);
    home(0).changeLibrary([](CustomTextStore& library) {
        library.commitImport(
            CustomTextStore::prepareTextImport(QStringLiteral("Tide"), wordsOf(QStringLiteral("tide"), 80)));
    });
    syncUntilTheyAgree();
    const QString id = textNamed(1, QStringLiteral("Tide"));
    ASSERT_FALSE(id.isEmpty());

    tool(1).pauseAll();
    waitFor(
        "B cut off", [&] { return tool(1).connectedPeers() == 0; }, [&] { return connections(); });
    home(0).changeLibrary([&](CustomTextStore& library) { library.rename(id, QStringLiteral("Harbour")); });
    const QString edited = wordsOf(QStringLiteral("edited"), 80);
    home(1).changeLibrary([&](CustomTextStore& library) { library.saveCleanedText(id, edited); });
    home(0).syncNow();
    home(1).syncNow();
    tool(1).resumeAll();
    syncUntilTheyAgree();
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(textNamed(i, QStringLiteral("Harbour")) == id)
            << "computer " << char('A' + i) << " lost the rename";
        EXPECT_TRUE(wordsAt(i, id) == edited) << "computer " << char('A' + i) << " lost the new words: it holds \""
                                              << qPrintable(wordsAt(i, id).left(40)) << "…\"";
    }
}

// Two computers cut off from each other each set the folder up as the first:
// the tool keeps one account.json and a conflict copy of the other. They
// settle into one account with sync on, each holding what the other made,
// and a third computer joins them.
TEST_F(RealSyncTool, TwoComputersThatEachStartedTheFolderSettleIntoOneAccount)
{
    tool(0).pauseAll();
    tool(1).pauseAll();
    waitFor(
        "A and B cut off", [&] { return tool(0).connectedPeers() == 0 && tool(1).connectedPeers() == 0; },
        [&] { return connections(); });
    join(0);
    join(1);
    home(0).changeLibrary([](CustomTextStore& library) {
        library.commitImport(
            CustomTextStore::prepareTextImport(QStringLiteral("Tide"), wordsOf(QStringLiteral("tide"), 80)));
    });
    home(1).typeSession();
    home(0).syncNow();
    home(1).syncNow();

    tool(0).resumeAll();
    tool(1).resumeAll();
    waitFor(
        "A and B back", [&] { return tool(0).connectedPeers() == 2 && tool(1).connectedPeers() == 2; },
        [&] { return connections(); });
    syncUntilTheyAgree({0, 1});
    join(2);
    syncUntilTheyAgree();
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(home(i).defaults.boolean(QStringLiteral("iCloudSyncEnabled")))
            << "computer " << char('A' + i) << " switched sync off";
        EXPECT_FALSE(textNamed(i, QStringLiteral("Tide")).isEmpty()) << "computer " << char('A' + i);
        EXPECT_EQ(home(i).sessionIds().size(), 1) << "computer " << char('A' + i);
    }
}

}  // namespace
}  // namespace tavlo::test
