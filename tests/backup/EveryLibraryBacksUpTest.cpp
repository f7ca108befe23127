// Every library the app writes backs up and comes back: the archive takes
// an index as large as the library writes one, and a library whose
// deletions earlier versions wrote long backs up with every one of them.
#include "ArchiveTestSupport.h"
#include "backup/ArchiveError.h"
#include "model/JsonFields.h"
#include "support/EarlierDeletion.h"
#include "support/SmallFileCap.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace tavlo {
namespace {

const QDateTime kAt{QDate(2024, 3, 1), QTime(9, 0), Qt::UTC};

// A library folder as the app writes it: the index through the library's
// own encoder, a few words for each live text.
void writeLibrary(const QString& folder, const QList<CustomText>& entries)
{
    test::writeBytes(folder + QStringLiteral("/index.json"), CustomTextStore::encodeIndex(entries));
    for (const CustomText& text : entries) {
        if (!text.isDeleted())
            test::writeBytes(folder + QLatin1Char('/') + text.id + QStringLiteral(".txt"), "a few words");
    }
}

// The library folder's entries as the library reads them.
QList<CustomText> libraryIn(const QString& folder, const Clock& clock)
{
    return CustomTextStore::readIndex(folder + QStringLiteral("/index.json"), clock).entries;
}

QStringList idsOf(const QList<CustomText>& entries)
{
    QStringList ids;
    for (const CustomText& text : entries)
        ids.append(text.id);
    ids.sort();
    return ids;
}

// Why the export failed; empty when it did not.
std::string exportFailure(const ExportArchiveService& service, const QString& package)
{
    try {
        service.exportArchive(package);
        return {};
    } catch (const std::exception& error) {
        return archiveErrorDescription(error).toStdString();
    }
}

bool indexTakes(const QList<CustomText>& entries)
{
    try {
        CustomTextStore::encodeIndex(entries);
        return true;
    } catch (const json::EncodeError&) {
        return false;
    }
}

}  // namespace

TEST(EveryLibraryBacksUp, TheLargestIndexTheLibraryWritesBacksUpAndComesBack)
{
    EXPECT_LE(CustomTextStore::indexCap.shipped(), ArchiveLimits{}.customTextIndex)
        << "an index the library may write that no backup takes";

    // Scaled down with the cap the library writes to.
    const test::SmallFileCap small(CustomTextStore::indexCap, 48 * 1024);
    test::TempHome home;
    test::ArchiveFixture source;
    test::ArchiveFixture restored;
    QList<CustomText> entries;
    for (int n = 1;; ++n) {
        CustomText text = test::libraryEntry(test::textId(n), n, kAt);
        text.name = QStringLiteral("The lighthouse keeper's log, volume %1").arg(n);
        entries.append(text);
        if (!indexTakes(entries)) {
            entries.removeLast();
            break;
        }
    }
    ASSERT_GT(CustomTextStore::encodeIndex(entries).size(), CustomTextStore::indexCap.bytes() - 1024);
    writeLibrary(source.library(), entries);
    const QString package = source.outPath(QStringLiteral("Backup.tavloarchive"));

    ASSERT_EQ(exportFailure(source.service(), package), "");
    const ExportArchiveService::RestoreOutcome outcome = restored.service().restore(package);

    EXPECT_TRUE(outcome.notRestored.isEmpty()) << outcome.notRestored.join(u' ').toStdString();
    EXPECT_EQ(idsOf(libraryIn(restored.library(), restored.clock)), idsOf(entries));
}

// Some 23,000 texts deleted on other computers, as earlier versions kept
// them: 17 MB of index, past what the archive once took. The backup holds
// every one (written short), and the export has checked it against what a
// restore takes.
TEST(EveryLibraryBacksUp, DeletionsEarlierVersionsWroteLongBackUpEveryOne)
{
    test::TempHome home;
    test::ArchiveFixture source;
    constexpr int kDeletions = 23'000;
    QJsonArray index{test::libraryEntry(test::textId(1), 0, kAt).toJson()};
    for (int n = 2; n < 2 + kDeletions; ++n)
        index.append(test::earlierDeletion(test::textId(n), QStringLiteral("Custom Text (unavailable)"), kAt));
    const QByteArray bytes = QJsonDocument(index).toJson();
    ASSERT_GT(bytes.size(), 16 * 1024 * 1024);
    test::writeBytes(source.library() + QStringLiteral("/index.json"), bytes);
    test::writeBytes(source.library() + QLatin1Char('/') + test::textId(1) + QStringLiteral(".txt"), "a few words");
    const QString package = source.outPath(QStringLiteral("Backup.tavloarchive"));

    ASSERT_EQ(exportFailure(source.service(), package), "");

    const QList<CustomText> backedUp = libraryIn(package + QStringLiteral("/CustomTexts"), source.clock);
    ASSERT_EQ(backedUp.size(), 1 + kDeletions);
    const qsizetype deletions =
        std::count_if(backedUp.begin(), backedUp.end(), [](const CustomText& text) { return text.isDeleted(); });
    EXPECT_EQ(deletions, kDeletions);
}

}  // namespace tavlo
