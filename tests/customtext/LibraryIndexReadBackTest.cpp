// The library's index is measured against its reader's cap before it is
// written: the largest index the store writes is read back, and a change
// that would pass the cap leaves the index on disk as it was.
#include "StoreFixture.h"
#include "support/LogCapture.h"
#include "support/SmallFileCap.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using FilesReadBack = StoreFixture;

}  // namespace

// Scaled down from the shipped cap, which the reader and the writers share.
TEST_F(FilesReadBack, LibraryIndexUpToTheReadCap)
{
    const SmallFileCap small(CustomTextStore::indexCap);
    const qint64 cap = CustomTextStore::indexCap.bytes();
    // A text from another computer whose name fills the index to the byte,
    // as the store keeps it.
    const QString words = QStringLiteral("a few words of the text");
    CustomText text = makeText(1, 0, 6);
    text.userModified = true;
    text.name += QString(cap - CustomTextStore::encodeIndex({text}).size(),
                         QLatin1Char('n'));
    store().applyRemoteContent(text, words);
    EXPECT_EQ(indexBytes().size(), cap);
    destroyStore();
    store().loadIfNeeded();
    EXPECT_EQ(store().entries(), QList<CustomText>{text}) << "read back";

    // Renamed there by one character more.
    const QByteArray before = indexBytes();
    CustomText longer = text;
    longer.name += QLatin1Char('n');
    LogCapture logs;
    store().applyRemoteContent(longer, words);
    EXPECT_EQ(store().entries().constFirst().name, longer.name) << "kept in memory";
    EXPECT_TRUE(indexBytes() == before) << "the index on disk stays as it was";
    EXPECT_TRUE(logs.contains(QStringLiteral("com.tavlo.CustomTextStore"),
                              QStringLiteral("index.json save failed: %1 bytes, more than an index is read with")
                                  .arg(cap + 1)));
    EXPECT_TRUE(filesStartingWith(QStringLiteral("index.json.")).isEmpty()) << "nothing set aside";
}
