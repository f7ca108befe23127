// Reads of outside files open regular files only: a FIFO, a folder or a link
// to a FIFO is refused before any open, so no reader waits on one.
#include "platform/Files.h"
#include "support/FifoPeer.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavlo;
using Files::ReadError;

TEST(OutsideFilesRegularOnly, OnlyARegularFileIsOpened)
{
    test::TempHome home;
    const QString pipe = home.file(QStringLiteral("pipe.txt"));
    test::FifoPeer peer(pipe);
    ASSERT_TRUE(peer.made());
    const QString text = home.file(QStringLiteral("text.txt"));
    ASSERT_TRUE(Files::writeAtomically(text, QByteArrayLiteral("words")));
    // A pipe of its own behind the link: a reader that opened the first one
    // would wait forever on it.
    const QString linked = home.file(QStringLiteral("linked"));
    test::FifoPeer linkedPeer(linked);
    ASSERT_TRUE(linkedPeer.made());
    ASSERT_TRUE(QFile::link(linked, home.file(QStringLiteral("link-to-pipe.txt"))));
    ASSERT_TRUE(QFile::link(text, home.file(QStringLiteral("link-to-text.txt"))));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("gone")), home.file(QStringLiteral("dangling.txt"))));

    struct Case {
        const char* name;
        std::optional<ReadError> error;
    };
    const Case cases[] = {
        {"pipe.txt", ReadError::notAFile},  {"link-to-pipe.txt", ReadError::notAFile},
        {".", ReadError::notAFile},         {"text.txt", std::nullopt},
        {"link-to-text.txt", std::nullopt}, {"dangling.txt", ReadError::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = Files::readCapped(home.file(QString::fromUtf8(c.name)), 1024);
        EXPECT_EQ(read.error, c.error);
        if (!c.error) {
            EXPECT_EQ(*read, QByteArrayLiteral("words"));
        }
    }
    // A regular device file is no file either.
    EXPECT_EQ(Files::readCapped(QStringLiteral("/dev/null"), 1024).error, ReadError::notAFile);
    // Our own resources have no file on disk and still read.
    EXPECT_TRUE(Files::readCapped(QStringLiteral(":/TestCompiled/hello.json"), 1024 * 1024));
}
