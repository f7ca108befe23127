#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tavlo {

// A reader of the few ZIP records an EPUB book needs: the end record, the
// central directory and the local headers. The archive is untrusted: every
// offset is checked against the data (in 64 bits, so nothing wraps), ZIP64
// is refused, and an entry inflates into a buffer of its announced size,
// never more than kMaxEntryBytes. Entry names stay keys in memory; nothing
// here builds a path from them. CRCs are not checked.
class MiniZip {
public:
    static constexpr qint64 kMaxEntryBytes = 20'971'520;

    struct Entry {
        quint16 method = 0;
        qint64 compressedSize = 0;
        qint64 uncompressedSize = 0;
        qint64 localHeaderOffset = 0;
    };

    // None when no end record lies in the last 65,558 bytes, for ZIP64
    // markers, and when a directory record lies outside the data. Records
    // whose name is not UTF-8 are skipped; a later record with the same name
    // replaces an earlier one.
    static std::optional<MiniZip> open(QByteArray data);

    // The entry's bytes: stored entries as they are, deflated ones only when
    // the stream ends with exactly the announced size. None for an unknown
    // name, another method, an entry over kMaxEntryBytes (stored or
    // inflated), and a local header or data outside the archive.
    std::optional<QByteArray> read(const QString& name);

    // The bytes all reads so far copied or inflated, a failed inflation
    // counted at its announced size: what a caller caps its work by.
    qint64 bytesRead() const { return bytesRead_; }

    // Keyed by the stored name, compared exactly.
    const QHash<QString, Entry>& entries() const { return entries_; }

private:
    explicit MiniZip(QByteArray data) : data_(std::move(data)) {}

    QByteArray data_;
    QHash<QString, Entry> entries_;
    qint64 bytesRead_ = 0;
};

}  // namespace tavlo
