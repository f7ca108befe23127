#pragma once

#include "keyboard/CharacterResolver.h"
#include "platform/Random.h"
#include "platform/Source.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

namespace tavlo {

class CustomTextStore;

// Hands a session the words of one custom text in chunks, from where the
// session starts (the stored reading position, the beginning, or a random
// paragraph). One reader is shared by the session set-up and the text
// source; nextChunk may be called from any thread. Everything but the
// cursor is fixed at construction.
//
// The static text functions deal with what the current layout cannot type.
// They take the layout's reverse map: a character is typeable when the map
// holds it or a member of its equivalence set. They are pure and run on any
// thread.
class CustomTextReader {
public:
    // Where a reader started, as the reading position rule needs it.
    struct Start {
        qint64 cursor = 0;                  // token index of the first chunk
        bool isResuming = false;            // it came from the stored position
        bool restartsFinishedText = false;  // the stored position was at or past the end
    };

    // What a session typed, for the reading position rule.
    struct Typed {
        qint64 words = 0;
        qint64 characters = 0;
        qint64 correctCharacters = 0;
    };

    struct UntypeableWords {
        qint64 count = 0;      // every untypeable word, repeats included
        QStringList examples;  // first spellings, punctuation trimmed
    };

    // Loads the library if needed; none when the text is not visible or its
    // cleaned file cannot be read. A "random" start shuffles the paragraphs
    // with `random`.
    static std::shared_ptr<CustomTextReader> make(CustomTextStore& store, const QString& textId,
                                                  Random& random = Random::system());

    const QString& textId() const { return textId_; }
    const Start& start() const { return start_; }
    qint64 sessionStartCursor() const { return start_.cursor; }
    bool isResuming() const { return start_.isResuming; }
    bool restartsFinishedText() const { return start_.restartsFinishedText; }
    const QStringList& tokens() const { return tokens_; }
    qint64 cursor() const;
    // The library changed the text's words since this reader took them: a
    // place in `tokens()` must be carried over to the words it has now.
    bool wordsChanged() const { return !words_.isCurrent(); }

    // Graphemes of the longest piece of a word that nextChunk hands out at
    // a time (the session's chunk).
    static constexpr qint64 kLongestPiece = 500;

    // The next tokens joined by spaces, at least one, until their characters
    // (each token's grapheme count plus one for its space) reach
    // minCharacters. A token longer than a piece (kLongestPiece graphemes, or
    // minCharacters when that is more) comes in pieces of that size, each a
    // chunk of its own (the chunk before it ends short of it); the cursor
    // passes the token with its last piece. Empty, without moving, at the
    // end or for a minimum below 1. Concurrent callers get disjoint runs.
    QString nextChunk(qint64 minCharacters);

    // The new stored reading position after a session, or none when it
    // stays: only a resuming reader moves it, to start + words unless the
    // stored one is further; after a restart at the end, to the words typed
    // (at most wordCount), and only once a word, 10 characters and 5 correct
    // ones were typed.
    static std::optional<qint64> nextStoredPosition(const Start& start, const Typed& typed, qint64 storedPosition,
                                                    qint64 wordCount);

    // Where a reading position in `before` lies in `after`, the same text
    // once its words changed: on the word it was on, found with the words
    // around it nearest to where it was; when that word is gone, on the
    // word after the last one that was read; when neither is found, where
    // it was, within `after`. The end stays the end.
    static qint64 followedPosition(const QStringList& before, qint64 position, const QStringList& after);

    // Whole paragraphs in random order; every paragraph but the last ends
    // with the marker afterwards.
    static QStringList shuffleParagraphs(const QStringList& tokens, Random& random = Random::system());

    // What a layout types: a resolver's reverse map.
    using ReverseMap = QHash<QString, CharacterResolver::ReverseInfo>;

    // Spaces and the paragraph marker are kept, typeable characters too; any
    // other character becomes its transliteration when it has one (which
    // may itself be untypeable).
    static QString transliterateUntypeable(const QString& text, const ReverseMap& reverseMap);
    // Drops words holding an untypeable character (a final marker is not
    // tested); a dropped paragraph end moves to the last kept word, or is
    // lost when none was kept.
    static QString removeUntypeableWords(const QString& text, const ReverseMap& reverseMap);
    // Counts untypeable words and collects up to `limit` examples.
    static UntypeableWords untypeableWords(const QString& text, const ReverseMap& reverseMap, qsizetype limit);

private:
    struct Private {};

public:
    CustomTextReader(Private, QString textId, QStringList tokens, Start start, Read words = {});

private:
    const QString textId_;
    const QStringList tokens_;
    const Start start_;
    const Read words_;
    mutable std::mutex mutex_;
    qint64 cursor_;
    // Code units of the token at the cursor already handed out in pieces.
    qsizetype pieceStart_ = 0;
};

}  // namespace tavlo
