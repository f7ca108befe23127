// A record from another computer decodes in time proportional to its size:
// the bytes it may decode to are bounded by its kind before any is spent
// (a session's data: SessionLimits::decodedBound; a text's asset: the most
// a text holds), and one that would pass its bound is refused whole, never
// cut. Real sessions of every length still decode.
#include "sync/CustomTextCloudCodec.h"
#include "sync/SessionCloudCodec.h"

#include "model/PayloadCompression.h"
#include "model/RawDeflate.h"
#include "model/SessionLimits.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/cloud/AssetStaging.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavlo::test {

namespace {

// The tests look in this log category both for a refusal and, where decoding should succeed or
// never start, for silence.
const QString kCompressionCategory = QStringLiteral("com.tavlo.Compression");

// Builds a payload as the decoder expects it: a two-byte prefix, then the raw deflate stream. The
// explicit length 2 fixes the prefix size, which refusalAt subtracts again.
QByteArray deflatedPayload(const QByteArray& plain)
{
    return QByteArray("\x1F\x9D", 2) + *rawdeflate::deflateInto(plain, -1);
}

// The exact line logged when decoding stops at `cap`. The number in it shows which bound was
// applied, so a test can tell a record's own bound from a looser one. The wording must match the
// decoder's message to the letter.
QString refusalAt(qsizetype cap, const QByteArray& payload)
{
    return QStringLiteral("tavloDecompressed: hit %1-byte cap (payload %2) — likely zlib bomb, refusing")
        .arg(cap)
        .arg(payload.size() - 2);
}

// Starts from a record the codec itself made and replaces only its payload, so a decode error can
// be put down to that payload.
cloud::Record sessionRecordWith(const QByteArray& payload)
{
    SessionResult r = SessionResult::sample();
    r.id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    cloud::Record record = SessionCloudCodec::makeRecord(
        r, cloud::RecordID{r.id.toString(QUuid::WithoutBraces).toUpper(), cloud::ZoneID{QStringLiteral("Sessions")}},
        QStringLiteral("default"));
    record.setField(QStringLiteral("payload"), payload);
    return record;
}

// Returns nullopt when the record decodes. An exception of another type is not caught here and
// fails the calling test.
std::optional<SessionCloudCodec::CodecError> decodeError(const cloud::Record& record)
{
    try {
        (void)SessionCloudCodec::sessionResult(record);
    } catch (const SessionCloudCodec::CodecError& e) {
        return e;
    }
    return std::nullopt;
}

// A session of `seconds`, one sample a second as the engine takes them.
SessionResult longSession(int seconds, const std::function<double(int)>& wpmAt)
{
    SessionResult r = SessionResult::sample();
    r.id = QUuid::createUuid();
    // The payload keeps the date to the second.
    r.date = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    r.duration = seconds;
    r.targetDuration = seconds;
    // The sample's own histories are dropped so that each list ends with exactly `seconds`
    // entries.
    r.wpmHistory.clear();
    r.rawHistory.clear();
    r.errorHistory.clear();
    r.errorsByCharacterHistory.clear();
    for (int i = 0; i < seconds; ++i) {
        r.wpmHistory.append(wpmAt(i));
        r.rawHistory.append(wpmAt(i));
        // One error falls on seconds 0, 97, 194 and so on, which makes 891 in a day of 86,400. The
        // next line uses the same condition, so the count and the characters agree for every
        // second.
        r.errorHistory.append(i % 97 == 0 ? 1 : 0);
        r.errorsByCharacterHistory.append(i % 97 == 0 ? CharacterCounts{{QStringLiteral("e"), 1}} : CharacterCounts{});
    }
    return r;
}

}  // namespace

TEST(RecordDecodeBounded, ASessionPayloadPastItsBoundIsRefusedAtTheBound)
{
    // A valid session followed by spaces (JSON allows them): cut anywhere
    // within them it would read as the session, so only a refusal is right.
    const QByteArray session =
        QJsonDocument(*SessionResult::sample().toJson(json::DateForm::iso8601)).toJson(QJsonDocument::Compact);
    struct Case {
        const char* name;
        QByteArray payload;
    };
    // In the last case the spaces fill up what the session leaves, so the plain data is exactly
    // kDecodedFloor bytes long.
    const Case cases[] = {
        {"zeros: some 15 KB that inflate to 15 MB", deflatedPayload(QByteArray(15'000'000, '\0'))},
        {"a session and 20 MB of spaces", deflatedPayload(session + QByteArray(20'000'000, ' '))},
        {"a session and spaces just past the floor",
         deflatedPayload(session + QByteArray(SessionLimits::kDecodedFloor - session.size(), ' '))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bound follows from the compressed size, prefix included, so each case has its own.
        const qsizetype bound = SessionLimits::decodedBound(c.payload.size());
        // Were the bound not below the general cap, a refusal could not show that the session's
        // bound was the one at work.
        ASSERT_LT(bound, PayloadCompression::kDecodeCap) << "the case is no bomb";
        // A fresh capture for each case, so a line logged for an earlier one cannot satisfy the
        // check below.
        LogCapture log;
        const std::optional<SessionCloudCodec::CodecError> error = decodeError(sessionRecordWith(c.payload));
        ASSERT_TRUE(error) << "the payload was taken";
        // decodeFailed alone does not say why the payload was refused; the log line checked next
        // does.
        EXPECT_EQ(error->errorCase(), SessionCloudCodec::CodecError::Case::decodeFailed);
        EXPECT_TRUE(log.contains(kCompressionCategory, refusalAt(bound, c.payload)))
            << "not refused at the session's bound of " << bound << " bytes";
    }
}

TEST(RecordDecodeBounded, RealSessionsOfEveryLengthStillDecode)
{
    struct Case {
        const char* name;
        int seconds;
        std::function<double(int)> wpmAt;
    };
    // The speeds vary how well the payload compresses. The steady typist's jump about between 55
    // and roughly 65.3 with long fractions (second 1 gives 55 + 919 / 97, about 64.47), while the
    // two constant days shrink to very little for their length and so press hardest on a bound
    // taken from the compressed size.
    const Case cases[] = {
        {"a quarter of a minute", 15, [](int i) { return 40 + i % 7; }},
        {"six hours of a steady typist", 6 * 3600, [](int i) { return 55 + (i * 7919 % 1000) / 97.0; }},
        {"a day left idle", 86'400, [](int) { return 0.0; }},
        {"a day at one speed", 86'400, [](int) { return 60.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionResult r = longSession(c.seconds, c.wpmAt);
        // The session must be within the limits itself, or a refusal below would say nothing about
        // the decode bound.
        ASSERT_EQ(SessionLimits::breach(r), std::nullopt);
        const cloud::Record record = SessionCloudCodec::makeRecord(
            r, cloud::RecordID{r.id.toString(QUuid::WithoutBraces).toUpper(), cloud::ZoneID{QStringLiteral("S")}},
            QStringLiteral("default"));
        LogCapture log;
        EXPECT_EQ(SessionCloudCodec::sessionResult(record), r);
        EXPECT_TRUE(log.lines(kCompressionCategory).isEmpty());
    }
}

TEST(RecordDecodeBounded, APayloadLargerThanAnyRecordIsRefusedBeforeItIsDecoded)
{
    QByteArray payload = deflatedPayload(QByteArray(64, 'x'));
    // Zeros pad the payload to exactly one byte over the limit, the smallest size that must be
    // refused. The stream in front inflates to only 64 bytes, so its decoded size cannot be the
    // cause.
    payload.append(QByteArray(SessionCloudCodec::kMaxPayloadBytes + 1 - payload.size(), '\0'));
    LogCapture log;
    const std::optional<SessionCloudCodec::CodecError> error = decodeError(sessionRecordWith(payload));
    ASSERT_TRUE(error);
    // payloadTooLarge, not decodeFailed, shows that the compressed size was what refused it.
    EXPECT_EQ(error->errorCase(), SessionCloudCodec::CodecError::Case::payloadTooLarge);
    EXPECT_TRUE(log.lines(kCompressionCategory).isEmpty()) << "it was decoded";
}

TEST(RecordDecodeBounded, ATextAssetPastWhatATextHoldsIsRefusedAtThatBound)
{
    TempHome home;
    CustomText text;
    text.id = QStringLiteral("custom_0F0F0F0F-0000-4000-8000-000000000001");
    text.name = QStringLiteral("Bomb");
    text.createdAt = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    text.updatedAt = text.createdAt;
    const QByteArray words = QByteArray("harbour tide lantern ").repeated(40);
    ManualClock clock{double(text.createdAt.toSecsSinceEpoch())};
    const cloud::AssetStaging staging(clock);
    // A complete record is encoded first, and only its cleanedAsset is then pointed at the
    // oversized file.
    cloud::Record record = CustomTextCloudCodec::encodeContent(
        text, words, std::nullopt,
        cloud::RecordID{text.id, cloud::ZoneID{QString::fromLatin1(CustomTextCloudCodec::kZoneName)}}, std::nullopt,
        staging);
    const QString path = *AppPaths::privateTempDir() + QStringLiteral("/bomb");
    // As with the sessions, a cut within the trailing spaces would leave all the words intact, so
    // a shortened result could pass for the real text.
    const QByteArray bomb = deflatedPayload(words + QByteArray(40'000'000, ' '));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bomb);
    // Closing flushes the buffered bytes, so the decoder reads the whole file.
    file.close();
    record.setField(QStringLiteral("cleanedAsset"), cloud::Asset{path});
    LogCapture log;
    try {
        (void)CustomTextCloudCodec::decodeContent(record, clock);
        ADD_FAILURE() << "the asset was taken";
    } catch (const CustomTextCloudCodec::CodecError& e) {
        EXPECT_EQ(e.localizedDescription(),
                  QStringLiteral("Failed to decode cloud record: asset cleanedAsset exceeds %1 bytes")
                      .arg(CustomTextCloudCodec::kMaxAssetBytes));
    }
    // The cap is one byte above the limit the error names: a text of exactly kMaxAssetBytes does
    // not exceed it, and one more byte does.
    EXPECT_TRUE(log.contains(kCompressionCategory, refusalAt(CustomTextCloudCodec::kMaxAssetBytes + 1, bomb)));
}

}  // namespace tavlo::test
