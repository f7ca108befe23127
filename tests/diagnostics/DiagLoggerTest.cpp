// The live diagnostic log: its lines, file, rotation, start and stop, and
// the saved report, with a fake window and save dialog.
#include "DiagTestSupport.h"

#include "platform/RevealFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <thread>
#include <vector>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Keeps the lines it was built with apart from those that came later, which is how the tests tell
// a seeded line from one delivered live.
struct FakeView final : DiagnosticLogView {
    explicit FakeView(DiagnosticLogger& l, QStringList lines) : logger(&l), seeded(std::move(lines)) {}
    void appendToLogView(const QString& text) override
    {
        appended.append(text);
        appendedOn = QThread::currentThread();
    }
    QString logViewText() const override { return text; }
    void bringToFront() override { ++fronts; }
    void closeLogView() override
    {
        closed = true;
        // Tells the logger of its closing, as a closed window does. cancelWindow() closes the view
        // too, so this call comes back into the logger before cancelWindow() has returned.
        logger->windowWillClose(this);
    }

    DiagnosticLogger* logger;
    QStringList seeded;
    QStringList appended;
    QThread* appendedOn = nullptr;
    QString text;
    int fronts = 0;
    bool closed = false;
};

struct FakeMaker final : DiagnosticLogWindowMaker {
    DiagnosticLogView* makeLogWindow(DiagnosticLogger& logger, const QStringList& lines) override
    {
        views.push_back(std::make_unique<FakeView>(logger, lines));
        return views.back().get();
    }
    FakeView* last() const { return views.empty() ? nullptr : views.back().get(); }
    // The maker owns the views and keeps closed ones, so a test can read a view after its logger
    // is gone. References to a view stay good as the vector grows, since only the pointers move.
    std::vector<std::unique_ptr<FakeView>> views;
};

struct FakeChooser final : SaveLocationChooser {
    std::optional<QString> chooseSaveLocation(const QString& proposedName, const QString& message) override
    {
        asked.append(proposedName + QLatin1Char('|') + message);
        return answer;
    }
    std::optional<QString> answer;
    QStringList asked;
};

const QString kHeader = QStringLiteral("====\nHEADER\n====\n");

// A logger and a recorder that mirror into it, in one temporary data
// folder, on one manual clock.
struct LoggerFixture : RecorderFixture {
    // Each knows the other from the start; the logger goes first.
    struct Pair {
        // Members are built in declaration order: the recorder is handed the address of a logger
        // that is not built yet, so its constructor may keep that pointer but not call through it.
        // The logger then gets a finished recorder.
        explicit Pair(LoggerFixture& f)
            : recorder(f.recorderDependencies(&logger)), logger(f.loggerDependencies(&recorder))
        {
        }
        DiagnosticRecorder recorder;
        DiagnosticLogger logger;
    };

    // Maker and chooser are declared before the pair so that they outlive the logger that points
    // to them.
    FakeMaker maker;
    FakeChooser chooser;
    std::unique_ptr<Pair> pair = std::make_unique<Pair>(*this);
    // Shortcuts into the pair, both dangling once pair.reset() has run. They hide the base
    // fixture's members of the same names.
    DiagnosticRecorder* recorder = &pair->recorder;
    DiagnosticLogger* logger = &pair->logger;

    LoggerFixture()
    {
        logger->setWindowMaker(&maker);
        logger->setSaveLocationChooser(&chooser);
    }

    DiagnosticRecorder::Dependencies recorderDependencies(DiagnosticLogger* mirror)
    {
        // The name must be qualified: plain logger is this class's own pointer, which is not set
        // until the pair is built. The assignment comes before dependencies(), which has no
        // parameter to pass the mirror in.
        RecorderFixture::logger = mirror;
        return dependencies();
    }

    DiagnosticLogger::Dependencies loggerDependencies(DiagnosticRecorder* journal)
    {
        DiagnosticLogger::Dependencies d;
        d.folder = [this] { return dataFolder(); };
        d.clock = &clock;
        d.recorder = journal;
        d.systemHeader = [] { return kHeader; };
        d.homePath = QStringLiteral("/home/alice");
        d.userName = QStringLiteral("alice");
        return d;
    }

    QString dataFolder() const { return root.filePath(QStringLiteral("data")); }
    QString logFile() const { return dataFolder() + QStringLiteral("/Tavlo-Diagnostic-Log.txt"); }
    QString oldLogFile() const { return dataFolder() + QStringLiteral("/Tavlo-Diagnostic-Log.old.txt"); }
    void deliver() { QCoreApplication::processEvents(); }
};

}  // namespace

TEST(DiagLogger, WhileOffALineGoesNowhere)
{
    LoggerFixture f;
    f.logger->log(QStringLiteral("hello"));
    f.recorder->recordEvent(QStringLiteral("session"), QStringLiteral("start"));
    f.deliver();
    EXPECT_FALSE(f.logger->isActive());
    EXPECT_TRUE(f.logger->logLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.logFile()));
    EXPECT_TRUE(f.maker.views.empty());
}

TEST(DiagLogger, AStartSeedsTheWindowButWritesOnlyTheHeaderAndLiveLinesToTheFile)
{
    LoggerFixture f;
    // Recorded at 10:15:02, before the start, so it belongs to today's part. The clock then moves
    // on 10 s, and the start at 10:15:12 becomes the zero of the live offsets.
    f.recorder->recordEvent(QStringLiteral("app"), QStringLiteral("launch"),
                            {{QStringLiteral("version"), QStringLiteral("1.1.5")}});
    f.clock.advance(10);
    f.logger->startLiveLog();
    // Logged before the window exists: the window is built with it, and it
    // does not come a second time.
    f.logger->log(QStringLiteral("early"));
    f.deliver();

    ASSERT_EQ(f.maker.views.size(), 1u);
    // The event from before the start shows up between the two markers here; the file checked at
    // the end holds neither it nor the markers.
    const QStringList seeded{kHeader, DiagnosticLogger::todayMarker(),
                             QStringLiteral("[10:15:02] [app]      launch        version=1.1.5"),
                             DiagnosticLogger::liveMarker(), QStringLiteral("[+0.000s] early")};
    EXPECT_EQ(f.maker.last()->seeded, seeded);
    EXPECT_TRUE(f.maker.last()->appended.isEmpty());
    EXPECT_EQ(modeOf(f.logFile()), 0600u);

    f.clock.advance(2.5);
    f.logger->log(QStringLiteral("opened /home/alice/notes.txt"));
    f.recorder->recordEvent(QStringLiteral("session"), QStringLiteral("start"));
    f.deliver();
    // 2.5 s after the start the clock stands at 10:15:14.5, shown as +2.500s and, cut to whole
    // seconds, as 10:15:14. The mirrored event keeps its own stamp behind the live one, and the
    // padding after its name stays although no details follow.
    const QStringList live{QStringLiteral("[+2.500s] opened /home/~user/notes.txt\n"),
                           QStringLiteral("[+2.500s] [10:15:14] [session]  start         \n")};
    EXPECT_EQ(f.maker.last()->appended, live);
    // Stored lines have no line feed, while the text sent to the view ends in one.
    EXPECT_EQ(f.logger->logLines().mid(seeded.size()), (QStringList{live[0].chopped(1), live[1].chopped(1)}));
    EXPECT_EQ(QString::fromUtf8(readAll(f.logFile())),
              kHeader + QStringLiteral("\n[+0.000s] early\n") + live[0] + live[1]);
}

TEST(DiagLogger, TheMaskHidesTheUsersOwnHomeOnly)
{
    LoggerFixture f;
    struct Case {
        const char* text;
        const char* masked;
    };
    // The name must match as a whole path part: "/home/alice" at the end of the text is masked,
    // "/home/alicebob" is not. "/Users/alice" is masked as well, though the home path given is
    // /home/alice.
    const Case cases[] = {
        {"/home/alice/x", "/home/~user/x"},   {"cd /home/alice", "cd /home/~user"},
        {"/Users/alice/x", "/Users/~user/x"}, {"/home/bob/x", "/home/bob/x"},
        {"/Users/bob/x", "/Users/bob/x"},     {"/home/alicebob/x", "/home/alicebob/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.logger->mask(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

TEST(DiagLogger, TheLineThatReachesTheLimitStaysInTheOldFileAndTheNewOneHasNoHeader)
{
    LoggerFixture f;
    ASSERT_TRUE(QDir().mkpath(f.dataFolder()));
    // The old file exists already, so the rotation has to replace it; QFile::rename() by itself
    // refuses an existing target.
    writeFile(f.oldLogFile(), "an older rotation");
    f.logger->startLiveLog();
    // Header and its line feed, then "[+0.000s] " + message + line feed:
    // exactly the limit.
    const qsizetype headerBytes = kHeader.toUtf8().size() + 1;
    // kHeader has 17 bytes, so headerBytes is 18. The 11 are the ten characters of "[+0.000s] "
    // and one line feed. The message is thus kRotateBytes - 29 long, and 18 + 10 + (kRotateBytes -
    // 29) + 1 gives kRotateBytes.
    const QString big(DiagnosticLogger::kRotateBytes - headerBytes - 11, QLatin1Char('x'));
    f.logger->log(big);
    f.logger->log(QStringLiteral("next"));

    const QByteArray old = readAll(f.oldLogFile());
    // Reaching the limit is enough, without passing it, for "next" to go into a new file.
    EXPECT_EQ(old.size(), DiagnosticLogger::kRotateBytes);
    EXPECT_TRUE(old.startsWith(kHeader.toUtf8()));
    EXPECT_TRUE(old.endsWith("xxx\n"));
    EXPECT_EQ(readAll(f.logFile()), QByteArrayLiteral("[+0.000s] next\n"));
    EXPECT_EQ(modeOf(f.logFile()), 0600u);
    // The window keeps every line.
    EXPECT_EQ(f.logger->logLines().last(), QStringLiteral("[+0.000s] next"));
}

TEST(DiagLogger, StartingWhileOnOnlyBringsTheWindowForward)
{
    LoggerFixture f;
    f.logger->startLiveLog();
    f.deliver();
    f.logger->log(QStringLiteral("kept"));
    f.logger->startLiveLog();
    f.deliver();
    ASSERT_EQ(f.maker.views.size(), 1u);
    // The one call comes from the second start: the first leaves fronting to the maker, and this
    // fake maker does not do it.
    EXPECT_EQ(f.maker.last()->fronts, 1);
    EXPECT_EQ(f.logger->logLines().last(), QStringLiteral("[+0.000s] kept"));
    EXPECT_TRUE(readAll(f.logFile()).endsWith("kept\n"));
}

// Lines come from any thread; the window is shown on the GUI thread, and a
// line on its way when the logger goes is dropped with it.
TEST(DiagLogger, AWorkersLineReachesTheWindowOnTheGuiThreadWhileTheLoggerLives)
{
    LoggerFixture f;
    f.logger->startLiveLog();
    f.deliver();
    FakeView& view = *f.maker.last();

    // join() returns after log() has finished, so a view that is still empty shows that the line
    // is waiting for the event loop and was not appended from the worker.
    std::thread([&] { f.logger->log(QStringLiteral("from a worker")); }).join();
    EXPECT_TRUE(view.appended.isEmpty()) << "shown before the GUI thread's turn";
    f.deliver();
    EXPECT_EQ(view.appended, QStringList{QStringLiteral("[+0.000s] from a worker\n")});
    EXPECT_EQ(view.appendedOn, QThread::currentThread());

    std::thread([&] { f.logger->log(QStringLiteral("on its way")); }).join();
    // Destroys the logger while the line is still queued. The view belongs to the maker and
    // survives, so it can show whether the line came anyway. f.logger must not be used from here
    // on.
    f.pair.reset();
    f.deliver();
    EXPECT_EQ(view.appended.size(), 1) << "a line reached the window of a logger that is gone";
}

TEST(DiagLogger, CancelAndClosingTheWindowBothEndTheLiveLog)
{
    struct Case {
        const char* name;
        std::function<void(LoggerFixture&)> end;
    };
    const Case cases[] = {
        {"cancel", [](LoggerFixture& f) { f.logger->cancelWindow(); }},
        {"title bar", [](LoggerFixture& f) { f.maker.last()->closeLogView(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerFixture f;
        f.logger->startLiveLog();
        f.deliver();
        f.logger->log(QStringLiteral("before"));
        c.end(f);
        // There is no deliver() before these checks: the view must be closed and the logger
        // inactive by the time the ending call returns.
        EXPECT_TRUE(f.maker.last()->closed);
        EXPECT_FALSE(f.logger->isActive());

        f.logger->log(QStringLiteral("after"));
        f.deliver();
        EXPECT_EQ(f.logger->logLines().last(), QStringLiteral("[+0.000s] before"));
        EXPECT_FALSE(readAll(f.logFile()).contains("after"));
        EXPECT_FALSE(f.logger->copyAllLog());

        // A new start: lines emptied, file made anew, a new window.
        f.logger->startLiveLog();
        f.deliver();
        // Two, because the maker keeps the closed first view; last() now gives the new one.
        EXPECT_EQ(f.maker.views.size(), 2u);
        EXPECT_EQ(f.logger->logLines().first(), kHeader);
        EXPECT_FALSE(f.logger->logLines().join(QString()).contains(QStringLiteral("before")));
        EXPECT_EQ(QString::fromUtf8(readAll(f.logFile())), kHeader + QLatin1Char('\n'));
    }
}

TEST(DiagLogger, TheReportIsWrittenWhereChosenAndNothingWhenCancelled)
{
    LoggerFixture f;
    DiagnosticSnapshot::setProvider([] {
        DiagnosticSnapshot snapshot;
        snapshot.systemHeader = QStringLiteral("PROVIDED HEADER\n");
        snapshot.profileAndSettings = DiagnosticSnapshot::Rows{{QStringLiteral("Mode"), QStringLiteral("learn")}};
        return snapshot;
    });
    QStringList revealed;
    // The handler outlives this call and refers to a local list, so it must be cleared before the
    // list goes out of scope, as the test's last statement does.
    RevealFile::setHandler([&revealed](const QString& path) { revealed.append(path); });
    f.recorder->recordEvent(QStringLiteral("session"), QStringLiteral("start"));

    const QString target = f.root.filePath(QStringLiteral("out/report.txt"));
    f.chooser.answer = target;
    EXPECT_EQ(f.logger->saveDiagnosticsReport(QStringLiteral("Attach it"), true), target);
    EXPECT_EQ(f.chooser.asked, QStringList{QStringLiteral("Tavlo-Diagnostics-2025-03-01.txt|Attach it")});
    EXPECT_EQ(revealed, QStringList{target});
    const QString report = QString::fromUtf8(readAll(target));
    EXPECT_TRUE(report.startsWith(QStringLiteral("PROVIDED HEADER\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("[Profile & Settings]\n  Mode  learn\n")));
    // No live log was started. The event comes from the recorder and so has no offset in front of
    // its time.
    EXPECT_TRUE(report.contains(QStringLiteral("[10:15:02] [session]  start         \n")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("never what you typed.\n")));

    // Cancelled, or a place that cannot be written: nothing.
    QFile::remove(target);
    f.chooser.answer.reset();
    EXPECT_EQ(f.logger->saveDiagnosticsReport({}, true), std::nullopt);
    writeFile(f.root.filePath(QStringLiteral("blocker")), "file");
    // "blocker" is a regular file, so no folder of that name can be made and the write fails
    // whatever the user's permissions.
    f.chooser.answer = f.root.filePath(QStringLiteral("blocker/report.txt"));
    EXPECT_EQ(f.logger->saveDiagnosticsReport({}, true), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(revealed.size(), 1);
    RevealFile::setHandler({});
}

TEST(DiagLogger, LineColoursFollowTheFirstRuleThatHolds)
{
    struct Case {
        const char* line;
        LogLineColor color;
    };
    // Where two rules fit, the earlier wins: "[PASS] with an error" is green, not red, and "[SKIP]
    // warning too" is orange, not grey. "errors=0", in capitals or not, does not count as an
    // error. "[SKIP]" counts only at the start, so "[+0.1s] [SKIP] x" is plain, while "failed" is
    // found further in. A separator needs a run of five "=" and nothing but "=" and blanks: "====
    // ====" has eight but no such run, so it is plain.
    const Case cases[] = {
        {"[pass] layout loaded", LogLineColor::green},
        {"save: Success", LogLineColor::green},
        {"✅ done", LogLineColor::green},
        {"[PASS] with an error", LogLineColor::green},
        {"refresh ok, ERRORS=0", LogLineColor::plain},
        {"refresh ok, errors=0", LogLineColor::plain},
        {"an Error here", LogLineColor::red},
        {"[+1.0s] save failed", LogLineColor::red},
        {"[FAIL] x", LogLineColor::red},
        {"❌ x", LogLineColor::red},
        {"Warning: low", LogLineColor::orange},
        {"⚠️ careful", LogLineColor::orange},
        {"[SKIP] warning too", LogLineColor::orange},
        {"[SKIP] celebration", LogLineColor::grey},
        {"[+0.1s] [SKIP] x", LogLineColor::plain},
        {"==========  ==========", LogLineColor::cyan},
        {" \t=====\t", LogLineColor::cyan},
        {"=====Word", LogLineColor::plain},
        {"========== SESSION END ==========", LogLineColor::plain},
        {"==== ====", LogLineColor::plain},
        {"plain line", LogLineColor::plain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiagnosticLogger::logLineColor(QString::fromUtf8(c.line)), c.color) << c.line;
}
