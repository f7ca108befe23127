// The compiler cache shares objects between checkouts in different folders.
// That is sound only while no object holds the checkout's own path: these
// rules keep it so.
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(BuildCacheSafety, OnlyOneObjectKnowsWhereTheCheckoutIs)
{
    // The cache leaves QtTest's folder definitions out of its key (see the
    // Makefile), and the checkout's root reaches one test-support file only.
    const QRegularExpression folderMacros(
        QStringLiteral(R"(\b(QFINDTESTDATA|QTEST_MAIN|QT_TESTCASE_\w+|TAVLO_SOURCE_DIR)\b)"));
    QStringList offenders;
    for (const char* folder : {"src", "tests", "tools", "bench", "fuzz"}) {
        tavlo::test::forEachSourceFile(tavlo::test::sourcePath(QLatin1String(folder)),
                                       [&](const QString& path, const QByteArray& bytes) {
                                           if (path.endsWith(QLatin1String("tests/support/SourcePaths.cpp"))
                                               || path.endsWith(QLatin1String("tests/layers/BuildCacheSafetyTest.cpp")))
                                               return;
                                           const auto match = folderMacros.match(QString::fromUtf8(bytes));
                                           if (match.hasMatch())
                                               offenders << path + QLatin1String(": ") + match.captured(1);
                                       });
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

TEST(BuildCacheSafety, NoDefinitionHoldsAFolderOfTheBuild)
{
    // A definition naming a file of the build (a generator's $<TARGET_FILE>)
    // or a folder of the checkout puts an absolute path on every compile of
    // its target; programs are named relative to the suite instead.
    const QRegularExpression definition(QStringLiteral(R"((target_compile_definitions|COMPILE_DEFINITIONS)[^)]*)"));
    const QRegularExpression absolute(QStringLiteral(R"(\$<TARGET_FILE|\$\{(PROJECT|CMAKE)_\w*(SOURCE|BINARY)_DIR\})"));
    QStringList offenders;
    for (const char* folder : {"", "src", "tests", "tools", "bench", "fuzz", "cmake"}) {
        QDirIterator it(tavlo::test::sourcePath(QLatin1String(folder)),
                        {QStringLiteral("CMakeLists.txt"), QStringLiteral("*.cmake")}, QDir::Files,
                        *folder ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = definition.globalMatch(text); m.hasNext();) {
                const QString block = m.next().captured(0);
                if (absolute.match(block).hasMatch() && !block.contains(QLatin1String("TAVLO_SOURCE_DIR=")))
                    offenders << path + QLatin1String(": ") + block.simplified();
            }
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}
