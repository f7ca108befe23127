/*
 * Splits and counts text by grapheme cluster, classifies characters and decodes UTF-8. Cluster
 * limits come from QTextBoundaryFinder, character properties from ICU. The letter and number tests
 * look at a character's first scalar, while the case tests go through baseScalar, which refuses
 * clusters with more than one non-mark scalar. Scalar 0 stands for "nothing to judge" along these
 * paths and is answered with false. The functions keep no changing state between calls.
 */
#include "text/Unicode.h"

#include <QLocale>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <unicode/uchar.h>

namespace tavlo::text {

QStringList graphemes(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at position 0, so the first boundary it returns is the end of the first
    // cluster; −1 means the text is used up.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // size() counts UTF-16 units and a cluster takes at least one, so a text of no more than
    // `count` units fits whole and needs no boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

char32_t firstScalar(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    // Characters beyond U+FFFF take two units and are combined here; a surrogate without its
    // partner is returned as its own value.
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

bool isLetterScalar(char32_t c)
{
    return c != 0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumberScalar(char32_t c)
{
    // Numeric_Type reaches beyond digits: "½" counts, and so does "五", which is alphabetic too, so
    // a character can be both letter and number.
    return c != 0
        && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(const QString& character)
{
    return isLetterScalar(firstScalar(character));
}

bool isNumber(const QString& character)
{
    return isNumberScalar(firstScalar(character));
}

bool isLowercaseScalar(char32_t c)
{
    return c != 0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool isCombiningMark(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

// The one scalar that carries a cluster's case: "e" followed by U+0301 gives "e". Empty text, a
// leading mark or a second non-mark scalar gives 0, so such clusters are neither lowercase nor
// uppercase.
char32_t baseScalar(const QString& character)
{
    const QList<uint> scalars = character.toUcs4();
    if (scalars.isEmpty() || isCombiningMark(scalars.first()))
        return 0;
    for (qsizetype i = 1; i < scalars.size(); ++i)
        if (!isCombiningMark(scalars[i]))
            return 0;
    return scalars.first();
}

bool isLowercase(const QString& character)
{
    return isLowercaseScalar(baseScalar(character));
}

bool isUppercase(const QString& character)
{
    const char32_t base = baseScalar(character);
    return base != 0 && u_hasBinaryProperty(static_cast<UChar32>(base), UCHAR_UPPERCASE);
}

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    // Stateless: a stateful decoder would keep a cut final sequence as
    // pending input instead of reporting it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace tavlo::text

namespace tavlo::text {

QString withUpperFirstCharacter(const QString& text, const QString& languageCode)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The text is not empty, so a boundary exists. The offset belongs to the original text and
    // stays right for the rest even when the upper-cased part grows: "ßa" gives "SS" + "a".
    const qsizetype end = finder.toNextBoundary();
    const QString first = text.left(end);
    // QLocale is reentrant and this one is never changed, so any thread may share it.
    static const QLocale turkish(QLocale::Turkish);
    const QString upper = languageCode == QLatin1String("tr") ? turkish.toUpper(first) : first.toUpper();
    return upper + text.sliced(end);
}

}  // namespace tavlo::text
