/*
 * Checks which letters the generator picks for extra drilling, and how practice records travel
 * from pending to stored. findWeakLetters works on the statistics it is given, while
 * practiceDrillLetters first puts them together from the track's stored and pending records.
 * practiceMastery reads single records through the same two layers, and flushPracticeEMAOverrides
 * moves the pending layer into the stored one. The generator sees later changes to the fake state,
 * so tests can fill it after creating the generator.
 */
#include "learn/LearnTextGenerator.h"

#include "text/LearnTextTestSupport.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Stats = QMap<QString, LetterMastery>;

// Progress and overrides are keyed by language and layout joined with a bar. practiceDrillLetters
// takes no track, and the tests rely on this one being the fake state's current track.
const QString kTrack = QStringLiteral("en|qwerty_en");
const QString kOtherTrack = QStringLiteral("de|qwertz_de");

// Half of the attempts count as correct whatever the accuracy, so a choice based on correct /
// total would fail: record(10, 93) has 5 of 10 correct and is still not weak.
LetterMastery record(qint64 total, double accuracy, qint64 drillSessions = 0, qint64 watchRemaining = 0)
{
    LetterMastery mastery;
    mastery.correct = total / 2;
    mastery.total = total;
    mastery.avgTimeMs = 180;
    mastery.recentAccuracy = accuracy;
    mastery.drillSessions = drillSessions;
    mastery.watchRemaining = watchRemaining;
    return mastery;
}

// The letters of a result, sorted and joined: "ab".
std::string joined(const QSet<QString>& letters)
{
    // A QSet has no dependable order, so the letters are sorted before they are compared as text.
    QStringList list(letters.begin(), letters.end());
    list.sort();
    return list.join(QString()).toStdString();
}

}  // namespace

TEST(WeakLetters, FindWeakLettersChoosesByAttemptsThresholdsAndPriority)
{
    struct Case {
        const char* name;
        const char* letters;
        Stats statistics;
        const char* drilled;
        const char* expected;
    };
    // A letter needs 10 attempts and an accuracy below 93 to enter. A drilled one leaves later: 96
    // after three sessions stays, 98 after two goes. At most two are chosen: drilled first, then
    // watched, then the rest, with ties settled by lower accuracy and then by alphabet. In the
    // "abd" case d and a fill both places, so b is left out despite its 60.
    const Case cases[] = {
        {"9 attempts are too few", "a", {{"a", record(9, 50)}}, "", ""},
        {"10 attempts at 80 are enough", "a", {{"a", record(10, 80)}}, "", "a"},
        {"exactly 93 is not weak", "a", {{"a", record(10, 93)}}, "", ""},
        {"92.9 is weak", "a", {{"a", record(10, 92.9)}}, "", "a"},
        {"drilled 98 after one session stays", "a", {{"a", record(10, 98, 1)}}, "a", "a"},
        {"drilled 98 after two sessions goes", "a", {{"a", record(10, 98, 2)}}, "a", ""},
        {"drilled 95 stays whatever its sessions", "a", {{"a", record(10, 95, 5)}}, "a", "a"},
        {"watched 92 comes before unwatched 60 and 70",
         "abc",
         {{"a", record(20, 92, 0, 1)}, {"b", record(20, 60)}, {"c", record(20, 70)}},
         "",
         "ab"},
        {"drilled 96 comes before watched 92 and unwatched 60",
         "abd",
         {{"a", record(20, 92, 0, 1)}, {"b", record(20, 60)}, {"d", record(20, 96, 3)}},
         "d",
         "ad"},
        {"equal priority: the lowest accuracies",
         "abc",
         {{"a", record(20, 90)}, {"b", record(20, 70)}, {"c", record(20, 80)}},
         "",
         "bc"},
        {"equal accuracies: the letters that sort first",
         "cba",
         {{"a", record(20, 80)}, {"b", record(20, 80)}, {"c", record(20, 80)}},
         "",
         "ab"},
        {"digits, marks and the space are never chosen",
         "1,  a",
         {{"1", record(20, 10)}, {",", record(20, 10)}, {" ", record(20, 10)}, {"a", record(20, 50)}},
         "1,",
         "a"},
        {"only letters of the given set", "a", {{"b", record(20, 10)}}, "", ""},
        {"empty statistics", "abc", {}, "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSet<QString> weak = LearnTextGenerator::findWeakLetters(
            characters(QString::fromUtf8(c.letters)), c.statistics, characters(QString::fromUtf8(c.drilled)));
        EXPECT_EQ(joined(weak), c.expected);
    }
}

TEST(WeakLetters, PracticeDrillLettersReadStoredAndPendingRecordsOfTheTrack)
{
    struct Case {
        const char* name;
        Stats stored;
        Stats pending;
        QStringList previous;  // the session tracker's practiceDrillLetters
        const char* expected;
        // Comes last with a default value so that rows which don't need it can leave it out.
        Stats otherTrack = {};
    };
    // Unlike findWeakLetters, leaving the drill does not wait for sessions here: 97 goes although
    // the record has none. Pending records replace stored ones and are not added to them, so 5
    // pending over 12 stored is too few. Keys that differ in case merge at the lower accuracy: A
    // at 60 and a at 80 give a at 60, which with b at 70 beats c at 75.
    const Case cases[] = {
        {"95 without the previous drill list", {{"a", record(20, 95)}}, {}, {}, ""},
        {"95 with the previous drill list", {{"a", record(20, 95)}}, {}, {"a"}, "a"},
        {"previous entries are lower-cased, empty ones skipped", {{"a", record(20, 95)}}, {}, {"", "A"}, "a"},
        {"97 is no longer drilled", {{"a", record(20, 97)}}, {}, {"a"}, ""},
        {"pending 12 attempts over stored 5", {{"a", record(5, 50)}}, {{"a", record(12, 50)}}, {}, "a"},
        {"pending 5 attempts replace stored 12", {{"a", record(12, 50)}}, {{"a", record(5, 50)}}, {}, ""},
        {"a pending letter without a stored one", {}, {{"b", record(30, 40)}}, {}, "b"},
        {"keys differing in case keep the lower accuracy",
         {{"A", record(20, 60)}, {"a", record(20, 80)}, {"b", record(20, 70)}, {"c", record(20, 75)}},
         {},
         {},
         "ab"},
        {"the two lowest accuracies",
         {{"a", record(20, 90)}, {"b", record(20, 70)}, {"c", record(20, 80)}},
         {},
         {},
         "bc"},
        {"digits, marks and empty keys are never chosen",
         {{"1", record(20, 10)}, {";", record(20, 10)}, {"", record(20, 10)}},
         {},
         {"1"},
         ""},
        {"9 attempts are too few", {{"a", record(9, 10)}}, {}, {}, ""},
        {"another track's records do not count", {}, {}, {}, "", {{"a", record(20, 10)}}},
        {"empty statistics", {}, {}, {"a"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLearnEngineState state;
        LearnTextGenerator generator(state);
        // operator[] would create an entry for the track, so the check keeps a case without stored
        // records free of one.
        if (!c.stored.isEmpty())
            state.learnProgress.languageProgress[kTrack].practiceLetterStats = c.stored;
        if (!c.pending.isEmpty())
            state.overrides[kTrack] = c.pending;
        if (!c.otherTrack.isEmpty()) {
            // The record goes into both layers of the other track, so a leak from either would
            // show.
            state.learnProgress.languageProgress[kOtherTrack].practiceLetterStats = c.otherTrack;
            state.overrides[kOtherTrack] = c.otherTrack;
        }
        state.tracker.practiceDrillLetters = c.previous;
        EXPECT_EQ(joined(generator.practiceDrillLetters()), c.expected);
    }
}

TEST(PracticeMastery, ReadsThePendingRecordThenTheStoredOneThenAFreshOne)
{
    FakeLearnEngineState state;
    LearnTextGenerator generator(state);
    // The letter a is in both layers and the pending 31 attempts win; b is stored only. The record
    // for c is pending on the other track and must not be found from this one.
    state.learnProgress.languageProgress[kTrack].practiceLetterStats = {{"a", record(30, 70)}, {"b", record(40, 85)}};
    state.overrides[kTrack] = {{"a", record(31, 73)}};
    state.overrides[kOtherTrack] = {{"c", record(50, 60)}};

    EXPECT_EQ(generator.practiceMastery(kTrack, "a"), record(31, 73));
    EXPECT_EQ(generator.practiceMastery(kTrack, "b"), record(40, 85));
    const LetterMastery fresh = generator.practiceMastery(kTrack, "c");
    EXPECT_EQ(fresh, LetterMastery{});
    // A fresh record starts at 100, so a letter that was never typed does not look weak.
    EXPECT_EQ(fresh.recentAccuracy, 100);
    EXPECT_EQ(fresh.total, 0);
    EXPECT_EQ(generator.practiceMastery("fr|azerty_fr", "a"), LetterMastery{});
    EXPECT_TRUE(state.progressChanges.isEmpty()) << "reading changes nothing";
}

TEST(PracticeMastery, AFlushStoresTheLastPendingRecordsOnceForEachTrack)
{
    FakeLearnEngineState state;
    LearnTextGenerator generator(state);
    LanguageLearnProgress stored;
    // Set so that the comparison below also proves that the flush leaves the course position and
    // the learn statistics alone.
    stored.currentGroupIndex = 4;
    stored.letterStats = {{"a", record(50, 90)}};
    stored.practiceLetterStats = {{"a", record(30, 70)}, {"b", record(40, 85)}};
    state.learnProgress.languageProgress[kTrack] = stored;

    // Keystrokes as the practice recorder makes them: read, update, write back.
    LetterMastery last;
    // The first read finds the stored record, the later ones the pending record just written.
    // Accuracy goes from 70 to 73, 65.7 and 69.13; attempts from 30 to 33, and correct ones from
    // 15 to 17.
    for (const bool correct : {true, false, true}) {
        last = generator.practiceMastery(kTrack, "a");
        ++last.total;
        last.correct += correct ? 1 : 0;
        last.recentAccuracy = 0.9 * last.recentAccuracy + (correct ? 10 : 0);
        state.overrides[kTrack]["a"] = last;
    }
    // This track has no stored progress, so the flush has to create its entry.
    state.overrides[kOtherTrack] = {{"x", record(12, 50)}};

    generator.flushPracticeEMAOverrides();

    LanguageLearnProgress expected = stored;
    // The stored b survives because the flush replaces single letters and not the whole map.
    expected.practiceLetterStats["a"] = last;
    EXPECT_EQ(state.learnProgress.languageProgress.value(kTrack), expected);
    LanguageLearnProgress gained;
    gained.practiceLetterStats = {{"x", record(12, 50)}};
    ASSERT_TRUE(state.learnProgress.languageProgress.contains(kOtherTrack));
    EXPECT_EQ(state.learnProgress.languageProgress.value(kOtherTrack), gained);
    EXPECT_TRUE(state.overrides.isEmpty());
    QStringList changes = state.progressChanges;
    // Sorted so that the check does not depend on the order in which the tracks are flushed. Two
    // entries mean one change for each track.
    changes.sort();
    EXPECT_EQ(changes, QStringList({kOtherTrack, kTrack}));
    // With the overrides gone, this read comes from the stored layer and must give the same
    // record.
    EXPECT_EQ(generator.practiceMastery(kTrack, "a"), last);
}

TEST(PracticeMastery, AFlushOfOneTrackLeavesTheOthersPending)
{
    FakeLearnEngineState state;
    LearnTextGenerator generator(state);
    state.overrides[kTrack] = {{"a", record(20, 80)}};
    state.overrides[kOtherTrack] = {{"x", record(12, 50)}};

    generator.flushPracticeEMAOverrides(kTrack);
    EXPECT_EQ(state.learnProgress.languageProgress.value(kTrack).practiceLetterStats, Stats({{"a", record(20, 80)}}));
    // contains() shows that no entry was made for the other track; value() would return a default
    // one and hide the difference.
    EXPECT_FALSE(state.learnProgress.languageProgress.contains(kOtherTrack));
    EXPECT_EQ(state.overrides.keys(), QStringList{kOtherTrack});
    EXPECT_EQ(state.progressChanges, QStringList{kTrack});

    // A track without pending records is left alone.
    generator.flushPracticeEMAOverrides(QStringLiteral("fr|azerty_fr"));
    // Still a single entry: with nothing pending, the flush reports no change.
    EXPECT_EQ(state.progressChanges, QStringList{kTrack});
    EXPECT_EQ(state.overrides.keys(), QStringList{kOtherTrack});
}
