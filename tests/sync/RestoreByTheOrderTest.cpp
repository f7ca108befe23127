// A restore merges an archive's library into this one by the order sync
// uses: each part of a text to its greater version, never by the dates of
// two computers' clocks, so what it keeps ends the same on every computer.
// What it may bring back, for texts as for sessions: what this computer
// deleted since, unless the folder holds the deletion, which applies again.
#include "TextSyncHomes.h"

#include "backup/CustomTextMerge.h"
#include "backup/FileOps.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

struct RestoreHomes {
    ManualClock clock;
    TempHome root;
    TextHome a{clock, root.path(), QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a")};
    TextHome b{clock, root.path(), QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b")};
    QString id;

    RestoreHomes()
    {
        a.joinFolder();
        id = a.add(QStringLiteral("Draft"), QStringLiteral("harbour")).id;
        a.letTheKickSend();
        deliver(a, b);
        b.joinFolder();
    }
    void editWords(TextHome& home, const QString& word)
    {
        clock.advance(1000);
        home.store->saveCleanedText(id, QString(word + u' ').repeated(60).trimmed());
        home.letTheKickSend();
    }
    void rename(TextHome& home, const QString& name)
    {
        clock.advance(1000);
        home.store->rename(id, name);
        home.letTheKickSend();
    }
    // `to` restores an archive `from` exported now: the library merged on
    // disk, then the relaunch the restore asks for.
    void restore(TextHome& from, TextHome& to)
    {
        from.quit();
        const QString archive = root.file(QStringLiteral("archive-of-") + from.deviceId);
        ASSERT_TRUE(QDir().mkpath(archive));
        const QString texts = archive + QStringLiteral("/CustomTexts");
        ASSERT_TRUE(QDir().mkpath(texts));
        for (const QString& name : QDir(from.data + QStringLiteral("/CustomTexts")).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(from.data + QStringLiteral("/CustomTexts/") + name, texts + u'/' + name));
        from.launch();
        to.quit();
        const MergeOutcome outcome = CustomTextMerge::mergeCustomTexts(texts, to.data + QStringLiteral("/CustomTexts"),
                                                                       archive, FileOps::real(), clock);
        ASSERT_TRUE(outcome.merged);
        to.launch();
    }
};

}  // namespace

TEST(RestoreByTheOrder, EachPartOfATextGoesToItsLaterVersionWhicheverCopyIsRestored)
{
    for (const bool restoreIntoA : {true, false}) {
        SCOPED_TRACE(restoreIntoA ? "A restores B's archive" : "B restores A's archive");
        RestoreHomes w;
        // Crossing changes: A's words, then B's name later, neither seen by
        // the other before the archive is made.
        w.editWords(w.a, QStringLiteral("lighthouse"));
        w.rename(w.b, QStringLiteral("Renamed by B"));
        if (restoreIntoA)
            w.restore(w.b, w.a);
        else
            w.restore(w.a, w.b);
        const QString expected = QStringLiteral("Renamed by B | lighthouse");
        EXPECT_EQ((restoreIntoA ? w.a : w.b).state(w.id), expected) << "the restore chose by the later date";
        syncBoth(w.a, w.b);
        syncBoth(w.a, w.b);
        EXPECT_EQ(w.a.state(w.id), expected);
        EXPECT_EQ(w.b.state(w.id), expected);
    }
}

TEST(RestoreByTheOrder, ATextDeletedHereComesBackUnlessTheFolderHoldsItsDeletion)
{
    struct Case {
        const char* name;
        bool deletionSent;
        const char* expected;
    };
    const Case cases[] = {
        {"a deletion the folder holds applies again", true, "deleted"},
        {"a deletion that never left comes back undone", false, "Draft | harbour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHomes w;
        if (!c.deletionSent)
            w.a.switchOff();
        w.clock.advance(1000);
        w.a.store->deleteText(w.id);
        w.a.letTheKickSend();
        // B's archive holds the text as it was.
        w.restore(w.b, w.a);
        if (!c.deletionSent)
            w.a.switchOn();
        syncBoth(w.a, w.b);
        syncBoth(w.a, w.b);
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(w.a.state(w.id), expected);
        EXPECT_EQ(w.b.state(w.id), expected);
    }
}

}  // namespace tavlo::test
