/*
 * Runs CustomTextStore::searchItems() over items whose cleaned texts are real files in a temporary
 * directory. The fixture writes those files and hands back items pointing at them; the tests pass
 * the items in with a query and compare the set of ids that comes back. One test covers what
 * counts as a match, the other when a running search stops.
 */
#include "customtext/CustomTextStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

using Item = CustomTextStore::SearchItem;

class LibrarySearch : public ::testing::Test {
protected:
    Item item(const QString& id, const QString& name, const std::optional<QByteArray>& cleaned)
    {
        const QString path = dir_.filePath(id + QStringLiteral(".txt"));
        // Without a text no file is written, yet the item still carries its path, so the search
        // meets a file that does not exist.
        if (cleaned) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*cleaned);
        }
        return {id, name, path};
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(LibrarySearch, FindsNamesAndTextsIgnoringLetterCaseOnly)
{
    const QList<Item> items{
        item("named", "Sea Stories", "nothing here"),
        item("body", "Other", "Out on the open SEA at dawn."),
        item("abc", "Letters", "easy as abc"),
        item("accent", "Accents", "un caf\xC3\xA9 noir"),
        item("paragraphs", "Essay", "the end\xE2\x80\x8B next part"),
        item("missing", "Missing Notes", std::nullopt),
        item("binary", "Binary", "sea \xFF\xFE"),
    };
    struct Case {
        const char* query;
        QSet<QString> found;
    };
    // "sea" must leave out the binary item: its text holds the word but is not valid UTF-8.
    const Case cases[] = {
        {"sea", {"named", "body"}},   {"ABC", {"abc"}},       {"\xC3\xA9", {"accent"}},         {"cafe", {}},
        {"end next", {"paragraphs"}}, {"notes", {"missing"}}, {"\xE2\x80\x8B", {"paragraphs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(CustomTextStore::searchItems(QString::fromUtf8(c.query), items), c.found);
    }
}

TEST_F(LibrarySearch, CancellationIsLookedAtBeforeEachItem)
{
    const QList<Item> items{item("one", "Match one", {}), item("two", "Match two", {}),
                            item("three", "Match three", {})};
    int asked = 0;
    // The first question is answered false and the second true: "one" is searched and kept,
    // "three" is not even asked about.
    const QSet<QString> found =
        CustomTextStore::searchItems(QStringLiteral("match"), items, [&] { return ++asked > 1; });
    EXPECT_EQ(found, QSet<QString>{"one"});
    EXPECT_EQ(asked, 2);
}
