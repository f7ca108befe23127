/*
 * Looks up an event's fields by name and converts events to single JSON lines and back. Reading is
 * strict about types: a missing key or a value of the wrong type gives no event rather than a
 * partly filled one. A round trip keeps the field order but drops the fraction of a second.
 */
#include "diagnostics/DiagEvent.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace tavlo {

QString DiagFields::value(const QString& name) const
{
    for (const DiagField& field : items_) {
        if (field.first == name)
            return field.second;
    }
    // Looks the same as a field whose value is empty; contains() tells the two apart.
    return {};
}

bool DiagFields::contains(const QString& name) const
{
    for (const DiagField& field : items_) {
        if (field.first == name)
            return true;
    }
    return false;
}

QByteArray DiagEvent::toJson() const
{
    QJsonArray fieldList;
    // Pairs in an array, not keys of an object, so that the order and repeated names survive.
    for (const DiagField& field : fields)
        fieldList.append(QJsonArray{field.first, field.second});
    // Rounds down, also before 1970: 12.9 becomes 12 and -0.5 becomes -1.
    const auto seconds = static_cast<qint64>(std::floor(t));
    const QJsonObject object{
        {QStringLiteral("t"), QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate)},
        {QStringLiteral("cat"), cat},
        {QStringLiteral("code"), code},
        {QStringLiteral("fields"), fieldList},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DiagEvent> DiagEvent::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue time = object.value(QLatin1String("t"));
    const QJsonValue cat = object.value(QLatin1String("cat"));
    const QJsonValue code = object.value(QLatin1String("code"));
    const QJsonValue fieldList = object.value(QLatin1String("fields"));
    // The cap line {"capped":true} parses as an object but has none of these keys, so it is turned
    // away here.
    if (!time.isString() || !cat.isString() || !code.isString() || !fieldList.isArray())
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(time.toString(), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    DiagEvent event;
    event.t = static_cast<double>(when.toSecsSinceEpoch());
    event.cat = cat.toString();
    event.code = code.toString();
    for (const QJsonValue& entry : fieldList.toArray()) {
        if (!entry.isArray())
            return std::nullopt;
        const QJsonArray pair = entry.toArray();
        // Parts after the second must be strings too, though their text is not kept.
        for (const QJsonValue& part : pair) {
            if (!part.isString())
                return std::nullopt;
        }
        // A field written without its value reads as an empty value.
        event.fields.append(pair.isEmpty() ? QString() : pair.at(0).toString(),
                            pair.size() < 2 ? QString() : pair.at(1).toString());
    }
    return event;
}

}  // namespace tavlo
