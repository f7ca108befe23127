#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace tavlo {

// Mastery of one expected character.
struct LetterMastery {
    qint64 correct = 0;
    qint64 total = 0;
    double avgTimeMs = 0;
    double recentAccuracy = 100;  // moving accuracy, percent
    qint64 drillSessions = 0;
    qint64 watchRemaining = 0;  // sessions still under watch after a drill

    bool operator==(const LetterMastery&) const = default;

    // The values' domain: counts from 0, the correct ones at most the total;
    // the time from 0; the moving accuracy from 0 to 100 %. A value outside
    // it is brought to the nearest bound; returns what was outside, one
    // text per value ("total -7"), empty when all lay within.
    QStringList keepWithinDomain();

    // Throwing JSON forms (json::DecodeError, json::EncodeError).
    static LetterMastery decode(const QJsonValue& value, const QString& path);
    QJsonObject encode(const QString& path) const;
};

}  // namespace tavlo
