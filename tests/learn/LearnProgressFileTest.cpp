/*
 * Feeds small hand-written JSON documents to LearnProgress::decode and checks which defaults,
 * derived values and surviving parts come out, then checks the keys and exact values that encode
 * writes. Two kinds of failure are told apart: a document refused as a whole returns no value and
 * sets an error, while a damaged part is left out and named in a list. The helpers wrap a fragment
 * in the surrounding document, so a test spells out just the keys it is about. Everything happens
 * on values in memory, so the tests share no state and can run in any order.
 */
#include "model/Curriculum.h"
#include "model/LearnProgress.h"
#include "model/SessionLimits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

namespace {

// A refused document is recorded as a failure together with the decoder's error and the JSON. The
// default value returned then lets the calling test run on and fail its own expectations instead
// of reading an empty optional.
LearnProgress decodeOrFail(const QByteArray& json)
{
    QString error;
    auto p = LearnProgress::decode(json, &error);
    EXPECT_TRUE(p.has_value()) << qPrintable(error) << "\n" << json.constData();
    return p.value_or(LearnProgress{});
}

// A document with one track "en|qwerty_en" holding `track`.
QByteArray withTrack(const QByteArray& track)
{
    return R"({"languageProgress": {"en|qwerty_en": )" + track + "}}";
}

// The fragment passes through the full decoder, so the result includes what is derived from the
// other missions, not just the keys given. If the track was dropped, value() gives an empty track
// and the has_value() check reports it.
GraduationState graduationOf(const QByteArray& graduation)
{
    const LearnProgress p = decodeOrFail(withTrack(R"({"graduation": )" + graduation + "}"));
    const auto track = p.languageProgress.value(QStringLiteral("en|qwerty_en"));
    EXPECT_TRUE(track.graduation.has_value());
    return track.graduation.value_or(GraduationState{});
}

// Parses with Qt's JSON reader rather than decode, because decode ignores unknown keys and fills
// in missing ones, which would hide a key written by mistake or left out. A failed encoding gives
// an empty object.
QJsonObject encodeToObject(const LearnProgress& p)
{
    QString error;
    const auto bytes = LearnProgress::encode(p, &error);
    EXPECT_TRUE(bytes.has_value()) << qPrintable(error);
    return QJsonDocument::fromJson(bytes.value_or(QByteArray())).object();
}

}  // namespace

TEST(LearnProgressFile, MissingAndNullKeysTakeTheirDefaults)
{
    const LearnProgress empty = decodeOrFail("{}");
    EXPECT_EQ(empty.version, 15);
    EXPECT_EQ(empty.phaseCount, 16);
    // The missing table is filled from the curriculum and follows its changes, while 15 and 16
    // above are literals that must be updated by hand.
    EXPECT_EQ(empty.languageVersions, Curriculum::versions());
    EXPECT_TRUE(empty.languageProgress.isEmpty());
    // The profile-wide statistics stay unset, which is distinct from present but empty.
    EXPECT_FALSE(empty.letterStats.has_value());
    EXPECT_FALSE(empty.bigramStats.has_value());
    EXPECT_FALSE(empty.structuralChangeDetected);

    // Comparing with the empty document also shows that the unknown key "extra" leaves no trace.
    EXPECT_EQ(decodeOrFail(R"({"version": null, "phaseCount": null, "languageVersions": null, "extra": [1]})"), empty);

    // A track without keys is the empty track; null counts as missing.
    const LearnProgress bare = decodeOrFail(withTrack("{}"));
    EXPECT_EQ(bare.languageProgress.value(QStringLiteral("en|qwerty_en")), LanguageLearnProgress{});
    EXPECT_EQ(decodeOrFail(withTrack(R"({"graduation": null, "bestWpm": null, "currentGroupIndex": null})")), bare);

    const LearnProgress letter = decodeOrFail(withTrack(R"({"letterStats": {"e": {"total": 5}}})"));
    const LetterMastery e = letter.languageProgress.value(QStringLiteral("en|qwerty_en")).letterStats.value("e");
    // Only the total was given, so the second field is 5. The fourth defaults to 100, not 0.
    EXPECT_EQ(e, (LetterMastery{0, 5, 0.0, 100.0, 0, 0}));

    // A languageVersions object replaces the table as a whole.
    const LearnProgress partial = decodeOrFail(R"({"languageVersions": {"en": 14}})");
    EXPECT_EQ(partial.languageVersions, (QMap<QString, qint64>{{QStringLiteral("en"), 14}}));
}

// The frame reads whole or not at all; a wrong type inside a track, or in an
// older file's profile-wide statistics, costs only that part.
TEST(LearnProgressFile, AWrongTypeFailsTheDocumentOnlyInItsFrame)
{
    // Each entry breaks the frame in one way: cut short, an array as root, a string or a fraction
    // for an integer, 1e19 which is past the qint64 maximum of about 9.2e18, and wrong types in or
    // for the two tables.
    const QByteArray frame[] = {
        "{",
        "[]",
        R"({"version": "15"})",
        R"({"version": 15.5})",
        R"({"version": 1e19})",
        R"({"languageVersions": {"en": "14"}})",
        R"({"languageProgress": []})",
    };
    for (const QByteArray& json : frame) {
        QString error;
        EXPECT_FALSE(LearnProgress::decode(json, &error).has_value()) << json.constData();
        EXPECT_FALSE(error.isEmpty()) << json.constData();
    }

    const QByteArray kept = R"("de|qwertz_de": {"currentGroupIndex": 4})";
    // Each body carries one fault. The first two have no tracks at all, so the German track is
    // checked only for the others. A null inside a map is a wrong type, unlike a null in place of
    // the whole map, and 40.5 fails because best speeds are integers.
    const QByteArray part[] = {
        R"("letterStats": {"e": 5})",
        R"("bigramStats": {"th": {"total": "5"}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"currentGroupIndex": "3"}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"bestStars": {"letter_g0": "4.5"}}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"bestWpm": {"letter_g0": 40.5}}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"bestWpm": {"letter_g0": null}}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"letterStats": {"e": {"recentAccuracy": true}}}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"graduation": {"completed": 1}}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"graduation": {"words": {"passed": "yes"}}}})",
        R"("languageProgress": {)" + kept + R"(, "en|qwerty_en": {"graduation": []}})",
    };
    for (const QByteArray& body : part) {
        const QByteArray json = "{\"version\": 15, " + body + "}";
        QStringList unreadable;
        const auto p = LearnProgress::decode(json, nullptr, &unreadable);
        ASSERT_TRUE(p.has_value()) << json.constData();
        EXPECT_EQ(unreadable.size(), 1) << json.constData();
        // One bad field costs the whole track, so no half-read course remains. For the first two
        // bodies there was no such track and this holds trivially.
        EXPECT_FALSE(p->languageProgress.contains(QStringLiteral("en|qwerty_en"))) << json.constData();
        EXPECT_FALSE(p->letterStats || p->bigramStats) << json.constData();
        if (body.contains("languageProgress")) {
            EXPECT_TRUE(unreadable.value(0).contains(QStringLiteral("languageProgress[en|qwerty_en]")))
                << qPrintable(unreadable.value(0));
            EXPECT_EQ(p->languageProgress.value(QStringLiteral("de|qwertz_de")).currentGroupIndex, 4)
                << json.constData();
        }
    }
    // Whole numbers written as reals are integers.
    const LearnProgress p = decodeOrFail(withTrack(R"({"currentGroupIndex": 3.0, "bestWpm": {"x": -0.0}})"));
    // The -0.0 has to read as an integer as well: if it did not, the track would be dropped and
    // first() would have no entry to return.
    EXPECT_EQ(p.languageProgress.first().currentGroupIndex, 3);
}

TEST(LearnProgressFile, GraduationIsDerivedFromTheOlderMissions)
{
    // The %1 takes extra keys. Each extra starts with its own comma, so an empty one still leaves
    // valid JSON.
    const QByteArray words = R"("words": {"passed": true, "bestWpm": 35, "bestAccuracy": 97.5 %1})";
    const QByteArray punct = R"("punctuationCaps": {"passed": true, "bestWpm": 40, "bestAccuracy": 96 %1})";
    const QByteArray numbers = R"("numbers": {"passed": true, "bestWpm": 38, "bestAccuracy": 98 %1})";
    auto state = [&](const char* wordsExtra, const char* punctExtra, const char* numbersExtra, bool withNumbers) {
        QByteArray json =
            "{" + QByteArray(words).replace("%1", wordsExtra) + ", " + QByteArray(punct).replace("%1", punctExtra);
        // Without numbers the mission is absent altogether, rather than present and not passed.
        if (withNumbers)
            json += ", " + QByteArray(numbers).replace("%1", numbersExtra);
        return graduationOf(json + "}");
    };

    const GraduationState plain = state("", "", "", true);
    EXPECT_TRUE(plain.finalTest.passed);
    // Each figure is the best of the three missions, taken separately: 40 out of 35, 40 and 38
    // comes from punctuationCaps, and 98 out of 97.5, 96 and 98 comes from numbers.
    EXPECT_EQ(plain.finalTest.bestWpm, 40);
    EXPECT_EQ(plain.finalTest.bestAccuracy, 98.0);
    EXPECT_FALSE(plain.finalTest.honors);
    // Only the final test is derived. Completion is not, and without it the rank stays 0.
    EXPECT_FALSE(plain.completed);
    EXPECT_EQ(plain.celebratedRank, 0);
    ASSERT_TRUE(plain.words.has_value());
    EXPECT_EQ(plain.words->bestWpm, 35);

    // Honors need all three missions: here numbers lacks them, and in the third case words does.
    EXPECT_FALSE(state(R"(, "honors": true)", R"(, "honors": true)", "", true).finalTest.honors);
    EXPECT_TRUE(state(R"(, "honors": true)", R"(, "honors": true)", R"(, "honors": true)", true).finalTest.honors);
    EXPECT_FALSE(state("", R"(, "honors": true)", R"(, "honors": true)", true).finalTest.honors);
    // Perfect is never derived.
    const char* perfect = R"(, "honors": true, "perfect": true)";
    EXPECT_FALSE(state(perfect, perfect, perfect, true).finalTest.perfect);

    const GraduationState noNumbers = state("", "", "", false);
    // One missing mission blocks the pass and the figures alike, so the speed stays 0 although 40
    // was reached.
    EXPECT_FALSE(noNumbers.finalTest.passed);
    EXPECT_EQ(noNumbers.finalTest.bestWpm, 0);

    // A final test already passed keeps its own figures.
    const GraduationState own = graduationOf(
        R"({"finalTest": {"passed": true, "bestWpm": 20}, "words": {"passed": true, "bestWpm": 90},
            "punctuationCaps": {"passed": true}, "numbers": {"passed": true}})");
    EXPECT_EQ(own.finalTest.bestWpm, 20);
}

TEST(LearnProgressFile, CelebratedRankIsDerivedWhenMissing)
{
    // Without completion the rank is 0. With it, a passed final test gives 1, honors 2 and perfect
    // 3, while a stored rank wins over the derived one, as the case with rank 1 and a perfect test
    // shows.
    EXPECT_EQ(graduationOf(R"({"completed": true, "finalTest": {"passed": true, "honors": true}})").celebratedRank, 2);
    EXPECT_EQ(graduationOf(R"({"completed": false, "finalTest": {"passed": true, "honors": true}})").celebratedRank, 0);
    EXPECT_EQ(graduationOf(R"({"completed": true, "finalTest": {"passed": true, "perfect": true}})").celebratedRank, 3);
    EXPECT_EQ(graduationOf(R"({"completed": true})").celebratedRank, 0);
    EXPECT_EQ(
        graduationOf(R"({"completed": true, "celebratedRank": 1, "finalTest": {"perfect": true}})").celebratedRank, 1);
    // The derived pass counts for the rank.
    EXPECT_EQ(graduationOf(R"({"completed": true, "words": {"passed": true}, "punctuationCaps": {"passed": true},
                               "numbers": {"passed": true}})")
                  .celebratedRank,
              1);
}

TEST(LearnProgressFile, WritingDropsReadOnlyKeysAndWritesEveryKnownKey)
{
    LearnProgress p = decodeOrFail(R"({
        "version": 15, "phaseCount": 16, "mystery": 1,
        "letterStats": {"e": {"total": 3}}, "bigramStats": {"th": {"total": 2}},
        "languageProgress": {
            "en|qwerty_en": {"graduation": {"completed": true, "words": {"passed": true}}},
            "de|qwertz_de": {}
        }})");
    // Proves that the old statistics were read, so their absence from the output below is the
    // writer's doing.
    ASSERT_TRUE(p.letterStats.has_value());
    // Both fields are moved off their defaults so that writing them would show up as an extra key.
    p.structuralChangeDetected = true;
    p.activeProfileId = QStringLiteral("p2");

    const QJsonObject o = encodeToObject(p);
    // QJsonObject returns its keys sorted, so the expected lists must be in alphabetical order.
    EXPECT_EQ(o.keys(), (QStringList{"languageProgress", "languageVersions", "phaseCount", "version"}));
    const QJsonObject tracks = o.value("languageProgress").toObject();
    const QStringList trackKeys{"bestAccuracy",        "bestStars",
                                "bestTypos",           "bestWpm",
                                "bigramStats",         "consecutiveAccurateSessions",
                                "currentGroupIndex",   "highestUnlockedGroup",
                                "lastSessionAccuracy", "lastSessionCorrect",
                                "lastSessionTyped",    "lastSessionTypos",
                                "lastSessionWpm",      "letterStats",
                                "practiceLetterStats"};
    EXPECT_EQ(tracks.value("de|qwertz_de").toObject().keys(), trackKeys);  // no graduation
    const QJsonObject en = tracks.value("en|qwerty_en").toObject();
    // The 15 keys above plus graduation, whose older words mission was read but is not written
    // back.
    EXPECT_EQ(en.size(), 16);
    EXPECT_EQ(en.value("graduation").toObject().keys(), (QStringList{"celebratedRank", "completed", "finalTest"}));
    EXPECT_EQ(en.value("graduation").toObject().value("finalTest").toObject().keys(),
              (QStringList{"bestAccuracy", "bestWpm", "honors", "passed", "perfect"}));
    EXPECT_EQ(o.value("languageVersions").toObject().size(), Curriculum::versions().size());
}

TEST(LearnProgressFile, AFullValueSurvivesARoundTrip)
{
    LearnProgress p;
    p.version = 15;
    p.languageVersions = {{QStringLiteral("en"), 15}, {QStringLiteral("de"), 3}};
    LanguageLearnProgress t;
    t.currentGroupIndex = 4;
    t.highestUnlockedGroup = 9;
    t.consecutiveAccurateSessions = 2;
    t.bestStars = {{QStringLiteral("letter_g0"), 4.5}};
    t.bestWpm = {{QStringLiteral("final_test"), SessionLimits::kWpm}};
    t.bestAccuracy = {{QStringLiteral("letter_g0"), 97.25}};
    t.bestTypos = {{QStringLiteral("letter_g0"), 0}};
    t.lastSessionWpm = {{QStringLiteral("16"), 41}};
    t.lastSessionAccuracy = {{QStringLiteral("16"), 93.5}};
    t.lastSessionTypos = {{QStringLiteral("16"), 7}};
    t.lastSessionTyped = {{QStringLiteral("16"), 300}};
    t.lastSessionCorrect = {{QStringLiteral("16"), 293}};
    t.letterStats = {{QStringLiteral("é"), LetterMastery{9, 10, 180.5, 91.0, 1, 2}}};
    t.practiceLetterStats = {{QStringLiteral("ß"), LetterMastery{1, 2, 3, 4, 5, 6}}};
    // The largest qint64 has no exact double, so a total that passed through a double on the way
    // would come back changed.
    t.bigramStats = {{QStringLiteral("th"), BigramMastery{8, std::numeric_limits<qint64>::max(), 0.125}}};
    // The last three fields, the older missions, must stay empty: they are not written, so a set
    // one could not survive the round trip.
    t.graduation = GraduationState{GraduationMission{true, true, false, 55, 98.5}, true, 2, {}, {}, {}};
    p.languageProgress.insert(QStringLiteral("fr|azerty_fr"), t);

    const auto bytes = LearnProgress::encode(p);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_FALSE(bytes->contains('\n'));
    EXPECT_EQ(decodeOrFail(*bytes), p);
}

TEST(LearnProgressFile, NonFiniteRealsFailTheEncoding)
{
    LearnProgress p;
    LanguageLearnProgress t;
    // JSON has no form for NaN. The encoding has to fail as a whole, with an error that names the
    // offending key.
    t.bestAccuracy.insert(QStringLiteral("letter_g2"), std::numeric_limits<double>::quiet_NaN());
    p.languageProgress.insert(QStringLiteral("en|qwerty_en"), t);
    QString error;
    EXPECT_FALSE(LearnProgress::encode(p, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("letter_g2"))) << qPrintable(error);
}
