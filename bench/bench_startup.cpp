// Start-up: from starting the program to the main window's first frame
// showing the text and the keyboard, the resident set at that frame, the
// frames the untouched window paints in the second after it and when the
// last of them came, then the first keystroke's time to the typing area's
// next frame (the practice introduction a profile's first launch shows takes
// no typing: Return closes it first, so a second launch starts past it) and
// the resident set three seconds later. Then the resident set
// after a 60-second practice session typed through the app's key path and
// three seconds of its results screen.
//
// Each iteration starts this executable again with --one-start in a scratch
// home where only the tour was seen (or in a home an earlier launch filled), so the figures include what
// the user waits for: loading, linking, Qt's set-up and ours. --session adds
// the session (on the real clock, so one iteration takes over a minute).
// TAVLO_BENCH_TRACE=1 with --one-start lists the widgets that exist at the
// first frame and the widgets each later frame paints (2 adds the layout,
// resize and update events that lead to them), on stderr.
// For heaptrack: `bench_startup --one-start [--session] --exit-at-end` in a
// home whose defaults are those prepareHome writes ends the process at once
// after the last figure, so what heaptrack lists as leaked is what was live
// then.
#include "app/TavloApp.h"
#include "app/views/AppComposition.h"
#include "appmodel/AppViewModel.h"
#include "engine/OverlayRouter.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/TypingAreaView.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/NativeKeyMap.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "platform/BundleInfo.h"
#include "platform/FirstPaintGate.h"
#include "platform/FreedMemory.h"
#include "window/MainWindow.h"
#include "window/results/ResultsView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int kSettleMs = 3000;
constexpr int kSessionSeconds = 60;
// About 60 words a minute, with a wrong key now and then.
constexpr int kKeyIntervalMs = 200;
constexpr int kWrongKeyEvery = 29;

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void say(const char* what, double value)
{
    std::printf("%s %.3f\n", what, value);
    std::fflush(stdout);
}

// Watches paints: the first frame counts once the typing area has painted
// with its text and the keyboard has painted.
class FrameWatch : public QObject {
public:
    bool typingPainted = false;
    bool keyboardPainted = false;
    bool typingRepainted = false;
    bool resultsPainted = false;

    // Frames after the first: one burst of paint events delivered in one
    // event-loop turn is one frame.
    const QElapsedTimer* sinceMain = nullptr;
    bool countingFrames = false;
    int frames = 0;
    qint64 lastFrameMs = -1;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) {
            static const bool traceAll = qEnvironmentVariableIntValue("TAVLO_BENCH_TRACE") > 1;
            if (traceAll && countingFrames && object->isWidgetType()) {
                switch (event->type()) {
                case QEvent::Resize:
                case QEvent::Move:
                case QEvent::Show:
                case QEvent::Hide:
                case QEvent::FontChange:
                case QEvent::ApplicationFontChange:
                case QEvent::StyleChange:
                case QEvent::PaletteChange:
                case QEvent::ApplicationPaletteChange:
                case QEvent::LayoutRequest:
                case QEvent::ThemeChange:
                case QEvent::UpdateRequest:
                case QEvent::LanguageChange:
                case QEvent::Polish:
                    std::fprintf(stderr, "\n  %lld ms event %d to %s", static_cast<long long>(sinceMain->elapsed()),
                                 int(event->type()), object->metaObject()->className());
                    break;
                default:
                    break;
                }
            }
            return false;
        }
        if (countingFrames)
            noteFrame(object);
        if (auto* typing = qobject_cast<tavlo::TypingAreaView*>(object)) {
            typingView_ = typing;
            judgeAfterPaint();
        } else if (dynamic_cast<tavlo::ScaledKeyboardView*>(object)) {
            keyboardPainted = true;
            judgeAfterPaint();
        } else if (qobject_cast<tavlo::ResultsView*>(object)) {
            resultsPainted = true;
        }
        return false;
    }

    // Called once, as soon as the first frame with text and keyboard is done.
    std::function<void()> onFirstFrame;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != kJudge)
            return;
        judgePending_ = false;
        if (typingView_ && !typingView_->accessibleText().isEmpty()) {
            typingRepainted = typingPainted;
            typingPainted = true;
        }
        typingView_ = nullptr;
        if (typingPainted && keyboardPainted && onFirstFrame)
            std::exchange(onFirstFrame, nullptr)();
    }

private:
    static constexpr QEvent::Type kJudge = QEvent::User;

    // A paint is delivered before it runs: judge it when the frame is done,
    // ahead of any work queued meanwhile, which the frame did not wait for.
    void judgeAfterPaint()
    {
        if (judgePending_)
            return;
        judgePending_ = true;
        QCoreApplication::postEvent(this, new QEvent(kJudge), Qt::HighEventPriority);
    }

    void noteFrame(QObject* object)
    {
        static const bool trace = qEnvironmentVariableIntValue("TAVLO_BENCH_TRACE") != 0;
        if (!frameOpen_) {
            frameOpen_ = true;
            ++frames;
            lastFrameMs = sinceMain ? sinceMain->elapsed() : -1;
            QTimer::singleShot(0, this, [this] { frameOpen_ = false; });
            if (trace)
                std::fprintf(stderr, "\nframe %d at %lld ms:", frames, static_cast<long long>(lastFrameMs));
        }
        if (trace)
            std::fprintf(stderr, " %s", object->metaObject()->className());
    }

    bool frameOpen_ = false;
    bool judgePending_ = false;
    QPointer<tavlo::TypingAreaView> typingView_;
};

// A key as the window system delivers it: to the main window's QWindow,
// with the native code of the key, so it runs the app's own key path
// (monitor, lighting, click, the engine).
void sendNativeKey(tavlo::AppComposition& composition, std::optional<quint16> keyCode, int qtKey, const QString& text)
{
    const std::optional<quint32> evdev = keyCode ? tavlo::NativeKeyMap::evdevForKeyCode(*keyCode) : std::nullopt;
    const quint32 scanCode = evdev ? *evdev + 8 : 0;
    QWindow* window = composition.mainWindow().windowHandle();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, qtKey, Qt::NoModifier, scanCode, 0, 0, text);
        QCoreApplication::sendEvent(window, &event);
    }
}

// The layout's key for `character`.
void typeKey(tavlo::AppComposition& composition, const QString& character)
{
    constexpr quint16 kSpaceKeyCode = 49;
    const tavlo::KeyboardLayoutDefinition& layout =
        composition.app().sessionCoordinator()->keyboardViewModel().layout();
    const QSet<quint16> codes = character == u" " ? QSet<quint16>{kSpaceKeyCode} : layout.keyCodes({character});
    sendNativeKey(composition, codes.isEmpty() ? std::nullopt : std::optional<quint16>(*codes.begin()), Qt::Key_unknown,
                  character);
}

// Runs the event loop as exec() does, asleep while nothing is to be done,
// until `done` says so or `limitMs` has passed; says whether it was done.
// (processEvents with a time limit never sleeps: it would spin a core the
// app's pool threads need.)
bool runUntil(const std::function<bool()>& done, qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (clock.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(qint64 ms)
{
    runUntil([] { return false; }, ms);
}

// Runs the event loop until the window has painted no frame for a while.
void waitUntilStill(FrameWatch& watch)
{
    constexpr qint64 kStillMs = 300;
    constexpr qint64 kLimitMs = 3000;
    const bool wasCounting = std::exchange(watch.countingFrames, true);
    QElapsedTimer waiting;
    waiting.start();
    const int framesBefore = watch.frames;
    runUntil(
        [&] {
            const qint64 sinceFrame =
                watch.frames == framesBefore ? waiting.elapsed() : watch.sinceMain->elapsed() - watch.lastFrameMs;
            return sinceFrame >= kStillMs;
        },
        kLimitMs);
    watch.countingFrames = wasCounting;
}

// Types the session the first key started until its clock runs out and the
// results screen has painted; then the results stay up for the settling time.
bool typeSession(tavlo::AppComposition& composition, FrameWatch& watch)
{
    tavlo::TypingSessionViewModel& session = composition.app().sessionCoordinator()->sessionViewModel();
    int typed = 0;
    QTimer keys;
    keys.setInterval(kKeyIntervalMs);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (watch.resultsPainted)
            return;
        const std::optional<QString> expected = session.expectedCharacter();
        if (!expected)
            return;
        ++typed;
        QString key = *expected;
        if (typed % kWrongKeyEvery == 0)
            key = *expected == u"e" ? QStringLiteral("r") : QStringLiteral("e");
        typeKey(composition, key);
    });
    keys.start();
    runUntil([&] { return watch.resultsPainted; }, (kSessionSeconds + 30) * 1000);
    keys.stop();
    if (!watch.resultsPainted) {
        std::fprintf(stderr, "no results screen after %d keys\n", typed);
        return false;
    }
    say("results", static_cast<double>(residentKiB()));
    runFor(kSettleMs);
    say("session", static_cast<double>(residentKiB()));
    return true;
}

int oneStart(int argc, char** argv, bool withSession, bool exitAtEnd)
{
    // As the app's main() does first.
    tavlo::limitAllocatorArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("tavlo"));
    QApplication::setOrganizationName(QStringLiteral("Tavlo"));
    QApplication::setQuitOnLastWindowClosed(false);
    FrameWatch watch;
    application.installEventFilter(&watch);
    tavlo::FirstPaintGate::close();

    QElapsedTimer sinceMain;
    sinceMain.start();
    tavlo::AppComposition composition;
    if (withSession)
        composition.app().sessionCoordinator()->appViewModel()->setSelectedDuration(kSessionSeconds);
    say("composed", static_cast<double>(sinceMain.nsecsElapsed()) / 1e6);
    double paintedMs = -1;
    watch.onFirstFrame = [&] {
        paintedMs = static_cast<double>(sinceMain.nsecsElapsed()) / 1e6;
        say("painted", paintedMs);
        say("frame", static_cast<double>(residentKiB()));
    };
    composition.launch();
    if (!runUntil([&] { return paintedMs >= 0; }, 20000)) {
        std::fprintf(stderr, "no first frame: typing area %s, keyboard %s\n",
                     watch.typingPainted ? "painted" : "not painted",
                     watch.keyboardPainted ? "painted" : "not painted");
        return 2;
    }

    if (qEnvironmentVariableIntValue("TAVLO_BENCH_TRACE") != 0) {
        // What exists at the first frame: widgets by class, most first.
        QMap<QString, int> census;
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget* widget : widgets)
            ++census[QString::fromLatin1(widget->metaObject()->className())];
        QList<std::pair<int, QString>> ranked;
        for (auto it = census.cbegin(); it != census.cend(); ++it)
            ranked.append({it.value(), it.key()});
        std::sort(ranked.begin(), ranked.end(), std::greater<>());
        std::fprintf(stderr, "%lld widgets at the first frame:", static_cast<long long>(widgets.size()));
        for (const auto& [count, name] : ranked)
            std::fprintf(stderr, " %s %d", qPrintable(name), count);
        std::fprintf(stderr, "\n");
    }
    // The first second untouched: the frames the window paints on its own.
    watch.sinceMain = &sinceMain;
    watch.countingFrames = true;
    runFor(1000);
    watch.countingFrames = false;
    say("repaints", watch.frames);
    // From the first frame to the last one of that second.
    say("still", watch.frames > 0 ? static_cast<double>(watch.lastFrameMs) - paintedMs : 0.0);

    // The practice introduction of a profile's first launch takes no typing
    // (a key there changes nothing, and the typing area's next frame would
    // be an unrelated one): Return closes it, as the user does, and the
    // window stands still again before the key.
    tavlo::SessionCoordinator& coordinator = *composition.app().sessionCoordinator();
    if (tavlo::isInputBlockingScreen(coordinator.router().currentScreen())) {
        constexpr quint16 kReturnKeyCode = 36;
        sendNativeKey(composition, kReturnKeyCode, Qt::Key_Return, QStringLiteral("\r"));
        waitUntilStill(watch);
    }
    // The first keystroke: the first character of the text, to the typing
    // area's next frame. It counts only when the session took it.
    tavlo::TypingSessionViewModel& session = coordinator.sessionViewModel();
    const QString text = session.expectedCharacter().value_or(
        composition.mainWindow().findChild<tavlo::TypingAreaView*>()->accessibleText().left(1));
    const qint64 indexBefore = session.currentIndex();
    QElapsedTimer keyTimer;
    keyTimer.start();
    watch.typingRepainted = false;
    typeKey(composition, text);
    const bool taken = session.currentIndex() != indexBefore;
    if (taken)
        runUntil([&] { return watch.typingRepainted; }, 1000);
    if (!taken)
        std::fprintf(stderr, "the first key did not reach the session (screen %d)\n",
                     int(coordinator.router().currentScreen()));
    else if (!watch.typingRepainted)
        std::fprintf(stderr, "no typing-area frame within a second of the first key\n");
    say("key", taken && watch.typingRepainted ? static_cast<double>(keyTimer.nsecsElapsed()) / 1e6 : -1.0);

    if (withSession) {
        if (!typeSession(composition, watch))
            return 3;
    } else {
        QTimer::singleShot(kSettleMs, &application, &QCoreApplication::quit);
        QApplication::exec();
    }
    say("settled", static_cast<double>(residentKiB()));
    if (exitAtEnd)
        std::_Exit(0);
    return 0;
}

struct Launch {
    double composedMs = 0;
    double paintedMs = 0;
    double frameMs = 0;
    double frameKiB = 0;
    double keyMs = 0;
    double repaints = 0;
    double stillMs = 0;
    double settledKiB = 0;
    double resultsKiB = 0;
    double sessionKiB = 0;
};

std::optional<Launch> launch(const QString& home, bool withSession = false)
{
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVLO_HOME"), home);
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    Launch result;
    QElapsedTimer clock;
    clock.start();
    QStringList arguments{QStringLiteral("--one-start")};
    if (withSession)
        arguments << QStringLiteral("--session");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    bool settled = false;
    const int quietLimitMs = withSession ? (kSessionSeconds + 60) * 1000 : 30000;
    while (!settled && child.waitForReadyRead(quietLimitMs)) {
        while (child.canReadLine()) {
            const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
            const double value = parts.value(1).toDouble();
            if (parts.value(0) == "frame") {
                result.frameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                result.frameKiB = value;
            } else if (parts.value(0) == "repaints") {
                result.repaints = value;
            } else if (parts.value(0) == "still") {
                result.stillMs = value;
            } else if (parts.value(0) == "key") {
                result.keyMs = value;
            } else if (parts.value(0) == "composed") {
                result.composedMs = value;
            } else if (parts.value(0) == "painted") {
                result.paintedMs = value;
            } else if (parts.value(0) == "results") {
                result.resultsKiB = value;
            } else if (parts.value(0) == "session") {
                result.sessionKiB = value;
            } else if (parts.value(0) == "settled") {
                result.settledKiB = value;
                settled = true;
            }
        }
    }
    child.waitForFinished(30000);
    if (!settled || child.exitCode() != 0)
        return std::nullopt;
    return result;
}

// A first launch shows the tour in place of the main window: the home says
// it was seen, and that this version ran before (else the home reads as an
// update from a version before the release notes, which opens them). The
// session's home has also seen the practice introduction, whose overlay
// would take the keys.
void prepareHome(const QString& home, bool introSeen = false)
{
    QDir(home).mkpath(QStringLiteral("config/Tavlo"));
    QFile defaults(home + QStringLiteral("/config/Tavlo/defaults.json"));
    if (!defaults.open(QIODevice::WriteOnly))
        return;
    QJsonObject values{
        {QStringLiteral("hasSeenFirstLaunchOnboarding"), QJsonObject{{QStringLiteral("bool"), true}}},
        {QStringLiteral("WhatsNew.lastLaunchedVersion"),
         QJsonObject{{QStringLiteral("string"), tavlo::BundleInfo::shortVersion()}}},
        {QStringLiteral("WhatsNew.lastLaunchedBuild"),
         QJsonObject{{QStringLiteral("string"), tavlo::BundleInfo::buildNumber()}}},
    };
    if (introSeen)
        values.insert(QStringLiteral("profile.default.hasSeenPracticeOnboarding"),
                      QJsonObject{{QStringLiteral("bool"), true}});
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("tavlo.defaults")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("values"), values}};
    defaults.write(QJsonDocument(root).toJson());
}

void runLaunches(benchmark::State& state, bool secondLaunch)
{
    Launch sum;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        prepareHome(home.path());
        if (secondLaunch && !launch(home.path())) {
            state.SkipWithError("the first launch failed");
            return;
        }
        state.ResumeTiming();
        const auto figures = launch(home.path());
        if (!figures) {
            state.SkipWithError("the app did not start or did not report its frame");
            return;
        }
        state.SetIterationTime(figures->frameMs / 1000.0);
        sum.composedMs += figures->composedMs;
        sum.paintedMs += figures->paintedMs;
        sum.frameMs += figures->frameMs;
        sum.frameKiB += figures->frameKiB;
        sum.keyMs += figures->keyMs;
        sum.repaints += figures->repaints;
        // From starting the process to the last frame of the first second.
        sum.stillMs += figures->frameMs + figures->stillMs;
        sum.settledKiB += figures->settledKiB;
        ++count;
    }
    if (count == 0)
        return;
    state.counters["first_frame_ms"] = sum.frameMs / count;
    // Of which, from the application object: building the composition, and
    // building it up to the first frame.
    state.counters["composition_ms"] = sum.composedMs / count;
    state.counters["to_frame_in_process_ms"] = sum.paintedMs / count;
    state.counters["RSS_at_frame_MiB"] = sum.frameKiB / count / 1024.0;
    state.counters["RSS_after_3s_MiB"] = sum.settledKiB / count / 1024.0;
    state.counters["first_key_ms"] = sum.keyMs / count;
    state.counters["repaints_first_s"] = sum.repaints / count;
    state.counters["still_at_ms"] = sum.stillMs / count;
}

void BM_StartupFreshHome(benchmark::State& state)
{
    runLaunches(state, false);
}
BENCHMARK(BM_StartupFreshHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartupSecondLaunch(benchmark::State& state)
{
    runLaunches(state, true);
}
BENCHMARK(BM_StartupSecondLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One launch, a 60-second session and its results screen; the time is the
// launch's first frame, as above.
void BM_StartupSession60s(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        prepareHome(home.path(), true);
        state.ResumeTiming();
        const auto figures = launch(home.path(), true);
        if (!figures) {
            state.SkipWithError("the app did not start or the session did not reach its results");
            return;
        }
        state.SetIterationTime(figures->frameMs / 1000.0);
        state.counters["RSS_at_frame_MiB"] = figures->frameKiB / 1024.0;
        state.counters["RSS_at_results_MiB"] = figures->resultsKiB / 1024.0;
        state.counters["RSS_after_session_MiB"] = figures->sessionKiB / 1024.0;
    }
}
BENCHMARK(BM_StartupSession60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    bool one = false;
    bool withSession = false;
    bool exitAtEnd = false;
    for (int i = 1; i < argc; ++i) {
        one = one || qstrcmp(argv[i], "--one-start") == 0;
        withSession = withSession || qstrcmp(argv[i], "--session") == 0;
        exitAtEnd = exitAtEnd || qstrcmp(argv[i], "--exit-at-end") == 0;
    }
    if (one)
        return oneStart(argc, argv, withSession, exitAtEnd);
    // A home as the launches below start in, for profiling one launch by hand:
    // bench_startup --prepare-home DIR, then TAVLO_HOME=DIR bench_startup --one-start.
    if (argc == 3 && qstrcmp(argv[1], "--prepare-home") == 0) {
        prepareHome(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    QCoreApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
