// The sync simulation replays exactly: a seed, or a list of steps, run again
// does the same to the byte (World::trace: every home's state, files, history
// rows and the tool's ledger after every step), also after another seed ran
// in the same process.
#include "SimWorld.h"

#include <QCoreApplication>
#include <QProcess>
#include <array>
#include <gtest/gtest.h>

namespace tavlo::test::sim {
namespace {

struct TracedSeed {
    QString trace;
    // Its steps (the setup left out) as a list replays them, seed first.
    QString steps;
};

TracedSeed runTracedSeed(quint64 seed, int steps, int homes, int compactAfter, bool traced = true)
{
    World::Options options;
    options.seed = seed;
    options.steps = steps;
    options.homes = homes;
    options.compactAfter = compactAfter;
    options.trace = traced;
    World world(options);
    world.runSeed();
    TracedSeed run{world.trace(),
                   QStringLiteral("seed %1\nhomes %2; compact after %3\n").arg(seed).arg(homes).arg(compactAfter)};
    for (const QString& line : world.log()) {
        if (!line.startsWith(QStringLiteral("0 ")))
            run.steps += line + u'\n';
    }
    return run;
}

QString traceOfList(const QString& steps)
{
    const QStringList lines = steps.split(u'\n');
    World::Options options = World::optionsOf(lines);
    options.trace = true;
    World world(options);
    world.runSteps(lines);
    return world.trace();
}

// The first line where two traces part, with the step it belongs to.
QString firstDifference(const QString& first, const QString& second)
{
    const QStringList a = first.split(u'\n');
    const QStringList b = second.split(u'\n');
    QString step;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString left = a.value(i, QStringLiteral("(end)"));
        const QString right = b.value(i, QStringLiteral("(end)"));
        if (left != right)
            return QStringLiteral("at step \"%1\", line %2:\n  first:  %3\n  second: %4")
                .arg(step)
                .arg(i + 1)
                .arg(left, right);
        if (!left.startsWith(u' '))
            step = left;
    }
    return {};
}

void expectSameTrace(const QString& first, const QString& second)
{
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << qPrintable(firstDifference(first, second));
}

// Steps that reach each source of chance the code has: new computers' ids
// (a copied data folder), new accounts (another folder), the history's link
// keys, a kill while a write is held, the editor's saves, crossing changes.
constexpr const char* kChanceSteps = R"(homes 3; compact after 2
A imports text t1 (v1)
B types session s1
C holds its next folder write
C types session s2
time passes 5s
run everything
carry everything to B
B syncs now
run everything
A opens the editor on t1
A types in the editor (v2)
B renames text t1 (v3)
time passes 5s
D joins with a copy of B's data folder
B changes to a new folder f1
C is killed
D types session s3
carry everything to A
A syncs now
B changes back to the sync folder
E joins with a copy of A's data folder
run everything
)";

TEST(SimulationReplaysExact, AStepListReplaysToTheByte)
{
    const QString first = traceOfList(QString::fromUtf8(kChanceSteps));
    const QString second = traceOfList(QString::fromUtf8(kChanceSteps));
    expectSameTrace(first, second);
}

// Each process draws its own chance (a hash seed, a sample's noise made once):
// the list run by two processes of this test program, side by side, traces
// the same bytes as well.
TEST(SimulationReplaysExact, AStepListReplaysToTheByteInAnotherProcess)
{
    TempHome home;
    const QString list = home.path() + QStringLiteral("/chance.steps");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kChanceSteps);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVLO_SIM_LIST"), list);
    environment.insert(QStringLiteral("TAVLO_SIM_TRACE"), QStringLiteral("1"));
    std::array<QProcess, 2> runs;
    for (QProcess& run : runs) {
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::SeparateChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=DISABLED_SimulateSeeds.List")});
    }
    std::array<QString, 2> traces;
    for (size_t i = 0; i < runs.size(); ++i) {
        // A few seconds' work, given far longer on a loaded machine.
        ASSERT_TRUE(runs[i].waitForFinished(100'000));
        // The trace's lines, without gtest's (their times) or the steps printed after.
        for (const QString& line : QString::fromUtf8(runs[i].readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("seed ")))
                break;
            if (!line.startsWith(u'[') && !line.startsWith(QStringLiteral("Note:")))
                traces[i] += line + u'\n';
        }
    }
    // Both ran every step, to the settling at the end.
    EXPECT_TRUE(traces[0].contains(QStringLiteral("\n23 settle\n"))) << qPrintable(traces[0]);
    expectSameTrace(traces[0], traces[1]);
}

// A seed run after other seeds in one process (as make simulate runs ten a
// process) does what it does alone; its printed steps, run as a list, do the
// same again.
TEST(SimulationReplaysExact, ASeedReplaysToTheByteAfterAnotherSeedAndAsItsList)
{
    const TracedSeed alone = runTracedSeed(150, 40, 3, 4);
    (void)runTracedSeed(9, 20, 2, 2, /*traced=*/false);
    expectSameTrace(alone.trace, runTracedSeed(150, 40, 3, 4).trace);
    expectSameTrace(alone.trace, traceOfList(alone.steps));
}

}  // namespace
}  // namespace tavlo::test::sim
