#include "customtext/EPUBImporter.h"

#include "customtext/MiniZip.h"
#include "customtext/XHTMLTextExtractor.h"
#include "model/Unicode.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tavlo {

namespace {

const QString kPackageMediaType = QStringLiteral("application/oebps-package+xml");

// None for a "%" without two hex digits after it, or bytes that are not
// UTF-8.
std::optional<QString> percentDecoded(const QString& text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    static const QRegularExpression looseEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (text.contains(looseEscape))
        return std::nullopt;
    return text::decodeUtf8Strict(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// The reader would expand a declared entity at every use (its limit stops
// nesting only): a few hundred bytes become millions of characters. Such a
// document is refused, as a chapter is.
bool declaresEntities(const QXmlStreamReader& reader, QXmlStreamReader::TokenType token)
{
    return token == QXmlStreamReader::DTD && !reader.entityDeclarations().isEmpty();
}

}  // namespace

std::optional<QString> ContainerParser::opfPath(const QByteArray& containerXml)
{
    QXmlStreamReader reader(containerXml);
    reader.setNamespaceProcessing(false);
    QString path;
    while (!reader.atEnd() && path.isEmpty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (declaresEntities(reader, token))
            return std::nullopt;
        if (token != QXmlStreamReader::StartElement || reader.qualifiedName() != u"rootfile")
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.hasAttribute(QLatin1String("media-type"))
            && attributes.value(QLatin1String("media-type")) != kPackageMediaType)
            continue;
        path = attributes.value(QLatin1String("full-path")).toString();
    }
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

OPFParser::Package OPFParser::parse(const QByteArray& opf)
{
    struct Item {
        QString href;
        QString mediaType;
    };
    QHash<QString, Item> manifest;
    QStringList spineIds;
    Package package;
    bool inTitle = false;
    QString titleBuffer;

    QXmlStreamReader reader(opf);
    reader.setNamespaceProcessing(true);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (declaresEntities(reader, token))
            return {};
        switch (token) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (name == u"item" && attributes.hasAttribute(QLatin1String("id"))
                && attributes.hasAttribute(QLatin1String("href"))) {
                manifest.insert(attributes.value(QLatin1String("id")).toString(),
                                {attributes.value(QLatin1String("href")).toString(),
                                 attributes.value(QLatin1String("media-type")).toString()});
            } else if (name == u"itemref" && attributes.hasAttribute(QLatin1String("idref"))) {
                if (attributes.value(QLatin1String("linear")).toString().toLower() != u"no")
                    spineIds.append(attributes.value(QLatin1String("idref")).toString());
            } else if (name == u"title" && !package.title) {
                inTitle = true;
                titleBuffer.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inTitle && !reader.isCDATA())
                titleBuffer += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (reader.name() == u"title" && inTitle) {
                inTitle = false;
                const QString title = titleBuffer.trimmed();
                if (!title.isEmpty())
                    package.title = title;
            }
            break;
        default:
            break;
        }
    }

    for (const QString& id : std::as_const(spineIds)) {
        const auto it = manifest.constFind(id);
        if (it == manifest.constEnd())
            continue;
        const QString& type = it->mediaType;
        if (type == u"application/xhtml+xml" || type == u"text/html" || type.isEmpty())
            package.hrefs.append(it->href);
    }
    return package;
}

QString EPUBImporter::resolvePath(const QString& href, const QString& baseDirectory)
{
    const QString decoded = percentDecoded(href).value_or(href);
    QStringList pieces;
    const QStringList parts = (baseDirectory + decoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == u"..") {
            if (!pieces.isEmpty())
                pieces.removeLast();
        } else if (part != u".") {
            pieces.append(part);
        }
    }
    return pieces.join(QLatin1Char('/'));
}

std::variant<EPUBImporter::Book, EPUBImporter::EPUBError> EPUBImporter::extractText(const QByteArray& data)
{
    return extractText(data, Budget{});
}

std::variant<EPUBImporter::Book, EPUBImporter::EPUBError> EPUBImporter::extractText(const QByteArray& data,
                                                                                    const Budget& budget)
{
    if (data.size() > kMaxFileBytes)
        return EPUBError::unreadable;
    auto zip = MiniZip::open(data);
    if (!zip)
        return EPUBError::unreadable;

    // Copy protection is looked for before anything else is read.
    if (const auto encryption = zip->read(QStringLiteral("META-INF/encryption.xml"))) {
        if (const auto text = text::decodeUtf8Strict(*encryption)) {
            const QString lower = text->toLower();
            if (lower.contains(QLatin1String("htm")) || lower.contains(QLatin1String(".xml\"")))
                return EPUBError::protectedContent;
        }
    }

    const auto container = zip->read(QStringLiteral("META-INF/container.xml"));
    if (!container)
        return EPUBError::unreadable;
    const auto packagePath = ContainerParser::opfPath(*container);
    if (!packagePath)
        return EPUBError::unreadable;
    const auto packageBytes = zip->read(*packagePath);
    if (!packageBytes)
        return EPUBError::unreadable;
    const qsizetype slash = packagePath->lastIndexOf(QLatin1Char('/'));
    const QString baseDirectory = slash < 0 ? QString() : packagePath->left(slash + 1);

    const OPFParser::Package package = OPFParser::parse(*packageBytes);
    if (package.hrefs.isEmpty())
        return EPUBError::unreadable;

    QStringList chapters;
    qint64 textBytes = 0;
    qsizetype visited = 0;
    for (const QString& href : package.hrefs) {
        // A spine may repeat one large entry or list thousands of empty
        // documents: the work is capped like the text.
        if (visited++ >= budget.spineDocuments || zip->bytesRead() > budget.inflatedBytes)
            break;
        const auto bytes = zip->read(resolvePath(href, baseDirectory));
        if (!bytes)
            continue;
        QString chapter;
        if (const auto source = text::decodeUtf8Strict(*bytes)) {
            const QString decoded = XHTMLTextExtractor::decodeEntities(*source, XHTMLTextExtractor::XmlSpecials::keep);
            if (auto strict = XHTMLTextExtractor::strictParse(decoded.toUtf8(), kMaxTextBytes - textBytes))
                chapter = std::move(*strict);
            else
                chapter = XHTMLTextExtractor::regexStrip(*source);
        }
        chapter = chapter.trimmed();
        if (chapter.isEmpty())
            continue;
        textBytes += chapter.toUtf8().size();
        chapters.append(std::move(chapter));
        if (textBytes > kMaxTextBytes)
            break;
    }
    const QString text = chapters.join(QStringLiteral("\n\n"));
    if (text.isEmpty())
        return EPUBError::unreadable;
    return Book{package.title, text};
}

}  // namespace tavlo
