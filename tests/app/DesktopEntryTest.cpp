// The desktop entry that lists Tavlo among the desktop's applications, and
// its icon.
#include "support/ChildProcesses.h"
#include "support/SourcePaths.h"

#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
const QString kEntry = tavlo::test::sourcePath(QStringLiteral("resources/app/tavlo.desktop"));
}

TEST(DesktopEntry, IsValidAndNamesTheAppItsIconAndCategory)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test instead of skipping it, so the entry cannot go unchecked
    // unnoticed.
    ASSERT_FALSE(validator.isEmpty()) << "scripts/install-deps installs desktop-file-utils";
    QProcess process;
    tavlo::test::adoptChild(process);
    process.start(validator, {kEntry});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    // The validator can print remarks and still exit with 0, so silence is required too. The
    // message above reads the output only when its check fails, which leaves it unread for this
    // line.
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());

    QFile file(kEntry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Whole lines are compared, so a longer value or a trailing space does not match.
    for (const char* line :
         {"[Desktop Entry]", "Name=Tavlo", "Exec=tavlo", "Icon=tavlo", "Terminal=false", "Categories=Education;"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    // The icon it names is the one the windows carry.
    EXPECT_FALSE(QIcon(QStringLiteral(":/app/tavlo.svg")).pixmap(48, 48).isNull());
}
