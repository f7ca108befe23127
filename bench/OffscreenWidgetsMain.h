#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

namespace tavlo::bench {

// The main of a benchmark that builds widgets: offscreen unless the caller
// chose a platform.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

}  // namespace tavlo::bench
