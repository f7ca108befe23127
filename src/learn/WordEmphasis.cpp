/*
 * Splits text into graphemes, walks it run by run and marks the opening characters of each run
 * that qualifies. The share marked comes from the strength, and the flags keep the indexes of the
 * characters.
 */
#include "learn/WordEmphasis.h"

#include "model/Unicode.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavlo::WordEmphasis {

namespace {

bool isCJKScalar(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
           || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool isWordCharacter(const QString& character)
{
    return text::isLetter(character) || text::isNumber(character);
}

}  // namespace

QList<bool> marks(const QString& text, int minimumLength, double strength)
{
    return marks(text::graphemes(text), minimumLength, strength);
}

QList<bool> marks(const QStringList& characters, int minimumLength, double strength)
{
    const qsizetype count = characters.size();
    QList<bool> result(count, false);
    qsizetype i = 0;
    while (i < count) {
        if (!isWordCharacter(characters.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // Both facts are gathered over the whole run first, since one CJK character anywhere in it
        // leaves all of it unmarked.
        bool hasLetter = false;
        bool hasCJK = false;
        while (i < count && isWordCharacter(characters.at(i))) {
            hasLetter = hasLetter || text::isLetter(characters.at(i));
            hasCJK = hasCJK || containsCJK(characters.at(i));
            ++i;
        }
        const qsizetype length = i - start;
        if (hasLetter && !hasCJK && length >= minimumLength) {
            const int lead = leadCount(static_cast<int>(std::min<qsizetype>(length, INT_MAX)), strength);
            // The lead is shorter than the run, so the fill stays inside it; a one-character run
            // gets a lead of 0.
            std::fill_n(result.begin() + start, lead, true);
        }
    }
    return result;
}

// The ratio goes from 0.3 to 0.7 and the product is rounded up: length 5 at strength 0.5 gives
// 2.5, so 3.
int leadCount(int length, double strength)
{
    if (length < 2)
        return 0;
    // A NaN strength fails the comparison and takes the strongest ratio.
    const double ratio = strength < 1.0 ? 0.3 + 0.4 * std::max(strength, 0.0) : 0.7;
    int n = static_cast<int>(std::ceil(length * ratio));
    if (length >= 8)
        n = std::min(n, length - 2);
    // Leaves at least one character plain: length 2 at full strength rounds up to 2 and is cut to
    // 1.
    n = std::min(n, length - 1);
    return std::max(n, 1);
}

bool containsCJK(const QString& character)
{
    const qsizetype size = character.size();
    for (qsizetype k = 0; k < size; ++k) {
        char32_t c = character.at(k).unicode();
        // Joins a surrogate pair into one scalar and skips its second half.
        if (QChar::isHighSurrogate(c) && k + 1 < size && character.at(k + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(character.at(k), character.at(k + 1));
            ++k;
        }
        if (isCJKScalar(c))
            return true;
    }
    return false;
}

}  // namespace tavlo::WordEmphasis
