#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavlo {

// One list of practice material for one language, as its file holds it.
struct WordSet {
    QString language;      // a label, not interpreted
    QString languageCode;  // a raw value of Language
    QString variant;       // "200", "1k", "misspelled", "quotes", "book_quotes", …
    QStringList words;
    std::optional<QString> type;

    // languageCode + "_" + variant.
    QString id() const;
    // "Top 200", "Misspelled", … in the interface language in force.
    QString displayName() const;

    // Sizes by word count ("1k" is 1,000), then quotes, book quotes and
    // misspelled; 0 for anything that is no number.
    static qint64 variantSortOrder(const QString& variant);
    // custom_ identifiers after every word set; otherwise the variant's order.
    static qint64 sortOrderForId(const QString& identifier);

    // Fails (none) when a required key is missing or has the wrong type.
    static std::optional<WordSet> fromJson(const QJsonObject& object);
    static std::optional<WordSet> fromJson(const QByteArray& bytes);
    // As fromJson, the words checked but not kept.
    static std::optional<WordSet> headerFromJson(const QByteArray& bytes);
    QJsonObject toJson() const;

    friend bool operator==(const WordSet&, const WordSet&) = default;
};

// Splits an identifier once into language and variant: underscores that
// would end an empty piece are skipped, the first one after a non-empty piece
// cuts, and the rest (later underscores included) is the variant. None unless
// that gives exactly two non-empty pieces ("_en_200" → en, 200; "en_" → none).
std::optional<std::pair<QString, QString>> splitWordSetId(const QString& identifier);

}  // namespace tavlo
