// The record value: field order and clearing, the typed readers, the size
// estimate and the system fields' CBOR.
#include "platform/cloud/Record.h"

#include <QCborMap>
#include <QCborValue>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tavlo::cloud {
namespace {

// Exercises the cloud record as a value that is filled, read back, measured and turned into bytes.
// Tests write with setField, where an empty optional removes the field, and read through keys,
// value or a reader for one kind, which answers none instead of failing. The system fields take a
// separate path, through encodeSystemFields and back through fromSystemFields, which leaves the
// ordinary fields behind and gives none for bytes it cannot accept. The helper supplies an ID in
// the sessions zone where the ID itself does not matter.
RecordID recordTestId(const QString& name = QStringLiteral("R1"))
{
    return RecordID{name, ZoneID{QString::fromLatin1(kSessionsZoneName)}};
}

TEST(CloudLayerRecord, FieldsKeepFirstOrderAndAClearedFieldIsAbsent)
{
    Record record(recordTestId(), QStringLiteral("Session"));
    // The type of the argument picks the kind that is stored, which is why the numbers and texts
    // are spelt out as qint64, QString and QByteArray.
    record.setField(QStringLiteral("c"), QString("3"));
    record.setField(QStringLiteral("a"), qint64(1));
    record.setField(QStringLiteral("b"), 2.5);
    record.setField(QStringLiteral("a"), QByteArray("x"));  // replaced in place
    EXPECT_EQ(record.keys(), (QStringList{"c", "a", "b"}));
    // The second write also changed the kind from integer to bytes, and the reader must see the
    // new one.
    EXPECT_EQ(record.bytesValue(QStringLiteral("a")), QByteArray("x"));

    record.setField(QStringLiteral("a"), std::nullopt);
    // Clearing a name that was never set must not leave a key behind.
    record.setField(QStringLiteral("never"), std::nullopt);
    EXPECT_EQ(record.keys(), (QStringList{"c", "b"}));
    EXPECT_FALSE(record.hasField(QStringLiteral("a")));
    EXPECT_EQ(record.value(QStringLiteral("a")), nullptr);

    // Set again after a clear, it goes to the end.
    record.setField(QStringLiteral("a"), qint64(7));
    EXPECT_EQ(record.keys(), (QStringList{"c", "b", "a"}));
}

TEST(CloudLayerRecord, TypedReadersGiveNoneForWrongKindsAndOutOfRangeNumbers)
{
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    struct Case {
        const char* name;
        FieldValue value;
        // An empty optional in these three columns means that the reader must give none, which
        // differs from 0 or false.
        std::optional<qint64> asInt64;
        std::optional<bool> asBool;
        std::optional<double> asDouble;
        bool isString;
    };
    // Doubles are cut towards zero, so 3.9 gives 3 and -3.9 gives -3. The range is tested at its
    // edges: -2^63 is exactly the smallest qint64, while 2^63 is one more than the largest and
    // gives none. The bool reader has no such limit, so 1e300 and infinity are true. The largest
    // qint64 has no exact double, and both the reader and the literal round it to 2^63.
    const Case cases[] = {
        {"text", QString("12"), std::nullopt, std::nullopt, std::nullopt, true},
        {"int64", qint64(-5), -5, true, -5.0, false},
        {"zero int64", qint64(0), 0, false, 0.0, false},
        {"int64 max", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), true,
         9223372036854775807.0, false},
        {"3.9 truncates", 3.9, 3, true, 3.9, false},
        {"-3.9 truncates", -3.9, -3, true, -3.9, false},
        {"-2^63 fits", -9223372036854775808.0, std::numeric_limits<qint64>::min(), true, -9223372036854775808.0, false},
        {"2^63 does not", 9223372036854775808.0, std::nullopt, true, 9223372036854775808.0, false},
        {"1e300", 1e300, std::nullopt, true, 1e300, false},
        {"infinity", kInf, std::nullopt, true, kInf, false},
        {"-0.0 is false", -0.0, 0, false, -0.0, false},
        {"date", date, std::nullopt, std::nullopt, std::nullopt, false},
        {"bytes", QByteArray("1"), std::nullopt, std::nullopt, std::nullopt, false},
        {"asset", Asset{QStringLiteral("/tmp/x")}, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record record(recordTestId(), QStringLiteral("Session"));
        record.setField(QStringLiteral("k"), c.value);
        EXPECT_EQ(record.int64Value(QStringLiteral("k")), c.asInt64);
        EXPECT_EQ(record.boolValue(QStringLiteral("k")), c.asBool);
        EXPECT_EQ(record.doubleValue(QStringLiteral("k")), c.asDouble);
        EXPECT_EQ(record.stringValue(QStringLiteral("k")).has_value(), c.isString);
        // For dates, bytes and assets the stored kind itself is the expectation: a reader answers
        // exactly when its own kind is held, with no conversion from another.
        EXPECT_EQ(record.dateValue(QStringLiteral("k")).has_value(), std::holds_alternative<QDateTime>(c.value));
        EXPECT_EQ(record.bytesValue(QStringLiteral("k")).has_value(), std::holds_alternative<QByteArray>(c.value));
        EXPECT_EQ(record.assetValue(QStringLiteral("k")).has_value(), std::holds_alternative<Asset>(c.value));
        // A missing key is none for every reader.
        EXPECT_FALSE(record.int64Value(QStringLiteral("missing")) || record.boolValue(QStringLiteral("missing"))
                     || record.doubleValue(QStringLiteral("missing")) || record.stringValue(QStringLiteral("missing")));
    }
    // NaN stays out of the table because it is not equal to itself, so an expected double of NaN
    // could not match. It has no integer value and counts as neither true nor false.
    Record nan(recordTestId(), QStringLiteral("Session"));
    nan.setField(QStringLiteral("k"), kNan);
    EXPECT_EQ(nan.int64Value(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(nan.boolValue(QStringLiteral("k")), std::nullopt);
}

TEST(CloudLayerRecord, EstimatedSizeCountsUtf8AndAssetsApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString assetPath = dir.filePath(QStringLiteral("a.bin"));
    {
        // The inner block destroys the QFile, which flushes and closes it, before the record
        // measures the file.
        QFile file(assetPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'z'));
    }
    Record record(recordTestId(), QStringLiteral("Session"));
    // The text is three UTF-16 units but six UTF-8 bytes, so counting with QString::size() would
    // come out too small.
    record.setField(QStringLiteral("é"), QStringLiteral("ü😀"));                            // key 2 bytes, text 2 + 4
    record.setField(QStringLiteral("n"), qint64(1));                                       // 1 + 8
    record.setField(QStringLiteral("d"), 1.5);                                             // 1 + 8
    record.setField(QStringLiteral("t"), QDateTime::currentDateTimeUtc());                 // 1 + 8
    record.setField(QStringLiteral("b"), QByteArray(10, '\0'));                            // 1 + 10
    record.setField(QStringLiteral("f"), Asset{assetPath});                                // 1, contents apart
    // A file that does not exist still costs its key and adds nothing to the asset bytes.
    record.setField(QStringLiteral("g"), Asset{dir.filePath(QStringLiteral("missing"))});  // 1
    // The sum is 48; the 1000 bytes of the asset file are not part of it and show up in assetBytes
    // alone.
    EXPECT_EQ(record.estimatedSize(), 2 + 6 + 9 + 9 + 9 + 11 + 1 + 1);
    EXPECT_EQ(record.assetBytes(), 1000);
}

TEST(CloudLayerRecord, SystemFieldsRoundTripWithoutTheFields)
{
    // A name outside ASCII and an explicit zone owner show that both survive the encoding.
    Record saved(RecordID{QStringLiteral("Ä-1"), ZoneID{QStringLiteral("Z"), QStringLiteral("owner")}},
                 QStringLiteral("CustomText"));
    saved.changeTag = QStringLiteral("tag-9");
    // The odd milliseconds in both dates would be lost by an encoding that kept whole seconds.
    saved.creationDate = QDateTime::fromMSecsSinceEpoch(1'600'000'000'001, Qt::UTC);
    saved.modificationDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC);
    saved.lastModifiedBy = QStringLiteral("device-A");
    saved.setField(QStringLiteral("body"), QStringLiteral("not carried"));

    const QByteArray bytes = saved.encodeSystemFields();
    EXPECT_EQ(bytes, saved.encodeSystemFields());  // one record, one encoding
    const auto rebuilt = Record::fromSystemFields(bytes);
    ASSERT_TRUE(rebuilt);
    // The expectation is the saved record minus its one ordinary field, so everything else
    // compared must have come through the bytes.
    Record expected = saved;
    expected.setField(QStringLiteral("body"), std::nullopt);
    EXPECT_EQ(*rebuilt, expected);
    EXPECT_EQ(rebuilt->modificationDate.toMSecsSinceEpoch(), 1'700'000'000'999);

    // A record never saved has no dates and no tag, and still round-trips.
    const Record fresh(recordTestId(), QStringLiteral("Session"));
    const auto rebuiltFresh = Record::fromSystemFields(fresh.encodeSystemFields());
    ASSERT_TRUE(rebuiltFresh);
    EXPECT_EQ(*rebuiltFresh, fresh);
}

TEST(CloudLayerRecord, SystemFieldsThatCannotBeReadGiveNone)
{
    Record saved(recordTestId(), QStringLiteral("Session"));
    saved.changeTag = QStringLiteral("t1");
    saved.creationDate = saved.modificationDate = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    const QByteArray good = saved.encodeSystemFields();
    // The valid encoding is taken apart once, so that a case can spoil a single key and leave the
    // rest as the encoder wrote it.
    const QCborMap map = QCborValue::fromCbor(good).toMap();

    // Works on a copy, so the cases do not affect each other. A default QCborValue is undefined
    // and stands for removing the key; other values replace what is there.
    auto edited = [&map](const QString& key, const QCborValue& value) {
        QCborMap copy = map;
        if (value.isUndefined())
            copy.remove(key);
        else
            copy.insert(key, value);
        return QCborValue(copy).toCbor();
    };
    // The byte string alone is 65536 bytes, so together with its key and the real entries the
    // encoding is sure to pass 64 KiB.
    QCborMap padded = map;
    padded.insert(QStringLiteral("padding"), QByteArray(64 * 1024, 'p'));

    // The cases fail at different stages: bytes that are no complete CBOR, CBOR that is no map,
    // and maps with a key missing, of the wrong type or with another version. The result is none
    // for each of them, never a partly filled record.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() - 3)},
        {"not a map", QCborValue(QStringLiteral("x")).toCbor()},
        {"other version", edited(QStringLiteral("version"), 2)},
        {"no version", edited(QStringLiteral("version"), QCborValue())},
        {"no change tag", edited(QStringLiteral("changeTag"), QCborValue())},
        {"no zone", edited(QStringLiteral("zoneName"), QCborValue())},
        {"date as text", edited(QStringLiteral("creationDate"), QStringLiteral("2024"))},
        {"name as number", edited(QStringLiteral("recordName"), 5)},
        {"over 64 KiB", QCborValue(padded).toCbor()},
        {"random bytes", QByteArray::fromHex("a3ff00deadbeef")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Record::fromSystemFields(c.bytes), std::nullopt);
    }
    // The padded map is valid but for its size.
    EXPECT_GT(QCborValue(padded).toCbor().size(), 64 * 1024);
}

}  // namespace
}  // namespace tavlo::cloud
