#include "model/UuidText.h"

#include <QRegularExpression>

namespace tavlo::DatabaseUuid {

QString toStored(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> fromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<QUuid> fromUtf8(QByteArrayView bytes)
{
    if (bytes.size() != 36)
        return std::nullopt;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    char raw[16];
    int filled = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (bytes[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = nibble(bytes[i]);
        const int low = nibble(bytes[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        raw[filled++] = static_cast<char>(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(raw, 16));
}

}  // namespace tavlo::DatabaseUuid
