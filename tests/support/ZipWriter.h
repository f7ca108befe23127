#pragma once

// Writes ZIP archives for tests, benchmarks and the fuzzers' seed corpus:
// stored and deflated entries, data descriptors, comments, and central
// records that can be edited before the archive is put together (to lie
// about sizes, share one data block or point outside the data).

#include "model/RawDeflate.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <zlib.h>

namespace tavlo::test {

class ZipWriter {
public:
    enum class Method : quint16 { stored = 0, deflated = 8 };

    // One central-directory record, as it will be written.
    struct Record {
        QByteArray name;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 uncompressedSize = 0;
        quint32 localHeaderOffset = 0;
        QByteArray comment;
    };

    // Adds a local header and the data; returns the index of its record.
    // With a data descriptor, the local header carries zero sizes and the
    // sizes follow the data.
    qsizetype add(const QByteArray& name, const QByteArray& content, Method method = Method::deflated,
                  bool dataDescriptor = false)
    {
        QByteArray stored = content;
        if (method == Method::deflated)
            stored = *rawdeflate::deflateInto(content, -1);
        Record record;
        record.name = name;
        record.method = static_cast<quint16>(method);
        record.crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(content.constData()), static_cast<uInt>(content.size())));
        record.compressedSize = static_cast<quint32>(stored.size());
        record.uncompressedSize = static_cast<quint32>(content.size());
        record.localHeaderOffset = static_cast<quint32>(body.size());

        put32(body, 0x04034b50);
        put16(body, 20);
        put16(body, dataDescriptor ? 0x0008 : 0);
        put16(body, record.method);
        put32(body, 0);  // time and date
        put32(body, dataDescriptor ? 0 : record.crc);
        put32(body, dataDescriptor ? 0 : record.compressedSize);
        put32(body, dataDescriptor ? 0 : record.uncompressedSize);
        put16(body, static_cast<quint16>(name.size()));
        put16(body, 0);
        body += name;
        body += stored;
        if (dataDescriptor) {
            put32(body, 0x08074b50);
            put32(body, record.crc);
            put32(body, record.compressedSize);
            put32(body, record.uncompressedSize);
        }
        records.append(record);
        return records.size() - 1;
    }

    // Local headers and data, then the central directory and the end
    // record. `entryTotal` and `directoryOffset` replace what the end
    // record would say.
    QByteArray archive(const QByteArray& comment = {}, std::optional<quint16> entryTotal = std::nullopt,
                       std::optional<quint32> directoryOffset = std::nullopt) const
    {
        QByteArray out = body;
        const auto directoryStart = static_cast<quint32>(out.size());
        for (const Record& record : records) {
            put32(out, 0x02014b50);
            put16(out, 20);
            put16(out, 20);
            put16(out, 0);
            put16(out, record.method);
            put32(out, 0);
            put32(out, record.crc);
            put32(out, record.compressedSize);
            put32(out, record.uncompressedSize);
            put16(out, static_cast<quint16>(record.name.size()));
            put16(out, 0);
            put16(out, static_cast<quint16>(record.comment.size()));
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);
            put32(out, record.localHeaderOffset);
            out += record.name;
            out += record.comment;
        }
        const auto directorySize = static_cast<quint32>(out.size()) - directoryStart;
        const quint16 total = entryTotal.value_or(static_cast<quint16>(records.size()));
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, total);
        put16(out, total);
        put32(out, directorySize);
        put32(out, directoryOffset.value_or(directoryStart));
        put16(out, static_cast<quint16>(comment.size()));
        out += comment;
        return out;
    }

    QByteArray body;
    QList<Record> records;

private:
    static void put16(QByteArray& out, quint16 value)
    {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    static void put32(QByteArray& out, quint32 value)
    {
        put16(out, static_cast<quint16>(value & 0xFFFF));
        put16(out, static_cast<quint16>(value >> 16));
    }
};

// A small EPUB: container, package with a title and a spine in order, and
// one XHTML document per chapter (deflated).
struct EpubBook {
    struct Chapter {
        QByteArray href;  // relative to the package folder "OEBPS/"
        QByteArray xhtml;
        QByteArray mediaType = "application/xhtml+xml";
    };
    std::optional<QByteArray> title;
    QList<Chapter> chapters;
    // Extra entries (an image, encryption.xml) added after the chapters.
    QList<std::pair<QByteArray, QByteArray>> extraEntries;

    static QByteArray page(const QByteArray& body)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html "
               "xmlns=\"http://www.w3.org/1999/xhtml\">"
               "<head><title>Page</title></head><body>"
               + body + "</body></html>";
    }

    QByteArray packageDocument() const
    {
        QByteArray manifest;
        QByteArray spine;
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            const QByteArray id = "c" + QByteArray::number(i);
            manifest += "<item id=\"" + id + "\" href=\"" + chapters[i].href + "\" media-type=\""
                        + chapters[i].mediaType + "\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
        }
        return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
               "version=\"3.0\">"
               "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               + (title ? "<dc:title>" + *title + "</dc:title>" : QByteArray()) + "</metadata><manifest>" + manifest
               + "</manifest><spine>" + spine + "</spine></package>";
    }

    static QByteArray containerDocument()
    {
        return "<?xml version=\"1.0\"?><container version=\"1.0\" "
               "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
               "<rootfile full-path=\"OEBPS/content.opf\" "
               "media-type=\"application/oebps-package+xml\"/>"
               "</rootfiles></container>";
    }

    QByteArray archive() const
    {
        ZipWriter zip;
        zip.add("mimetype", "application/epub+zip", ZipWriter::Method::stored);
        zip.add("META-INF/container.xml", containerDocument());
        zip.add("OEBPS/content.opf", packageDocument());
        for (const Chapter& chapter : chapters)
            zip.add("OEBPS/" + chapter.href, chapter.xhtml);
        for (const auto& [name, content] : extraEntries)
            zip.add(name, content);
        return zip.archive();
    }
};

}  // namespace tavlo::test
