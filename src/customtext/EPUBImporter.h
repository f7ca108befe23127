#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace tavlo {

// META-INF/container.xml: where the package document is.
namespace ContainerParser {
// The full-path of the first "rootfile" whose media type is absent or the
// package type; a rootfile without one lets a later one supply it. None
// when no rootfile gives a path, or when the document declares entities.
std::optional<QString> opfPath(const QByteArray& containerXml);
}  // namespace ContainerParser

// The package document: title and reading order.
namespace OPFParser {
struct Package {
    std::optional<QString> title;  // the first title that is not blank
    QStringList hrefs;             // content documents in spine order
};
// Spine items that are not linear, have no manifest item or are not
// XHTML, "text/html" or untyped are left out. What was read before an XML
// error stands; a document that declares entities gives an empty package.
Package parse(const QByteArray& opf);
}  // namespace OPFParser

// The running text and title of an EPUB book, from the bytes of the whole
// file. Self-contained and pure; any thread. The book is untrusted: the
// file, each entry and the whole extraction are capped, entry names never
// become paths, and entity declarations are never expanded.
class EPUBImporter {
public:
    static constexpr qint64 kMaxFileBytes = 62'914'560;
    // Chapters are collected until their text passes this (the chapter
    // that passes it stays).
    static constexpr qint64 kMaxTextBytes = 5'308'416;
    // Reading stops, as at the text limit, once this much has been inflated
    // or this many spine documents have been visited.
    static constexpr qint64 kMaxInflatedBytes = 256 * 1024 * 1024;
    static constexpr qsizetype kMaxSpineDocuments = 10'000;

    enum class EPUBError {
        protectedContent,  // the content documents are encrypted (DRM)
        unreadable,        // not an EPUB this reader can read, or no text
    };

    struct Book {
        std::optional<QString> title;
        QString text;  // trimmed chapters joined by blank lines; never empty
    };

    // The work one extraction may do; tests prove the caps with small ones.
    struct Budget {
        qint64 inflatedBytes = kMaxInflatedBytes;
        qsizetype spineDocuments = kMaxSpineDocuments;
    };

    static std::variant<Book, EPUBError> extractText(const QByteArray& data);
    static std::variant<Book, EPUBError> extractText(const QByteArray& data, const Budget& budget);

    // The archive path of an href seen from the package's folder: percent-
    // decoded (as it is when that fails), "." dropped, ".." removing one
    // piece but never climbing above the archive's root. A fragment stays.
    static QString resolvePath(const QString& href, const QString& baseDirectory);
};

}  // namespace tavlo
