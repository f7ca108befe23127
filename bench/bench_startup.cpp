// Start-up: from starting the program to the main window's first frame
// showing the text and the keyboard, the resident set at that frame and
// three seconds later (when the start-up tasks have run), and the first
// keystroke's time to the typing area's next frame.
//
// Each iteration starts this executable again with --one-start in a scratch
// home where only the tour was seen (or in a home an earlier launch filled), so the figures include what
// the user waits for: loading, linking, Qt's set-up and ours.
#include "app/TavloApp.h"
#include "app/views/AppComposition.h"
#include "engine/views/TypingAreaView.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>

namespace {

constexpr int kSettleMs = 3000;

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

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto* typing = qobject_cast<tavlo::TypingAreaView*>(object)) {
            // The paint is delivered before it runs; judge after it.
            QPointer<tavlo::TypingAreaView> view(typing);
            QTimer::singleShot(0, this, [this, view] {
                if (view && !view->accessibleText().isEmpty()) {
                    typingRepainted = typingPainted;
                    typingPainted = true;
                }
            });
        } else if (dynamic_cast<tavlo::ScaledKeyboardView*>(object)) {
            keyboardPainted = true;
        }
        return false;
    }
};

int oneStart(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("tavlo"));
    QApplication::setOrganizationName(QStringLiteral("Tavlo"));
    QApplication::setQuitOnLastWindowClosed(false);
    FrameWatch watch;
    application.installEventFilter(&watch);

    QElapsedTimer sinceMain;
    sinceMain.start();
    tavlo::AppComposition composition;
    say("composed", static_cast<double>(sinceMain.nsecsElapsed()) / 1e6);
    composition.open();
    while (!(watch.typingPainted && watch.keyboardPainted)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (sinceMain.elapsed() > 20000) {
            std::fprintf(stderr, "no first frame: typing area %s, keyboard %s\n",
                         watch.typingPainted ? "painted" : "not painted",
                         watch.keyboardPainted ? "painted" : "not painted");
            return 2;
        }
    }
    say("painted", static_cast<double>(sinceMain.nsecsElapsed()) / 1e6);
    say("frame", static_cast<double>(residentKiB()));

    // The first keystroke: the first character of the text, to the typing
    // area's next frame.
    const QString text = composition.mainWindow().findChild<tavlo::TypingAreaView*>()->accessibleText();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &composition.mainWindow();
    QElapsedTimer keyTimer;
    keyTimer.start();
    watch.typingRepainted = false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.left(1));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.left(1));
    QCoreApplication::sendEvent(target, &release);
    while (!watch.typingRepainted && keyTimer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    say("key", watch.typingRepainted ? static_cast<double>(keyTimer.nsecsElapsed()) / 1e6 : -1.0);

    QTimer::singleShot(kSettleMs, &application, &QCoreApplication::quit);
    QApplication::exec();
    say("settled", static_cast<double>(residentKiB()));
    return 0;
}

struct Launch {
    double composedMs = 0;
    double paintedMs = 0;
    double frameMs = 0;
    double frameKiB = 0;
    double keyMs = 0;
    double settledKiB = 0;
};

std::optional<Launch> launch(const QString& home)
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
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one-start")});
    bool settled = false;
    while (!settled && child.waitForReadyRead(30000)) {
        while (child.canReadLine()) {
            const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
            const double value = parts.value(1).toDouble();
            if (parts.value(0) == "frame") {
                result.frameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                result.frameKiB = value;
            } else if (parts.value(0) == "key") {
                result.keyMs = value;
            } else if (parts.value(0) == "composed") {
                result.composedMs = value;
            } else if (parts.value(0) == "painted") {
                result.paintedMs = value;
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
// it was seen, as after the tour.
void markTourSeen(const QString& home)
{
    QDir(home).mkpath(QStringLiteral("config/Tavlo"));
    QFile defaults(home + QStringLiteral("/config/Tavlo/defaults.json"));
    if (defaults.open(QIODevice::WriteOnly))
        defaults.write(R"({"format": "tavlo.defaults", "version": 1,
                           "values": {"hasSeenFirstLaunchOnboarding": {"bool": true}}})");
}

void runLaunches(benchmark::State& state, bool secondLaunch)
{
    Launch sum;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        markTourSeen(home.path());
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

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--one-start") == 0)
            return oneStart(argc, argv);
    }
    QCoreApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
