#pragma once

#include "platform/cloud/RecordIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <variant>

namespace tavlo::cloud {

// A file that travels with a record. Outbound, the backend reads the file when
// the record is saved; inbound, it is a temporary copy the caller owns and
// removes.
struct Asset {
    QString localPath;

    friend bool operator==(const Asset&, const Asset&) = default;
};

// The kinds of value a record field holds.
using FieldValue = std::variant<QString, qint64, double, QDateTime, QByteArray, Asset>;

// A typed record of the cloud database: identity, type, fields in the order
// they were first set, and the system fields the database maintains. A record
// is a plain value; copies are independent.
class Record {
public:
    Record() = default;
    Record(RecordID id, QString recordType) : id(std::move(id)), recordType(std::move(recordType)) {}

    RecordID id;
    QString recordType;

    // System fields. An empty change tag means the record was never saved (or
    // is saved unconditionally); a save with a tag succeeds only while the
    // database still holds that tag.
    QString changeTag;
    QDateTime creationDate;
    QDateTime modificationDate;
    QString lastModifiedBy;  // the device id of the last save

    // Sets a field, keeping its place when it already exists; none removes
    // it (a cleared field is absent, never a stored null).
    void setField(const QString& key, std::optional<FieldValue> value);
    const FieldValue* value(const QString& key) const;
    bool hasField(const QString& key) const { return value(key) != nullptr; }
    QStringList keys() const;
    const QList<std::pair<QString, FieldValue>>& fields() const { return fields_; }

    // Typed readers: none for a missing field or one of another kind; they
    // never throw.
    std::optional<QString> stringValue(const QString& key) const;
    // An integer, or a finite double within the int64 range, truncated.
    std::optional<qint64> int64Value(const QString& key) const;
    // Any number; non-zero is true (NaN is no answer).
    std::optional<bool> boolValue(const QString& key) const;
    // A double, or an integer as a double.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QByteArray> bytesValue(const QString& key) const;
    std::optional<Asset> assetValue(const QString& key) const;

    // What the record weighs for the size limits: UTF-8 bytes of the keys and
    // texts, byte lengths, 8 per number or date. Asset contents count apart.
    qint64 estimatedSize() const;
    // The sizes of the files the asset fields name (a missing file is 0).
    qint64 assetBytes() const;

    // The system fields (type, identity, change tag, dates, modifier) as
    // versioned CBOR, without the fields. Kept by a caller that wants its next
    // save to be conditional on this version.
    QByteArray encodeSystemFields() const;
    // An empty record carrying the system fields of `bytes`, or none for bytes
    // over 64 KiB, another version, or a missing or mistyped member. Callers
    // check the type and identity themselves before they use it as a base.
    static std::optional<Record> fromSystemFields(const QByteArray& bytes);

    // Same identity, type, system fields and fields in the same order.
    friend bool operator==(const Record&, const Record&) = default;

private:
    QList<std::pair<QString, FieldValue>> fields_;
};

}  // namespace tavlo::cloud
