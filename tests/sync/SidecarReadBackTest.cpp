// A held text's sidecar is measured against its reader's cap before it is
// written: the largest one is read back at the next boot, and one past it
// is not written, nor is an older one of the text left to apply.
#include "support/LogCapture.h"
#include "support/SmallFileCap.h"
#include "sync/CustomTextSyncService.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

qint64 sidecarSize(const CustomTextCloudCodec::InboundContent& content)
{
    return QJsonDocument(content.toJson()).toJson(QJsonDocument::Indented).size();
}

}  // namespace

// Scaled down from the shipped cap, which the reader and the writer share.
TEST(FilesReadBack, PendingSyncSidecarUpToTheReadCap)
{
    const test::SmallFileCap small(CustomTextSyncService::sidecarCap);
    const qint64 cap = CustomTextSyncService::sidecarCap.bytes();
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    const QString folder = library.filePath(QStringLiteral("PendingSync"));
    CustomTextCloudCodec::InboundContent content;
    content.textId = QStringLiteral("custom_00000000-0000-0000-0000-000000000001");
    content.name = QStringLiteral("Held");
    content.createdAt = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    content.updatedAt = content.createdAt.addSecs(60);
    content.cleaned = QByteArray("some words");
    content.raw = QByteArray(6'000, 'r');
    // The name pads the sidecar to the byte.
    content.name += QString(cap - sidecarSize(content), QLatin1Char('n'));
    ASSERT_EQ(sidecarSize(content), cap);

    CustomTextSyncService::writePendingSidecar(content, folder);
    const std::optional<QString> path = CustomTextSyncService::sidecarPath(folder, content.textId);
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).size(), cap);
    EXPECT_TRUE(CustomTextSyncService::readPendingSidecar(*path, content.textId) == content) << "read back";

    CustomTextCloudCodec::InboundContent longer = content;
    longer.updatedAt = content.updatedAt.addSecs(60);
    longer.name += QLatin1Char('n');
    test::LogCapture logs;
    CustomTextSyncService::writePendingSidecar(longer, folder);
    EXPECT_FALSE(QFile::exists(*path)) << "neither this one nor the older one is kept";
    const auto lines = logs.lines(QStringLiteral("com.tavlo.CustomTextSync"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].message.startsWith(QStringLiteral("Pending sidecar write failed: ")));
}
