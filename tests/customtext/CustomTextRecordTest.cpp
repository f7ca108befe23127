/*
 * Pins down how a CustomText record turns to and from JSON, how its start mode is worked out and
 * which ids count as well formed. The decoding tests go through object(), which parses a literal,
 * and then through CustomText::fromJson() with a ManualClock, because missing dates are filled
 * from the clock. Reading is lenient about absent keys and strict about wrong kinds: the first
 * gives defaults, the second throws. Writing is checked by reading the result back and comparing
 * whole records, so a field lost on either side shows up as a difference.
 */
#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "model/JsonFields.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

const QString kId = QStringLiteral("custom_6F9619FF-8B86-D011-B42D-00C04FC964FF");

// A literal that does not parse is reported here with its text, so a typo in a test case is not
// mistaken for a decoding result. The check does not stop the test: the caller then goes on with
// an empty object.
QJsonObject object(const char* json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

}  // namespace

TEST(CustomTextRecord, AbsentAndNullKeysReadAsTheirDefaults)
{
    // The clock counts in seconds, and this start is 2023-11-14T22:13:20Z. Being fixed, it lets
    // the dates filled in by fromJson() be compared exactly.
    ManualClock clock(1'700'000'000);
    // What a record of only "id" and "name" must read as.
    CustomText defaults;
    defaults.id = kId;
    defaults.name = QStringLiteral("Notes");
    defaults.createdAt = clock.nowDate();
    defaults.updatedAt = clock.nowDate();
    // A record without stamps: both parts changed at its updatedAt.
    defaults.nameStamp = defaults.wordsStamp = {defaults.updatedAt.toMSecsSinceEpoch(), {}};

    struct Case {
        const char* json;
        // Each case states just its departure from the defaults, so the comparison also proves
        // that the other fields stayed untouched.
        std::function<void(CustomText&)> differs;  // from the defaults
    };
    const Case cases[] = {
        {R"({"id": "%1", "name": "Notes"})", [](CustomText&) {}},
        {R"({"id": "%1", "name": "Notes", "languageCode": null, "startModeRaw": null, "lastUsedAt": null,
             "deletedAt": null, "cursorUpdatedAt": null, "order": null, "profileId": null, "cleanup": null})",
         [](CustomText&) {}},
        {R"({"id": "%1", "name": "Notes", "rememberPosition": null, "isSample": null, "userModified": null,
             "needsContentUpload": null, "needsPositionUpload": null})",
         [](CustomText&) {}},
        {R"({"id": "%1", "name": "Notes", "cleanup": {}})", [](CustomText&) {}},
        {R"({"id": "%1", "name": "Notes", "cleanup": {"removeHeadings": true}})",
         [](CustomText& t) { t.cleanup.removeHeadings = true; }},
        {R"({"id": "%1", "name": "Notes", "cleanup": {"maxWords": 30, "straightenTypography": false}})",
         [](CustomText& t) {
             // A partly filled "cleanup" object overrides the keys it has, and the remaining
             // cleanup options keep their defaults.
             t.cleanup.maxWords = 30;
             t.cleanup.straightenTypography = false;
         }},
        {R"({"id": "%1", "name": "Notes", "unknownKey": [1, 2], "order": 3.0, "profileId": "kid",
             "createdAt": "2024-02-03T04:05:06Z", "lastUsedAt": "2024-02-03T06:05:06+02:00"})",
         [](CustomText& t) {
             // JSON has a single number type, so 3.0 counts as the whole number 3. The 1.5 given
             // as a word count in the next test is refused.
             t.order = 3;
             t.profileId = QStringLiteral("kid");
             t.createdAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
             // The offset is applied on reading: 06:05:06+02:00 is the same instant as 04:05:06Z.
             // There is no updatedAt in this case, so that date and both stamps still come from
             // the clock.
             t.lastUsedAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
         }},
    };
    for (const Case& c : cases) {
        const QByteArray json = QString::fromUtf8(c.json).arg(kId).toUtf8();
        SCOPED_TRACE(json.constData());
        CustomText expected = defaults;
        c.differs(expected);
        EXPECT_EQ(CustomText::fromJson(object(json.constData()), clock), expected);
    }
}

TEST(CustomTextRecord, ValuesOfTheWrongKindMakeTheRecordUnreadable)
{
    ManualClock clock;
    // "id" and "name" are required, so leaving either out fails, and so does a null name. The
    // optional keys accept null but not another kind: no numbers in strings, no 1 for true, no
    // fraction for a count, no date without an offset or as a number. A wrong kind inside
    // "cleanup" fails the whole record too.
    const char* cases[] = {
        R"({"name": "Notes"})",
        R"({"id": "%1"})",
        R"({"id": "%1", "name": null})",
        R"({"id": "%1", "name": 7})",
        R"({"id": "%1", "name": "Notes", "order": "3"})",
        R"({"id": "%1", "name": "Notes", "wordCount": 1.5})",
        R"({"id": "%1", "name": "Notes", "rememberPosition": 1})",
        R"({"id": "%1", "name": "Notes", "createdAt": "2024-02-03T04:05:06"})",
        R"({"id": "%1", "name": "Notes", "deletedAt": 725000000})",
        R"({"id": "%1", "name": "Notes", "languageCode": 5})",
        R"({"id": "%1", "name": "Notes", "cleanup": "default"})",
        R"({"id": "%1", "name": "Notes", "cleanup": {"maxWords": "30"}})",
    };
    for (const char* c : cases) {
        const QByteArray json = QString::fromUtf8(c).arg(kId).toUtf8();
        SCOPED_TRACE(json.constData());
        EXPECT_THROW(CustomText::fromJson(object(json.constData()), clock), json::DecodeError);
    }
}

TEST(CustomTextRecord, WritingLeavesAbsentOptionalsOutAndReadsBackEqual)
{
    ManualClock clock(1'700'000'000);
    CustomText text;
    text.id = kId;
    text.name = QStringLiteral("Notes");
    text.createdAt = clock.nowDate();
    // A minute apart from createdAt, so that mixing up the two dates would break the comparison.
    text.updatedAt = clock.nowDate().addSecs(60);
    text.cursorIndex = 12;
    text.rememberPosition = false;

    QJsonObject written = text.toJson();
    // Absent optionals must be missing from the object altogether, not written as null. Reading
    // accepts both, so the comparison below could not tell them apart.
    for (const char* key : {"languageCode", "startModeRaw", "lastUsedAt", "deletedAt", "cursorUpdatedAt"})
        EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(written.value(QStringLiteral("cleanup")).toObject().contains(QStringLiteral("maxWords")));
    clock.advance(500);  // defaults would now differ; nothing may fall back to them
    EXPECT_EQ(CustomText::fromJson(written, clock), text);

    text.languageCode = QStringLiteral("de");
    text.startModeRaw = QStringLiteral("random");
    // Zero is a value that is set, unlike an absent maxWords, and has to survive the round trip as
    // zero.
    text.cleanup.maxWords = 0;
    EXPECT_EQ(CustomText::fromJson(text.toJson(), clock), text);

    // A deletion writes and reads back what a deletion keeps.
    text.deletedAt = clock.nowDate();
    text.needsContentUpload = true;
    written = text.toJson();
    // QJsonObject::keys() returns sorted names, so the exact list can be compared. It also shows
    // that the cursor, the language and the cleanup options set above are dropped from a deletion.
    EXPECT_EQ(written.keys(), (QStringList{"deletedAt", "id", "name", "needsContentUpload"}));
    // The start of 22:13:20 plus the 500 seconds advanced above gives 22:21:40, written in UTC and
    // without a fraction.
    EXPECT_EQ(written.value(QStringLiteral("deletedAt")).toString(), QStringLiteral("2023-11-14T22:21:40Z"));
    // What the deletion left out cannot come back, so the expected record is the reduced one from
    // asDeletion(), not the full text.
    EXPECT_EQ(CustomText::fromJson(written, clock), text.asDeletion(*text.deletedAt));
}

TEST(CustomTextRecord, StartModeResolvesByExactRawValueElseByRememberPosition)
{
    struct Case {
        std::optional<QString> raw;
        bool remember;
        CustomTextStartMode expected;
    };
    // A known raw value wins even against the flag, as in "resume" with remember off. Matching is
    // case-sensitive: "Resume" is treated like no value, and the flag then decides between resume
    // and beginning.
    const Case cases[] = {
        {QStringLiteral("random"), true, CustomTextStartMode::random},
        {QStringLiteral("beginning"), true, CustomTextStartMode::beginning},
        {QStringLiteral("resume"), false, CustomTextStartMode::resume},
        {QStringLiteral("Resume"), true, CustomTextStartMode::resume},
        {QStringLiteral("Resume"), false, CustomTextStartMode::beginning},
        {std::nullopt, true, CustomTextStartMode::resume},
        {std::nullopt, false, CustomTextStartMode::beginning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.value_or(QStringLiteral("(none)")).toStdString() + (c.remember ? " remember" : ""));
        CustomText text;
        text.startModeRaw = c.raw;
        text.rememberPosition = c.remember;
        EXPECT_EQ(text.startMode(), c.expected);
    }
}

TEST(CustomTextRecord, IdentifiersAreDeterministicOrRandomAndCheckedStrictly)
{
    const QString fromSeed = CustomText::deterministicId(QStringLiteral("abc"));
    // The literal pins the derivation itself. Comparing two calls would still pass if the
    // algorithm changed, although the same seed would then give a different id than before.
    EXPECT_EQ(fromSeed, QStringLiteral("custom_BA7816BF-8F01-CFEA-4141-40DE5DAE2223"));
    EXPECT_EQ(CustomText::deterministicId(QStringLiteral("abc")), fromSeed);
    EXPECT_NE(CustomText::deterministicId(QStringLiteral("abd")), fromSeed);

    struct Case {
        const char* id;
        bool valid;
    };
    // Hex digits may be in either case, and the all-zero id passes, but the prefix must be lower
    // case. The refused forms differ in one respect each: hyphens missing, braces added, a digit
    // that is not hex, one character too many or too few, a wrong separator, or no proper prefix
    // or body.
    const Case cases[] = {
        {"custom_BA7816BF-8F01-CFEA-4141-40DE5DAE2223", true},
        {"custom_ba7816bf-8f01-cfea-4141-40de5dae2223", true},
        {"custom_00000000-0000-0000-0000-000000000000", true},
        {"custom_BA7816BF8F01CFEA414140DE5DAE2223", false},
        {"Custom_BA7816BF-8F01-CFEA-4141-40DE5DAE2223", false},
        {"custom_{BA7816BF-8F01-CFEA-4141-40DE5DAE2223}", false},
        {"custom_BA7816BF-8F01-CFEA-4141-40DE5DAE222G", false},
        {"custom_BA7816BF-8F01-CFEA-4141-40DE5DAE22231", false},
        {"custom_BA7816BF-8F01-CFEA-4141-40DE5DAE222", false},
        {"custom_BA7816BF_8F01-CFEA-4141-40DE5DAE2223", false},
        {"en_200", false},
        {"custom_", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomTextStore::isValidTextId(QString::fromLatin1(c.id)), c.valid) << c.id;
}
