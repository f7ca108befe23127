#include "customtext/CustomTextBounds.h"

#include "customtext/CustomTextStore.h"
#include "model/SessionLimits.h"
#include "model/Unicode.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <unicode/uchar.h>

namespace tavlo::CustomTextBounds {

static_assert(kMaxWords == CustomTextStore::kMaxTextFileBytes / 2 + 1);
static_assert(kMaxBytes == CustomTextStore::kMaxEpubBytes);

qint64 countWords(QStringView cleaned)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : cleaned) {
        const bool space = c == u' ';
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

namespace {

// Whether `c` lays out as nothing of its own or turns what follows: a
// control, or a format character that does not join the character before it
// (the grapheme break property tells them apart).
bool isControlOrLoneFormat(char32_t c)
{
    const int kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF;
}

bool breaksOrTabs(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString withoutControls(const QString& text, qsizetype units)
{
    QString kept;
    qsizetype from = 0;  // the start of the run of text kept as it is
    qsizetype i = 0;
    const auto keepRun = [&](qsizetype to) { kept.append(QStringView(text).mid(from, to - from)); };
    // Two units past the bound: what cutName looks at to cut between characters.
    const qsizetype enough = units < 0 ? -1 : units + 2;
    while (i < text.size() && (enough < 0 || kept.size() + (i - from) < enough)) {
        const QChar unit = text.at(i);
        const bool pair = unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, text.at(i + 1)) : unit.unicode();
        const qsizetype width = pair ? 2 : 1;
        if (isControlOrLoneFormat(c)) {
            keepRun(i);
            if (breaksOrTabs(c))
                kept.append(u' ');
            from = i + width;
        }
        i += width;
    }
    if (from == 0 && i == text.size())
        return text;
    keepRun(i);
    return kept;
}

QString cutName(const QString& given, qsizetype characters, qsizetype units)
{
    if (characters <= 0 || units <= 0)
        return {};
    const QString name = withoutControls(given, units);
    qsizetype end = std::min(name.size(), units);
    if (end < name.size()) {
        // Whether the cut falls between two characters is told by the code
        // point after it; the rest of a long name is never read.
        const qsizetype look = std::min(name.size(), end + 2);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name.constData(), look);
        finder.setPosition(end);
        if (!finder.isAtBoundary()) {
            const qsizetype previous = finder.toPreviousBoundary();
            if (previous > 0)
                end = previous;
            else if (name.at(end - 1).isHighSurrogate() && name.at(end).isLowSurrogate())
                --end;
        }
    }
    return text::graphemePrefix(end < name.size() ? name.left(end) : name, characters);
}

namespace {

bool clampDate(QDateTime& date)
{
    const QDateTime earliest = SessionLimits::earliestDate();
    const QDateTime latest = SessionLimits::latestDate();
    if (date.isValid() && date >= earliest && date <= latest)
        return false;
    date = !date.isValid() || date < earliest ? earliest : latest;
    return true;
}

bool clampDate(std::optional<QDateTime>& date)
{
    return date && clampDate(*date);
}

template <typename T>
bool clampValue(T& value, T low, T high)
{
    const T within = std::clamp(value, low, high);
    if (within == value)
        return false;
    value = within;
    return true;
}

}  // namespace

bool bound(CustomText& entry, std::optional<qint64> words)
{
    bool changed = false;
    if (QString name = storedName(entry.name); name != entry.name) {
        entry.name = std::move(name);
        changed = true;
    }
    if (words) {
        changed |= entry.wordCount != *words;
        entry.wordCount = std::clamp<qint64>(*words, 0, kMaxWords);
    } else {
        changed |= clampValue<qint64>(entry.wordCount, 0, kMaxWords);
    }
    changed |= clampValue<qint64>(entry.cursorIndex, 0, entry.wordCount);
    changed |= clampValue<qint64>(entry.byteSize, 0, kMaxBytes);
    changed |= clampValue<qint64>(entry.order, -kMaxOrder, kMaxOrder);
    if (entry.cleanup.maxWords)
        changed |= clampValue<qint64>(*entry.cleanup.maxWords, 0, kMaxWords);
    changed |= clampDate(entry.createdAt);
    changed |= clampDate(entry.updatedAt);
    changed |= clampDate(entry.lastUsedAt);
    changed |= clampDate(entry.deletedAt);
    changed |= clampDate(entry.cursorUpdatedAt);
    // A deletion's date stamps it whole.
    if (changed && entry.deletedAt)
        entry = entry.asDeletion(*entry.deletedAt);
    return changed;
}

}  // namespace tavlo::CustomTextBounds
