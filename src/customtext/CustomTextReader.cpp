#include "customtext/CustomTextReader.h"

#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"
#include "keyboard/CharacterResolver.h"
#include "model/Unicode.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace tavlo {

namespace {

constexpr QChar kMarker(CustomTextCleaner::paragraphMarker);

bool endsWithMarker(const QString& word)
{
    return word.endsWith(kMarker);
}

using ReverseMap = CustomTextReader::ReverseMap;

// Where the first `count` graphemes of `text` after `from` end, when more
// than `count` follow there; none otherwise. Only a window of the text is
// looked at, so a long word costs what a chunk costs. A grapheme is at least
// one code unit; a window that holds too few graphemes (clusters of many
// marks) is cut at its last boundary, or at its end when it holds none.
std::optional<qsizetype> endOfGraphemes(const QString& text, qsizetype from, qint64 count)
{
    const qsizetype rest = text.size() - from;
    if (rest <= count)
        return std::nullopt;
    constexpr qsizetype kUnitsPerGrapheme = 8;
    const qsizetype window = std::min<qsizetype>(rest, qsizetype(count) * kUnitsPerGrapheme + 16);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, window);
    qint64 seen = 0;
    qsizetype last = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && end < window; end = finder.toNextBoundary()) {
        last = end;
        if (++seen == count)
            return from + end;
    }
    // The window's end is the text's: every grapheme was counted.
    if (window == rest)
        return std::nullopt;
    return from + (last > 0 ? last : window);
}

bool isTypeable(const QString& character, const ReverseMap& reverseMap)
{
    if (reverseMap.contains(character))
        return true;
    const QSet<QString>* equivalents = CharacterResolver::equivalenceSet(character);
    return equivalents && std::any_of(equivalents->begin(), equivalents->end(), [&](const QString& member) {
               return reverseMap.contains(member);
           });
}

bool allTypeable(const QString& word, const ReverseMap& reverseMap)
{
    const QStringList characters = text::graphemes(word);
    return std::all_of(characters.begin(), characters.end(),
                       [&](const QString& c) { return isTypeable(c, reverseMap); });
}

// Unicode punctuation trimmed from both ends, by scalar.
QString trimmedOfPunctuation(const QString& word)
{
    const QList<uint> scalars = word.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && QChar::isPunct(scalars[first]))
        ++first;
    while (last > first && QChar::isPunct(scalars[last - 1]))
        --last;
    const QList<uint> kept = scalars.mid(first, last - first);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// The words compared to find a reading position again, and how many words
// from the position on are tried when the first ones changed.
constexpr qsizetype kAnchorWords = 6;
constexpr qsizetype kAnchorTries = 8;

// The same word, whether or not it closes a paragraph.
bool sameWord(const QString& a, const QString& b)
{
    const QStringView x = endsWithMarker(a) ? QStringView(a).chopped(1) : QStringView(a);
    const QStringView y = endsWithMarker(b) ? QStringView(b).chopped(1) : QStringView(b);
    return x == y;
}

// Whether `count` words of `words` from `from` stand in `tokens` at `at`.
bool runAt(const QStringList& tokens, qsizetype at, const QStringList& words, qsizetype from, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (!sameWord(tokens[at + i], words[from + i]))
            return false;
    }
    return true;
}

// Where those words stand in `tokens` nearest to `near`, earlier on a tie.
std::optional<qsizetype> nearestRun(const QStringList& tokens, const QStringList& words, qsizetype from,
                                    qsizetype count, qsizetype near)
{
    const qsizetype last = tokens.size() - count;
    if (count < 1 || last < 0)
        return std::nullopt;
    near = std::clamp<qsizetype>(near, 0, last);
    for (qsizetype distance = 0; near - distance >= 0 || near + distance <= last; ++distance) {
        if (near - distance >= 0 && runAt(tokens, near - distance, words, from, count))
            return near - distance;
        if (distance > 0 && near + distance <= last && runAt(tokens, near + distance, words, from, count))
            return near + distance;
    }
    return std::nullopt;
}

}  // namespace

CustomTextReader::CustomTextReader(Private, QString textId, QStringList tokens, Start start, Read words)
    : textId_(std::move(textId)),
      tokens_(std::move(tokens)),
      start_(start),
      words_(std::move(words)),
      cursor_(start.cursor)
{
}

std::shared_ptr<CustomTextReader> CustomTextReader::make(CustomTextStore& store, const QString& textId, Random& random)
{
    store.loadIfNeeded();
    const auto entry = store.entry(textId);
    if (!entry)
        return nullptr;
    const Read words = store.textWords(textId).read();
    auto tokens = store.tokens(textId);
    if (!tokens)
        return nullptr;

    Start start;
    qint64 stored = 0;
    switch (entry->startMode()) {
    case CustomTextStartMode::resume:
        stored = entry->cursorIndex;
        start.isResuming = true;
        break;
    case CustomTextStartMode::beginning:
        break;
    case CustomTextStartMode::random:
        tokens = shuffleParagraphs(*tokens, random);
        break;
    }
    start.restartsFinishedText = stored >= tokens->size();
    start.cursor = start.restartsFinishedText ? 0 : std::max<qint64>(stored, 0);
    return std::make_shared<CustomTextReader>(Private{}, textId, std::move(*tokens), start, words);
}

qint64 CustomTextReader::cursor() const
{
    std::lock_guard lock(mutex_);
    return cursor_;
}

QString CustomTextReader::nextChunk(qint64 minCharacters)
{
    std::lock_guard lock(mutex_);
    const qint64 count = tokens_.size();
    if (cursor_ >= count || minCharacters < 1)
        return {};
    QStringList parts;
    qint64 total = 0;
    const qint64 piece = std::max(minCharacters, kLongestPiece);
    do {
        const QString& token = tokens_[cursor_];
        // A word longer than a chunk comes in pieces of a chunk, each alone:
        // whole, one word could load millions of characters at once.
        if (const std::optional<qsizetype> end = endOfGraphemes(token, pieceStart_, piece)) {
            if (parts.isEmpty()) {
                parts.append(token.mid(pieceStart_, *end - pieceStart_));
                pieceStart_ = *end;
            }
            break;
        }
        const QString rest = pieceStart_ == 0 ? token : token.mid(pieceStart_);
        total += text::graphemeCount(rest) + 1;
        parts.append(rest);
        pieceStart_ = 0;
        ++cursor_;
    } while (cursor_ < count && total < minCharacters);
    return parts.join(QLatin1Char(' '));
}

std::optional<qint64> CustomTextReader::nextStoredPosition(const Start& start, const Typed& typed,
                                                           qint64 storedPosition, qint64 wordCount)
{
    if (!start.isResuming)
        return std::nullopt;
    qint64 position = 0;
    if (start.restartsFinishedText && storedPosition >= wordCount) {
        if (typed.words < 1 || typed.characters < 10 || typed.correctCharacters < 5)
            return std::nullopt;
        position = std::min(typed.words, wordCount);
    } else {
        position = std::max(start.cursor + typed.words, storedPosition);
    }
    if (position == storedPosition)
        return std::nullopt;
    return position;
}

qint64 CustomTextReader::followedPosition(const QStringList& before, qint64 position, const QStringList& after)
{
    const qsizetype total = after.size();
    if (position <= 0)
        return 0;
    if (position >= before.size())
        return total;
    // The words read last, found again: the position comes after them. When
    // the very last ones changed, the ones read before them.
    std::optional<qsizetype> afterRead;
    for (qsizetype skipped = 0; skipped < kAnchorTries && position - skipped > 0; ++skipped) {
        const qsizetype end = position - skipped;
        const qsizetype count = std::min<qsizetype>(kAnchorWords, end);
        if (const auto at = nearestRun(after, before, end - count, count, end - count)) {
            afterRead = *at + count;
            break;
        }
    }
    // The word at the position with the next ones; when it changed, the
    // first words after it that did not.
    for (qsizetype skipped = 0; skipped < kAnchorTries && position + skipped < before.size(); ++skipped) {
        const qsizetype from = position + skipped;
        const qsizetype count = std::min<qsizetype>(kAnchorWords, before.size() - from);
        const auto at = nearestRun(after, before, from, count, afterRead ? *afterRead + skipped : from);
        if (!at)
            continue;
        // The words skipped may have been replaced (read from their
        // replacement) or removed (never before what was read).
        qsizetype found = *at - skipped;
        if (afterRead && *afterRead <= *at)
            found = std::max(found, *afterRead);
        return std::clamp<qsizetype>(found, 0, total);
    }
    return std::min<qsizetype>(afterRead.value_or(position), total);
}

QStringList CustomTextReader::shuffleParagraphs(const QStringList& tokens, Random& random)
{
    QList<QStringList> paragraphs(1);
    for (const QString& token : tokens) {
        paragraphs.last().append(token);
        if (endsWithMarker(token))
            paragraphs.append(QStringList());
    }
    if (paragraphs.last().isEmpty())
        paragraphs.removeLast();
    if (paragraphs.size() < 2)
        return tokens;

    for (qsizetype i = paragraphs.size() - 1; i > 0; --i)
        std::swap(paragraphs[i], paragraphs[random.uniformInt(0, i)]);

    QStringList shuffled;
    shuffled.reserve(tokens.size());
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QStringList& paragraph = paragraphs[p];
        QString last = paragraph.last();
        last.remove(kMarker);
        if (!last.isEmpty()) {
            if (p + 1 < paragraphs.size())
                last += kMarker;
            paragraph.last() = last;
        }
        shuffled += paragraph;
    }
    return shuffled;
}

QString CustomTextReader::transliterateUntypeable(const QString& text, const ReverseMap& reverseMap)
{
    QString out;
    out.reserve(text.size());
    for (const QString& character : text::graphemes(text)) {
        if (character == u" " || character == kMarker || isTypeable(character, reverseMap)) {
            out += character;
            continue;
        }
        out += CustomTextCleaner::transliteration(character).value_or(character);
    }
    return out;
}

QString CustomTextReader::removeUntypeableWords(const QString& text, const ReverseMap& reverseMap)
{
    QStringList kept;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool closesParagraph = endsWithMarker(word);
        if (allTypeable(closesParagraph ? word.chopped(1) : word, reverseMap)) {
            kept.append(word);
        } else if (closesParagraph && !kept.isEmpty() && !endsWithMarker(kept.last())) {
            kept.last() += kMarker;
        }
    }
    return kept.join(QLatin1Char(' '));
}

CustomTextReader::UntypeableWords CustomTextReader::untypeableWords(const QString& text, const ReverseMap& reverseMap,
                                                                    qsizetype limit)
{
    UntypeableWords result;
    QSet<QString> seen;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = endsWithMarker(piece) ? piece.chopped(1) : piece;
        if (allTypeable(word, reverseMap))
            continue;
        ++result.count;
        if (result.examples.size() >= limit)
            continue;
        const QString trimmed = trimmedOfPunctuation(word);
        const QString lower = trimmed.toLower();
        if (!trimmed.isEmpty() && !seen.contains(lower)) {
            seen.insert(lower);
            result.examples.append(trimmed);
        }
    }
    return result;
}

}  // namespace tavlo
