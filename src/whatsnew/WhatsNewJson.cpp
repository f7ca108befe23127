/*
 * Converts release notes to JSON and back. decodeDocument() parses the bytes and walks down
 * through releases, sections and entries to texts and media, and each decoder receives the path of
 * its value so that an error can name the place. Failures travel up as json::DecodeError and
 * become plain text only in decodeDocument(). encodeDocument() goes the same way down through the
 * encode() overloads and leaves out optional fields that are unset.
 */
#include "whatsnew/WhatsNewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo::whatsnewjson {

namespace {

// Callers name T, while Decode is deduced from the function passed in. Elements keep the array's
// order, and the first one that throws ends the whole list, so no shortened list is returned.
template <typename T, typename Decode>
QList<T> decodeListOf(const QJsonValue& value, const QString& path, Decode decode)
{
    const QJsonArray array = json::toArray(value, path);
    QList<T> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(decode(array.at(i), json::element(path, i)));
    return list;
}

template <typename T>
QJsonArray encodeListOf(const QList<T>& list)
{
    QJsonArray array;
    // The overloads are found through their declarations in the header. The element types live in
    // the outer namespace, so argument-dependent lookup would not reach this one; an encode() for
    // a new type must be declared before this template.
    for (const T& element : list)
        array.append(encode(element));
    return array;
}

// Two checks in turn: the key must be present, then its value must be text. The second gets the
// path with the key joined on, so its error points at the field and not at the object.
QString requiredText(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::toString(json::requiredField(object, key, path), json::join(path, key));
}

}  // namespace

LocalizedString decodeLocalizedString(const QJsonValue& value, const QString& path)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        LocalizedString text;
        bool allText = true;
        // The first value that is no string ends the loop. It has already been inserted as an
        // empty text, but the table is then dropped, not returned. An empty object passes and
        // gives an empty table, which resolves to "".
        for (auto it = object.begin(); it != object.end() && allText; ++it) {
            allText = it.value().isString();
            text.translations.insert(it.key(), it.value().toString());
        }
        if (allText)
            return text;
    }
    // Not a table of texts: the plain-string form, whose error is the one
    // reported when that fails too.
    return LocalizedString{{{QStringLiteral("en"), json::toString(value, path)}}};
}

ReleaseMedia decodeMedia(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    const QString urlText = requiredText(object, QStringLiteral("url"), path);
    // Strict mode rejects a malformed address instead of repairing it. The scheme is not limited
    // here; WhatsNewMediaLoader::isUnderBase() decides what may be fetched.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw json::DecodeError{QStringLiteral("Invalid URL at '%1'").arg(json::join(path, QStringLiteral("url")))};
    const QString kindText = requiredText(object, QStringLiteral("kind"), path);
    ReleaseMedia media{url, ReleaseMedia::Kind::image};
    // The match is exact, so "Video" fails like an unknown word.
    if (kindText == QLatin1String("video"))
        media.kind = ReleaseMedia::Kind::video;
    else if (kindText != QLatin1String("image"))
        throw json::DecodeError{
            QStringLiteral("Unknown media kind at '%1'").arg(json::join(path, QStringLiteral("kind")))};
    return media;
}

ReleaseItem decodeItem(const QJsonValue& value, const QString& path)
{
    ReleaseItem item;
    // An entry may be a bare string, which becomes its English title: "Faster start" reads like an
    // object with only that title. Encoding writes the object form, so the short form does not
    // survive a round trip.
    if (!value.isObject()) {
        item.titleValue = LocalizedString{{{QStringLiteral("en"), json::toString(value, path)}}};
        return item;
    }
    const QJsonObject object = value.toObject();
    const QString titleKey = QStringLiteral("title");
    item.titleValue = decodeLocalizedString(json::requiredField(object, titleKey, path), json::join(path, titleKey));
    const QString descriptionKey = QStringLiteral("description");
    // Optional fields may be absent and then stay unset, but one that is present must decode, or
    // the exception fails the whole document.
    if (const auto description = json::field(object, descriptionKey))
        item.descriptionValue = decodeLocalizedString(*description, json::join(path, descriptionKey));
    const QString mediaKey = QStringLiteral("media");
    if (const auto media = json::field(object, mediaKey))
        item.media = decodeMedia(*media, json::join(path, mediaKey));
    const QString limitKey = QStringLiteral("onlyForLanguages");
    // Absence and an empty list must stay distinct: without a list the entry is shown in every
    // language, with an empty one in none.
    if (const auto limit = json::field(object, limitKey))
        item.onlyForLanguages = json::decodeAs<QList<QString>>(*limit, json::join(path, limitKey));
    return item;
}

ReleaseSection decodeSection(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    ReleaseSection section;
    // A plain string, not a table of languages, because ReleaseSection::symbolName() compares it
    // with English headings.
    section.title = requiredText(object, QStringLiteral("title"), path);
    const QString itemsKey = QStringLiteral("items");
    section.items =
        decodeListOf<ReleaseItem>(json::requiredField(object, itemsKey, path), json::join(path, itemsKey), decodeItem);
    return section;
}

Release decodeRelease(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    Release release;
    release.version = requiredText(object, QStringLiteral("version"), path);
    release.build = requiredText(object, QStringLiteral("build"), path);
    // Taken as any text; the date's form is not checked here.
    release.date = requiredText(object, QStringLiteral("date"), path);
    release.title = requiredText(object, QStringLiteral("title"), path);
    const QString subtitleKey = QStringLiteral("subtitle");
    if (const auto subtitle = json::field(object, subtitleKey))
        release.subtitle = json::toString(*subtitle, json::join(path, subtitleKey));
    const QString sectionsKey = QStringLiteral("sections");
    release.sections = decodeListOf<ReleaseSection>(json::requiredField(object, sectionsKey, path),
                                                    json::join(path, sectionsKey), decodeSection);
    return release;
}

WhatsNewData decodeData(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    WhatsNewData data;
    data.appName = requiredText(object, QStringLiteral("appName"), path);
    const QString releasesKey = QStringLiteral("releases");
    // Releases stay in document order and are not sorted, so newest first depends on how the
    // document was written.
    data.releases = decodeListOf<Release>(json::requiredField(object, releasesKey, path), json::join(path, releasesKey),
                                          decodeRelease);
    return data;
}

QJsonValue encode(const LocalizedString& text)
{
    // The size is tested first because firstKey() needs a map that is not empty. {"en": "Hi"} is
    // written as "Hi", which decodes to the same table; a lone "de" entry keeps the object form,
    // or it would come back as English.
    if (text.translations.size() == 1 && text.translations.firstKey() == QLatin1String("en"))
        return text.translations.first();
    QJsonObject object;
    for (auto it = text.translations.begin(); it != text.translations.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonValue encode(const ReleaseMedia& media)
{
    return QJsonObject{
        {QStringLiteral("url"), media.url.toString()},
        {QStringLiteral("kind"),
         media.kind == ReleaseMedia::Kind::video ? QStringLiteral("video") : QStringLiteral("image")},
    };
}

QJsonValue encode(const ReleaseItem& item)
{
    QJsonObject object{{QStringLiteral("title"), encode(item.titleValue)}};
    if (item.descriptionValue)
        object.insert(QStringLiteral("description"), encode(*item.descriptionValue));
    if (item.media)
        object.insert(QStringLiteral("media"), encode(*item.media));
    // An empty list is still written, as []. Leaving it out would turn an entry hidden everywhere
    // into one shown everywhere.
    if (item.onlyForLanguages)
        object.insert(QStringLiteral("onlyForLanguages"), QJsonArray::fromStringList(*item.onlyForLanguages));
    return object;
}

QJsonValue encode(const ReleaseSection& section)
{
    // The items key is written even for an empty list, since decodeSection() requires it.
    return QJsonObject{{QStringLiteral("title"), section.title},
                       {QStringLiteral("items"), encodeListOf(section.items)}};
}

QJsonValue encode(const Release& release)
{
    QJsonObject object{
        {QStringLiteral("version"), release.version},
        {QStringLiteral("build"), release.build},
        {QStringLiteral("date"), release.date},
        {QStringLiteral("title"), release.title},
        {QStringLiteral("sections"), encodeListOf(release.sections)},
    };
    if (release.subtitle)
        object.insert(QStringLiteral("subtitle"), *release.subtitle);
    return object;
}

QJsonValue encode(const WhatsNewData& data)
{
    return QJsonObject{{QStringLiteral("appName"), data.appName},
                       {QStringLiteral("releases"), encodeListOf(data.releases)}};
}

std::variant<WhatsNewData, QString> decodeDocument(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString();
    // Valid JSON can still have an array at the top, which parses without error and is turned away
    // here.
    if (!document.isObject())
        return QStringLiteral("The document is no JSON object");
    // The variant's alternative tells success from failure. A throw discards everything decoded so
    // far, so the caller gets a whole document or an error text.
    try {
        return decodeData(document.object(), {});
    } catch (const json::DecodeError& failure) {
        return failure.message;
    }
}

QByteArray encodeDocument(const WhatsNewData& data)
{
    // QJsonObject keeps its keys sorted, so the output follows the alphabet, not the order of
    // insertion above.
    return QJsonDocument(encode(data).toObject()).toJson(QJsonDocument::Indented);
}

}  // namespace tavlo::whatsnewjson
