/*
 * Judges text by Unicode rules, using Qt for cluster boundaries and normalisation and ICU for
 * character properties. The cluster functions walk grapheme boundaries and cut the string at
 * UTF-16 positions. The string predicates reduce their argument to one scalar, either the first or
 * the base scalar, and ask ICU about that one. A scalar of 0 stands for "nothing to judge" and
 * fails each of these tests. Nothing is remembered between calls except one constant Turkish
 * locale.
 */
#include "model/Unicode.h"

#include <QLocale>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace tavlo::text {

QStringList graphemes(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The end of the text is a boundary too, so the last cluster is cut inside the loop. "e" +
    // U+0301 + "a" has boundaries at 2 and 3 and gives two pieces.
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

bool isSingleCharacter(const QString& text)
{
    // One UTF-16 unit is one cluster, even a lone surrogate, so the boundary finder is not needed.
    if (text.size() == 1)
        return true;
    if (text.size() == 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return true;
    // Left for clusters of several code points, such as a letter with combining marks or CR LF.
    return text.size() > 1 && graphemeCount(text) == 1;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // A cluster takes at least one UTF-16 unit, so a text of at most `count` units cannot hold
    // more than `count` clusters.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    // Reached when the text has more units than `count` but fewer clusters: "e" with two combining
    // marks and a count of 2 is three units but one cluster.
    return text;
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString foldCaseAndDiacritics(const QString& text)
{
    // Decomposing splits "é" into "e" and U+0301, so the accent can be dropped on its own. A
    // letter without a canonical decomposition, such as "ø", keeps its shape. The result is not
    // recomposed.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        char32_t scalar = c.unicode();
        // Marks outside the BMP take two units and must be looked up as one scalar. A lone
        // surrogate passes as itself and is kept, since its category is not a nonspacing mark.
        const bool pair = c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate();
        if (pair)
            scalar = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
        if (u_charType(static_cast<UChar32>(scalar)) != U_NON_SPACING_MARK) {
            kept.append(c);
            if (pair)
                kept.append(decomposed.at(i + 1));
        }
        // The low half was handled with the high one, whether kept or dropped.
        if (pair)
            ++i;
    }
    // ICU's full folding: QString::toCaseFolded keeps ß apart from "ss".
    QString folded(kept.size() + 8, Qt::Uninitialized);
    // Folding can lengthen the text, so the buffer starts 8 units larger. On overflow ICU reports
    // the length it needs and the next round uses it: ten "ß" need 20 units, the first buffer has
    // 18, the second exactly 20.
    for (;;) {
        // Must be reset each round, because ICU functions do nothing when handed a failure code.
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                                             reinterpret_cast<const UChar*>(kept.constData()), int32_t(kept.size()),
                                             U_FOLD_CASE_DEFAULT, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            folded.resize(length);
            continue;
        }
        // A result that fills the buffer exactly gives only a "not terminated" warning, which does
        // not count as failure here.
        if (U_FAILURE(error))
            return kept.toCaseFolded();
        folded.truncate(length);
        return folded;
    }
}

char32_t firstScalar(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    // A lone surrogate is returned as its own code value, not as 0.
    return first.unicode();
}

bool isLetterScalar(char32_t c)
{
    return c != 0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumberScalar(char32_t c)
{
    // Not exclusive with isLetterScalar: the Roman numeral "Ⅳ" is both alphabetic and numeric.
    return c != 0 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(const QString& character)
{
    return isLetterScalar(firstScalar(character));
}

bool isNumber(const QString& character)
{
    return isNumberScalar(firstScalar(character));
}

bool isPunctuation(const QString& character)
{
    const char32_t c = firstScalar(character);
    return c != 0 && (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isSymbol(const QString& character)
{
    const char32_t c = firstScalar(character);
    return c != 0 && (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0;
}

bool isLowercaseScalar(char32_t c)
{
    return c != 0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool isCombiningMark(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

char32_t baseScalar(const QString& character)
{
    const QList<uint> scalars = character.toUcs4();
    if (scalars.isEmpty() || isCombiningMark(scalars.first()))
        return 0;
    // A second scalar that is no mark leaves no single base, so "ab" is neither lowercase nor
    // uppercase, although isLetter accepts it by its first scalar.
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
    // The call only prepares the work; converting to QString does the decoding. hasError() must
    // therefore be asked after this line.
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
    // The text is not empty, so there is a boundary and `end` is at least 1. Taking the whole
    // cluster keeps combining marks with their letter.
    const qsizetype end = finder.toNextBoundary();
    const QString first = text.left(end);
    // QLocale is reentrant and this one is never changed, so any thread may share it.
    static const QLocale turkish(QLocale::Turkish);
    const QString upper = languageCode == QLatin1String("tr") ? turkish.toUpper(first) : first.toUpper();
    return upper + text.sliced(end);
}

}  // namespace tavlo::text
