// The library's index is measured against its reader's cap before it is
// written: the largest index the store writes is read back, and a change
// that would pass the cap leaves the index on disk as it was.
#include "StoreFixture.h"
#include "model/JsonFields.h"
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
    // Texts from another computer that fill the index to the byte, as the
    // store keeps them: the last one's name takes the room left (flags of
    // eight bytes, then single letters; a name holds far fewer bytes than an
    // entry).
    const QString words = QStringLiteral("a few words of the text");
    QList<CustomText> texts;
    for (int n = 1;; ++n) {
        CustomText text = makeText(n, 0, 6);
        text.userModified = true;
        text.wordsDigest = CustomText::digestOfWords(words.toUtf8());
        texts.append(text);
        try {
            CustomTextStore::encodeIndex(texts);
        } catch (const json::EncodeError&) {
            texts.removeLast();
            break;
        }
    }
    const qint64 room = cap - CustomTextStore::encodeIndex(texts).size();
    texts.last().name += QStringLiteral("🇫🇷").repeated(room / 8) + QString(room % 8, QLatin1Char('n'));
    store().beginRemoteChanges();
    for (const CustomText& text : std::as_const(texts))
        store().applyRemoteContent(text, words);
    store().endRemoteChanges();
    EXPECT_EQ(indexBytes().size(), cap);
    destroyStore();
    store().loadIfNeeded();
    EXPECT_EQ(store().entries(), texts) << "read back";

    // Renamed there by one character more.
    const QByteArray before = indexBytes();
    CustomText longer = texts.last();
    longer.name += QLatin1Char('n');
    LogCapture logs;
    store().applyRemoteContent(longer, words);
    EXPECT_EQ(store().entryIncludingDeleted(longer.id)->name, longer.name) << "kept in memory";
    EXPECT_TRUE(indexBytes() == before) << "the index on disk stays as it was";
    EXPECT_TRUE(logs.contains(
        QStringLiteral("com.tavlo.CustomTextStore"),
        QStringLiteral("index.json save failed: %1 bytes, more than an index is read with").arg(cap + 1)));
    EXPECT_TRUE(filesStartingWith(QStringLiteral("index.json.")).isEmpty()) << "nothing set aside";
}
