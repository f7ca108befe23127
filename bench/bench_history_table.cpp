// The All history table at 0, 1,000 and 10,000 loaded rows, offscreen: what
// the view adds when a page of 25 arrives (the model's insert, the new rows'
// widths, the table's height and the relayout), when one row is deleted,
// and painting the rows of a 1150 × 680 window. Targets: 8 ms or less each
// at 10,000 rows in the Release build.
#include "OffscreenWidgetsMain.h"
#include "model/SessionSummary.h"
#include "settings/ThemeManager.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionHistoryTable.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

const QList<SessionColumn> kBenchColumns = {
    SessionColumn::date,     SessionColumn::mode,        SessionColumn::session,  SessionColumn::drill,
    SessionColumn::language, SessionColumn::stars,       SessionColumn::speed,    SessionColumn::accuracy,
    SessionColumn::typos,    SessionColumn::consistency, SessionColumn::topTypos, SessionColumn::chevron};

// Everything except the random ids follows from the index, so runs compare like with like. The
// cycles have different lengths to vary the cells: accuracy climbs from 90.0 to 99.9 over 100
// rows, and dates step back one hour per row, newest first.
QList<SessionSummary> benchRows(int count)
{
    static const QStringList letters = {QStringLiteral("e"), QStringLiteral("t"), QStringLiteral("a"),
                                        QStringLiteral("o"), QStringLiteral(" ")};
    QList<SessionSummary> rows;
    rows.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        SessionSummary s;
        s.id = QUuid::createUuid();
        s.date = start.addSecs(-3600LL * i);
        s.wpm = 40 + i % 60;
        s.accuracy = 90 + (i % 100) / 10.0;
        s.incorrectChars = i % 9;
        s.consistency = 60 + i % 30;
        s.language = i % 3 ? QStringLiteral("en") : QStringLiteral("de");
        s.layoutId = i % 3 ? QStringLiteral("qwerty_en") : QStringLiteral("qwertz_de");
        s.wordSetId = i % 4 ? QStringLiteral("en_1k") : QStringLiteral("learn");
        // Matches the rows whose word set is "learn": row 8 gets group 8, row 12 gets group 1.
        // Other rows leave the index unset.
        if (i % 4 == 0)
            s.learnGroupIndex = i % 11;
        // Zero to three letters: row 4 gets none, row 7 gets e, t and a.
        s.drilledLetters = letters.mid(0, i % 4);
        s.topTypoChips = letters.mid(i % 2, 3);
        rows << s;
    }
    return rows;
}

// Member order matters: page must exist before the model and table that take its address, and rows
// before loaded, which is cut from it.
struct TableRig {
    QWidget page;
    SessionHistoryModel* model = new SessionHistoryModel(kBenchColumns, SpeedUnit::wpm, &page);
    SessionHistoryTable* table = new SessionHistoryTable(model, &page);
    QList<SessionSummary> rows;
    QList<SessionSummary> loaded;

    // For 1000, rows holds 1025 summaries and loaded the first 1000 of them with the same ids, so
    // switching between the lists differs only by the last 25.
    explicit TableRig(int loadedRows) : rows(benchRows(loadedRows + 25)), loaded(rows.mid(0, loadedRows))
    {
        auto* column = new QVBoxLayout(&page);
        column->addWidget(table);
        page.resize(1150, 680);
        model->setSessions(loaded);
        relayout();
    }

    // Does the pending layout work at once. Otherwise it would wait for an event loop that doesn't
    // run between iterations, and fall outside the timing.
    void relayout()
    {
        page.layout()->activate();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

void BM_AppendPage(benchmark::State& state)
{
    TableRig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rig.model->setSessions(rig.rows);
        rig.relayout();
        // Going back to the shorter list is untimed, so each iteration starts from the loaded
        // state.
        state.PauseTiming();
        rig.model->setSessions(rig.loaded);
        rig.relayout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendPage)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RemoveOneRow(benchmark::State& state)
{
    // One extra row, so that the count after the deletion equals the argument. With 0, the single
    // row goes and the table ends empty.
    TableRig rig(static_cast<int>(state.range(0)) + 1);
    QList<SessionSummary> fewer = rig.loaded;
    fewer.removeAt(fewer.size() / 2);
    for (auto _ : state) {
        rig.model->setSessions(fewer);
        rig.relayout();
        state.PauseTiming();
        rig.model->setSessions(rig.loaded);
        rig.relayout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveOneRow)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PaintWindowOfRows(benchmark::State& state)
{
    TableRig rig(static_cast<int>(state.range(0)));
    QImage image(1150, 680, QImage::Format_ARGB32_Premultiplied);
    // The window shows rows from the middle of the table.
    const int top = rig.table->height() / 2;
    const QRegion window(0, top, rig.table->width(), 680);
    for (auto _ : state) {
        image.fill(Qt::black);
        // The region's top left corner lands at the image's origin, so the 680 pixels from the
        // middle fill the image.
        rig.table->render(&image, QPoint(), window);
    }
}
BENCHMARK(BM_PaintWindowOfRows)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavlo::bench::runWidgetBenchmarks(argc, argv);
}
