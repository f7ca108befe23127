// The text-generation events: what a practice text lost to filtering, and a
// sampled piece of it, never the content of a custom text.
#include "diagnostics/DiagnosticRecorder.h"

#include "model/Unicode.h"

#include <QSet>

namespace tavlo {
namespace {

constexpr qsizetype kMaxDroppedCharacters = 24;
constexpr qsizetype kSampleCharacters = 120;
const QChar kZeroWidthSpace(0x200B);

qsizetype wordCount(const QString& text)
{
    // Blanks plus one, which fits words joined by single blanks: "the fox ran" has 2 blanks and
    // gives 3.
    return text.count(QLatin1Char(' ')) + 1;
}

// The characters of the dropped words, each once, in order of first
// appearance, at most 24.
QString droppedCharacters(const QString& generated, const QString& kept)
{
    // Words are compared by value, so a word still present anywhere in the kept text does not
    // count as dropped, however many copies were lost. From "año cab año" with "cab" kept, the
    // result is "año".
    const QStringList keptList = kept.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSet<QString> keptWords(keptList.begin(), keptList.end());
    QStringList taken;
    QSet<QString> seen;
    for (const QString& word : generated.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (keptWords.contains(word))
            continue;
        // Grapheme clusters keep a letter and its combining accent together as one entry.
        for (const QString& character : text::graphemes(word)) {
            if (character == kZeroWidthSpace || seen.contains(character))
                continue;
            seen.insert(character);
            taken.append(character);
            // The list grows by one between tests, so equality is enough to stop at the limit.
            if (taken.size() == kMaxDroppedCharacters)
                return taken.join(QString());
        }
    }
    return taken.join(QString());
}

}  // namespace

QString DiagnosticRecorder::textSample(const QString& text)
{
    QString flat = text;
    // Removed before the cut, so these invisible characters use up none of the 120.
    flat.remove(kZeroWidthSpace);
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Whole grapheme clusters: a cut never splits an accent from its letter.
    const QString head = text::graphemePrefix(flat, kSampleCharacters);
    // Compared with the flattened text, not the original, so losing only U+200B adds no ellipsis.
    // A text of 120 characters stays as it is; one of 125 becomes its first 120 plus "…".
    return head.size() < flat.size() ? head + QChar(0x2026) : head;
}

void DiagnosticRecorder::recordTextGeneration(const QString& lang, const QString& layout, const QString& wordSet,
                                              const QString& generated, const QString& kept, bool drill)
{
    const qsizetype dropped = text::graphemeCount(generated) - text::graphemeCount(kept);
    // Asked before the early return, so calls that record nothing still advance the counter.
    const bool sampled = shouldSample(QStringLiteral("textgen"), 6);
    if (dropped <= 0 && !sampled)
        return;
    // Only the text is withheld for these; word set name, language, layout and word counts are
    // still recorded.
    const bool custom = wordSet.startsWith(QLatin1String("custom_"));
    const qsizetype generatedWords = wordCount(generated);
    const qsizetype keptWords = wordCount(kept);
    // Fewer characters need not mean fewer words, so an unsampled call can get past the early
    // return and still record nothing.
    if (keptWords < generatedWords) {
        recordEvent(QStringLiteral("textgen"), QStringLiteral("filtered"),
                    {{QStringLiteral("lang"), lang},
                     {QStringLiteral("layout"), layout},
                     {QStringLiteral("wordSet"), wordSet},
                     {QStringLiteral("dropped"), custom ? QStringLiteral("(custom text — characters withheld)")
                                                        : droppedCharacters(generated, kept)},
                     {QStringLiteral("droppedWords"), QString::number(generatedWords - keptWords)},
                     {QStringLiteral("keptWords"), QString::number(keptWords)}});
    }
    // Independent of the branch above: one call can record both events. With 10 words generated
    // and 8 kept, filtered carries droppedWords 2 and keptWords 8, and chunk carries "10→8".
    if (sampled) {
        recordEvent(
            QStringLiteral("textgen"), QStringLiteral("chunk"),
            {{QStringLiteral("mode"), QStringLiteral("practice")},
             {QStringLiteral("lang"), lang},
             {QStringLiteral("layout"), layout},
             {QStringLiteral("wordSet"), wordSet},
             {QStringLiteral("drill"), drill ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("words"), QString::number(generatedWords) + QChar(0x2192) + QString::number(keptWords)},
             {QStringLiteral("sample"),
              custom ? QStringLiteral("(custom text — content withheld)") : textSample(kept)}});
    }
}

}  // namespace tavlo
