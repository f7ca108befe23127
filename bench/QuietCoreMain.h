#pragma once

#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

namespace tavlo::bench {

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
