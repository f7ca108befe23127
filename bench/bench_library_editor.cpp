// The library editor on a text at the import limit (5 MiB): the longest
// stretch the GUI thread spends in each step the user takes, from the
// action through every hand-back until the step's work is done. A frame is
// 16 ms; no step may hold the GUI thread longer.
//
//   build-rel/bench/bench_library_editor
#include "LargeText.h"
#include "OffscreenWidgetsMain.h"
#include "customtext/CustomTextEditorModel.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextSaving.h"
#include "customtext/CustomTextStore.h"
#include "customtext/views/CustomTextEditorView.h"
#include "customtext/views/PlainTextEditor.h"
#include "platform/Background.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

using namespace tavlo;

namespace {

// The longest GUI-thread stretch of one step: the action, then each turn of
// the event loop until `done` holds (the background work in between is
// not the GUI thread's).
double longestStretchMs(const std::function<void()>& action, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    action();
    qint64 longest = timer.nsecsElapsed();
    for (int turn = 0; turn < 1'000'000 && !done(); ++turn) {
        timer.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, timer.nsecsElapsed());
        if (sharedPool().activeThreadCount() > 0)
            sharedPool().waitForDone(5);
    }
    return double(longest) / 1e6;
}

void typeKey(QWidget* target, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &release);
}

void BM_LibraryEditorBigText(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("TAVLO_HOME", home.path().toUtf8());
    // The longest of every run, per step.
    double select = 0, keystroke = 0, delayedSave = 0, saveNow = 0, removeHeadings = 0, close = 0;
    const auto keep = [](double& longest, double ms) { longest = std::max(longest, ms); };
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<CustomTextStore>(home.filePath(QStringLiteral("CustomTexts")));
        store->loadIfNeeded();
        QString text = bench::largeText();
        // Headings for "Remove headings" to take out.
        for (qsizetype at = text.size() / 7; at < text.size(); at += text.size() / 7)
            text.insert(at, QStringLiteral("\r\n\r\nCHAPTER ONE\r\n\r\n"));
        while (text.toUtf8().size() > CustomTextStore::kMaxTextBytes)
            text.chop(4096);
        const QString big = store->commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Big"), text)).id;
        const QString small = store->createEmptyText().id;
        CustomTextManagerState library(*store);
        auto window = std::make_unique<QWidget>();
        window->resize(900, 620);
        auto* view = new CustomTextEditorView(library, small, {}, window.get());
        view->resize(900, 620);
        window->show();
        CustomTextEditorModel& model = view->model();
        PlainTextEditor* editor = view->textView();
        longestStretchMs([] {}, [&] { return !model.isLoading(); });
        state.ResumeTiming();

        keep(select, longestStretchMs([&] { view->setTextId(big); }, [&] { return !model.isLoading(); }));
        QTextCursor end = editor->textCursor();
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        for (int i = 0; i < 20; ++i)
            keep(keystroke, longestStretchMs([&] { typeKey(editor, u'x'); }, [] { return true; }));
        keep(delayedSave, longestStretchMs([] {}, [&] { return !model.isDirty(); }));
        typeKey(editor, u'y');
        keep(saveNow, longestStretchMs([&] { view->save(); }, [&] { return !model.isDirty(); }));
        CustomTextCleanupOptions options = store->entry(big)->cleanup;
        options.removeHeadings = !options.removeHeadings;
        keep(removeHeadings,
             longestStretchMs([&] { CustomTextSaving::of(*store).reclean(big, options, JobRunner::shared(), {}); },
                              [&] { return store->entry(big)->cleanup == options && !model.isLoading(); }));
        typeKey(editor, u'z');
        keep(close, longestStretchMs([&] { window.reset(); }, [&] { return !store->editingLockId(); }));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["select_ms"] = select;
    state.counters["keystroke_ms"] = keystroke;
    state.counters["delayed_save_ms"] = delayedSave;
    state.counters["ctrl_s_ms"] = saveNow;
    state.counters["remove_headings_ms"] = removeHeadings;
    state.counters["close_ms"] = close;
}
BENCHMARK(BM_LibraryEditorBigText)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavlo::bench::runWidgetBenchmarks(argc, argv);
}
