#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tavlo {

using DiagField = std::pair<QString, QString>;  // name, value

// The named text fields of an event, in the order they were recorded (the
// journal keeps that order). A name may be looked up; the first field of
// that name wins.
class DiagFields {
public:
    DiagFields() = default;
    DiagFields(std::initializer_list<DiagField> fields) : items_(fields) {}

    void append(const QString& name, const QString& value) { items_.append({name, value}); }
    // The value of the first field with this name; empty when there is none.
    QString value(const QString& name) const;
    bool contains(const QString& name) const;

    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const DiagField& at(qsizetype i) const { return items_.at(i); }
    QList<DiagField>::const_iterator begin() const { return items_.begin(); }
    QList<DiagField>::const_iterator end() const { return items_.end(); }

    bool operator==(const DiagFields&) const = default;

private:
    QList<DiagField> items_;
};

// One recorded event. `t` is wall seconds since 1970 (UTC); `cat` the
// category's raw value, kept as free text; field values are already
// redacted.
struct DiagEvent {
    double t = 0;
    QString cat;
    QString code;
    DiagFields fields;

    bool operator==(const DiagEvent&) const = default;

    // One compact JSON object without a line feed: keys "t" (ISO 8601 in UTC,
    // whole seconds), "cat", "code" and "fields" (an array of [name, value]).
    QByteArray toJson() const;
    // None when the text is not such an object (a damaged line, the cap line).
    static std::optional<DiagEvent> fromJson(const QByteArray& json);
};

}  // namespace tavlo
