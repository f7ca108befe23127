#pragma once

#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

namespace tavlo::bench {

// A temporary folder's template named `name`, under TAVLO_BENCH_DIR when set.
inline QString benchFolderTemplate(const QString& name)
{
    const QString base =
        qEnvironmentVariableIsEmpty("TAVLO_BENCH_DIR") ? QDir::tempPath() : qEnvironmentVariable("TAVLO_BENCH_DIR");
    return base + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
}

// The future's result, the event loop turned until it is there.
template <typename T>
T waitFor(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

// The main of a benchmark without widgets. The services log each batch;
// the figures are what the run prints, so their info lines are off. Work
// the folders queued ends before the statics it uses are gone.
inline int runQuietBenchmarks(int argc, char** argv)
{
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.*.info=false"));
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SerialQueue::drainAll();
    return 0;
}

}  // namespace tavlo::bench
