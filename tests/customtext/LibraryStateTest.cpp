// The library window's shared state: the two selection fields kept in step
// and the delayed search, its stale results and its announcement.
#include "LibraryFixture.h"
#include "support/ChangeLog.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class LibraryState : public LibraryFixture {
protected:
    // A match as it ran.
    struct RanMatch {
        QString query;
        QList<CustomTextStore::SearchItem> items;
    };

    // The matches wait on the state's runner until the test answers them.
    void holdMatches()
    {
        state().setJobRunner(
            JobRunner([this](TaskPriority, std::function<void()> job) { held.push_back(std::move(job)); }));
        state().setSearchFunction(
            [this](const QString& query, const QList<CustomTextStore::SearchItem>& items, const JobStop&) {
                matches.append({query, items});
                return answerNow;
            });
    }

    // Runs held match `match` with the answer `ids`; one cancelled runs
    // nothing.
    void answer(size_t match, const QSet<QString>& ids)
    {
        answerNow = ids;
        std::exchange(held.at(match), {})();
        QCoreApplication::processEvents();
    }

    void search(const QString& query)
    {
        state().setSearchQuery(query);
        state().runSearch();
    }

    std::vector<std::function<void()>> held;
    QSet<QString> answerNow;
    QList<RanMatch> matches;
};

QString joined(const QSet<QString>& ids)
{
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return list.join(u',');
}

}  // namespace

TEST_F(LibraryState, TheTwoSelectionFieldsFollowEachOther)
{
    // "id | ids | what notified" after the write; "first" is the set's first
    // member in its own order.
    struct Case {
        const char* name;
        std::function<void(CustomTextManagerState&)> before;
        std::function<void(CustomTextManagerState&)> write;
        QString expected;
    };
    const auto id = [](const char* v) {
        return [v](CustomTextManagerState& s) { s.setSelectedTextId(QString::fromLatin1(v)); };
    };
    const auto rows = [](QSet<QString> v) { return [v](CustomTextManagerState& s) { s.setSelectedTextIds(v); }; };
    const auto nothing = [](CustomTextManagerState&) {};
    const auto noId = [](CustomTextManagerState& s) { s.setSelectedTextId(std::nullopt); };
    const auto aOfThree = [](CustomTextManagerState& s) {
        s.setSelectedTextId(QStringLiteral("a"));
        s.setSelectedTextIds({"a", "b", "c"});
    };
    const Case cases[] = {
        {"an id selects its row", nothing, id("a"), "a | a | selectedTextId,selectedTextIds"},
        {"no id clears the rows", id("a"), noId, "- | - | selectedTextId,selectedTextIds"},
        {"the same id again notifies nothing", id("a"), id("a"), "a | a | "},
        {"the same id collapses several rows to it", aOfThree, id("a"), "a | a | selectedTextIds"},
        {"another id replaces several rows", aOfThree, id("d"), "d | d | selectedTextId,selectedTextIds"},
        {"no rows clear the id", aOfThree, rows({}), "- | - | selectedTextId,selectedTextIds"},
        {"one row becomes the id", id("a"), rows({"b"}), "b | b | selectedTextId,selectedTextIds"},
        {"rows with the id keep it", id("a"), rows({"a", "b"}), "a | a,b | selectedTextIds"},
        {"rows without the id move it to one of them", id("a"), rows({"b", "c"}),
         "first | b,c | selectedTextId,selectedTextIds"},
        {"rows chosen with nothing selected leave it none", nothing, rows({"a", "b"}), "- | a,b | selectedTextIds"},
        {"the same rows again notify nothing", aOfThree, rows({"a", "b", "c"}), "a | a,b,c | "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyState();
        CustomTextManagerState& s = state();
        c.before(s);
        ChangeLog log(s);
        c.write(s);
        const QString primary = s.selectedTextId().value_or(QStringLiteral("-"));
        QString expected = c.expected;
        if (expected.startsWith(QLatin1String("first")))
            expected.replace(0, 5, *s.selectedTextIds().cbegin());
        EXPECT_EQ(primary + " | " + (s.selectedTextIds().isEmpty() ? QStringLiteral("-") : joined(s.selectedTextIds()))
                      + " | " + log.take().join(u','),
                  expected);
    }
}

TEST_F(LibraryState, ObserversNeverSeeTheSelectionFieldsDisagree)
{
    QStringList seen;
    const auto look = [&] {
        const auto& s = state();
        seen << (s.selectedTextId().value_or("-") + ":" + joined(s.selectedTextIds()));
    };
    QObject::connect(&state(), &CustomTextManagerState::selectedTextIdChanged, look);
    QObject::connect(&state(), &CustomTextManagerState::selectedTextIdsChanged, look);
    state().setSelectedTextId(QStringLiteral("a"));
    state().setSelectedTextIds({"b"});
    EXPECT_EQ(seen, (QStringList{"a:a", "a:a", "b:b", "b:b"}));
}

TEST_F(LibraryState, PreparingTheSelectionCollapsesSeveralRowsAndFallsBackInOrder)
{
    state().setSelectedTextId(idOf(kGarden));
    state().setSelectedTextIds({idOf(kGarden), idOf(kMarket)});
    // A request for a deleted text keeps the current selection, as one row.
    const QString deleted = idOf(kHarbour);
    store().deleteText(deleted);
    state().prepareSelection(deleted, QStringLiteral("en"));
    EXPECT_EQ(state().selectedTextId(), idOf(kGarden));
    EXPECT_EQ(state().selectedTextIds(), QSet<QString>{idOf(kGarden)});
    // Once that one is gone too: the first text of the language, else without
    // one for no language, else the first text.
    store().deleteText(idOf(kGarden));
    state().prepareSelection(std::nullopt, QStringLiteral("ja"));
    EXPECT_EQ(state().selectedTextId(), idOf(kVillage));
    state().setSelectedTextId(std::nullopt);
    state().prepareSelection(std::nullopt, std::nullopt);
    EXPECT_EQ(state().selectedTextId(), idOf(kLoose));
    state().setSelectedTextId(std::nullopt);
    state().prepareSelection(std::nullopt, QStringLiteral("fr"));
    EXPECT_EQ(state().selectedTextId(), idOf(kLighthouse));
    // Another profile's library is empty: nothing stays selected.
    store().setActiveProfileId(QStringLiteral("other"));
    state().prepareSelection(idOf(kLighthouse), QStringLiteral("en"));
    EXPECT_EQ(state().selectedTextId(), std::nullopt);
    EXPECT_TRUE(state().selectedTextIds().isEmpty());
}

TEST_F(LibraryState, QueriesTypedWithinTheDelayStartOneMatchForTheLast)
{
    holdMatches();
    search(QStringLiteral("k"));
    scheduler.advance(0.2);
    search(QStringLiteral("ke"));
    scheduler.advance(0.2);
    search(QStringLiteral(" kee\n"));
    scheduler.advance(0.249);
    EXPECT_TRUE(held.empty());
    scheduler.advance(0.001);
    ASSERT_EQ(held.size(), 1u);
    ChangeLog log(state());
    answer(0, {idOf(kLighthouse)});
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].query, QStringLiteral("kee"));
    // Every visible text, in order, with the one path of its cleaned file.
    QStringList ids, expectedIds;
    for (const CustomTextStore::SearchItem& item : matches[0].items) {
        ids << item.id;
        EXPECT_EQ(item.cleanedFilePath, store().textFilePath(item.id, CustomTextStore::TextFile::cleaned));
        EXPECT_EQ(item.name, store().entry(item.id)->name);
    }
    for (const CustomText& text : store().visibleEntries())
        expectedIds << text.id;
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(ids.size(), 9);

    EXPECT_EQ(state().searchMatchIds(), QSet<QString>{idOf(kLighthouse)});
    EXPECT_EQ(log.take(), QStringList{"searchMatchIds"});
    EXPECT_EQ(announcer.announcements, QStringList{"1 texts found"});

    // The matches stand while the texts change under the same query.
    store().rename(idOf(kGarden), QStringLiteral("Keeper's Garden"));
    scheduler.advance(1);
    EXPECT_EQ(state().searchMatchIds(), QSet<QString>{idOf(kLighthouse)});
    EXPECT_EQ(held.size(), 1u);
}

TEST_F(LibraryState, StaleMatchesApplyNothing)
{
    holdMatches();
    // Overtaken: the next query cancels the match, and its late answer is
    // dropped.
    search(QStringLiteral("keeper"));
    scheduler.advance(0.25);
    search(QStringLiteral("garten"));
    answer(0, {idOf(kLighthouse)});
    EXPECT_TRUE(matches.isEmpty()) << "cancelled before it ran";
    EXPECT_EQ(state().searchMatchIds(), std::nullopt);

    // "garten " and "garten" are the same query; a query edited away from
    // it while the match runs drops the answer.
    scheduler.advance(0.25);
    ASSERT_EQ(held.size(), 2u);
    state().setSearchQuery(QStringLiteral("garten "));
    answer(1, {idOf(kGarden)});
    EXPECT_EQ(state().searchMatchIds(), QSet<QString>{idOf(kGarden)});
    search(QStringLiteral("markt"));
    scheduler.advance(0.25);
    state().setSearchQuery(QStringLiteral("markt und"));
    answer(2, {idOf(kMarket)});
    EXPECT_EQ(state().searchMatchIds(), QSet<QString>{idOf(kGarden)});
    EXPECT_EQ(announcer.announcements, QStringList{"1 texts found"});
}

TEST_F(LibraryState, ABlankQueryClearsAtOnceWithoutAnAnnouncement)
{
    holdMatches();
    search(QStringLiteral("keeper"));
    scheduler.advance(0.25);
    answer(0, {idOf(kLighthouse)});
    announcer.announcements.clear();

    // A pending delay is cancelled too: nothing can come back later.
    search(QStringLiteral("garten"));
    ChangeLog log(state());
    search(QStringLiteral(" \n\t "));
    EXPECT_EQ(state().searchMatchIds(), std::nullopt);
    EXPECT_EQ(log.take(), (QStringList{"searchQuery", "searchMatchIds"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(1);
    EXPECT_EQ(held.size(), 1u);
    // Already none: nothing notifies.
    search(QString());
    EXPECT_EQ(log.take(), QStringList{"searchQuery"});
    EXPECT_TRUE(announcer.announcements.isEmpty());
}

TEST_F(LibraryState, TheStoresSearchFindsNamesAndTextsAndNothingGivesTheEmptySet)
{
    const auto searchNow = [this](const QString& query) {
        search(query);
        scheduler.advance(0.25);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return state().searchMatchIds();
    };
    EXPECT_EQ(searchNow(QStringLiteral("LIGHTHOUSE")), QSet<QString>{idOf(kLighthouse)});
    // In the cleaned text only; the text that is not UTF-8 is skipped.
    EXPECT_EQ(searchNow(QStringLiteral("bienen SUMMTEN")), QSet<QString>{idOf(kGarden)});
    EXPECT_EQ(searchNow(QStringLiteral("Der Wind")), QSet<QString>{});
    const std::optional<QSet<QString>> none = searchNow(QStringLiteral("zebra crossing"));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(announcer.announcements,
              (QStringList{"1 texts found", "1 texts found", "0 texts found", "0 texts found"}));
}

TEST_F(LibraryState, ATextWithAnInvalidIdIsLeftOutOfTheSearch)
{
    // A record that reached the library under an id no file may be named by.
    CustomText odd = store().visibleEntries().constFirst();
    odd.id = QStringLiteral("custom_../outside");
    odd.name = QStringLiteral("Keeper of the Odd Id");
    store().applyRemoteContent(odd, QStringLiteral("keeper"));
    ASSERT_TRUE(store().entry(odd.id).has_value());
    holdMatches();
    search(QStringLiteral("keeper"));
    scheduler.advance(0.25);
    answer(0, {});
    ASSERT_EQ(matches.size(), 1);
    QStringList ids;
    for (const CustomTextStore::SearchItem& item : matches[0].items)
        ids << item.id;
    EXPECT_FALSE(ids.contains(odd.id));
    EXPECT_EQ(ids.size(), 9);
}

TEST_F(LibraryState, AStateGoneBeforeItsSearchEndsReceivesNothing)
{
    // Gone while the match runs: the match is cancelled, its answer lost.
    holdMatches();
    search(QStringLiteral("keeper"));
    scheduler.advance(0.25);
    ASSERT_EQ(held.size(), 1u);
    destroyState();
    answer(0, {idOf(kLighthouse)});
    EXPECT_TRUE(matches.isEmpty()) << "cancelled with its state";

    // Gone while the delay runs: no match starts.
    holdMatches();
    search(QStringLiteral("garten"));
    destroyState();
    scheduler.advance(1);
    EXPECT_EQ(held.size(), 1u);
    EXPECT_TRUE(announcer.announcements.isEmpty());
}
