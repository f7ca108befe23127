/*
 * Converts the last export choice to and from a small JSON object and keeps it in the user's
 * settings. Saving encodes the choice and stores the bytes; loading fetches them and decodes them
 * again. Decoding checks only the shape and types, so a well-formed choice with an unknown mode or
 * period still comes through.
 */
#include "backup/StatsExportSelection.h"

#include "settings/SettingDeclarations.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo {

namespace {

// A member that may be missing or null; false when it is of another type.
bool readOptionalText(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // `out` is left untouched, so it stays empty in a fresh selection.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

}  // namespace

QByteArray StatsExportSelection::encode() const
{
    QJsonObject object;
    object.insert(QStringLiteral("mode"), mode);
    // An unset choice is left out and reads back as unset, while an empty text is written and
    // reads back as an empty text.
    if (language)
        object.insert(QStringLiteral("language"), *language);
    if (layoutId)
        object.insert(QStringLiteral("layoutId"), *layoutId);
    if (contentId)
        object.insert(QStringLiteral("contentId"), *contentId);
    object.insert(QStringLiteral("period"), period);
    object.insert(QStringLiteral("format"), format);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<StatsExportSelection> StatsExportSelection::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue mode = object.value(QStringLiteral("mode"));
    const QJsonValue period = object.value(QStringLiteral("period"));
    const QJsonValue format = object.value(QStringLiteral("format"));
    // A missing member is undefined and so not a string, which makes this test cover absence as
    // well.
    if (!mode.isString() || !period.isString() || !format.isString())
        return std::nullopt;
    StatsExportSelection selection;
    selection.mode = mode.toString();
    selection.period = period.toString();
    selection.format = format.toString();
    // One member of the wrong type refuses the whole selection: a contentId of 3 as a number
    // fails, while "3" as text is accepted.
    if (!readOptionalText(object, "language", selection.language)
        || !readOptionalText(object, "layoutId", selection.layoutId)
        || !readOptionalText(object, "contentId", selection.contentId))
        return std::nullopt;
    return selection;
}

std::optional<StatsExportSelection> StatsExportSelection::load(const UserDefaults& defaults)
{
    // Nothing stored and stored bytes that do not decode give the same empty result.
    const std::optional<QByteArray> stored = Setting::value(Setting::statsExportLastSelection, defaults);
    return stored ? decode(*stored) : std::nullopt;
}

void StatsExportSelection::save(const StatsExportSelection& selection, UserDefaults& defaults)
{
    Setting::set(Setting::statsExportLastSelection, selection.encode(), defaults);
}

}  // namespace tavlo
