/*
 * Converts QUuid values to upper-case hyphenated text and back, checking the shape before QUuid
 * parses, because QUuid::fromString alone also takes braces.
 */
#include "model/UuidText.h"

#include <QRegularExpression>

namespace tavlo::DatabaseUuid {

QString toStored(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> fromText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<QUuid> fromUtf8(QByteArrayView bytes)
{
    if (bytes.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Setting bit 0x20 turns 'A'–'F' into 'a'–'f', so one range covers both cases.
        const char lower = static_cast<char>(c | 0x20);
        const bool hex = (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
        // The 8-4-4-4-12 grouping puts its hyphens at these four indexes.
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != '-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(QLatin1StringView(bytes.data(), bytes.size()));
}

}  // namespace tavlo::DatabaseUuid
