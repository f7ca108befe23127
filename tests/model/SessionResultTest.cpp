/*
 * Pins down how a session record travels to JSON and back, how its consistency score is computed
 * and what the built-in sample holds. The 44 keys fall into three groups: 18 are required, 14 have
 * defaults and are always written, and 12 are optional and left out when unset. Decoding and
 * encoding are both all or nothing, so one bad value gives no record or no object. The JSON tests
 * start from two fixtures, a smallest object and a record with the optional fields set, and mostly
 * spoil one thing at a time.
 */
#include "model/SessionResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavlo;
using json::DateForm;

namespace {

QJsonObject objectSessionResult(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Exactly the eighteen keys a decoder requires.
QJsonObject requiredOnly()
{
    // The date is in seconds since 2001 and ends in .25, so a reader that drops fractions is
    // caught. The identifier is in lower case, so the change to upper case on writing shows.
    return objectSessionResult(R"({
        "id": "6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "date": 731071815.25,
        "duration": 30.5, "targetDuration": 30, "wpm": 61, "rawWpm": 64, "cpm": 305,
        "accuracy": 97.5, "consistency": 80.25, "correctChars": 152, "incorrectChars": 4,
        "extraChars": 0, "missedChars": 0, "wpmHistory": [55, 60.5], "rawHistory": [58, 62],
        "errorHistory": [1, 0], "language": "de", "layoutId": "qwertz_de"})");
}

// These are the keys that vanish from the output when unset, so a bare record has 44 - 12 = 32. A
// new optional field must be added here and to the total of 44 used below.
const QStringList kOptionalKeys = {QStringLiteral("charsBeforeCancel"),   QStringLiteral("learnGroupIndex"),
                                   QStringLiteral("curriculumVersion"),   QStringLiteral("curriculumPhaseId"),
                                   QStringLiteral("metricsVersion"),      QStringLiteral("charCountingMode"),
                                   QStringLiteral("backspaceCount"),      QStringLiteral("deviceTimeZoneAtStart"),
                                   QStringLiteral("appBuildNumber"),      QStringLiteral("customTextEndCursor"),
                                   QStringLiteral("customTextWordCount"), QStringLiteral("customTextWordsTyped")};

SessionResult fullSessionResult()
{
    // Every optional field gets a value, so this record encodes to all 44 keys. Fields not
    // assigned here, such as numbers, keep their defaults and are written as well.
    SessionResult r;
    r.id = QUuid::fromString(QStringLiteral("6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    r.date = QDateTime::fromString(QStringLiteral("2024-03-02T11:30:15Z"), Qt::ISODate);
    r.duration = 27.4;
    r.targetDuration = 30;
    r.wpm = 48;
    r.rawWpm = 52;
    r.cpm = 240;
    r.accuracy = 93.75;
    r.consistency = 71.2;
    // The counts agree with each other: 120 of 128 characters are right, which is the accuracy of
    // 93.75, and the errors in errorHistory, 3 + 0 + 5, add up to the 8 wrong ones.
    r.correctChars = 120;
    r.incorrectChars = 8;
    r.wpmHistory = {40.0, 45.5, 48.0};
    r.rawHistory = {44.0, 50.0, 52.5};
    r.errorHistory = {3, 0, 5};
    // One map for each entry of errorHistory: 2 + 1, nothing, 5. Keys keep their case, so e and E
    // are counted apart.
    r.errorsByCharacterHistory = {{{QStringLiteral("ä"), 2}, {QStringLiteral("e"), 1}}, {}, {{QStringLiteral("E"), 5}}};
    r.errorsByCharacter = {{QStringLiteral("ä"), 2}, {QStringLiteral("e"), 1}, {QStringLiteral("E"), 5}};
    r.correctByCharacter = {{QStringLiteral("a"), 30}};
    r.avgTimeByCharacter = {{QStringLiteral("a"), 182.5}};
    r.bigramCorrect = {{QStringLiteral("th"), 4}};
    r.bigramTotal = {{QStringLiteral("th"), 5}};
    r.bigramAvgMs = {{QStringLiteral("th"), 140.25}};
    r.weakLettersAtStart = {QStringLiteral("j"), QStringLiteral("q")};
    r.drilledLetters = {QStringLiteral("j")};
    r.cancelled = true;
    r.charsBeforeCancel = 128;
    r.language = QStringLiteral("de");
    r.layoutId = QStringLiteral("qwertz_de");
    r.wordSetId = QStringLiteral("learn");
    r.punctuation = true;
    r.capitals = true;
    r.learnGroupIndex = 3;
    r.curriculumVersion = 16;
    r.curriculumPhaseId = QStringLiteral("letter_g3");
    r.metricsVersion = 1;
    r.charCountingMode = QStringLiteral("grapheme");
    r.backspaceCount = 9;
    r.deviceTimeZoneAtStart = QStringLiteral("Europe/Berlin");
    r.appBuildNumber = 42;
    r.customTextEndCursor = 310;
    r.customTextWordCount = 5000;
    r.customTextWordsTyped = 61;
    return r;
}

}  // namespace

TEST(SessionResult, RequiredKeysOnlyDecodeIntoAFullRecord)
{
    const auto r = SessionResult::fromJson(requiredOnly(), DateForm::referenceSeconds);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, QUuid::fromString(QStringLiteral("6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")));
    EXPECT_EQ(r->date, QDateTime::fromString(QStringLiteral("2024-03-02T11:30:15.250Z"), Qt::ISODateWithMs));
    EXPECT_EQ(r->wpmHistory, (QList<double>{55, 60.5}));
    EXPECT_EQ(r->errorHistory, (QList<qint64>{1, 0}));
    EXPECT_EQ(r->language, QStringLiteral("de"));
    EXPECT_TRUE(r->errorsByCharacterHistory.isEmpty());
    EXPECT_TRUE(r->errorsByCharacter.isEmpty());
    EXPECT_TRUE(r->bigramAvgMs.isEmpty());
    EXPECT_TRUE(r->drilledLetters.isEmpty());
    EXPECT_FALSE(r->cancelled || r->punctuation || r->numbers || r->capitals);
    EXPECT_EQ(r->wordSetId, QString());
    // An optional holding 0 would count as true here, so this checks for absence and not for zero.
    EXPECT_FALSE(r->charsBeforeCancel || r->learnGroupIndex || r->curriculumVersion || r->curriculumPhaseId
                 || r->metricsVersion || r->charCountingMode || r->backspaceCount || r->deviceTimeZoneAtStart
                 || r->appBuildNumber || r->customTextEndCursor || r->customTextWordCount || r->customTextWordsTyped);

    // Written back: every non-optional key, none of the twelve optional ones,
    // no null anywhere, the identifier in upper case.
    const auto encoded = r->toJson(DateForm::referenceSeconds);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->size(), 44 - kOptionalKeys.size());
    for (const QString& key : kOptionalKeys)
        EXPECT_FALSE(encoded->contains(key)) << qPrintable(key);
    for (auto it = encoded->begin(); it != encoded->end(); ++it)
        EXPECT_FALSE(it->isNull()) << qPrintable(it.key());
    EXPECT_EQ(encoded->value(QLatin1String("id")).toString(), QStringLiteral("6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(SessionResult::fromJson(*encoded, DateForm::referenceSeconds), r);
}

TEST(SessionResult, DefaultsOnNullAndUnknownKeysIgnored)
{
    // Null under a defaulted or optional key must act like a missing key, and unknown keys are
    // skipped, so data with added fields can still be read.
    QJsonObject input = requiredOnly();
    for (const char* key : {"cancelled", "errorsByCharacter", "errorsByCharacterHistory", "drilledLetters", "wordSetId",
                            "learnGroupIndex", "curriculumPhaseId"})
        input.insert(QLatin1String(key), QJsonValue::Null);
    input.insert(QStringLiteral("futureField"), QStringLiteral("whatever"));
    input.insert(QStringLiteral("tags"), QJsonArray{1, 2});
    const auto r = SessionResult::fromJson(input, DateForm::referenceSeconds);
    ASSERT_TRUE(r);
    EXPECT_EQ(r, SessionResult::fromJson(requiredOnly(), DateForm::referenceSeconds));
}

TEST(SessionResult, AMissingRequiredKeyOrAWrongTypeFailsTheWholeDecode)
{
    // Each required key is tried both removed and set to null. Either must refuse the whole
    // record, so no required key may quietly fall back on a default.
    for (const QString& key : requiredOnly().keys()) {
        QJsonObject missing = requiredOnly();
        missing.remove(key);
        EXPECT_EQ(SessionResult::fromJson(missing, DateForm::referenceSeconds), std::nullopt) << qPrintable(key);
        QJsonObject null = requiredOnly();
        null.insert(key, QJsonValue::Null);
        EXPECT_EQ(SessionResult::fromJson(null, DateForm::referenceSeconds), std::nullopt) << qPrintable(key);
    }

    struct Case {
        const char* key;
        const char* json;  // the value, as JSON text
    };
    // Defaults stand in for absent or null keys, not for values of the wrong type, even inside a
    // map or list. 1e19 is whole but above the 64-bit limit of about 9.2e18. The braced identifier
    // is a form QUuid itself parses, yet it is refused here.
    const Case cases[] = {
        {"cancelled", R"("false")"},  // a defaulted key present with the wrong type
        {"wordSetId", "5"},
        {"errorsByCharacter", R"({"a": 1.5})"},
        {"errorsByCharacter", "[]"},
        {"errorsByCharacterHistory", R"([{"a": "1"}])"},
        {"drilledLetters", R"(["a", 2])"},
        {"avgTimeByCharacter", R"({"a": "fast"})"},
        {"charsBeforeCancel", R"("12")"},  // an optional key present with the wrong type
        {"curriculumPhaseId", "7"},
        {"targetDuration", "30.5"},  // integers are whole numbers within 64 bits
        {"wpm", "1e19"},
        {"wpmHistory", R"([55, "60"])"},
        {"errorHistory", "[1.5]"},
        {"id", R"("abc")"},
        {"id", R"("{6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}")"},
        {"date", R"("2024-03-02T11:30:15Z")"},  // text is not the seconds form
        {"date", "1e300"},
        {"language", "1"},
    };
    for (const Case& c : cases) {
        QJsonObject input = requiredOnly();
        // QJsonDocument takes only an object or an array at the top, so the value is wrapped in
        // brackets, parsed and taken out again.
        input.insert(QLatin1String(c.key), QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().first());
        EXPECT_EQ(SessionResult::fromJson(input, DateForm::referenceSeconds), std::nullopt) << c.key << " " << c.json;
    }
}

TEST(SessionResult, RoundTripsInBothDateForms)
{
    const SessionResult r = fullSessionResult();
    for (DateForm form : {DateForm::referenceSeconds, DateForm::iso8601}) {
        const auto encoded = r.toJson(form);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->size(), 44);
        // Decodes from bytes rather than from the object, so the text form is part of the round
        // trip.
        const QByteArray bytes = QJsonDocument(*encoded).toJson(QJsonDocument::Compact);
        EXPECT_EQ(SessionResult::fromJson(bytes, form), r);
    }
    EXPECT_EQ(r.toJson(DateForm::iso8601)->value(QLatin1String("date")).toString(),
              QStringLiteral("2024-03-02T11:30:15Z"));
    EXPECT_DOUBLE_EQ(r.toJson(DateForm::referenceSeconds)->value(QLatin1String("date")).toDouble(), 731071815.0);

    // The seconds form keeps milliseconds; the ISO reader wants a zone.
    SessionResult withMs = r;
    // A quarter of a second is exact in binary, so the comparison needs no tolerance.
    withMs.date = r.date.addMSecs(250);
    EXPECT_EQ(SessionResult::fromJson(*withMs.toJson(DateForm::referenceSeconds), DateForm::referenceSeconds), withMs);
    QJsonObject local = *r.toJson(DateForm::iso8601);
    local.insert(QStringLiteral("date"), QStringLiteral("2024-03-02T11:30:15"));
    EXPECT_EQ(SessionResult::fromJson(local, DateForm::iso8601), std::nullopt);

    // An array is valid JSON but no record, and a lone brace does not parse; both give an empty
    // result, not a record of defaults.
    EXPECT_EQ(SessionResult::fromJson(QByteArray("[1]"), DateForm::referenceSeconds), std::nullopt);
    EXPECT_EQ(SessionResult::fromJson(QByteArray("{"), DateForm::referenceSeconds), std::nullopt);
}

TEST(SessionResult, AValueJsonCannotCarryFailsTheEncoding)
{
    // JSON has no NaN and no infinity, and an invalid date has no value to write. r is built anew
    // before each change, so each failure has one cause, whether it sits in a list, a map or a
    // plain field.
    SessionResult r = fullSessionResult();
    r.rawHistory[1] = std::nan("");
    EXPECT_EQ(r.toJson(DateForm::referenceSeconds), std::nullopt);
    r = fullSessionResult();
    r.bigramAvgMs[QStringLiteral("th")] = INFINITY;
    EXPECT_EQ(r.toJson(DateForm::iso8601), std::nullopt);
    r = fullSessionResult();
    r.date = QDateTime();
    EXPECT_EQ(r.toJson(DateForm::referenceSeconds), std::nullopt);
}

TEST(SessionResult, ComputeConsistency)
{
    struct Case {
        QList<double> samples;
        double expected;
    };
    // Samples at or below 0 and NaN are dropped first; fewer than two left, or no spread, score
    // 100. For 10 and 30 the mean is 20 and the deviation 10, divided by the full count and not by
    // one less. Their ratio c is 0.5, and 100 * (1 - tanh(c + c^3/3 + c^5/5)) is 50.10. For 20 to
    // 80, c is 22.36 / 50 = 0.447, which gives 55.33.
    const Case cases[] = {
        {{}, 100},
        {{42}, 100},
        {{0, 0, 50}, 100},
        {{60, 60, 60, 0}, 100},
        {{70, 70}, 100},
        {{10, 30}, 50.10},
        {{20, 40, 60, 80}, 55.33},
        {{10, -5, std::nan(""), 30}, 50.10},  // only samples above 0 count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<double>(c.samples.begin(), c.samples.end())));
        // The expected scores are given to two decimals, so half of the last place is allowed.
        EXPECT_NEAR(SessionResult::computeConsistency(c.samples), c.expected, 0.005);
    }
    EXPECT_DOUBLE_EQ(SessionResult::computeConsistency({10, 30}), (1 - std::tanh(0.5 + 0.125 / 3 + 0.03125 / 5)) * 100);
    // A score that is not a number is 0, never NaN.
    EXPECT_EQ(SessionResult::computeConsistency({10, INFINITY}), 0.0);
}

TEST(SessionResult, TheSampleIsMadeOnce)
{
    // Callers share one object, so its identifier and its raw values stay the same from one call
    // to the next.
    const SessionResult& s = SessionResult::sample();
    EXPECT_EQ(&s, &SessionResult::sample());
    EXPECT_FALSE(s.id.isNull());
    EXPECT_TRUE(s.date.isValid());
    EXPECT_EQ(s.wpm, 72);
    EXPECT_EQ(s.targetDuration, 60);
    ASSERT_EQ(s.wpmHistory.size(), 60);
    ASSERT_EQ(s.rawHistory.size(), 60);
    ASSERT_EQ(s.errorHistory.size(), 60);
    ASSERT_EQ(s.errorsByCharacterHistory.size(), 60);
    // The three points fit a climb of 2 a second from 65, held at 75, plus a wave of 5 * sin(0.3 *
    // i): second 2 gives 69 + 5 * sin(0.6).
    EXPECT_DOUBLE_EQ(s.wpmHistory[0], 65);
    EXPECT_DOUBLE_EQ(s.wpmHistory[2], 65 + 4 + 5 * std::sin(0.6));
    EXPECT_DOUBLE_EQ(s.wpmHistory[59], 75 + 5 * std::sin(0.3 * 59));
    for (int i = 0; i < 60; ++i) {
        // The exact raw values are left open: each may lie up to 5 either side of this wave, so
        // only the band is checked.
        const double base = 70 + 15 * std::sin(0.5 * i);
        EXPECT_GE(s.rawHistory[i], base - 5) << i;
        EXPECT_LE(s.rawHistory[i], base + 5) << i;
    }
    QStringList letters;
    QList<int> seconds;
    // Walks the seconds in order, so the letters come out in time order, each with its count
    // attached, as in t1.
    for (int i = 0; i < 60; ++i) {
        if (s.errorHistory[i] == 1)
            seconds.append(i);
        for (auto it = s.errorsByCharacterHistory[i].begin(); it != s.errorsByCharacterHistory[i].end(); ++it)
            letters.append(it.key() + QString::number(it.value()));
    }
    EXPECT_EQ(seconds, (QList<int>{5, 12, 23, 34, 45, 52}));
    EXPECT_EQ(letters.join(QLatin1Char(' ')), QStringLiteral("t1 e1 r1 s1 a1 n1"));
    // The totals are not the sum of the history: t is 4 here but occurs once in the per-second
    // maps, so a change to one does not carry over to the other.
    EXPECT_EQ(s.errorsByCharacter.value(QStringLiteral("t")), 4);
    EXPECT_EQ(s.errorsByCharacter.size(), 6);
    EXPECT_TRUE(s.punctuation);
    EXPECT_FALSE(s.numbers || s.capitals || s.cancelled);
    EXPECT_EQ(s.wordSetId, QStringLiteral("en_1k"));
    const auto encoded = s.toJson(DateForm::referenceSeconds);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->size(), 44 - kOptionalKeys.size());  // every optional absent
}
