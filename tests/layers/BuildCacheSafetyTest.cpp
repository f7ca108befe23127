// The compiler cache shares objects between checkouts in different folders.
// That is sound only while no object holds the checkout's own path: these
// rules keep it so.
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(BuildCacheSafety, OnlyOneObjectKnowsWhereTheCheckoutIs)
{
    // The cache leaves QtTest's folder definitions out of its key (see the
    // Makefile), and the checkout's root reaches one test-support file only.
    const QRegularExpression folderMacros(QStringLiteral(R"(\b(QFINDTESTDATA|QTEST_MAIN|QT_TESTCASE_\w+|TAVLO_SOURCE_DIR)\b)"));
    QStringList offenders;
    for (const char* folder : {"src", "tests", "tools", "bench", "fuzz"}) {
        tavlo::test::forEachSourceFile(tavlo::test::sourcePath(QLatin1String(folder)),
                                       [&](const QString& path, const QByteArray& bytes) {
            if (path.endsWith(QLatin1String("tests/support/SourcePaths.cpp")) ||
                path.endsWith(QLatin1String("tests/layers/BuildCacheSafetyTest.cpp")))
                return;
            const auto match = folderMacros.match(QString::fromUtf8(bytes));
            if (match.hasMatch())
                offenders << path + QLatin1String(": ") + match.captured(1);
        });
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}
