// The session record: its fields and payload, the size rule, the version
// and payload checks, the entry caps and the profile rule.
#include "sync/SessionCloudCodec.h"

#include "model/JsonFields.h"
#include "model/PayloadCompression.h"
#include "support/RandomBytes.h"

#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tavlo::SessionCloudCodec {

namespace {

// Builds the record's name from the session's id: braces dropped and letters raised to upper case,
// since QUuid::toString gives lower case. The id 3f2504e0-… of fullSession becomes the 3F2504E0-…
// expected in the sessionID field.
cloud::RecordID sessionRecordId(const SessionResult& r)
{
    return cloud::RecordID{r.id.toString(QUuid::WithoutBraces).toUpper(),
                           cloud::ZoneID{QString::fromLatin1(cloud::kSessionsZoneName)}};
}

// A result with every kind of field, dated to the whole second (the payload
// keeps ISO 8601 without fractions).
SessionResult fullSession()
{
    // Starts from the shared sample, so fields not set here still hold its values.
    SessionResult r = SessionResult::sample();
    r.id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    r.date = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    r.wpmHistory = {41.5, 43, 44.25};
    // One map for each of the three samples in wpmHistory; the empty one in the middle must keep
    // its place through the round trip.
    r.errorsByCharacterHistory = {{{"e", 1}}, {}, {{"r", 2}}};
    r.bigramTotal = {{"th", 9}};
    r.learnGroupIndex = 3;
    r.deviceTimeZoneAtStart = QStringLiteral("Europe/Berlin");
    return r;
}

// What makeRecord throws passes through unchanged; the NaN and oversize tests count on that.
cloud::Record sessionRecord(const SessionResult& r, const QString& profile = QStringLiteral("default"))
{
    return SessionCloudCodec::makeRecord(r, sessionRecordId(r), profile);
}

// The CodecError a call throws; fails the test when it throws nothing.
std::optional<CodecError> sessionError(const std::function<void()>& call)
{
    // An exception of another type is not caught here and fails the test through GoogleTest.
    try {
        call();
    } catch (const CodecError& e) {
        return e;
    }
    // ADD_FAILURE rather than FAIL, because FAIL returns without a value. The test goes on after
    // it, so callers check the optional with ASSERT_TRUE before they read through it.
    ADD_FAILURE() << "no CodecError";
    return std::nullopt;
}

}  // namespace

TEST(SessionCloudCodec, RecordFieldsAndRoundTrip)
{
    const SessionResult r = fullSession();
    const cloud::Record record = sessionRecord(r, QStringLiteral("work"));
    EXPECT_EQ(record.recordType, "Session");
    // A list comparison, so a missing or additional field fails the test, and so does a changed
    // order.
    EXPECT_EQ(record.keys(), (QStringList{"sessionID", "startedAt", "durationSeconds", "wpm", "accuracy", "language",
                                          "layout", "profileID", "payloadVersion", "payload"}));
    EXPECT_EQ(record.stringValue("sessionID"), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(record.dateValue("startedAt"), r.date);
    EXPECT_EQ(record.doubleValue("durationSeconds"), r.duration);
    EXPECT_EQ(record.int64Value("wpm"), r.wpm);
    EXPECT_EQ(record.stringValue("layout"), r.layoutId);
    EXPECT_EQ(record.int64Value("payloadVersion"), 1);
    // A record just made has not come from the cloud yet, so it carries no tag.
    EXPECT_TRUE(record.changeTag.isEmpty());
    const QByteArray payload = *record.bytesValue("payload");
    EXPECT_TRUE(payload.startsWith("\x1f\x9d")) << "the payload travels compressed";
    EXPECT_EQ(SessionCloudCodec::sessionResult(record), r);
    EXPECT_EQ(SessionCloudCodec::profileID(record), "work");

    // A payload stored as plain JSON, without the marker, reads the same.
    cloud::Record plain = record;
    plain.setField("payload", tavloDecompressed(payload));
    // Without this check the next line could pass on a payload that is still compressed and prove
    // nothing about the plain form.
    ASSERT_FALSE(plain.bytesValue("payload")->startsWith("\x1f\x9d"));
    EXPECT_EQ(SessionCloudCodec::sessionResult(plain), r);

    SessionResult broken = r;
    // JSON has no way to write NaN, so encoding must fail before there is a payload to measure.
    broken.accuracy = std::nan("");
    EXPECT_THROW(sessionRecord(broken), json::EncodeError) << "thrown as it is, not wrapped";
}

TEST(SessionCloudCodec, PayloadSizeLimit)
{
    // The limit itself is allowed: 950,000 bytes pass and 950,001 are the first to be refused.
    EXPECT_NO_THROW(SessionCloudCodec::checkPayloadSize(950'000));
    const std::optional<CodecError> over = sessionError([] { SessionCloudCodec::checkPayloadSize(950'001); });
    ASSERT_TRUE(over);
    EXPECT_EQ(over->errorCase(), CodecError::Case::payloadTooLarge);
    EXPECT_EQ(over->byteCount(), 950'001);
    // The text speaks of the 1 MB limit of the record, while the check already refuses at one byte
    // over 950,000.
    EXPECT_EQ(over->localizedDescription(), "Payload 950001 байт превышает лимит облачной записи (1 MB)");
    EXPECT_EQ(QString::fromStdString(over->what()), over->localizedDescription());

    // Base64 of random bytes shrinks to about three quarters: some 1.1 MB stored.
    SessionResult big = fullSession();
    // 1,100,000 bytes become 1,466,668 Base64 characters. Each character carries six random bits,
    // so compression cannot get the text much below the original 1.1 MB, which is still over the
    // limit.
    big.language = QString::fromLatin1(test::randomBytes(1'100'000, 7).toBase64());
    const std::optional<CodecError> real = sessionError([&] { sessionRecord(big); });
    ASSERT_TRUE(real);
    EXPECT_EQ(real->errorCase(), CodecError::Case::payloadTooLarge);
    // The exact size depends on the compressor, so only the lower bound is checked.
    EXPECT_GT(real->byteCount(), 950'000);
}

TEST(SessionCloudCodec, VersionAndPayloadChecks)
{
    const SessionResult r = fullSession();
    struct Case {
        const char* name;
        // Set on the record in every row, so none removes the field here, unlike in the payload
        // column.
        std::optional<cloud::FieldValue> version;
        std::optional<cloud::FieldValue> payload;  // none: the record's own
        // Needed as a flag of its own, because an empty payload column already means that the
        // record keeps its payload.
        bool clearPayload;
        const char* error;  // empty: decodes
    };
    // A version that is missing or is text does not block decoding, even "2", while the number 2
    // does, as an integer or as 2.0. A payload of the wrong type reports the same error as a
    // missing one. The last row breaks both rules, and the version's message shows which check
    // runs first.
    const QList<Case> cases = {
        {"version missing", std::nullopt, std::nullopt, false, ""},
        {"version 1", qint64(1), std::nullopt, false, ""},
        {"version as a string", QString("2"), std::nullopt, false, ""},
        {"version 2", qint64(2), std::nullopt, false,
         "Не удалось декодировать облачную запись: record payloadVersion 2 is newer than this app supports (1)"},
        {"version 2.0", 2.0, std::nullopt, false,
         "Не удалось декодировать облачную запись: record payloadVersion 2 is newer than this app supports (1)"},
        {"payload missing", std::nullopt, std::nullopt, true, "В облачной записи нет поля payload"},
        {"payload a string", std::nullopt, QString("{}"), false, "В облачной записи нет поля payload"},
        {"payload an asset", std::nullopt, cloud::Asset{"/tmp/x"}, false, "В облачной записи нет поля payload"},
        {"version checked before the payload", qint64(3), std::nullopt, true,
         "Не удалось декодировать облачную запись: record payloadVersion 3 is newer than this app supports (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud::Record record = sessionRecord(r);
        record.setField("payloadVersion", c.version);
        if (c.payload)
            record.setField("payload", c.payload);
        if (c.clearPayload)
            record.setField("payload", std::nullopt);
        if (QByteArray(c.error).isEmpty()) {
            EXPECT_EQ(SessionCloudCodec::sessionResult(record), r);
            continue;
        }
        const std::optional<CodecError> e = sessionError([&] { SessionCloudCodec::sessionResult(record); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->localizedDescription(), QString::fromUtf8(c.error));
    }

    // Bytes that are no session: plain garbage, marked garbage that does
    // not inflate, JSON of another shape. All decodeFailed, none wrapped.
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray("\x1f\x9d\x01\x02garbage"), QByteArray("[1,2]"),
                                    QByteArray("{\"id\":5}")}) {
        SCOPED_TRACE(bytes.toStdString());
        cloud::Record record = sessionRecord(r);
        record.setField("payload", bytes);
        const std::optional<CodecError> e = sessionError([&] { SessionCloudCodec::sessionResult(record); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->errorCase(), CodecError::Case::decodeFailed);
        // These words open the localized description. Finding them in the detail would mean that
        // one CodecError had been wrapped inside another.
        EXPECT_FALSE(e->detail().contains(QStringLiteral("Не удалось")));
    }
}

TEST(SessionCloudCodec, EntryCapsInGroupOrder)
{
    // The keys are the numbers 0 to n - 1 as text, all different, so the map holds exactly n
    // entries. The same map serves for letters and bigrams, as the caps count entries.
    auto filled = [](qsizetype n) {
        CharacterCounts map;
        for (qsizetype i = 0; i < n; ++i)
            map.insert(QString::number(i), 1);
        return map;
    };
    struct Case {
        const char* name;
        std::function<void(SessionResult&)> change;
        const char* detail;  // empty: decodes
    };
    // A cap is the last size allowed: 100,000 samples decode and 100,001 do not. The rows use
    // different fields of a group, such as wpmHistory and errorHistory, to show that they share
    // one cap.
    const QList<Case> cases = {
        {"100,000 samples", [](SessionResult& r) { r.wpmHistory = QList<double>(100'000, 1.0); }, ""},
        {"100,001 samples", [](SessionResult& r) { r.errorHistory = QList<qint64>(100'001, 0); },
         "history array exceeds 100000 entries"},
        {"5,000 letters", [&](SessionResult& r) { r.correctByCharacter = filled(5'000); }, ""},
        {"5,001 letters", [&](SessionResult& r) { r.errorsByCharacter = filled(5'001); },
         "per-letter map exceeds 5000 entries"},
        {"10,001 bigrams", [&](SessionResult& r) { r.bigramTotal = filled(10'001); },
         "bigram map exceeds 10000 entries"},
        {"history before bigram",
         [&](SessionResult& r) {
             // Both groups are over their caps and the bigrams are filled first, yet the error
             // must name the history: the order of the checks decides, not the order of
             // assignment.
             r.bigramCorrect = filled(10'001);
             r.rawHistory = QList<double>(100'001, 2.0);
         },
         "history array exceeds 100000 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionResult r = fullSession();
        c.change(r);
        // Made outside sessionError, so the payload must stay below the size limit; the short,
        // repetitive entries see to that.
        const cloud::Record record = sessionRecord(r);  // the writer checks no cap
        if (QByteArray(c.detail).isEmpty()) {
            EXPECT_EQ(SessionCloudCodec::sessionResult(record), r);
            continue;
        }
        const std::optional<CodecError> e = sessionError([&] { SessionCloudCodec::sessionResult(record); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->errorCase(), CodecError::Case::decodeFailed);
        EXPECT_EQ(e->detail(), QString::fromUtf8(c.detail));
    }
}

TEST(SessionCloudCodec, ProfileIdRule)
{
    struct Case {
        std::optional<cloud::FieldValue> value;
        std::optional<QString> expected;
    };
    const QString sixtyFour(64, u'a');
    // Lower-case letters, also outside ASCII, digits, hyphen and underscore are accepted, up to 64
    // characters. Anything else, including a number or a missing field, reads as no profile
    // instead of throwing.
    const QList<Case> cases = {
        {QString("default"), QString("default")},
        {QString("home-2_b"), QString("home-2_b")},
        {QString("профиль"), QString("профиль")},
        {QString("ünïcødé"), QString("ünïcødé")},
        {sixtyFour, sixtyFour},
        {QString(65, u'a'), std::nullopt},
        {QString("Default"), std::nullopt},
        {QString(""), std::nullopt},
        {QString("a b"), std::nullopt},
        {QString("../x"), std::nullopt},
        {qint64(7), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        cloud::Record record = sessionRecord(fullSession());
        record.setField("profileID", c.value);
        EXPECT_EQ(SessionCloudCodec::profileID(record), c.expected)
            << (c.expected ? c.expected->toStdString() : std::string("(none)"));
    }
}

}  // namespace tavlo::SessionCloudCodec
