// The custom-text records: building them from a library entry, reading
// fetched ones (with the checks of outside input), the conflict rules, the
// JSON form of the inbound values, and the asset folder's pruning.
#include "sync/CustomTextCloudCodec.h"

#include "customtext/CustomTextBounds.h"
#include "model/PayloadCompression.h"
#include "model/Unicode.h"
#include "platform/AppPaths.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>

// Inside the codec's namespace rather than `using` it: the folder's tests
// are compiled together.
namespace tavlo::CustomTextCloudCodec {

namespace {

// The letters are upper case on purpose: kTextUuid.toLower() is then a different string, so the
// rows that read a lower-case name can tell an id handed on as it came from one that was changed
// to a single case.
const QString kTextUuid = QStringLiteral("0E2E0000-0000-4000-8000-00000000ABCD");
// A content record is named exactly like the library entry's id, "custom_" and the UUID; the same
// text's position record is "pos_" and the UUID. Both names lead back to this one id when they are
// read.
const QString kTextRecordName = QStringLiteral("custom_") + kTextUuid;

// The name goes into the id as given, with no check here. The tests use that to build records
// under names such as "custom_nope", which encodeContent accepts and decodeContent then refuses.
cloud::RecordID textRecordId(const QString& name = kTextRecordName)
{
    return cloud::RecordID{name, cloud::ZoneID{QString::fromLatin1(kZoneName)}};
}

// Everything is in UTC, so the expected strings, such as 2025-01-05T12:00:00Z, do not depend on
// the time zone of the computer that runs the tests. A date given without a time means noon.
QDateTime utc(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// An entry with its optional fields filled, so that a field lost in a round trip shows. The counts
// are not measured from kCleaned, which has 180 words and 1260 bytes: reading back 120 and 700
// shows that the codec hands on the stored figures and does not count again.
CustomText liveText()
{
    CustomText t;
    t.id = kTextRecordName;
    t.name = QStringLiteral("Kafka, Die Verwandlung");
    t.languageCode = QStringLiteral("de");
    t.createdAt = utc(2025, 1, 2);
    t.updatedAt = utc(2025, 1, 3);
    t.order = 4;
    t.wordCount = 120;
    t.byteSize = 700;
    t.cursorIndex = 17;
    t.cursorUpdatedAt = utc(2025, 1, 5);
    t.startModeRaw = QStringLiteral("resume");
    t.lastUsedAt = utc(2025, 1, 6);
    t.cleanup.removeHeadings = true;
    t.cleanup.maxWords = 500;
    t.profileId = QStringLiteral("work");
    // The two stamps differ in both time and device, so a swap of them would be noticed. Neither
    // equals what a record without stamps reads as, updatedAt with an empty device, so falling
    // back to that by mistake would be noticed too.
    t.nameStamp = {t.updatedAt.toMSecsSinceEpoch() - 5, QStringLiteral("A")};
    t.wordsStamp = {t.updatedAt.toMSecsSinceEpoch(), QStringLiteral("B")};
    // The stamps of earlier words that the present words were made from. Their order counts in
    // these tests, because the lists are compared element by element.
    t.wordsBasis = {{t.updatedAt.toMSecsSinceEpoch() - 9, QStringLiteral("C")}, {1, QStringLiteral("A")}};
    return t;
}

// The repetition makes the text shrink well, which the check for a compressed file in the round
// trip needs. One sentence is 63 bytes, so this is 1260 bytes.
const QByteArray kCleaned = QByteArray("Als Gregor Samsa eines Morgens aus unruhigen Traumen erwachte. ").repeated(20);
// 18 bytes longer than kCleaned, 1278 against 1260, so a size alone tells in the state strings
// whether the raw or the cleaned text was read.
const QByteArray kRaw = QByteArray("ALS GREGOR SAMSA\n\n") + kCleaned;

// Each test makes one of these first, before it stages an asset or asks for the temporary folder,
// so that the files land under a home of its own. The clock stands still at noon on 1 June 2025,
// which lets a test compare a value read as "now" exactly.
struct CodecHome {
    test::TempHome home;
    ManualClock clock{double(utc(2025, 6, 1).toSecsSinceEpoch())};
    QDateTime now() const { return clock.nowDate(); }
};

// The CodecError a call throws, as its description; "" when it throws none.
QString codecFailure(const std::function<void()>& call)
{
    // Only CodecError is turned into text. An exception of another type passes through and fails
    // the test, so a row cannot mistake it for the refusal it expects.
    try {
        call();
    } catch (const CodecError& e) {
        return e.localizedDescription();
    }
    return {};
}

// The records' texts wait in the standard place, under the case's home.
const cloud::AssetStaging& staging()
{
    // Declared before the staging object that is constructed with it. Function statics are
    // destroyed in reverse order, so the clock outlives its user at exit. Both are made once and
    // then serve every test of the process, whatever home the test has.
    static ManualClock clock{double(utc(2025, 6, 1).toSecsSinceEpoch())};
    static const cloud::AssetStaging standard(clock);
    return standard;
}

QString temporaryFolder()
{
    return AppPaths::privateTempDir().value_or(QString());
}

// An asset file holding `bytes` as they are, under the test's home.
cloud::Asset fileAsset(const QByteArray& bytes)
{
    // Counts on through the whole run, so two assets made in one test never share a path and one
    // cannot overwrite the bytes of another that a record still names.
    static int counter = 0;
    const QString path = temporaryFolder() + QStringLiteral("/inbound-%1").arg(++counter);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Written without compression, so the caller decides whether the file carries the compression
    // marker. The file is closed, and its buffer written out, when `file` goes out of scope, which
    // is before a caller can decode the asset.
    file.write(bytes);
    return cloud::Asset{path};
}

}  // namespace

TEST(CustomTextCloudCodec, LiveTextRecordAndRoundTrip)
{
    CodecHome h;
    const CustomText text = liveText();
    // With no system fields given, the record starts fresh. The raw and cleaned texts are both
    // written to files in the staging folder, and the record holds just their paths.
    const cloud::Record record = encodeContent(text, kCleaned, kRaw, textRecordId(), std::nullopt, staging());
    EXPECT_EQ(record.recordType, "CustomText");
    // Compared as a list, so the order in which the fields are set is checked as well as their
    // names. There is no deletedAt here, because a live text leaves the field out.
    EXPECT_EQ(record.keys(), (QStringList{"name", "languageCode", "createdAt", "updatedAt", "order", "wordCount",
                                          "byteSize", "cleanup", "schemaVersion", "profileID", "isSample", "nameStamp",
                                          "wordsStamp", "wordsBasis", "wordsDigest", "cleanedAsset", "rawAsset"}));
    const cloud::Asset cleanedAsset = *record.assetValue("cleanedAsset");
    // The slash at the end matters: without it a sibling folder whose name merely begins the same
    // way would pass.
    EXPECT_TRUE(cleanedAsset.localPath.startsWith(*staging().folder() + "/"));
    // Mode 0600. Qt reports the owner's rights and also the rights of the user who runs the test;
    // these are the same person here, so both pairs of flags are set, and any right for group or
    // others would break the equality.
    EXPECT_EQ(QFileInfo(cleanedAsset.localPath).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile stored(cleanedAsset.localPath);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The two leading bytes are how a reader tells a compressed file from a plain one. Further
    // down, a file that begins with them but does not inflate is an error and is not taken as
    // plain text.
    EXPECT_TRUE(stored.readAll().startsWith("\x1f\x9d")) << "the text is stored compressed";

    const InboundContent in = decodeContent(record, h.clock);
    EXPECT_EQ(in.textId, text.id);
    EXPECT_EQ(in.name, text.name);
    EXPECT_EQ(in.languageCode, text.languageCode);
    EXPECT_EQ(in.createdAt, text.createdAt);
    EXPECT_EQ(in.updatedAt, text.updatedAt);
    EXPECT_EQ(in.order, 4);
    EXPECT_EQ(in.wordCount, 120);
    EXPECT_EQ(in.byteSize, 700);
    EXPECT_EQ(in.cleanup, text.cleanup);
    EXPECT_EQ(in.profileId, "work");
    EXPECT_FALSE(in.isSample);
    EXPECT_FALSE(in.isDeletion());
    EXPECT_EQ(in.cleaned, kCleaned);
    EXPECT_EQ(in.raw, kRaw);
    EXPECT_EQ(in.nameStamp, text.nameStamp);
    EXPECT_EQ(in.wordsStamp, text.wordsStamp);
    EXPECT_EQ(in.wordsBasis, text.wordsBasis);

    // positionRecordName swaps the prefix custom_ for pos_, and decodePosition swaps it back, so
    // the position finds its text by name alone; the record has no field for the text's id.
    const cloud::Record position = encodePosition(text, textRecordId(positionRecordName(text.id)), std::nullopt);
    EXPECT_EQ(position.recordType, "CustomTextPosition");
    EXPECT_EQ(position.id.recordName, "pos_" + kTextUuid);
    EXPECT_EQ(position.keys(), (QStringList{"cursorIndex", "cursorUpdatedAt", "rememberPosition", "startMode",
                                            "lastUsedAt", "schemaVersion"}));
    const InboundPosition p = decodePosition(position, h.clock);
    EXPECT_EQ(p.textId, text.id);
    EXPECT_EQ(p.cursorIndex, 17);
    EXPECT_EQ(p.cursorUpdatedAt, text.cursorUpdatedAt);
    EXPECT_TRUE(p.rememberPosition);
    EXPECT_EQ(p.startModeRaw, "resume");
    EXPECT_EQ(p.lastUsedAt, text.lastUsedAt);

    CustomText bare = text;
    bare.cursorUpdatedAt.reset();
    bare.startModeRaw.reset();
    bare.lastUsedAt.reset();
    // A false value has to be written out, unlike the three unset fields above, which are dropped
    // from the record: a record without rememberPosition reads as true, so leaving it out would
    // turn the setting on again at the other end.
    bare.rememberPosition = false;
    const cloud::Record sparse = encodePosition(bare, textRecordId("pos_" + kTextUuid), std::nullopt);
    EXPECT_EQ(sparse.keys(), (QStringList{"cursorIndex", "rememberPosition", "schemaVersion"}));
    EXPECT_FALSE(decodePosition(sparse, h.clock).rememberPosition);
}

// The edge cases of both records, each row a change to a fresh live
// record (or position) and what reading it gives.
TEST(CustomTextCloudCodec, EdgeCases)
{
    CodecHome h;
    // A row fills either `content` or `position`, and that choice also selects the decoder. `make`
    // is a function and not a finished record, so the record is built inside codecFailure and an
    // error from encoding is reported in the row like one from decoding.
    struct Case {
        const char* name;
        std::function<cloud::Record()> make;
        std::function<QString(const InboundContent&)> content;  // the state read, or
        std::function<QString(const InboundPosition&)> position;
        QString expected;  // the state, or the error's description
    };
    // Changes the library entry before it is encoded. The closures capture by value, since they
    // run in the loop further down, long after this helper has returned.
    auto live = [](std::function<void(CustomText&)> change = {}, std::optional<QByteArray> raw = kRaw) {
        return [change, raw] {
            CustomText t = liveText();
            if (change)
                change(t);
            return encodeContent(t, kCleaned, raw, textRecordId(), std::nullopt, staging());
        };
    };
    // Changes the record after it was encoded, so it can hold kinds of value that the encoder does
    // not produce, as a record from outside may. `live()()` makes the builder and runs it at once.
    auto edited = [live](std::function<void(cloud::Record&)> edit) {
        return [live, edit] {
            cloud::Record r = live()();
            edit(r);
            return r;
        };
    };
    // The edit may be empty, as in the rows that change nothing but the name; calling an empty
    // std::function would throw, hence the test for it.
    auto position = [](std::function<void(cloud::Record&)> edit, const QString& name = "pos_" + kTextUuid) {
        return [edit, name] {
            cloud::Record r = encodePosition(liveText(), textRecordId(name), std::nullopt);
            if (edit)
                edit(r);
            return r;
        };
    };
    // Sizes stand for the texts, and "-" for an absent one. That keeps an empty text apart from
    // none: an empty asset file reads "cleaned=0", a deletion "cleaned=-".
    const auto state = [](const InboundContent& c) {
        return QStringLiteral("lang=%1 cleaned=%2 raw=%3 deleted=%4")
            .arg(c.languageCode.value_or("-"))
            .arg(c.cleaned ? QString::number(c.cleaned->size()) : "-")
            .arg(c.raw ? QString::number(c.raw->size()) : "-")
            .arg(c.isDeletion() ? "y" : "n");
    };
    const QString whole = QStringLiteral("lang=de cleaned=%1 raw=%2 deleted=n").arg(kCleaned.size()).arg(kRaw.size());
    const QString noRaw = QStringLiteral("lang=de cleaned=%1 raw=- deleted=n").arg(kCleaned.size());
    // The three switches print as 1 or 0. The live text gives "111 500". The defaults give "101
    // -", and that is what a record reads as when its cleanup field cannot be understood, so a bad
    // field costs the settings but not the text.
    const auto cleanupState = [](const InboundContent& c) {
        return QStringLiteral("%1%2%3 %4")
            .arg(c.cleanup.straightenTypography)
            .arg(c.cleanup.removeHeadings)
            .arg(c.cleanup.transliterateUntypeable)
            .arg(c.cleanup.maxWords ? QString::number(*c.cleanup.maxWords) : "-");
    };
    const auto positionState = [](const InboundPosition& p) {
        return QStringLiteral("%1 cursor=%2 remember=%3 at=%4")
            .arg(p.textId)
            .arg(p.cursorIndex)
            .arg(p.rememberPosition)
            .arg(p.cursorUpdatedAt ? p.cursorUpdatedAt->toString(Qt::ISODate) : "-");
    };
    const QString lowerUuid = kTextUuid.toLower();

    // The cleaned text is required: missing or unusable, it refuses the record. The raw text may
    // be missing or of another type and then reads as absent. A file that is marked as compressed
    // but does not inflate refuses the record in either field, because the bytes were there and
    // are damaged. The schema check lets a missing, textual or lower version through and refuses a
    // higher number.
    const QList<Case> cases = {
        {"no language code",
         live([](CustomText& t) { t.languageCode.reset(); }),
         state,
         {},
         QStringLiteral("lang=- cleaned=%1 raw=%2 deleted=n").arg(kCleaned.size()).arg(kRaw.size())},
        {"a tombstone with bytes given writes no asset",
         [] {
             CustomText t = liveText();
             t.deletedAt = utc(2025, 2, 1);
             // Both texts are passed in although the entry is deleted. The encoder looks at
             // deletedAt first and leaves the bytes out, so a caller need not clear them before it
             // sends a deletion.
             const cloud::Record r = encodeContent(t, kCleaned, kRaw, textRecordId(), std::nullopt, staging());
             EXPECT_FALSE(r.hasField("cleanedAsset"));
             EXPECT_FALSE(r.hasField("rawAsset"));
             EXPECT_EQ(r.keys().last(), "deletedAt");
             return r;
         },
         state,
         {},
         "lang=de cleaned=- raw=- deleted=y"},
        {"a tombstone still holding an asset reads none",
         edited([](cloud::Record& r) { r.setField("deletedAt", utc(2025, 2, 1)); }),
         state,
         {},
         "lang=de cleaned=- raw=- deleted=y"},
        {"no raw bytes", live({}, std::nullopt), state, {}, noRaw},
        {"a raw asset of another type",
         edited([](cloud::Record& r) { r.setField("rawAsset", QString("x")); }),
         state,
         {},
         noRaw},
        {"no cleanedAsset",
         edited([](cloud::Record& r) { r.setField("cleanedAsset", std::nullopt); }),
         state,
         {},
         "Cloud record has no usable asset for cleanedAsset"},
        {"cleanedAsset naming no file",
         edited([](cloud::Record& r) { r.setField("cleanedAsset", cloud::Asset{"/nonexistent/asset"}); }),
         state,
         {},
         "Cloud record has no usable asset for cleanedAsset"},
        {"cleanedAsset without a path",
         edited([](cloud::Record& r) { r.setField("cleanedAsset", cloud::Asset{}); }),
         state,
         {},
         "Cloud record has no usable asset for cleanedAsset"},
        {"an empty asset file is empty text",
         edited([](cloud::Record& r) { r.setField("cleanedAsset", fileAsset({})); }),
         state,
         {},
         QStringLiteral("lang=de cleaned=0 raw=%1 deleted=n").arg(kRaw.size())},
        {"a marked asset that inflates to nothing",
         edited([](cloud::Record& r) { r.setField("cleanedAsset", fileAsset(QByteArray("\x1f\x9d\x03\x00", 4))); }),
         state,
         {},
         "Failed to decode cloud record: asset cleanedAsset failed to decompress"},
        {"a marked asset that does not inflate is no text",
         edited([](cloud::Record& r) { r.setField("rawAsset", fileAsset(tavloCompressed(kRaw).left(40))); }),
         state,
         {},
         "Failed to decode cloud record: asset rawAsset failed to decompress"},
        {"a content record named pos_",
         [] {
             // textIdFromRecordName accepts both prefixes, but decodeContent takes the custom_
             // form alone. A position record's name on a content record is therefore refused and
             // not read as the same text.
             return encodeContent(liveText(), kCleaned, {}, textRecordId("pos_" + kTextUuid), std::nullopt, staging());
         },
         state,
         {},
         "Failed to decode cloud record: bad content recordName pos_" + kTextUuid},
        {"a content record with a bad id",
         [] { return encodeContent(liveText(), kCleaned, {}, textRecordId("custom_nope"), std::nullopt, staging()); },
         state,
         {},
         "Failed to decode cloud record: bad content recordName custom_nope"},
        {"no name",
         edited([](cloud::Record& r) { r.setField("name", qint64(3)); }),
         state,
         {},
         "Failed to decode cloud record: missing name"},
        {"schema 1", edited([](cloud::Record& r) { r.setField("schemaVersion", qint64(1)); }), state, {}, whole},
        {"schema missing",
         edited([](cloud::Record& r) { r.setField("schemaVersion", std::nullopt); }),
         state,
         {},
         whole},
        {"schema as text",
         edited([](cloud::Record& r) { r.setField("schemaVersion", QString("9")); }),
         state,
         {},
         whole},
        {"schema 2",
         edited([](cloud::Record& r) { r.setField("schemaVersion", qint64(2)); }),
         state,
         {},
         "Record schemaVersion 2 is newer than this app supports"},
        {"schema before the name",
         [] {
             // Two things are wrong here, the name and the version, and the version is the one
             // reported. It has to be checked first: a newer schema may differ in anything else,
             // and its records should read as too new and not as damaged. 3.0 also shows that a
             // version stored as a floating-point number counts.
             cloud::Record r = encodeContent(liveText(), kCleaned, {}, textRecordId("bad"), std::nullopt, staging());
             r.setField("schemaVersion", 3.0);
             return r;
         },
         state,
         {},
         "Record schemaVersion 3 is newer than this app supports"},
        {"cleanup not JSON",
         edited([](cloud::Record& r) { r.setField("cleanup", QByteArray("{oops")); }),
         cleanupState,
         {},
         "101 -"},
        {"cleanup of the wrong kind",
         edited([](cloud::Record& r) { r.setField("cleanup", QByteArray("{\"removeHeadings\":\"yes\"}")); }),
         cleanupState,
         {},
         "101 -"},
        {"cleanup as text",
         edited([](cloud::Record& r) { r.setField("cleanup", QString("{}")); }),
         cleanupState,
         {},
         "101 -"},
        {"cleanup kept", live(), cleanupState, {}, "111 500"},
        {"createdAt missing reads now",
         edited([](cloud::Record& r) { r.setField("createdAt", std::nullopt); }),
         [&h](const InboundContent& c) { return c.createdAt == h.now() ? QString("now") : c.createdAt.toString(); },
         {},
         "now"},
        {"the text of a position record",
         position([](cloud::Record& r) { r.setField("cursorIndex", qint64(-3)); }),
         {},
         positionState,
         QStringLiteral("custom_%1 cursor=0 remember=1 at=2025-01-05T12:00:00Z").arg(kTextUuid)},
        {"a lower-case pos_ keeps its case",
         position({}, "pos_" + lowerUuid),
         {},
         positionState,
         QStringLiteral("custom_%1 cursor=17 remember=1 at=2025-01-05T12:00:00Z").arg(lowerUuid)},
        {"a position named custom_",
         position({}, kTextRecordName),
         {},
         positionState,
         "Failed to decode cloud record: bad position recordName " + kTextRecordName},
        {"a position record of schema 2",
         position([](cloud::Record& r) { r.setField("schemaVersion", qint64(2)); }),
         {},
         positionState,
         "Record schemaVersion 2 is newer than this app supports"},
        {"rememberPosition missing, cursor a string",
         position([](cloud::Record& r) {
             // Three different fallbacks in one row: a missing switch reads as true, a cursor sent
             // as text is not parsed and becomes 0 (not 12), and a date sent as text is absent.
             // None of them refuses the record.
             r.setField("rememberPosition", std::nullopt);
             r.setField("cursorIndex", QString("12"));
             r.setField("cursorUpdatedAt", QString("2025"));
         }),
         {},
         positionState,
         QStringLiteral("custom_%1 cursor=0 remember=1 at=-").arg(kTextUuid)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString got;
        // Building and decoding both run inside the guarded call. If either throws, `got` stays
        // empty and the failure text takes its place in the comparison below.
        const QString failure = codecFailure([&] {
            const cloud::Record record = c.make();
            got = c.content ? c.content(decodeContent(record, h.clock)) : c.position(decodePosition(record, h.clock));
        });
        EXPECT_EQ(failure.isEmpty() ? got : failure, c.expected);
    }

    // Encoding a live text without its cleaned bytes.
    EXPECT_EQ(
        codecFailure([] { encodeContent(liveText(), std::nullopt, kRaw, textRecordId(), std::nullopt, staging()); }),
        "Cloud record has no usable asset for cleaned");
}

TEST(CustomTextCloudCodec, AssetSizeBoundsAndUnreadableFiles)
{
    CodecHome h;
    // Random bytes do not shrink, so the file holds them plain.
    const QByteArray atCap = test::randomBytes(kMaxAssetBytes, 3);
    // Exactly at the limit. Since this file is plain, its size on disk equals the size of the
    // text, and the next line shows that the limit itself is still allowed.
    cloud::Record record = encodeContent(liveText(), atCap, std::nullopt, textRecordId(), std::nullopt, staging());
    EXPECT_EQ(decodeContent(record, h.clock).cleaned->size(), kMaxAssetBytes);

    // The limit is spelled out in digits, so a change of kMaxAssetBytes shows up here. The
    // smallest refused size is 6,242,881 bytes.
    const QString exceeds = QStringLiteral("Failed to decode cloud record: asset cleanedAsset exceeds 6242880 bytes");
    // One byte more as it stands in a file, refused before it is read.
    record.setField("cleanedAsset", fileAsset(test::randomBytes(kMaxAssetBytes + 1, 4)));
    EXPECT_EQ(codecFailure([&] { decodeContent(record, h.clock); }), exceeds);
    // One byte more after inflation, from a small file.
    const QByteArray zeros(kMaxAssetBytes + 1, 'z');
    // 6,242,881 letters 'z' (the character, not zero bytes) pack into a very small file. The
    // file's own size then passes, and only a limit on the inflated bytes can refuse it.
    const QByteArray packed = tavloCompressed(zeros);
    // Keeps the case honest: if the packed file were itself over the limit, the check of the
    // file's size would refuse it and the limit on inflation would go untested.
    ASSERT_LT(packed.size(), 100'000);
    record.setField("cleanedAsset", fileAsset(packed));
    EXPECT_EQ(codecFailure([&] { decodeContent(record, h.clock); }), exceeds);
    record.setField("cleanedAsset", fileAsset(tavloCompressed(QByteArray(kMaxAssetBytes, 'z'))));
    EXPECT_EQ(decodeContent(record, h.clock).cleaned->size(), kMaxAssetBytes);

    // A FIFO would block a read; a folder is no file either.
    const QString fifo = temporaryFolder() + "/fifo";
    // Opening a FIFO for reading waits until someone writes. The decoder must therefore look at
    // the kind of file before it opens it; if that order were lost, this test would hang and not
    // merely fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    record.setField("cleanedAsset", cloud::Asset{fifo});
    EXPECT_EQ(codecFailure([&] { decodeContent(record, h.clock); }),
              "Cloud record has no usable asset for cleanedAsset");
    record.setField("cleanedAsset", cloud::Asset{temporaryFolder()});
    EXPECT_EQ(codecFailure([&] { decodeContent(record, h.clock); }),
              "Cloud record has no usable asset for cleanedAsset");
    // An optional asset that cannot be used is simply absent.
    record.setField("cleanedAsset", fileAsset(kCleaned));
    // The cleaned asset was made usable again just before. Otherwise that required field would
    // refuse the record, and nothing would be learned about the optional one.
    record.setField("rawAsset", cloud::Asset{fifo});
    EXPECT_FALSE(decodeContent(record, h.clock).raw.has_value());
}

TEST(CustomTextCloudCodec, OutsideValuesAreBounded)
{
    CodecHome h;
    const QDateTime now = h.now();

    // Each of these letters is one UTF-16 unit, so here the first 200 characters and the first 200
    // units are the same.
    const QString longName = QString(300, u'ж');
    // 250 characters in 251 units: the first "e" carries a separate combining accent. Cut to 200
    // characters the name keeps 201 units; a cut by units would leave 199 characters.
    const QString decomposed = QString(250, u'e').replace(0, 1, QStringLiteral("e\u0301"));
    struct Case {
        const char* name;
        std::function<void(cloud::Record&)> edit;
        std::function<bool(const InboundContent&)> holds;
    };
    // Three ways to treat a bad value: numbers below zero become 0, a malformed language code or
    // profile is dropped for none or the default, and a long name is cut. Order, sample flag and
    // dates pass unchanged. For the language code, 16 characters are accepted and 17 are not.
    const QList<Case> cases = {
        {"a negative word count and size",
         [](cloud::Record& r) {
             r.setField("wordCount", qint64(-5));
             r.setField("byteSize", -2.0);
         },
         [](const InboundContent& c) { return c.wordCount == 0 && c.byteSize == 0; }},
        {"a 300-character name", [&](cloud::Record& r) { r.setField("name", longName); },
         [&](const InboundContent& c) { return c.name == longName.left(200); }},
        {"a name cut by characters, not code units", [&](cloud::Record& r) { r.setField("name", decomposed); },
         [](const InboundContent& c) { return text::graphemeCount(c.name) == 200 && c.name.size() == 201; }},
        {"a long language code", [](cloud::Record& r) { r.setField("languageCode", QString(17, u'a')); },
         [](const InboundContent& c) { return !c.languageCode; }},
        {"a language code with a slash", [](cloud::Record& r) { r.setField("languageCode", QString("../de")); },
         [](const InboundContent& c) { return !c.languageCode; }},
        {"a language code of 16", [](cloud::Record& r) { r.setField("languageCode", QString("zh-Hant_TW-x-abc")); },
         [](const InboundContent& c) { return c.languageCode == "zh-Hant_TW-x-abc"; }},
        // A version keeps its stamp wherever it travels: one read as this
        // computer's now would end otherwise here than elsewhere.
        {"a far-future updatedAt and deletedAt, read as they are",
         [&](cloud::Record& r) {
             r.setField("updatedAt", now.addYears(5));
             r.setField("deletedAt", now.addDays(3));
         },
         [&](const InboundContent& c) { return c.updatedAt == now.addYears(5) && c.deletedAt == now.addDays(3); }},
        {"stamps out of shape read updatedAt, as a record without them",
         [&](cloud::Record& r) {
             r.setField("updatedAt", now);
             // A stamp is written as time@device, and "soon" is no time. The basis is a list
             // separated by blanks and is read entry by entry: "x" has no device and -3 is below
             // the allowed times, so both are dropped and 12@B alone remains.
             r.setField("nameStamp", QString("soon@A"));
             r.setField("wordsStamp", std::nullopt);
             r.setField("wordsBasis", QString("x 12@B -3@C"));
         },
         [&](const InboundContent& c) {
             // The device is left empty, since updatedAt does not say who made the change. By the
             // order of stamps, a real stamp with the same time then wins over it.
             const cloud::VersionStamp whole{now.toMSecsSinceEpoch(), {}};
             return c.nameStamp == whole && c.wordsStamp == whole
                    && c.wordsBasis == QList<cloud::VersionStamp>{{12, "B"}};
         }},
        {"a profile of the wrong shape", [](cloud::Record& r) { r.setField("profileID", QString("Work")); },
         [](const InboundContent& c) { return c.profileId == "default"; }},
        {"order and a sample flag kept as sent",
         [](cloud::Record& r) {
             r.setField("order", qint64(-9));
             r.setField("isSample", 2.0);
         },
         [](const InboundContent& c) { return c.order == -9 && c.isSample; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud::Record record =
            encodeContent(liveText(), kCleaned, std::nullopt, textRecordId(), std::nullopt, staging());
        c.edit(record);
        EXPECT_TRUE(c.holds(decodeContent(record, h.clock)));
    }

    cloud::Record position = encodePosition(liveText(), textRecordId("pos_" + kTextUuid), std::nullopt);
    position.setField("cursorUpdatedAt", now.addDays(2));
    // Too long for a start mode, so it is dropped and the rest of the position is still read.
    position.setField("startMode", QString(33, u'r'));
    const InboundPosition p = decodePosition(position, h.clock);
    EXPECT_EQ(p.cursorUpdatedAt, now.addDays(2));
    EXPECT_FALSE(p.startModeRaw.has_value());
    // recordDate looks at the record's field itself: it gives the date as stored, even one in the
    // future, and nothing when the field holds another type, such as the text in startMode, or
    // does not exist.
    EXPECT_EQ(recordDate(position, "cursorUpdatedAt"), now.addDays(2));
    EXPECT_EQ(recordDate(position, "lastUsedAt"), liveText().lastUsedAt);
    EXPECT_EQ(recordDate(position, "startMode"), std::nullopt);
    EXPECT_EQ(recordDate(position, "nothing"), std::nullopt);
}

TEST(CustomTextCloudCodec, AnAssetThatCannotBeWrittenFailsTheRecord)
{
    CodecHome h;
    // A file where the folder should be.
    QFile blocker(temporaryFolder() + "/CloudAssets");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(encodeContent(liveText(), kCleaned, kRaw, textRecordId(), std::nullopt, staging()), AssetWriteError);
    // A deletion has no texts to stage and never needs the folder, so it can still be encoded
    // while the storage is unusable.
    CustomText deleted = liveText();
    deleted.deletedAt = utc(2025, 2, 1);
    EXPECT_NO_THROW(encodeContent(deleted, kCleaned, kRaw, textRecordId(), std::nullopt, staging()))
        << "a deletion writes no file";
}

TEST(CustomTextCloudCodec, BaseRecordFromSystemFields)
{
    CodecHome h;
    cloud::Record saved(textRecordId(), QString::fromLatin1(kContentRecordType));
    saved.changeTag = QStringLiteral("tag-7");
    saved.creationDate = utc(2025, 1, 1);
    // The stored system fields become the base of the new record: change tag and creation date
    // come from them, the content fields from the entry.
    const cloud::Record onBase =
        encodeContent(liveText(), kCleaned, std::nullopt, textRecordId(), saved.encodeSystemFields(), staging());
    EXPECT_EQ(onBase.changeTag, "tag-7");
    EXPECT_EQ(onBase.creationDate, utc(2025, 1, 1));

    // Each variant differs from the wanted record in one respect, the type or the id. Either is
    // enough for the stored fields not to be used.
    cloud::Record otherType = saved;
    otherType.recordType = QString::fromLatin1(kPositionRecordType);
    cloud::Record otherId = saved;
    otherId.id.recordName = "custom_0E2E0000-0000-4000-8000-000000000000";
    // The third value has an explicit length because of the zero byte in it; as a plain C string
    // it would end after the first byte. Unusable system fields are not an error: the record
    // starts fresh with an empty change tag and the id that was asked for.
    for (const QByteArray& bytes :
         {otherType.encodeSystemFields(), otherId.encodeSystemFields(), QByteArray("\xff\x00 no cbor", 9)}) {
        const cloud::Record fresh = encodeContent(liveText(), kCleaned, std::nullopt, textRecordId(), bytes, staging());
        EXPECT_TRUE(fresh.changeTag.isEmpty());
        EXPECT_EQ(fresh.id, textRecordId());
        EXPECT_EQ(fresh.recordType, "CustomText");
    }

    cloud::Record savedPosition(textRecordId("pos_" + kTextUuid), QString::fromLatin1(kPositionRecordType));
    savedPosition.changeTag = QStringLiteral("p-2");
    EXPECT_EQ(encodePosition(liveText(), savedPosition.id, savedPosition.encodeSystemFields()).changeTag, "p-2");
    // These fields belong to the content record, so both type and id are wrong for a position, and
    // its change tag must not carry over.
    EXPECT_TRUE(encodePosition(liveText(), savedPosition.id, saved.encodeSystemFields()).changeTag.isEmpty());
}

TEST(CustomTextCloudCodec, ConflictRulesAndRecordNames)
{
    using Kept = ContentMerge::Kept;
    // A stamp is compared by time first and by device second. `late` comes from A and `mid` from
    // B, the greater device, so `late` winning over `mid` shows that the time decides before the
    // device does.
    const cloud::VersionStamp early{1'000, "A"};
    const cloud::VersionStamp mid{2'000, "B"};
    const cloud::VersionStamp late{3'000, "A"};
    CustomText local = liveText();
    local.nameStamp = mid;
    local.wordsStamp = mid;
    local.wordsBasis = {early};
    CustomText tombstone = local;
    tombstone.deletedAt = utc(2025, 1, 4);
    CustomText shipped = local;
    // The lowest stamp on both parts makes a text that comes with the app lose to any real change.
    // Its words are also not kept as a text of their own when they lose, although the incoming
    // words were not made from them.
    shipped.nameStamp = shipped.wordsStamp = {cloud::kLowestStamp, {}};
    shipped.wordsBasis.clear();

    // Agrees with `local` in name, sizes and stamps, so merging the two does nothing. The variants
    // below copy it and change a few fields, and whatever a row reports comes from those fields.
    InboundContent same;
    same.name = local.name;
    same.byteSize = local.byteSize;
    same.wordCount = local.wordCount;
    same.nameStamp = mid;
    same.wordsStamp = mid;
    same.wordsBasis = {early};
    const auto with = [&](std::function<void(InboundContent&)> change) {
        InboundContent c = same;
        change(c);
        return c;
    };
    // The stamps stay equal to the local ones, so the deletion wins because it is a deletion and
    // not because it is later.
    const InboundContent deletion = with([](InboundContent& c) { c.deletedAt = utc(2025, 9, 9); });
    const InboundContent laterName = with([&](InboundContent& c) {
        c.name = "Renamed";
        c.nameStamp = late;
    });
    // The basis contains `mid`, the stamp of the local words. The incoming words were made from
    // them and replace them, and nothing has to be kept.
    const InboundContent laterWordsOnLocal = with([&](InboundContent& c) {
        c.wordsStamp = late;
        c.wordsBasis = {mid, early};
    });
    // Local and incoming words both go back to `early`, and the incoming basis does not name
    // `mid`: the edits crossed. 3000 beats 2000, so the incoming words are taken and the local
    // ones are kept as a separate text.
    const InboundContent laterWordsBeside = with([&](InboundContent& c) {
        c.wordsStamp = late;
        c.wordsBasis = {early};
    });
    // The same crossing with the other outcome: 1500 loses to 2000, and the local basis holds
    // `early` but not this stamp. The local words stay and go up, and the incoming ones are kept
    // separately.
    const InboundContent earlierWordsBeside = with([&](InboundContent& c) {
        c.wordsStamp = {1'500, "C"};
        c.wordsBasis = {early};
    });
    // An empty basis means the words were not made from any earlier ones, as after a new import.
    // They replace the local words without a second copy, although these are not in their basis.
    const InboundContent laterWordsImported = with([&](InboundContent& c) {
        c.wordsStamp = late;
        c.wordsBasis.clear();
    });
    const InboundContent sameStampOtherDevice = with([&](InboundContent& c) {
        c.name = "Renamed";
        c.nameStamp = {2'000, "C"};
    });
    // With equal stamps the text of the name decides, so two computers that hold different names
    // still settle on the same one. "Zz" sorts after "Kafka, Die Verwandlung" and is taken; "Aa"
    // sorts before it, so the local name stays and is sent back.
    const InboundContent sameStampGreaterName = with([&](InboundContent& c) { c.name = "Zz"; });
    const InboundContent sameStampSmallerName = with([&](InboundContent& c) { c.name = "Aa"; });
    // Name and words are decided separately. The name wins at 3000, the words lose at 1000, and as
    // `early` is in the local basis the incoming words are just an older state of the local ones,
    // with nothing to keep.
    const InboundContent nameLaterWordsEarlier = with([&](InboundContent& c) {
        c.name = "Renamed";
        c.nameStamp = late;
        c.wordsStamp = early;
        c.wordsBasis.clear();
    });

    // The first three flags say what changes in the library, `sendBack` that the local version
    // must be uploaded because some part of it won, and `kept` whose losing words become a text of
    // their own.
    struct Case {
        const char* name;
        std::optional<CustomText> local;
        InboundContent incoming;
        bool takeName;
        bool takeWords;
        bool deletes;
        bool sendBack;
        Kept kept;
    };
    // Deletion comes before every comparison of stamps. A local tombstone stays even against a
    // later name and is sent up again, while against another deletion there is nothing to send. An
    // incoming deletion removes a live text and is also reported for a text this library does not
    // have.
    const QList<Case> cases = {
        {"a tombstone keeps, and goes up, against a newer text", tombstone, laterName, false, false, false, true,
         Kept::none},
        {"a tombstone keeps against a deletion", tombstone, deletion, false, false, false, false, Kept::none},
        {"an unknown text's deletion", std::nullopt, deletion, false, false, true, false, Kept::none},
        {"a live text's deletion, whatever its stamps", local, deletion, false, false, true, false, Kept::none},
        {"a new text", std::nullopt, same, true, true, false, false, Kept::none},
        {"the same version", local, same, false, false, false, false, Kept::none},
        {"a later name alone", local, laterName, true, false, false, false, Kept::none},
        {"later words made on these", local, laterWordsOnLocal, false, true, false, false, Kept::none},
        {"later words made beside these: these kept", local, laterWordsBeside, false, true, false, false,
         Kept::localWords},
        {"earlier words made beside these: those kept, these go up", local, earlierWordsBeside, false, false, false,
         true, Kept::incomingWords},
        {"later words of a new import keep nothing", local, laterWordsImported, false, true, false, false, Kept::none},
        {"what the app ships is never kept", shipped, laterWordsBeside, true, true, false, false, Kept::none},
        {"an equal time goes to the greater device", local, sameStampOtherDevice, true, false, false, false,
         Kept::none},
        {"one stamp, two names: the greater name", local, sameStampGreaterName, true, false, false, false, Kept::none},
        {"one stamp, two names: the local one is greater", local, sameStampSmallerName, false, false, false, true,
         Kept::none},
        {"a later name, earlier words: each part its winner", local, nameLaterWordsEarlier, true, false, false, true,
         Kept::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentMerge merge = mergeContent(c.local, c.incoming);
        EXPECT_EQ(merge.takeName, c.takeName);
        EXPECT_EQ(merge.takeWords, c.takeWords);
        EXPECT_EQ(merge.deletes, c.deletes);
        EXPECT_EQ(merge.sendBack, c.sendBack);
        EXPECT_EQ(merge.kept, c.kept);
    }

    const QDateTime t = utc(2025, 5, 5);
    struct PositionCase {
        std::optional<QDateTime> local;
        const char* localBy;
        std::optional<QDateTime> incoming;
        const char* incomingBy;
        bool applies;
    };
    // A position without a date is not applied, even where there is none yet. A dated one replaces
    // an undated one. With equal dates the greater device wins, and the same device changes
    // nothing. One millisecond later wins even for "A" against "Z".
    for (const PositionCase& c :
         {PositionCase{std::nullopt, "", std::nullopt, "", false}, PositionCase{t, "A", std::nullopt, "B", false},
          PositionCase{std::nullopt, "", t, "", true}, PositionCase{t, "A", t, "A", false},
          PositionCase{t, "A", t, "B", true}, PositionCase{t, "B", t, "A", false},
          PositionCase{t, "Z", t.addMSecs(1), "A", true}}) {
        SCOPED_TRACE(QStringLiteral("%1 by %2 against %3 by %4")
                         .arg(c.local ? c.local->toString(Qt::ISODateWithMs) : "none", c.localBy,
                              c.incoming ? c.incoming->toString(Qt::ISODateWithMs) : "none", c.incomingBy)
                         .toStdString());
        EXPECT_EQ(shouldApplyPosition(c.local, c.localBy, c.incoming, c.incomingBy), c.applies);
    }

    EXPECT_EQ(textIdFromRecordName(kTextRecordName), kTextRecordName);
    // The UUID keeps its case on the way from name to id. Changing it would give an id that no
    // longer equals the one in the library.
    EXPECT_EQ(textIdFromRecordName("pos_" + kTextUuid.toLower()), "custom_" + kTextUuid.toLower());
    EXPECT_EQ(positionRecordName(kTextRecordName), "pos_" + kTextUuid);
    // The match is exact: a name without a UUID, a prefix with a capital letter, one digit too
    // many, an empty name and a bare UUID all give no id.
    for (const QString& bad : {QStringLiteral("pos_nope"), QStringLiteral("Custom_") + kTextUuid,
                               QStringLiteral("custom_") + kTextUuid + "0", QString(), kTextUuid})
        EXPECT_EQ(textIdFromRecordName(bad), std::nullopt) << bad.toStdString();
}

TEST(CustomTextCloudCodec, InboundJsonForm)
{
    InboundContent c;
    c.textId = kTextRecordName;
    c.name = QStringLiteral("Über");
    c.createdAt = utc(2025, 1, 2);
    c.updatedAt = utc(2025, 1, 3, 4, 5, 6);
    c.order = 2;
    c.wordCount = 9;
    c.byteSize = 40;
    c.cleanup.maxWords = 12;
    c.isSample = true;
    // A zero byte and 0xff, which is never valid in UTF-8. A JSON string could not carry these
    // bytes as they are, so the content travels as Base64. The length of 7 is given because the
    // text begins with the zero byte.
    c.cleaned = QByteArray("\x00\xffplain", 7);
    const QJsonObject sparse = c.toJson();
    // Optional values that are not set are left out and not written as null; the three checks
    // after this name them.
    EXPECT_EQ(sparse.keys().size(), 14);
    EXPECT_FALSE(sparse.contains("languageCode"));
    EXPECT_FALSE(sparse.contains("raw"));
    EXPECT_FALSE(sparse.contains("deletedAt"));
    EXPECT_EQ(sparse.value("cleaned").toString(), QString::fromLatin1(c.cleaned->toBase64()));
    EXPECT_EQ(InboundContent::fromJson(sparse), c);

    InboundContent full = c;
    full.languageCode = QStringLiteral("de");
    full.deletedAt = utc(2025, 2, 2);
    full.raw = QByteArray("raw");
    full.profileId = QStringLiteral("work");
    // The two stamps are one millisecond apart and from different devices, so mixing them up on
    // the way through JSON would break the equality.
    full.nameStamp = {1'736'000'000'000, QStringLiteral("A")};
    full.wordsStamp = {1'736'000'000'001, QStringLiteral("B")};
    full.wordsBasis = {{1'735'000'000'000, QStringLiteral("C")}};
    EXPECT_EQ(InboundContent::fromJson(full.toJson()), full);
    // A sidecar an earlier version wrote: both parts changed at updatedAt.
    QJsonObject older = full.toJson();
    for (const char* key : {"nameStamp", "wordsStamp", "wordsBasis"})
        older.remove(key);
    // Missing stamps are accepted and filled in from updatedAt with an empty device, but a stamp
    // that is present and malformed is refused, as the "wordsStamp" row below shows.
    const std::optional<InboundContent> readOlder = InboundContent::fromJson(older);
    ASSERT_TRUE(readOlder);
    EXPECT_EQ(readOlder->nameStamp, (cloud::VersionStamp{full.updatedAt.toMSecsSinceEpoch(), {}}));
    EXPECT_EQ(readOlder->wordsStamp, readOlder->nameStamp);

    InboundPosition p;
    p.textId = kTextRecordName;
    p.cursorIndex = 5;
    p.rememberPosition = false;
    // Both the cursor and the switch are written even at plain values such as false; the unset
    // dates and start mode are not.
    EXPECT_EQ(p.toJson().keys(), (QStringList{"cursorIndex", "rememberPosition", "textId"}));
    EXPECT_EQ(InboundPosition::fromJson(p.toJson()), p);
    p.cursorUpdatedAt = utc(2025, 3, 3);
    p.startModeRaw = QStringLiteral("random");
    p.lastUsedAt = utc(2025, 3, 4);
    p.cursorBy = QStringLiteral("A");
    EXPECT_EQ(InboundPosition::fromJson(p.toJson()), p);

    // This form is read strictly, unlike a fetched record. A cleanup of the wrong kind gives
    // default settings there, but here it makes fromJson return nothing; so do a date without a
    // time zone and a fractional order.
    struct Bad {
        const char* key;
        QJsonValue value;  // Undefined: removed
    };
    for (const Bad& b :
         {Bad{"name", 3}, Bad{"textId", QJsonValue::Undefined}, Bad{"cleaned", "not base64!"}, Bad{"isSample", 1},
          Bad{"updatedAt", "2025-01-01T00:00:00"}, Bad{"order", 1.5}, Bad{"cleanup", "{}"},
          Bad{"cleanup", QJsonObject{{"maxWords", "x"}}}, Bad{"wordsStamp", "later"}, Bad{"wordsBasis", "1@A"}}) {
        // Every row starts again from a complete, valid object, so the one changed key is the
        // reason for the refusal.
        QJsonObject o = full.toJson();
        if (b.value.isUndefined())
            o.remove(b.key);
        else
            o.insert(b.key, b.value);
        EXPECT_FALSE(InboundContent::fromJson(o)) << b.key;
    }
    QJsonObject o = p.toJson();
    o.insert("rememberPosition", "yes");
    EXPECT_FALSE(InboundPosition::fromJson(o));
    // Starts over from the valid form; otherwise the bad switch set above would already cause the
    // refusal and the missing cursor would not be tested.
    o = p.toJson();
    o.remove("cursorIndex");
    EXPECT_FALSE(InboundPosition::fromJson(o));
}

// Records whose values are of any kind, with asset files cut short or
// random: every one decodes or throws the codec's error, nothing else.
TEST(CustomTextCloudCodec, MangledRecordsDecodeOrRefuse)
{
    CodecHome h;
    // A fixed seed, so a round that fails comes out the same in the next run and can be found by
    // the number in the trace.
    QRandomGenerator random(20251215);
    const QByteArray packed = tavloCompressed(kCleaned);
    const QStringList contentKeys = {"name",       "languageCode", "createdAt",    "updatedAt",     "order",
                                     "wordCount",  "byteSize",     "cleanup",      "schemaVersion", "profileID",
                                     "isSample",   "deletedAt",    "cleanedAsset", "rawAsset",      "nameStamp",
                                     "wordsStamp", "wordsBasis"};
    const QStringList positionKeys = {"cursorIndex", "cursorUpdatedAt", "rememberPosition", "startMode",
                                      "lastUsedAt",  "schemaVersion",   "cursorBy"};
    // The nine kinds are equally likely. An empty optional removes the field. The value does not
    // depend on the key, so a date can land in the name and an asset in the schema version.
    auto anyValue = [&](int round) -> std::optional<cloud::FieldValue> {
        switch (random.bounded(9)) {
        case 0:
            return std::nullopt;
        case 1:
            return QString::fromUtf8(test::randomBytes(random.bounded(40), round));
        case 2:
            return qint64(random.generate64());
        case 3: {
            // NaN, the infinities and 1e300 do not fit a 64-bit integer, and in C++ converting
            // them is undefined behaviour, so a decoder has to check the range before it converts.
            // 2.0 is a whole number and in schemaVersion means a schema that is too new.
            const double specials[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0, 1e300, 2.0, -1.0};
            return specials[random.bounded(7)];
        }
        case 4:
            // Up to 2 to the power of 50 milliseconds, some 35,700 years after 1970, so years with
            // five digits occur too.
            return QDateTime::fromMSecsSinceEpoch(qint64(random.generate64() % (1LL << 50)), Qt::UTC);
        case 5:
            return QDateTime();
        case 6:
            return test::randomBytes(random.bounded(64), round);
        case 7:
            // The length runs from 0 to the full size, both included: an empty file, one cut
            // within the marker or the data, and the complete one can all come up.
            return fileAsset(packed.left(random.bounded(int(packed.size()) + 1)));
        default:
            return fileAsset(test::randomBytes(random.bounded(2000), round));
        }
    };
    int decoded = 0;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Of the 300 rounds, 100 use a position record and 200 a content record.
        const bool isPosition = round % 3 == 0;
        cloud::Record record = isPosition
                                   ? encodePosition(liveText(), textRecordId("pos_" + kTextUuid), std::nullopt)
                                   : encodeContent(liveText(), kCleaned, kRaw, textRecordId(), std::nullopt, staging());
        for (const QString& key : isPosition ? positionKeys : contentKeys) {
            // About a third of the fields are replaced, and the rest stay valid. If all were
            // replaced, nearly every record would fail at the first required field and the later
            // checks would hardly be reached.
            if (random.bounded(3) == 0)
                record.setField(key, anyValue(round));
        }
        try {
            if (isPosition) {
                const InboundPosition p = decodePosition(record, h.clock);
                EXPECT_GE(p.cursorIndex, 0);
            } else {
                const InboundContent c = decodeContent(record, h.clock);
                EXPECT_GE(c.wordCount, 0);
                EXPECT_LE(text::graphemeCount(c.name), CustomTextBounds::kMaxStoredNameCharacters);
                // Both limits are needed: one character can carry any number of combining marks,
                // so a name may be short in characters and still very long in units.
                EXPECT_LE(c.name.size(), CustomTextBounds::kMaxStoredNameUnits);
                EXPECT_GE(c.nameStamp.at, cloud::kLowestStamp);
                EXPECT_GE(c.wordsStamp.at, cloud::kLowestStamp);
                EXPECT_LE(c.wordsBasis.size(), CustomText::kMaxWordsBasis);
                // A record read as a deletion has no cleaned text, which counts as size 0 here.
                EXPECT_LE(c.cleaned.value_or(QByteArray()).size(), kMaxAssetBytes);
            }
            ++decoded;
        } catch (const CodecError&) {
            ++refused;
        }
    }
    // Without these two checks the loop could pass while proving little, for instance if every
    // record were refused before its values were looked at.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace tavlo::CustomTextCloudCodec
