// The restore journal is measured against its reader's cap before it is
// written: the largest journal the restore writes is read back, and one
// past it is refused with nothing written.
#include "backup/FileOps.h"
#include "backup/RestoreJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(FilesReadBack, RestoreJournalUpToTheReadCap)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString folder = data.path();
    RestoreJournal journal;
    journal.stamp = QStringLiteral("20240301-090000");
    journal.moves = {{folder + QStringLiteral("/history.sqlite"), folder + QStringLiteral("/history.sqlite.live")}};
    journal.staged = {folder + QStringLiteral("/history.sqlite.staged")};
    journal.finished = {folder + QStringLiteral("/CustomTexts.replaced")};
    journal.write(FileOps::real(), folder);
    const qint64 least = QFileInfo(RestoreJournal::path(folder)).size();
    // The stamp pads the journal to the byte.
    journal.stamp += QString(RestoreJournal::kMaxBytes - least, QLatin1Char('s'));

    journal.write(FileOps::real(), folder);
    EXPECT_EQ(QFileInfo(RestoreJournal::path(folder)).size(), RestoreJournal::kMaxBytes);
    QString refusal;
    const auto read = RestoreJournal::read(folder, &refusal);
    ASSERT_TRUE(read) << qPrintable(refusal);
    EXPECT_EQ(read->stamp, journal.stamp);
    EXPECT_EQ(read->moves, journal.moves);
    EXPECT_EQ(read->staged, journal.staged);
    EXPECT_EQ(read->finished, journal.finished);

    RestoreJournal longer = journal;
    longer.stamp += QLatin1Char('s');
    EXPECT_THROW(longer.write(FileOps::real(), folder), FileError);
    const auto kept = RestoreJournal::read(folder);
    ASSERT_TRUE(kept) << "the journal before stays";
    EXPECT_EQ(kept->stamp, journal.stamp);
}
