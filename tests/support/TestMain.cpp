// Shared main for every test executable: a QApplication (offscreen unless the
// environment says otherwise) and a throw-away TAVLO_HOME, so no test can
// touch the real home folder even by accident.
#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include "db/DatabaseQueue.h"
#include "platform/Background.h"
#include "platform/SerialQueue.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("TAVLO_HOME", home.path().toUtf8());

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TavloTests"));
    // Every test runs with the threads of a two-core machine, so work that
    // waits on its own pool hangs here on any machine, not only in CI.
    tavlo::capPoolThreads(2);
    tavlo::DatabaseQueue::pool().setMaxThreadCount(2);
    const int result = RUN_ALL_TESTS();
    // Work a test left running in the background (the app's launch opening
    // of the database, say) must end before the statics it uses are gone.
    QThreadPool::globalInstance()->waitForDone();
    tavlo::DatabaseQueue::pool().waitForDone();
    // Items still queued may write under the temporary home, which goes next.
    tavlo::SerialQueue::drainAll();
    return result;
}
