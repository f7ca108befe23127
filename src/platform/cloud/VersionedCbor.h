#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <optional>

namespace tavlo::cloud {

// The top-level map of a stored CBOR document whose "version" member must be
// `version`; none when the bytes are empty, over `maxBytes`, not CBOR, not a
// map or of another version. Stored bytes are outside input: the cap comes
// before the parse.
inline std::optional<QCborMap> versionedCborMap(const QByteArray& bytes, qsizetype maxBytes, qint64 version)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !root.isMap())
        return std::nullopt;
    QCborMap map = root.toMap();
    const QCborValue stored = map.value(QStringLiteral("version"));
    if (!stored.isInteger() || stored.toInteger() != version)
        return std::nullopt;
    return map;
}

}  // namespace tavlo::cloud
