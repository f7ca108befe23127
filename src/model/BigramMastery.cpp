/*
 * Converts the counters of one letter pair to and from a JSON object. The throwing decode and
 * encode do the work and carry the path for messages; fromJson and toJson wrap them and turn their
 * exceptions into nullopt. Reading does not check ranges, so a caller who wants that calls
 * keepWithinDomain afterwards.
 */
#include "model/BigramMastery.h"

#include "model/JsonFields.h"
#include "model/MasteryDomain.h"

namespace tavlo {

BigramMastery BigramMastery::decode(const QJsonValue& value, const QString& path)
{
    const QJsonObject o = json::toObject(value, path);
    BigramMastery m;
    m.correct = json::integerField(o, QStringLiteral("correct"), path);
    m.total = json::integerField(o, QStringLiteral("total"), path);
    m.avgTransitionMs = json::realField(o, QStringLiteral("avgTransitionMs"), path);
    return m;
}

QStringList BigramMastery::keepWithinDomain()
{
    QStringList outside;
    // The two counts go in together because the limit of one depends on the other.
    MasteryDomain::counts(correct, total, outside);
    MasteryDomain::atLeastZero("avgTransitionMs", avgTransitionMs, outside);
    return outside;
}

QJsonObject BigramMastery::encode(const QString& path) const
{
    return QJsonObject{
        {QStringLiteral("correct"), correct},
        {QStringLiteral("total"), total},
        {QStringLiteral("avgTransitionMs"),
         json::real(avgTransitionMs, json::join(path, QStringLiteral("avgTransitionMs")))},
    };
}

std::optional<BigramMastery> BigramMastery::fromJson(const QJsonValue& value, QString* error)
{
    try {
        // The path is empty because the value is itself the root here.
        return decode(value, QString());
    } catch (const json::DecodeError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

std::optional<QJsonObject> BigramMastery::toJson(QString* error) const
{
    try {
        return encode(QString());
    } catch (const json::EncodeError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

}  // namespace tavlo
