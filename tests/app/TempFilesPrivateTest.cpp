// Where a running copy listens for later launches, on a computer whose
// temporary folder every account shares: in a folder of this user alone,
// never under a name of its own in that shared folder.
#include "app/SingleInstance.h"
#include "support/SharedTemp.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

TEST(TempFilesPrivate, TheSingleInstanceSocketStaysOutOfTheSharedFolder)
{
    struct Case {
        const char* name;
        bool tavloHome;
        bool runtime;
    };
    const Case cases[] = {
        {"TAVLO_HOME set, no runtime folder", true, false},
        {"no runtime folder", false, false},
        {"a runtime folder", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedTemp outside(c.runtime);
        if (c.tavloHome)
            qputenv("TAVLO_HOME", QFile::encodeName(outside.scratch(QStringLiteral("tavlo-home"))));
        {
            SingleInstance first;
            ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
            const QString socket = SingleInstance::serverName();
            EXPECT_FALSE(socket.startsWith(outside.shared() + QLatin1Char('/'))) << qPrintable(socket);
            EXPECT_EQ(exposure(QFileInfo(socket).path()), QString()) << qPrintable(socket);
            EXPECT_TRUE(QFileInfo::exists(socket)) << qPrintable(socket);
            SingleInstance second;
            EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
        }
        EXPECT_EQ(QDir(outside.shared()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
    }
}
