// The sidebar's row commands on the store and the window's state: rename,
// moves and their announcement, drag moves, the reading-position reset and
// deletion with its confirmation state.
#include "LibraryFixture.h"
#include "customtext/CustomTextActions.h"
#include "customtext/SidebarActions.h"
#include "support/ObservedTextSync.h"
#include "sync/CustomTextSyncService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {
namespace {

class LibraryRowActions : public LibraryFixture {
protected:
    LibraryRowActions()
    {
        CustomTextActions::setTextDeleted([this](const QString& id) {
            // The name can still be read after the deletion, while entry() no longer finds the
            // text. The word after the name thus records whether the hook ran before or after the
            // text left the store.
            events << QStringLiteral("textDeleted %1 %2").arg(nameOf(id), store().entry(id) ? "live" : "gone");
        });
    }
    ~LibraryRowActions() override
    {
        // The hook's lambda holds this fixture's address, so it is cleared before the fixture
        // goes. The actions follow while sync, which their upload callback uses, still exists.
        CustomTextActions::setTextDeleted({});
        actions_.reset();
    }

    SidebarActions& actions()
    {
        // Built on first use and then kept for the whole test, so an open rename or a pending
        // deletion carries over from one actions() call to the next.
        if (!actions_)
            actions_ =
                std::make_unique<SidebarActions>(state(), [this](const QString& id) { sync.queuePositionUpload(id); });
        return *actions_;
    }
    QStringList order()
    {
        QStringList names;
        for (const CustomText& text : store().visibleEntries())
            names << text.name;
        return names;
    }
    QString nameOf(const QString& id) { return store().textName(id).value_or(QStringLiteral("?")); }
    void searchFor(const QSet<QString>& matches)
    {
        // The function returns the given ids whatever the query is, and it is installed before the
        // search starts. The set is captured by value because the search runs after this call has
        // set it up.
        state().setSearchFunction(
            [matches](const QString&, const QList<CustomTextStore::SearchItem>&, const JobStop&) { return matches; });
        state().setSearchQuery(QStringLiteral("a"));
        state().runSearch();
        // The search waits out its delay on the test scheduler, and settle() then lets the job
        // finish. Without both steps there would be no match ids yet, and a test would run as if
        // no search were on.
        scheduler.advance(CustomTextManagerState::kSearchDelaySeconds);
        settle();
        ASSERT_TRUE(state().searchMatchIds());
    }

    ObservedTextSync sync{hooks};
    QStringList events;

private:
    std::unique_ptr<SidebarActions> actions_;
};

TEST_F(LibraryRowActions, MoveSwapsWithinTheSectionAndAnnouncesATurnLater)
{
    const QStringList before = order();
    // Neighbours are sought inside the text's language section. Garden is the first of its three
    // and Broken the last, so neither has one further out, although the library goes on beyond
    // Garden.
    EXPECT_FALSE(actions().moveNeighbour(idOf(kGarden), -1));
    EXPECT_FALSE(actions().moveNeighbour(idOf(kBroken), 1));
    EXPECT_EQ(actions().moveNeighbour(idOf(kBroken), -1)->name, kMarket);

    actions().moveText(idOf(kBroken), -1);
    // Market and Broken change places; the texts between them stay.
    EXPECT_EQ(order(), (QStringList{kLighthouse, kGarden, kHarbour, kBroken, kLoose, kVillage, kUntitled, kShortDraft,
                                    kMarket}));
    // The move itself is immediate, but its announcement waits for the next turn of the event
    // loop. The position it speaks is the one in the section: 2 of 3, though Broken now stands
    // fourth of nine in the library.
    EXPECT_TRUE(announcer.announcements.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(announcer.announcements, QStringList{QStringLiteral("Moved “Broken” to position 2 of 3")});
    EXPECT_NE(order(), before);
}

TEST_F(LibraryRowActions, FlatListCountsOverAllTexts)
{
    for (const QString& name : {kGarden, kMarket, kBroken, kLoose, kUntitled, kVillage})
        store().deleteText(idOf(name));
    // With three texts left there are no sections, so neighbours and positions are counted over
    // the whole list. Harbour goes from second to third and is announced as 3 of 3.
    ASSERT_FALSE(actions().groupedTexts());
    actions().moveText(idOf(kHarbour), 1);
    EXPECT_EQ(order(), (QStringList{kLighthouse, kShortDraft, kHarbour}));
    QCoreApplication::processEvents();
    EXPECT_EQ(announcer.announcements, QStringList{QStringLiteral("Moved “Harbour Notes” to position 3 of 3")});
    EXPECT_FALSE(actions().moveNeighbour(idOf(kHarbour), 1));
}

TEST_F(LibraryRowActions, MovesDoNothingDuringASearchOrForAGoneText)
{
    const QStringList before = order();
    const QString broken = idOf(kBroken);
    // All three texts of the section match, so Broken still has a neighbour in the results. The
    // refusals below therefore come from the search being on, for the move commands and the drags
    // alike.
    searchFor({idOf(kGarden), idOf(kMarket), broken});
    EXPECT_FALSE(actions().moveNeighbour(broken, -1));
    actions().moveText(broken, -1);
    actions().moveInList({0}, 3);
    actions().moveInGroup(QStringLiteral("de"), {2}, 0);
    EXPECT_EQ(order(), before);

    // The search is ended first, so that the missing text is the one reason left for the next move
    // to do nothing.
    state().setSearchQuery(QString());
    state().runSearch();
    store().deleteText(broken);
    actions().moveText(broken, -1);
    QCoreApplication::processEvents();
    // The search's own count is all that was spoken.
    EXPECT_TRUE(announcer.announcements.filter(QStringLiteral("Moved")).isEmpty());
}

TEST_F(LibraryRowActions, DragMoves)
{
    // Inside a section of an interleaved library: the order ends grouped.
    actions().moveInGroup(QStringLiteral("de"), {2}, 0);
    // The section held Garden, Market, Broken; taking index 2 to 0 makes it Broken, Garden,
    // Market. The whole library is then written out section by section, which is why texts outside
    // this section change places too.
    EXPECT_EQ(order(), (QStringList{kLighthouse, kHarbour, kShortDraft, kBroken, kGarden, kMarket, kLoose, kUntitled,
                                    kVillage}));
    actions().moveInGroup(QStringLiteral("fr"), {0}, 1);
    EXPECT_EQ(order().first(), kLighthouse);

    // The target counts positions in the list before anything is taken out, and the moved ids keep
    // their own order. Taking a and c to 4, the end of four, gives b, d, a, c; a target equal to
    // the item's own index changes nothing.
    EXPECT_EQ(SidebarActions::movedIds({"a", "b", "c", "d"}, {0, 2}, 4), (QStringList{"b", "d", "a", "c"}));
    EXPECT_EQ(SidebarActions::movedIds({"a", "b", "c", "d"}, {3}, 1), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(SidebarActions::movedIds({"a", "b", "c"}, {1}, 1), (QStringList{"a", "b", "c"}));

    for (const QString& name : {kGarden, kMarket, kBroken, kLoose, kUntitled, kVillage})
        store().deleteText(idOf(name));
    // Target 3 is one past the last of three texts, so the first one ends up at the end.
    actions().moveInList({0}, 3);
    EXPECT_EQ(order(), (QStringList{kHarbour, kShortDraft, kLighthouse}));
}

TEST_F(LibraryRowActions, RenameCommitsOnlyRealChangesOfItsOwnRow)
{
    struct Case {
        const char* draft;
        QString expected;
    };
    // Blank drafts and the unchanged name leave the text as it is, and spaces around a new name
    // are trimmed. "Der Markt" is stored with a 2 after it, not as typed.
    const QList<Case> cases = {
        {"", kHarbour},
        {"   \n ", kHarbour},
        {"Harbour Notes", kHarbour},
        {"  Harbour Log ", QStringLiteral("Harbour Log")},
        {"Der Markt", QStringLiteral("Der Markt 2")},
    };
    const QString id = idOf(kHarbour);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draft);
        const QDateTime updatedBefore = store().entry(id)->updatedAt;
        // Moving the clock makes a needless write visible: if an unchanged name were saved anyway,
        // updatedAt would be 5 later than before.
        clock.advance(5);
        actions().startRename(id);
        EXPECT_EQ(actions().renameDraft(), store().entry(id)->name);
        actions().setRenameDraft(QString::fromUtf8(c.draft));
        actions().commitRename(idOf(kGarden));  // another row: ignored
        // A commit names the row it comes from. One from a row that is not being renamed must
        // leave the open rename and its draft in place.
        EXPECT_EQ(actions().renamingId(), id);
        actions().commitRename(id);
        EXPECT_EQ(actions().renamingId(), std::nullopt);
        EXPECT_EQ(store().entry(id)->name, c.expected);
        if (c.expected == kHarbour) {
            EXPECT_EQ(store().entry(id)->updatedAt, updatedBefore);
        }
        // Puts the name back so the next case starts from the same text and its expected result
        // does not depend on the one before.
        store().rename(id, kHarbour);
    }
    // Renaming another row commits the open one first.
    actions().startRename(id);
    actions().setRenameDraft(QStringLiteral("Port"));
    actions().startRename(idOf(kGarden));
    EXPECT_EQ(store().entry(id)->name, QStringLiteral("Port"));
    EXPECT_EQ(actions().renamingId(), idOf(kGarden));
    EXPECT_EQ(actions().renameDraft(), kGarden);
}

TEST_F(LibraryRowActions, DeleteAsksAboutTheRowOrTheWholeSelection)
{
    state().setSelectedTextIds({idOf(kGarden), idOf(kHarbour), idOf(kLoose)});
    // The row is part of the selection, so the question covers all three selected texts. The
    // selection is a set without order; the names come out in library order.
    actions().requestDelete(idOf(kHarbour));
    QStringList names;
    for (const CustomText& text : actions().pendingDelete())
        names << text.name;
    EXPECT_EQ(names, (QStringList{kGarden, kHarbour, kLoose}));
    actions().cancelDelete();
    EXPECT_TRUE(actions().pendingDelete().isEmpty());
    EXPECT_EQ(order().size(), 9);

    // Village is outside the selection, so the question is about it alone. The selection stays as
    // it was, which the deletion of three texts further down depends on.
    actions().requestDelete(idOf(kVillage));
    ASSERT_EQ(actions().pendingDelete().size(), 1);
    EXPECT_EQ(actions().pendingDelete().first().name, kVillage);

    // A selected text that the search hides is still found.
    searchFor({idOf(kGarden)});
    actions().deleteSelection();
    EXPECT_EQ(actions().pendingDelete().size(), 3);
    actions().confirmDelete();
    EXPECT_TRUE(actions().pendingDelete().isEmpty());
    // One event for each deleted text, in the order they were listed, and each sent when the store
    // no longer has the entry. Nine texts less three leaves the six checked below.
    EXPECT_EQ(events, (QStringList{QStringLiteral("textDeleted Der Garten am Fluss gone"),
                                   QStringLiteral("textDeleted Harbour Notes gone"),
                                   QStringLiteral("textDeleted Loose Notes gone")}));
    EXPECT_EQ(order().size(), 6);
}

TEST_F(LibraryRowActions, DeletionMovesTheSelectionOffDeletedTexts)
{
    // The selected text: the first remaining text of the whole library.
    state().setSelectedTextId(idOf(kLighthouse));
    actions().requestDelete(idOf(kLighthouse));
    actions().confirmDelete();
    // Garden stood second in the library, so it is the first text left once Lighthouse is deleted.
    EXPECT_EQ(state().selectedTextId(), idOf(kGarden));

    // An unselected text: the selection stays.
    actions().requestDelete(idOf(kMarket));
    actions().confirmDelete();
    EXPECT_EQ(state().selectedTextId(), idOf(kGarden));

    // The last text: no selection.
    for (const CustomText& text : store().visibleEntries())
        if (text.name != kBroken)
            store().deleteText(text.id);
    state().setSelectedTextId(idOf(kBroken));
    actions().deleteSelection();
    actions().confirmDelete();
    EXPECT_TRUE(store().visibleEntries().isEmpty());
    EXPECT_EQ(state().selectedTextId(), std::nullopt);

    // Confirming nothing does nothing.
    events.clear();
    actions().confirmDelete();
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(LibraryRowActions, ResetReadingPositionUploadsAfterTheWrite)
{
    const QString id = idOf(kLighthouse);
    const QDateTime updatedAt = store().entry(id)->updatedAt;
    // Time passes before the reset, so an equal updatedAt afterwards shows that resetting the
    // position is not stamped as an edit.
    clock.advance(60);
    actions().resetReadingPosition(id);
    EXPECT_EQ(store().entry(id)->cursorIndex, 0);
    EXPECT_EQ(store().entry(id)->updatedAt, updatedAt);
    EXPECT_TRUE(hooks.requests().filter(QStringLiteral("position")).isEmpty());
    deliverQueued();
    ASSERT_EQ(hooks.requests().filter(QStringLiteral("position")), QStringList{QStringLiteral("position ") + id});
    // The index on disk already held the reset when the request came.
    for (const auto& call : hooks.calls) {
        if (call.request != QStringLiteral("position"))
            continue;
        // Counts the record as present, so an index that lacks the text fails here instead of
        // passing because there was nothing to compare.
        bool found = false;
        for (const QJsonValue& record : QJsonDocument::fromJson(call.indexOnDisk).array())
            if (record[QStringLiteral("id")].toString() == id) {
                found = true;
                EXPECT_EQ(record[QStringLiteral("cursorIndex")].toInteger(), 0);
            }
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace tavlo::test
