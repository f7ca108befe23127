/*
 * Checks how a whole file is read into memory under a byte limit. Ordinary files are written to a
 * temporary home and read back, while files under /proc stand for those whose reported size is
 * wrong or whose read fails, so the tests need Linux. A read gives either bytes or one error, and
 * the buffer's capacity is checked as well as its content.
 */
#include "platform/Files.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace tavlo;
using Files::ReadError;

TEST(FilesCapped, TheBufferFitsTheFileNotTheCap)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("resource.json"));
    QByteArray content(20 * 1024, 'r');
    content[0] = '{';
    ASSERT_TRUE(Files::writeAtomically(path, content));
    const auto read = Files::readCapped(path, 64 * 1024 * 1024);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, content);
    // The file is 20 KiB and the cap 64 MiB, so a buffer reserved by the cap would fail here.
    EXPECT_LT(read->capacity(), 64 * 1024);
}

TEST(FilesCapped, EachFailureHasItsOwnAnswer)
{
    test::TempHome home;
    const QString hundred = home.file(QStringLiteral("hundred"));
    const QString empty = home.file(QStringLiteral("empty"));
    ASSERT_TRUE(Files::writeAtomically(hundred, QByteArray(100, 'x')));
    ASSERT_TRUE(Files::writeAtomically(empty, QByteArray()));
    struct Case {
        const char* name;
        QString path;
        qint64 cap;
        std::optional<ReadError> error;
    };
    // The cap is inclusive: 100 bytes pass a cap of 100 and not one of 99.
    const Case cases[] = {
        {"exactly the cap", hundred, 100, std::nullopt},
        {"one byte over", hundred, 99, ReadError::tooLarge},
        {"empty", empty, 0, std::nullopt},
        {"missing", home.file(QStringLiteral("missing")), 100, ReadError::unavailable},
        // Reports size 0 but holds more: read on until the cap is passed.
        {"size lies, over the cap", QStringLiteral("/proc/self/status"), 10, ReadError::tooLarge},
        {"size lies, under the cap", QStringLiteral("/proc/self/status"), 1024 * 1024, std::nullopt},
        // Opens, but address 0 of this process cannot be read.
        {"read fails", QStringLiteral("/proc/self/mem"), 100, ReadError::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = Files::readCapped(c.path, c.cap);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(static_cast<bool>(read), !c.error);
        if (!read) {
            // A failed read can still be dereferenced and gives an empty array, with no partial
            // bytes.
            EXPECT_TRUE(read->isEmpty());
        }
    }
    const auto status = Files::readCapped(QStringLiteral("/proc/self/status"), 1024 * 1024);
    EXPECT_TRUE(status->startsWith("Name:"));
    // With no usable size to reserve by, spare room must still stay under 64 KiB, well below the 1
    // MiB cap.
    EXPECT_LT(status->capacity(), status->size() + 64 * 1024);
}
