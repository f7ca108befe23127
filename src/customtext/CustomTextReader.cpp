#include "customtext/CustomTextReader.h"

#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"
#include "keyboard/CharacterResolver.h"
#include "model/Unicode.h"

#include <QSet>
#include <algorithm>

namespace tavlo {

namespace {

constexpr QChar kMarker(CustomTextCleaner::paragraphMarker);

bool endsWithMarker(const QString& word)
{
    return word.endsWith(kMarker);
}

using ReverseMap = CustomTextReader::ReverseMap;

bool isTypeable(const QString& character, const ReverseMap& reverseMap)
{
    if (reverseMap.contains(character))
        return true;
    const QSet<QString>* equivalents = CharacterResolver::equivalenceSet(character);
    return equivalents &&
           std::any_of(equivalents->begin(), equivalents->end(),
                       [&](const QString& member) { return reverseMap.contains(member); });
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

}  // namespace

CustomTextReader::CustomTextReader(Private, QString textId, QStringList tokens, Start start)
    : textId_(std::move(textId))
    , tokens_(std::move(tokens))
    , start_(start)
    , cursor_(start.cursor)
{
}

std::shared_ptr<CustomTextReader> CustomTextReader::make(CustomTextStore& store,
                                                         const QString& textId, Random& random)
{
    store.loadIfNeeded();
    const auto entry = store.entry(textId);
    if (!entry)
        return nullptr;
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
    return std::make_shared<CustomTextReader>(Private{}, textId, std::move(*tokens), start);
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
    const qint64 first = cursor_;
    qint64 total = 0;
    do {
        total += text::graphemeCount(tokens_[cursor_]) + 1;
        ++cursor_;
    } while (cursor_ < count && total < minCharacters);
    return tokens_.mid(first, cursor_ - first).join(QLatin1Char(' '));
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

CustomTextReader::UntypeableWords CustomTextReader::untypeableWords(const QString& text,
                                                                    const ReverseMap& reverseMap,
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
