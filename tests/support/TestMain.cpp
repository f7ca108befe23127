// Shared main for every test executable: a QApplication (offscreen unless the
// environment says otherwise) and a throw-away TAVLO_HOME, so no test can
// touch the real home folder even by accident.
#include <QApplication>
#include <QTemporaryDir>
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
    return RUN_ALL_TESTS();
}
