/*
 * Checks how a bag hands out its items pass by pass: a pass is one shuffled order of the items,
 * read from `remaining` at `drawIndex`, and it may not open with the entry in `lastDrawn`. Where
 * the exact order matters a ScriptedRandom answers the shuffle's draws; elsewhere the checks hold
 * for whatever order comes out. A lazy pass is shuffled as it is read, with `shuffledCount`
 * marking how far. drawDifferent and drawAvoiding choose within the running pass and leave
 * `lastDrawn` alone.
 */
#include "text/ShuffleBag.h"

#include "ScriptedRandom.h"
#include "TextTestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::asSet;
using tavlo::test::numbered;
using tavlo::test::ScriptedRandom;

TEST(ShuffleBag, EveryPassHandsOutEachItemOnceAndNeverOpensWithTheEntryThatEndedTheLast)
{
    for (const int n : {2, 3, 7, 100}) {
        SCOPED_TRACE(n);
        SeededRandom random(static_cast<quint64>(n));
        ShuffleBag bag(numbered(n));
        QString previousEnd;
        // Drawing n at a time makes each draw exactly one pass. previousEnd starts as a null
        // string, which equals no numbered word, so the first pass has nothing to clash with.
        for (int pass = 0; pass < 200; ++pass) {
            const QStringList entries = bag.draw(n, random);
            ASSERT_EQ(entries.size(), n);
            EXPECT_EQ(asSet(entries), asSet(bag.items));
            EXPECT_NE(entries.first(), previousEnd);
            previousEnd = entries.last();
        }
    }
}

TEST(ShuffleBag, DrawsRunAcrossPassBoundaries)
{
    ShuffleBag bag(numbered(100));
    const QStringList entries = bag.draw(150);
    ASSERT_EQ(entries.size(), 150);
    EXPECT_EQ(asSet(entries.mid(0, 100)), asSet(bag.items));
    EXPECT_EQ(asSet(entries.mid(100)).size(), 50);
    // Position 99 ends the first pass and 100 opens the second, the one place where a repeat could
    // show.
    EXPECT_NE(entries.at(100), entries.at(99));
    EXPECT_EQ(bag.drawIndex, 50);
    EXPECT_EQ(bag.lastDrawn, entries.last());

    // Two draws of 100 from 200 items are one pass.
    ShuffleBag large(numbered(200));
    // C++ does not fix which of the two draws runs first; comparing sets makes their order
    // irrelevant.
    EXPECT_EQ(asSet(large.draw(100) + large.draw(100)), asSet(large.items));
}

TEST(ShuffleBag, TheEntryThatEndedAPassMovesInsideTheNextOne)
{
    // Two items: the second pass shuffles to (b, a), which opens with b, so b
    // moves to the only place it may take.
    ScriptedRandom two({0, 1, 1});
    ShuffleBag pair(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(pair.draw(4, two),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(two.ranges.last(), std::make_pair(qint64(1), qint64(1)));

    // Five items: the first pass keeps its order (a … e); the second swaps
    // e to the front, and e is put back among positions 1 to 3, never last.
    ScriptedRandom five({0, 1, 2, 3, /* second pass */ 4, 1, 2, 3, /* reinsert at */ 3});
    ShuffleBag bag(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("e")});
    bag.draw(5, five);
    // The 4 turns the list into (e, b, c, d, a). Then e is taken out and put back at 3 of (b, c,
    // d, a), which gives (b, c, d, e, a).
    EXPECT_EQ(bag.draw(5, five), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                              QStringLiteral("e"), QStringLiteral("a")}));
    EXPECT_EQ(five.ranges.last(), std::make_pair(qint64(1), qint64(3)));
}

TEST(ShuffleBag, SmallAndEmptyBags)
{
    ShuffleBag one(QStringList{QStringLiteral("solo")});
    // With a single item there is nothing else to open a pass with, so the item follows itself.
    EXPECT_EQ(one.draw(3), QStringList(3, QStringLiteral("solo")));

    // Two items can only alternate: no pass may open with the other's end.
    ShuffleBag two(QStringList{QStringLiteral("x"), QStringLiteral("y")});
    // 40 draws are 20 passes, so 19 pass boundaries are checked along with the pairs inside.
    const QStringList entries = two.draw(40);
    for (qsizetype i = 1; i < entries.size(); ++i)
        ASSERT_NE(entries.at(i), entries.at(i - 1)) << i;

    ShuffleBag empty;
    EXPECT_TRUE(empty.draw(5).isEmpty());
    EXPECT_EQ(empty, ShuffleBag());

    ShuffleBag untouched(QStringList{QStringLiteral("a")});
    // A count of zero or less must not start a pass, so `remaining` stays empty although the bag
    // has an item.
    EXPECT_TRUE(untouched.draw(0).isEmpty());
    EXPECT_TRUE(untouched.draw(-1).isEmpty());
    EXPECT_TRUE(untouched.remaining.isEmpty());
}

TEST(ShuffleBag, RefillStartsAPassButKeepsTheLastDrawnEntry)
{
    ShuffleBag bag(numbered(5));
    bag.draw(3);
    const auto last = bag.lastDrawn;
    // Two entries of the pass are still undrawn; the refill drops them and starts again with all
    // five.
    bag.refill();
    EXPECT_EQ(bag.drawIndex, 0);
    EXPECT_EQ(asSet(bag.remaining), asSet(bag.items));
    EXPECT_EQ(bag.lastDrawn, last);
    EXPECT_NE(bag.remaining.first(), *last);
}

TEST(ShuffleBag, ALazyPassReadWholeIsTheOrderOfAFullOne)
{
    for (const int n : {1, 2, 5, 64}) {
        SCOPED_TRACE(n);
        ShuffleBag full(numbered(n));
        SeededRandom fullRandom(21);
        full.refill(fullRandom);

        ShuffleBag lazy(numbered(n));
        SeededRandom lazyRandom(21);
        // Both generators have the same seed, so the orders match only if the lazy pass uses its
        // random numbers in the same sequence as the full one.
        lazy.refillLazily();
        EXPECT_EQ(lazy.remaining, lazy.items) << "nothing shuffled before it is read";
        // Reading a position settles every one before it, in order.
        lazy.entry(n / 2, lazyRandom);
        // For n = 5 the reads are at 2 and then 4: the first settles positions 0 to 2, the second
        // goes on from 3.
        lazy.entry(n - 1, lazyRandom);
        EXPECT_EQ(lazy.remaining, full.remaining);
        EXPECT_EQ(lazy.shuffledCount, n);
    }
}

TEST(ShuffleBag, DrawDifferentSkipsThePreviousWordWithinThePass)
{
    ScriptedRandom identity;  // draws of 0 leave a lazy pass in list order
    struct Case {
        const char* name;
        QStringList items;
        std::optional<QString> previous;
        std::optional<QString> drawn;
        QStringList passAfter;
    };
    const Case cases[] = {
        {"no previous word", {"a", "b"}, std::nullopt, "a", {"a", "b"}},
        {"the first different entry moves up", {"a", "a", "b", "c"}, "a", "b", {"b", "a", "a", "c"}},
        {"all equal: the entry at drawIndex", {"a", "a"}, "a", "a", {"a", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShuffleBag bag(c.items);
        bag.refillLazily();
        EXPECT_EQ(bag.drawDifferent(c.previous, identity), c.drawn);
        EXPECT_EQ(bag.drawIndex, 1);
        EXPECT_EQ(bag.remaining, c.passAfter);
        EXPECT_FALSE(bag.lastDrawn);
    }
    ShuffleBag usedUp(QStringList{"a"});
    usedUp.refillLazily();
    usedUp.drawDifferent(std::nullopt, identity);
    EXPECT_FALSE(usedUp.drawDifferent(QStringLiteral("b"), identity)) << "a used-up pass starts no new one";
    EXPECT_FALSE(ShuffleBag().drawDifferent(std::nullopt, identity));
}

TEST(ShuffleBag, DrawAvoidingKeepsTheAvoidedWordsBackAndEndsWithThePass)
{
    ShuffleBag bag(QStringList{"a", "b", "c", "d"});
    bag.lastDrawn = QStringLiteral("z");
    bag.remaining = bag.items;  // a pass in list order
    // Marks each position as already settled, so no call needs a random number; the check of
    // noDraws at the end relies on this.
    bag.shuffledCount = bag.remaining.size();
    ScriptedRandom noDraws;

    EXPECT_EQ(bag.drawAvoiding({"a", "b"}, noDraws), QStringLiteral("c"));
    EXPECT_EQ(bag.remaining, QStringList({"c", "b", "a", "d"})) << "swapped into the drawIndex place";
    EXPECT_EQ(bag.drawAvoiding({"b", "a", "d"}, noDraws), QStringLiteral("b")) << "all avoided: the entry at drawIndex";
    EXPECT_EQ(bag.drawAvoiding({}, noDraws), QStringLiteral("a"));
    EXPECT_EQ(bag.drawAvoiding({"d"}, noDraws), QStringLiteral("d"));
    EXPECT_FALSE(bag.drawAvoiding({}, noDraws)) << "the pass is used up and no new one starts";
    EXPECT_EQ(bag.drawIndex, 4);
    EXPECT_EQ(bag.lastDrawn, QStringLiteral("z"));
    EXPECT_TRUE(noDraws.ranges.isEmpty());
}
