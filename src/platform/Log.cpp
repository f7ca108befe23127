/*
 * Decides how user data appears in log lines: as itself, as a fixed placeholder or as a short
 * salted hash.
 */
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtGlobal>
#include <array>

namespace tavlo {

bool privateLoggingEnabled()
{
    // Read anew on each call; only the exact value "1" counts, so "true" keeps values masked.
    return qEnvironmentVariable("TAVLO_LOG_PRIVATE") == QLatin1String("1");
}

QString privatePayload(const QString& value)
{
    return privateLoggingEnabled() ? value : QStringLiteral("<private>");
}

QString hashedPayload(const QString& value)
{
    if (privateLoggingEnabled())
        return value;
    // Drawn on first use and then kept: a fresh salt per call would give equal values different
    // hashes.
    static const QByteArray salt = [] {
        std::array<quint32, 4> words{};
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words));
    }();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(value.toUtf8());
    return QStringLiteral("<hash:") + QString::fromLatin1(hash.result().toHex().left(8)) + u'>';
}

}  // namespace tavlo
