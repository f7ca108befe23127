// validateArchiveItem: an item of a package is read only when it is a
// regular file itself, inside the package once links are resolved, and
// within its byte limit.
#include "ArchiveTestSupport.h"

namespace tavlo {
namespace {

// Builds one package with good files, links and a neighbour, then runs a table of paths through
// the check and compares the error text, where empty means accepted.
TEST(ArchiveItemCheck, AcceptsOnlyRegularFilesInsideThePackageWithinTheLimit)
{
    QTemporaryDir root;
    const QString package = root.filePath(QStringLiteral("P.tavloarchive"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    // Exactly 100 bytes: a limit of 100 accepts the file and 99 refuses it.
    test::writeBytes(package + QStringLiteral("/tavlo.db"), QByteArray(100, 'x'));
    test::writeBytes(package + QStringLiteral("/sub/real.txt"), "inside");
    test::writeBytes(outside + QStringLiteral("/secret.txt"), "outside");
    ASSERT_TRUE(QFile::link(package + QStringLiteral("/tavlo.db"), package + QStringLiteral("/link.db")));
    // A linked folder leading out. The file beneath it is a regular file itself, so resolving the
    // whole path is what uncovers it.
    ASSERT_TRUE(QFile::link(outside, package + QStringLiteral("/escape")));
    const QString linkedPackage = root.filePath(QStringLiteral("Linked.tavloarchive"));
    // The package itself may be reached through a link, so both the item and the package path have
    // to be resolved before they are compared.
    ASSERT_TRUE(QFile::link(package, linkedPackage));

    struct Case {
        const char* what;
        QString item;
        QString package;
        qint64 limit;
        QString error;  // empty: accepted
    };
    const Case cases[] = {
        {"at the limit", package + "/tavlo.db", package, 100, {}},
        {"one byte over", package + "/tavlo.db", package, 99, "Incompatible archive: tavlo.db exceeds 99 byte limit"},
        {"a folder", package + "/sub", package, 1000, "Incompatible archive: sub is not a regular file"},
        {"a link to a file inside", package + "/link.db", package, 1000,
         "Incompatible archive: link.db is not a regular file"},
        {"a file under a linked folder outside", package + "/escape/secret.txt", package, 1000,
         "Incompatible archive: secret.txt escapes the archive package"},
        {"a file in a subfolder", package + "/sub/real.txt", package, 1000, {}},
        {"a package reached through a link", linkedPackage + "/tavlo.db", linkedPackage, 1000, {}},
        {"a package path with a trailing slash", package + "/tavlo.db", package + "/", 1000, {}},
        {"a sibling whose name extends the package's", root.filePath("P.tavloarchive2/x"), package, 1000,
         "Incompatible archive: x escapes the archive package"},
    };
    // The file must exist, or the case would end in a read error. A plain prefix comparison would
    // take "P.tavloarchive2/x" for something inside "P.tavloarchive".
    test::writeBytes(root.filePath(QStringLiteral("P.tavloarchive2/x")), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty when nothing is thrown. Other exception types are not caught and fail the
        // test.
        QString got;
        try {
            ExportArchiveService::validateArchiveItem(c.item, c.package, c.limit);
        } catch (const ExportError& error) {
            got = error.errorDescription();
        }
        EXPECT_EQ(got, c.error);
    }
}

// A missing item is reported as a FileError with the system's reason, not as an incompatible
// archive.
TEST(ArchiveItemCheck, MissingItemThrowsTheFileError)
{
    QTemporaryDir root;
    try {
        ExportArchiveService::validateArchiveItem(root.filePath(QStringLiteral("manifest.json")), root.path(), 10);
        ADD_FAILURE() << "accepted";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Couldn't read “manifest.json”: No such file or directory"));
    }
}

}  // namespace
}  // namespace tavlo
