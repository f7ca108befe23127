#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// Counters of one letter pair typed together.
struct BigramMastery {
    qint64 correct = 0;
    qint64 total = 0;
    double avgTransitionMs = 0;  // first key to second key, milliseconds

    bool operator==(const BigramMastery&) const = default;

    // As LetterMastery::keepWithinDomain: counts from 0, the correct ones at
    // most the total, the time from 0.
    QStringList keepWithinDomain();

    // Each key may be missing or null (reads as 0); a value of the wrong type
    // fails. Writing always writes all three keys, and fails for a
    // non-finite average.
    static std::optional<BigramMastery> fromJson(const QJsonValue& value, QString* error = nullptr);
    std::optional<QJsonObject> toJson(QString* error = nullptr) const;

    // Throwing forms for documents that nest it (json::DecodeError,
    // json::EncodeError); `path` names the place in messages.
    static BigramMastery decode(const QJsonValue& value, const QString& path);
    QJsonObject encode(const QString& path) const;
};

}  // namespace tavlo
