#include "text/Unicode.h"

#include <QLocale>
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

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

char32_t firstScalar(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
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

namespace {

bool isSingleScalar(const QString& s)
{
    return s.size() == 1 || (s.size() == 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate());
}

}  // namespace

bool isLowercase(const QString& character)
{
    if (character.isEmpty())
        return false;
    if (isSingleScalar(character))
        return u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_LOWERCASE);
    return character.toLower() == character && character.toUpper() != character;
}

bool isUppercase(const QString& character)
{
    if (character.isEmpty())
        return false;
    if (isSingleScalar(character))
        return u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_UPPERCASE);
    return character.toUpper() == character && character.toLower() != character;
}

}  // namespace tavlo::text

namespace tavlo::text {

QString withUpperFirstCharacter(const QString& text, const QString& languageCode)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    const QString first = text.left(end);
    // QLocale is reentrant and this one is never changed, so any thread may share it.
    static const QLocale turkish(QLocale::Turkish);
    const QString upper = languageCode == QLatin1String("tr") ? turkish.toUpper(first) : first.toUpper();
    return upper + text.sliced(end);
}

}  // namespace tavlo::text
