/*
 * Checks how a resource is found by folder, name and suffix: a sealed file goes through the
 * opener, a plain one is read as it is, and a path that climbs out gives nothing. The fixture
 * points its locator at the test data and installs a fake opener, so results depend on the files
 * there and on a prefix check. The last two tests build their own locator, to see it without an
 * opener and with its default root.
 */
#include "platform/ResourceLocator.h"
#include "support/SourcePaths.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Stand-in opener: a "sealed" test file is the plain content behind a prefix.
std::optional<QByteArray> fakeOpen(const QString&, const QByteArray& sealed, QString* error)
{
    if (!sealed.startsWith("SEALED:")) {
        *error = QStringLiteral("authentication failed");
        return std::nullopt;
    }
    // The prefix is seven bytes long, so "SEALED:{}" opens as "{}".
    return sealed.mid(7);
}

class ResourceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        locator.setRootOverride(test::dataPath(QStringLiteral("resources")));
        locator.setSealedOpener(fakeOpen);
    }
    ResourceLocator locator;
};

}  // namespace

TEST_F(ResourceLocatorTest, SealedFileWinsOverPlain)
{
    EXPECT_EQ(locator.load(QStringLiteral("WordSets"), QStringLiteral("de_200"), QStringLiteral("json")),
              QByteArray(R"({"sealed":"de"})"));
}

TEST_F(ResourceLocatorTest, DamagedSealedFileMakesTheResourceUnavailable)
{
    // A plain fr_200.json sits beside the damaged sealed file and is not read.
    EXPECT_EQ(locator.load(QStringLiteral("WordSets"), QStringLiteral("fr_200"), QStringLiteral("json")), std::nullopt);
}

TEST_F(ResourceLocatorTest, PlainFileAloneIsRead)
{
    EXPECT_EQ(locator.load(QStringLiteral("WordSets"), QStringLiteral("en_200"), QStringLiteral("json")),
              QByteArray(R"({"plain":true})"));
    EXPECT_EQ(locator.load(QStringLiteral("WordSets"), QStringLiteral("xx_200"), QStringLiteral("json")), std::nullopt);
}

TEST_F(ResourceLocatorTest, ListsEachNameOnceAndRefusesEscapes)
{
    // fr_200 is listed although loading it fails, so a listed name is no promise that load gives
    // content.
    EXPECT_EQ(locator.list(QStringLiteral("WordSets"), QStringLiteral("json")),
              (QStringList{QStringLiteral("de_200"), QStringLiteral("en_200"), QStringLiteral("fr_200")}));
    // This path leads back to en_200, which loads under its plain name, so the refusal comes from
    // the form of the name and not from a missing file.
    EXPECT_EQ(locator.load(QStringLiteral("WordSets"), QStringLiteral("../WordSets/en_200"), QStringLiteral("json")),
              std::nullopt);
    EXPECT_EQ(locator.load(QStringLiteral(".."), QStringLiteral("en_200"), QStringLiteral("json")), std::nullopt);
}

TEST_F(ResourceLocatorTest, WithoutOpenerSealedFilesAreUnavailable)
{
    ResourceLocator bare;
    bare.setRootOverride(test::dataPath(QStringLiteral("resources")));
    EXPECT_EQ(bare.load(QStringLiteral("WordSets"), QStringLiteral("de_200"), QStringLiteral("json")), std::nullopt);
}

TEST(ResourceLocator, DefaultRootIsTheCompiledInResources)
{
    ResourceLocator locator;
    EXPECT_EQ(locator.root(), QStringLiteral(":"));
    EXPECT_EQ(locator.folder(QStringLiteral("Layouts")), QStringLiteral(":/Layouts"));
    EXPECT_EQ(locator.load(QStringLiteral("TestCompiled"), QStringLiteral("hello"), QStringLiteral("json")),
              QByteArray(R"({"plain":true})"));
}
