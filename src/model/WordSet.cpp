/*
 * Reads and writes word sets as JSON and derives ids, display names and sort positions from
 * language code and variant. The public readers share one object check; those that take bytes
 * parse the document first, and a flag decides whether the words are kept. Sorting by id splits
 * the id and ranks its variant part.
 */
#include "model/WordSet.h"

#include "model/SharedValues.h"
#include "platform/LocalizedFormat.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavlo {

QString WordSet::id() const
{
    return languageCode + QLatin1Char('_') + variant;
}

QString WordSet::displayName() const
{
    if (variant == QLatin1String("misspelled"))
        return localized(QStringLiteral("wordset.misspelled"), QStringLiteral("Misspelled"));
    if (variant == QLatin1String("quotes"))
        return localized(QStringLiteral("wordset.movieQuotes"), QStringLiteral("Movie Quotes"));
    if (variant == QLatin1String("book_quotes"))
        return localized(QStringLiteral("wordset.bookQuotes"), QStringLiteral("Book Quotes"));
    // The variant is passed in upper case, so "1k" appears as "1K".
    return localizedFormat(QStringLiteral("wordset.topTier"), QStringLiteral("Top %@"), {variant.toUpper()});
}

qint64 WordSet::variantSortOrder(const QString& variant)
{
    // The named variants take fixed positions just under a million, after sizes up to 999,996.
    if (variant == QLatin1String("misspelled"))
        return 999'999;
    if (variant == QLatin1String("book_quotes"))
        return 999'998;
    if (variant == QLatin1String("quotes"))
        return 999'997;
    const QString lower = variant.toLower();
    if (lower.endsWith(QLatin1Char('k'))) {
        // "10k" loses its last letter, reads as 10 and ranks as 10,000. The text was lowered
        // first, so "10K" ranks the same.
        const auto number = parseDecimalInteger(QStringView(lower).chopped(1));
        // A count whose thousands do not fit 64 bits reads as no number.
        if (!number || *number > std::numeric_limits<qint64>::max() / 1000
            || *number < std::numeric_limits<qint64>::min() / 1000)
            return 0;
        return *number * 1000;
    }
    return parseDecimalInteger(lower).value_or(0);
}

std::optional<std::pair<QString, QString>> splitWordSetId(const QString& identifier)
{
    const qsizetype n = identifier.size();
    qsizetype start = 0;
    while (start < n && identifier.at(start) == QLatin1Char('_'))
        ++start;
    // Only the first underscore after the language cuts: "en_book_quotes" gives "en" and
    // "book_quotes". For "__en_200" the search starts at 2 and cuts at 4.
    const qsizetype cut = identifier.indexOf(QLatin1Char('_'), start);
    if (start >= n || cut < 0)
        return std::nullopt;
    QString rest = identifier.mid(cut + 1);
    if (rest.isEmpty())
        return std::nullopt;
    return std::make_pair(identifier.mid(start, cut - start), rest);
}

qint64 WordSet::sortOrderForId(const QString& identifier)
{
    // Tested before splitting, otherwise "custom_5" would rank as a list of 5 words.
    if (identifier.startsWith(QLatin1String("custom_")))
        return 9'999'999;
    const auto pieces = splitWordSetId(identifier);
    // An id that does not split is ranked as if it were a variant itself, so "200" gives 200.
    return variantSortOrder(pieces ? pieces->second : identifier);
}

namespace {

std::optional<WordSet> wordSetFromJson(const QJsonObject& object, bool keepWords)
{
    WordSet set;
    const QJsonValue language = object.value(QLatin1String("language"));
    const QJsonValue code = object.value(QLatin1String("languageCode"));
    const QJsonValue variant = object.value(QLatin1String("variant"));
    const QJsonValue words = object.value(QLatin1String("words"));
    // A missing key yields an undefined value, which fails these type tests as well.
    if (!language.isString() || !code.isString() || !variant.isString() || !words.isArray())
        return std::nullopt;
    set.language = language.toString();
    set.languageCode = code.toString();
    set.variant = variant.toString();
    const QJsonArray array = words.toArray();
    if (keepWords)
        set.words.reserve(array.size());
    for (const QJsonValue& word : array) {
        // One entry that is no string rejects the whole set. This also runs when words are not
        // kept, so both byte readers accept the same input.
        if (!word.isString())
            return std::nullopt;
        if (keepWords)
            set.words.append(word.toString());
    }
    const QJsonValue type = object.value(QLatin1String("type"));
    if (type.isString())
        set.type = type.toString();
    else if (!type.isUndefined() && !type.isNull())
        return std::nullopt;
    return set;
}

std::optional<WordSet> wordSetFromBytes(const QByteArray& bytes, bool keepWords)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return wordSetFromJson(document.object(), keepWords);
}

}  // namespace

std::optional<WordSet> WordSet::fromJson(const QJsonObject& object)
{
    return wordSetFromJson(object, true);
}

std::optional<WordSet> WordSet::fromJson(const QByteArray& bytes)
{
    return wordSetFromBytes(bytes, true);
}

// The returned set has an empty word list, so writing it back with toJson() would lose the words.
std::optional<WordSet> WordSet::headerFromJson(const QByteArray& bytes)
{
    return wordSetFromBytes(bytes, false);
}

QJsonObject WordSet::toJson() const
{
    QJsonObject object{
        {QStringLiteral("language"), language},
        {QStringLiteral("languageCode"), languageCode},
        {QStringLiteral("variant"), variant},
        {QStringLiteral("words"), QJsonArray::fromStringList(words)},
    };
    // Left out when unset, so that reading the object back gives an unset type again.
    if (type)
        object.insert(QStringLiteral("type"), *type);
    return object;
}

}  // namespace tavlo
