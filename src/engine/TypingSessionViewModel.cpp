/*
 * Runs a typing session over a list of characters: it loads and extends the text, judges
 * keystrokes, moves the cursor and samples speed and errors once a second. loadText prepares the
 * text and clears the figures, start begins the clock, and typing and deletions then work while
 * isRunning_ holds. They first let the clock catch up, so a key that comes after a timed session's
 * length is refused. Ticks carry a generation number, and a tick with a stale number does nothing.
 * Stopping keeps the figures for makeResult; the next loadText or start clears them.
 */
#include "engine/TypingSessionViewModel.h"

#include "keyboard/CharacterResolver.h"
#include "learn/WordEmphasis.h"
#include "model/Unicode.h"
#include "platform/Background.h"
#include "platform/Observable.h"

#include <algorithm>

namespace tavlo {

namespace {

const QString kSpace = QStringLiteral(" ");
const QString kZeroWidthSpace = QString(QChar(0x200B));

// Lead-bold flags: words of at least this many characters, half of each.
constexpr int kEmphasisMinimumLength = 4;
constexpr double kEmphasisStrength = 0.5;

// Text below U+0300 holds no combining mark and nothing that NFC changes, so
// the common case skips the normalizer.
QString normalized(const QString& text)
{
    for (QChar c : text) {
        // Code units are tested, not code points: a surrogate half lies above 0x300 too, so text
        // outside the basic plane goes to the normalizer.
        if (c.unicode() >= 0x300)
            return text::nfc(text);
    }
    return text;
}

// `expected` is stored in NFC.
bool isCorrectKeystroke(const QString& input, const QString& expected)
{
    const QString typed = normalized(input);
    // The raw input, not its normalized form, decides which rule applies. A single character may
    // match through the equivalence set; an input of several characters matches only the expected
    // character itself or its ASCII equivalent.
    if (text::isSingleCharacter(input)) {
        if (typed == expected)
            return true;
        const QSet<QString>* set = CharacterResolver::equivalenceSet(expected);
        return set && set->contains(typed);
    }
    if (typed == expected)
        return true;
    const std::optional<QString> ascii = CharacterResolver::asciiEquivalent(expected);
    return ascii && typed == *ascii;
}

}  // namespace

const QSet<QString>& TypingSessionViewModel::quoteEndCharacters()
{
    static const QSet<QString> set = [] {
        const char32_t scalars[] = {0x002E, 0x0021, 0x003F, 0x003B, 0x003A, 0x2026, 0x0022, 0x0027,
                                    0x0029, 0x005D, 0x00BB, 0x201C, 0x201D, 0x2019, 0x0387};
        QSet<QString> s;
        // In NFC like the text: U+0387 is stored as its canonical U+00B7.
        for (char32_t c : scalars)
            s.insert(text::nfc(QString::fromUcs4(&c, 1)));
        return s;
    }();
    return set;
}

TypingSessionViewModel::TypingSessionViewModel(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler), clockItem_(scheduler)
{
}

TypingSessionViewModel::~TypingSessionViewModel() = default;

void TypingSessionViewModel::setBackgroundRunner(const JobRunner& runner)
{
    jobs_.setRunner(runner);
}

void TypingSessionViewModel::setLineStartIndices(const QList<qint64>& indices)
{
    setIfChanged(this, lineStartIndices_, indices, &TypingSessionViewModel::lineStartIndicesChanged);
}

std::optional<QString> TypingSessionViewModel::expectedCharacter() const
{
    // The cursor can rest one place past the last character, where nothing is expected.
    if (currentIndex_ < 0 || currentIndex_ >= characters_.size())
        return std::nullopt;
    return characters_.at(currentIndex_).character;
}

// Each space before the cursor closes a word. In "the cat" a cursor at 5 gives 1, and a cursor at
// 7, the end, gives 2, since no space follows the last word. Two spaces in a row would count
// twice.
qint64 TypingSessionViewModel::wordsTyped() const
{
    const qsizetype size = characters_.size();
    if (size == 0)
        return 0;
    const qsizetype end = std::clamp<qsizetype>(currentIndex_, 0, size);
    qint64 words = std::count_if(characters_.cbegin(), characters_.cbegin() + end,
                                 [](const TypingCharacter& c) { return c.character == kSpace; });
    if (currentIndex_ >= size && characters_.constLast().character != kSpace)
        ++words;
    return words;
}

// Loading and extending the text

void TypingSessionViewModel::loadText()
{
    // This also covers a call from inside a tick's callback: the generation moves on, so that tick
    // schedules no successor.
    cancelClock();
    ++loadGeneration_;
    // A chunk asked for before belongs to another text.
    jobs_.cancel(QStringLiteral("refill"));
    const bool hadText = !characters_.isEmpty();
    characters_ = QList<TypingCharacter>();
    setIfChanged(this, nextCharId_, qint64(0), &TypingSessionViewModel::nextCharIdChanged);
    // If it stayed set, scheduleBackgroundAppend would turn away the new text's requests.
    asyncAppendInFlight_ = false;

    // Short chunks are collected until the text reaches loadTargetLength. A request that adds
    // nothing ends the loop, and loadRequestLimit bounds it when the chunks are tiny. The
    // generators run on the calling thread, because the text must be there when this returns.
    for (int request = 0; request < loadRequestLimit; ++request) {
        const qsizetype before = characters_.size();
        if (prepareGenerator) {
            const TextGenerator generator = prepareGenerator();
            const QString chunk = generator ? generator() : QString();
            appendCharacters(chunk);
        }
        if (characters_.size() == before || characters_.size() >= loadTargetLength)
            break;
    }
    if (!characters_.isEmpty())
        characters_.first().state = CharacterState::current;
    // One notice covers all chunks of the load. It is also sent when the new text is empty but the
    // old one was not, so that listeners let go of the old characters.
    if (hadText || !characters_.isEmpty())
        Q_EMIT charactersChanged({0, characters_.size(), CharacterRange::Cause::load});

    lastCursorMoveAnimated_ = false;
    setIfChanged(this, currentIndex_, qint64(0), &TypingSessionViewModel::currentIndexChanged);
    setIfChanged(this, accuracy_, 100.0, &TypingSessionViewModel::accuracyChanged);
    setIfChanged(this, timeRemaining_, totalDuration_, &TypingSessionViewModel::timeRemainingChanged);
    setIfChanged(this, elapsedSeconds_, 0, &TypingSessionViewModel::elapsedSecondsChanged);
    setIfChanged(this, isRunning_, false, &TypingSessionViewModel::isRunningChanged);
    resetFigures();
}

void TypingSessionViewModel::appendText(const QString& chunk)
{
    const qint64 before = characters_.size();
    appendCharacters(chunk);
    // The chunk starts after a space (added when missing), so its quotation
    // markers only flag new characters.
    if (characters_.size() > before)
        Q_EMIT charactersChanged({before, characters_.size(), CharacterRange::Cause::append});
}

void TypingSessionViewModel::appendCharacters(const QString& chunk)
{
    if (chunk.isEmpty())
        return;
    const QStringList parts = text::graphemes(normalized(chunk));
    const QList<bool> bold = WordEmphasis::marks(parts, kEmphasisMinimumLength, kEmphasisStrength);

    qint64 nextId = nextCharId_;
    // Keeps the last word of one chunk apart from the first word of the next: "cat" followed by
    // "dog" becomes "cat dog". The first chunk of a text gets no space in front.
    if (!characters_.isEmpty() && characters_.constLast().character != kSpace)
        characters_.append({nextId++, kSpace, CharacterState::pending, false, false});
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part == kZeroWidthSpace) {
            // A marker, never a character: it flags the quotation end before it.
            if (!characters_.isEmpty() && quoteEndCharacters().contains(characters_.constLast().character))
                characters_.last().isQuoteSeparator = true;
            continue;
        }
        // The bold flags are indexed by part, markers included, so i also counts the skipped
        // markers, while ids go only to stored characters.
        characters_.append({nextId++, part, CharacterState::pending, false, bold.at(i)});
    }
    setIfChanged(this, nextCharId_, nextId, &TypingSessionViewModel::nextCharIdChanged);
}

void TypingSessionViewModel::appendNextChunk()
{
    if (!prepareGenerator)
        return;
    const TextGenerator generator = prepareGenerator();
    const QString chunk = generator ? generator() : QString();
    if (!chunk.isEmpty())
        appendText(chunk);
}

// prepareGenerator runs here on the caller's thread; the job captures only the generator it
// returns, not this object. The flag allows one request at a time, although each keystroke near
// the end of the text asks for one.
void TypingSessionViewModel::scheduleBackgroundAppend()
{
    if (asyncAppendInFlight_ || !prepareGenerator)
        return;
    asyncAppendInFlight_ = true;
    // Ahead of other queued jobs: the typist is running out of text.
    jobs_.start(
        QStringLiteral("refill"), {.priority = TaskPriority::interactive},
        [generator = prepareGenerator()] { return generator ? generator() : QString(); },
        [this](QString chunk) { receiveBackgroundChunk(chunk); });
}

void TypingSessionViewModel::receiveBackgroundChunk(const QString& chunk)
{
    // Cleared whatever arrives, so that an empty chunk does not block later requests. A chunk that
    // comes when no session is running is dropped.
    asyncAppendInFlight_ = false;
    if (isRunning_ && !chunk.isEmpty())
        appendText(chunk);
}

// Session and clock

void TypingSessionViewModel::resetFigures()
{
    setIfChanged(this, correctCharCount_, qint64(0), &TypingSessionViewModel::correctCharCountChanged);
    setIfChanged(this, totalTypedCount_, qint64(0), &TypingSessionViewModel::totalTypedCountChanged);
    setIfChanged(this, cumulativeCorrect_, qint64(0), &TypingSessionViewModel::cumulativeCorrectChanged);
    setIfChanged(this, backspaceCount_, qint64(0), &TypingSessionViewModel::backspaceCountChanged);
    setIfChanged(this, errorCount_, qint64(0), &TypingSessionViewModel::errorCountChanged);
    setIfChanged(this, wpm_, 0, &TypingSessionViewModel::wpmChanged);
    setIfChanged(this, cpm_, 0, &TypingSessionViewModel::cpmChanged);
    resetPerSecondCounters();
    setIfChanged(this, errorsByCharacter_, CharacterCounts(), &TypingSessionViewModel::errorsByCharacterChanged);
    setIfChanged(this, correctByCharacter_, CharacterCounts(), &TypingSessionViewModel::correctByCharacterChanged);
    setIfChanged(this, letterTimings_, Timings(), &TypingSessionViewModel::letterTimingsChanged);
    setIfChanged(this, bigramCorrect_, CharacterCounts(), &TypingSessionViewModel::bigramCorrectChanged);
    setIfChanged(this, bigramTotal_, CharacterCounts(), &TypingSessionViewModel::bigramTotalChanged);
    setIfChanged(this, bigramTimings_, Timings(), &TypingSessionViewModel::bigramTimingsChanged);
    // Without this the first letter of a new session would form a pair with the last letter of the
    // one before.
    setIfChanged(this, previousExpectedChar_, std::optional<QString>(),
                 &TypingSessionViewModel::previousExpectedCharChanged);
    setIfChanged(this, wpmHistory_, QList<double>(), &TypingSessionViewModel::wpmHistoryChanged);
    setIfChanged(this, rawHistory_, QList<double>(), &TypingSessionViewModel::rawHistoryChanged);
    setIfChanged(this, errorHistory_, QList<qint64>(), &TypingSessionViewModel::errorHistoryChanged);
    setIfChanged(this, errorsByCharacterHistory_, QList<CharacterCounts>(),
                 &TypingSessionViewModel::errorsByCharacterHistoryChanged);
}

// Neither the characters nor the cursor are reset here, so loadText has to come first. A duration
// of 0 makes the session untimed: its ticks count up and none of them ends it.
void TypingSessionViewModel::start(int duration)
{
    resetFigures();
    setIfChanged(this, totalDuration_, duration, &TypingSessionViewModel::totalDurationChanged);
    setIfChanged(this, timeRemaining_, duration, &TypingSessionViewModel::timeRemainingChanged);
    setIfChanged(this, elapsedSeconds_, 0, &TypingSessionViewModel::elapsedSecondsChanged);
    setIfChanged(this, sessionStartTime_, scheduler_.clock().now(), &TypingSessionViewModel::sessionStartTimeChanged);
    setIfChanged(this, isRunning_, true, &TypingSessionViewModel::isRunningChanged);
    startClock();
}

// The text, figures and histories stay in place, since makeResult reads them. onTimerExpired is
// not called on this path.
void TypingSessionViewModel::stop()
{
    cancelClock();
    setIfChanged(this, isRunning_, false, &TypingSessionViewModel::isRunningChanged);
}

void TypingSessionViewModel::startClock()
{
    // Replaces a clock that is still running rather than running two.
    cancelClock();
    // The number is handed on from tick to tick, so the whole chain ends as soon as the counter
    // moves on.
    const quint64 generation = ++clockGeneration_;
    clockStart_ = scheduler_.clock().monotonic();
    setIfChanged(this, timerTask_, std::optional<quint64>(generation), &TypingSessionViewModel::timerTaskChanged);
    scheduleTick(generation);
}

void TypingSessionViewModel::cancelClock()
{
    // The generation ends a tick that is running right now (a callback that
    // stops, reloads or restarts); cancelling the item ends a pending one.
    ++clockGeneration_;
    clockItem_.cancel();
    setIfChanged(this, timerTask_, std::optional<quint64>(), &TypingSessionViewModel::timerTaskChanged);
}

void TypingSessionViewModel::scheduleTick(quint64 clockGeneration)
{
    if (clockGeneration != clockGeneration_)
        return;
    // The chain of a timed session ends here once no seconds are left; an untimed one has no such
    // end.
    if (totalDuration_ != 0 && timeRemaining_ <= 0)
        return;
    // Due at its place from the start, not a second after the last one
    // fired: on a busy machine each fires late and a chain would drift.
    const double due = clockStart_ + static_cast<double>(elapsedSeconds_) + 1.0;
    // With clockStart_ at 100.0 and 3 seconds elapsed, the next tick is due at 104.0, so one set
    // up at 103.2 waits 0.8 s. An overdue tick gets a delay of 0: missed seconds are made up one
    // by one, not skipped.
    clockItem_.schedule(std::max(0.0, due - scheduler_.clock().monotonic()),
                        [this, clockGeneration] { tick(clockGeneration); });
}

// Ticks can lag behind the clock, and a key could then slip in after the end. In a 60 s session
// with 3 seconds still to tick and a key at 60.4 s, three ticks run here, the last one clears
// isRunning_, and the caller refuses the key.
void TypingSessionViewModel::endIfPastLength()
{
    if (!isRunning_ || totalDuration_ == 0 || !timerTask_)
        return;
    if (scheduler_.clock().monotonic() - clockStart_ < static_cast<double>(totalDuration_))
        return;
    const quint64 generation = clockGeneration_;
    // The seconds still owed run here, the last one ending the session.
    while (isRunning_ && generation == clockGeneration_ && timeRemaining_ > 0) {
        // Takes off the pending tick, at first the late one and then the successor that each tick
        // schedules, so that no second is counted twice. The loop also ends when a callback stops
        // or restarts the clock, because the generation then differs.
        clockItem_.cancel();
        tick(generation);
    }
}

// Accounts for one second of the session. The speed is updated before the sample because
// recordSecondSample stores wpm_. onTimerTick gets the seconds left in a timed session and the
// seconds spent in an untimed one.
void TypingSessionViewModel::tick(quint64 clockGeneration)
{
    if (clockGeneration != clockGeneration_)
        return;
    // Over the seconds the sample stands for, not the time a late tick
    // finds.
    updateLiveSpeedOver(static_cast<double>(elapsedSeconds_ + 1));
    recordSecondSample();
    setIfChanged(this, elapsedSeconds_, elapsedSeconds_ + 1, &TypingSessionViewModel::elapsedSecondsChanged);
    if (totalDuration_ != 0) {
        setIfChanged(this, timeRemaining_, timeRemaining_ - 1, &TypingSessionViewModel::timeRemainingChanged);
        if (onTimerTick)
            onTimerTick(timeRemaining_);
        if (timeRemaining_ <= 0) {
            // Cleared before the callback, so onTimerExpired finds the session already ended.
            setIfChanged(this, isRunning_, false, &TypingSessionViewModel::isRunningChanged);
            if (onTimerExpired)
                onTimerExpired();
        }
    } else if (onTimerTick) {
        onTimerTick(elapsedSeconds_);
    }
    // Does nothing when a callback above has stopped, reloaded or restarted the clock, since this
    // tick's number is then stale.
    scheduleTick(clockGeneration);
}

void TypingSessionViewModel::updateLiveSpeed()
{
    const double elapsed = scheduler_.clock().now() - sessionStartTime_;
    // A clock reading at or before the start leaves the last figures as they were.
    if (elapsed <= 0)
        return;
    updateLiveSpeedOver(elapsed);
}

void TypingSessionViewModel::updateLiveSpeedOver(double elapsed)
{
    // The first second of a session counts as a whole second.
    const double minutes = std::max(1.0, elapsed) / 60.0;
    const double correct = static_cast<double>(correctCharCount_);
    // Five characters count as a word and fractions are cut off: 47 correct characters over 30 s
    // give 18 wpm (from 18.8) and 94 cpm.
    setIfChanged(this, wpm_, static_cast<int>(correct / 5.0 / minutes), &TypingSessionViewModel::wpmChanged);
    setIfChanged(this, cpm_, static_cast<int>(correct / minutes), &TypingSessionViewModel::cpmChanged);
}

void TypingSessionViewModel::resetPerSecondCounters()
{
    setIfChanged(this, perSecondAllChars_, qint64(0), &TypingSessionViewModel::perSecondAllCharsChanged);
    setIfChanged(this, perSecondErrors_, qint64(0), &TypingSessionViewModel::perSecondErrorsChanged);
    setIfChanged(this, perSecondErrorChars_, CharacterCounts(), &TypingSessionViewModel::perSecondErrorCharsChanged);
}

// Adds one entry to each of the four histories, so the same index means the same second in all of
// them. wpm_ is an average since the start, while the raw value covers this second alone: 7 keys
// give 7 / 5 * 60 = 84. When several owed seconds run in a row, the first takes the waiting counts
// and the others record none.
void TypingSessionViewModel::recordSecondSample()
{
    wpmHistory_.append(static_cast<double>(wpm_));
    Q_EMIT wpmHistoryChanged();
    rawHistory_.append(static_cast<double>(perSecondAllChars_) / 5.0 * 60.0);
    Q_EMIT rawHistoryChanged();
    errorHistory_.append(perSecondErrors_);
    Q_EMIT errorHistoryChanged();
    errorsByCharacterHistory_.append(perSecondErrorChars_);
    Q_EMIT errorsByCharacterHistoryChanged();
    resetPerSecondCounters();
}

// Keystrokes

bool TypingSessionViewModel::isLineStart(qint64 index) const
{
    // The search needs lineStartIndices_ in ascending order, as does the one in deleteToLineStart.
    return std::binary_search(lineStartIndices_.cbegin(), lineStartIndices_.cend(), index);
}

void TypingSessionViewModel::notifyEdited(qint64 begin, qint64 end)
{
    // The range is half-open. Callers may pass an end beyond the text, for instance after the last
    // character was typed, so it is cut to the size.
    Q_EMIT charactersChanged({begin, std::min<qint64>(end, characters_.size()), CharacterRange::Cause::edit});
}

// Returns whether the key was wrong. A refused key, with no session running or no character left,
// also gives false, so false alone does not mean that a character was accepted.
bool TypingSessionViewModel::typeCharacter(const QString& input)
{
    endIfPastLength();
    if (!isRunning_ || currentIndex_ >= characters_.size())
        return false;
    // A copy: appending below may move the list.
    const QString expected = characters_.at(currentIndex_).character;
    const bool isError = !isCorrectKeystroke(input, expected);

    const double now = scheduler_.clock().now();
    const double previous = lastKeystrokeTime_;
    // A step onto a new line is not animated. Within a line the cursor is animated only after a
    // pause longer than animationThreshold, so it jumps during quick typing.
    if (isLineStart(currentIndex_ + 1)) {
        advanceCursor(isError, false);
        setIfChanged(this, lastKeystrokeTime_, now, &TypingSessionViewModel::lastKeystrokeTimeChanged);
    } else {
        setIfChanged(this, lastKeystrokeTime_, now, &TypingSessionViewModel::lastKeystrokeTimeChanged);
        advanceCursor(isError, now - previous > animationThreshold);
    }

    // Listeners to the signals of advanceCursor may have ended the session. The key then stays out
    // of the statistics and asks for no more text.
    if (isRunning_) {
        recordTypingStats(expected, isError, previous, now);
        if (characters_.size() - currentIndex_ <= refillThreshold)
            scheduleBackgroundAppend();
        // No background chunk arrived in time, so one is generated right here while the typist
        // waits. Only when that adds nothing either is the text exhausted.
        if (currentIndex_ >= characters_.size()) {
            appendNextChunk();
            if (currentIndex_ >= characters_.size() && onTextExhausted)
                onTextExhausted();
        }
    }
    return isError;
}

void TypingSessionViewModel::advanceCursor(bool isError, bool animated)
{
    const qint64 typed = currentIndex_;
    characters_[typed].state = isError ? CharacterState::error : CharacterState::correct;
    if (isError)
        setIfChanged(this, errorCount_, errorCount_ + 1, &TypingSessionViewModel::errorCountChanged);
    ++currentIndex_;
    if (currentIndex_ < characters_.size())
        characters_[currentIndex_].state = CharacterState::current;
    // Set before the signals below, so that a listener reads the value belonging to this move.
    lastCursorMoveAnimated_ = animated;
    notifyEdited(typed, typed + 2);
    Q_EMIT currentIndexChanged();
}

// The cursor must be at 1 or beyond. The character stepped back onto loses its correct or error
// mark, so counters that depend on the mark have to be adjusted before this call, as backspace
// does.
void TypingSessionViewModel::retreatCursor(bool animated)
{
    const qint64 left = currentIndex_;
    // Past the end there is no character under the cursor to clear.
    if (left < characters_.size())
        characters_[left].state = CharacterState::pending;
    --currentIndex_;
    characters_[currentIndex_].state = CharacterState::current;
    lastCursorMoveAnimated_ = animated;
    notifyEdited(currentIndex_, left + 1);
    Q_EMIT currentIndexChanged();
}

void TypingSessionViewModel::recordTypingStats(const QString& expected, bool isError, double previousKeystrokeTime,
                                               double now)
{
    setIfChanged(this, totalTypedCount_, totalTypedCount_ + 1, &TypingSessionViewModel::totalTypedCountChanged);
    setIfChanged(this, perSecondAllChars_, perSecondAllChars_ + 1, &TypingSessionViewModel::perSecondAllCharsChanged);
    if (isError) {
        setIfChanged(this, perSecondErrors_, perSecondErrors_ + 1, &TypingSessionViewModel::perSecondErrorsChanged);
        // Errors are booked under the character that was expected, not the one that was typed.
        ++perSecondErrorChars_[expected];
        Q_EMIT perSecondErrorCharsChanged();
        ++errorsByCharacter_[expected];
        Q_EMIT errorsByCharacterChanged();
    } else {
        setIfChanged(this, correctCharCount_, correctCharCount_ + 1, &TypingSessionViewModel::correctCharCountChanged);
        setIfChanged(this, cumulativeCorrect_, cumulativeCorrect_ + 1,
                     &TypingSessionViewModel::cumulativeCorrectChanged);
        ++correctByCharacter_[expected];
        Q_EMIT correctByCharacterChanged();
    }
    // Deleted keystrokes still count here. Nine correct keys and a wrong one, which is then
    // deleted and retyped correctly, make 10 correct out of 11, or 90.9 percent, although all ten
    // characters now stand correct.
    setIfChanged(this, accuracy_,
                 static_cast<double>(cumulativeCorrect_) / static_cast<double>(totalTypedCount_) * 100.0,
                 &TypingSessionViewModel::accuracyChanged);

    if (previousKeystrokeTime > 0) {
        const double dt = (now - previousKeystrokeTime) * 1000.0;
        // The time since the previous key, which may have been a deletion, is credited to the
        // expected character whether the key was right or wrong. Gaps of timingWindowMs or more
        // are left out, so long pauses do not distort the averages.
        if (dt > 0 && dt < timingWindowMs) {
            Timing& timing = letterTimings_[expected];
            timing.sumMs += dt;
            ++timing.count;
            Q_EMIT letterTimingsChanged();
            // A pair needs two letters and is folded to lower case, so "T" and then "h" count
            // under "th". A space between letters breaks the pair, as previousExpectedChar_ then
            // holds the space. A wrong second key still adds to the total and the time, but not to
            // bigramCorrect_.
            if (previousExpectedChar_ && text::isLetter(*previousExpectedChar_) && text::isLetter(expected)) {
                const QString pair = (*previousExpectedChar_ + expected).toLower();
                ++bigramTotal_[pair];
                Q_EMIT bigramTotalChanged();
                if (!isError) {
                    ++bigramCorrect_[pair];
                    Q_EMIT bigramCorrectChanged();
                }
                Timing& pairTiming = bigramTimings_[pair];
                pairTiming.sumMs += dt;
                ++pairTiming.count;
                Q_EMIT bigramTimingsChanged();
            }
        }
    }
    setIfChanged(this, previousExpectedChar_, std::optional<QString>(expected),
                 &TypingSessionViewModel::previousExpectedCharChanged);
}

// Deletions

bool TypingSessionViewModel::beginDeletion()
{
    endIfPastLength();
    if (isRunning_ && currentIndex_ == 0) {
        if (onDeleteAtStart)
            onDeleteAtStart();
        return false;
    }
    return isRunning_ && currentIndex_ >= 1;
}

void TypingSessionViewModel::backspace()
{
    if (!beginDeletion())
        return;
    setIfChanged(this, backspaceCount_, backspaceCount_ + 1, &TypingSessionViewModel::backspaceCountChanged);
    // Read before retreatCursor overwrites the state. Only the counts of what stands in the text
    // are taken back; totalTypedCount_ and cumulativeCorrect_ keep the deleted key.
    const CharacterState removed = characters_.at(currentIndex_ - 1).state;
    if (removed == CharacterState::correct)
        setIfChanged(this, correctCharCount_, correctCharCount_ - 1, &TypingSessionViewModel::correctCharCountChanged);
    else if (removed == CharacterState::error)
        setIfChanged(this, errorCount_, errorCount_ - 1, &TypingSessionViewModel::errorCountChanged);

    const double now = scheduler_.clock().now();
    // From the first place of a line the cursor goes back to the line above, again without
    // animation.
    if (isLineStart(currentIndex_)) {
        retreatCursor(false);
        setIfChanged(this, lastKeystrokeTime_, now, &TypingSessionViewModel::lastKeystrokeTimeChanged);
    } else {
        const double previous = lastKeystrokeTime_;
        setIfChanged(this, lastKeystrokeTime_, now, &TypingSessionViewModel::lastKeystrokeTimeChanged);
        retreatCursor(now - previous > animationThreshold);
    }
}

void TypingSessionViewModel::deleteWord()
{
    if (!beginDeletion())
        return;
    // Spaces before the cursor go first, then the word in front of them. In "the cat " with the
    // cursor at 8, the target moves to 7 over the space and then to 4, the start of "cat".
    qint64 target = currentIndex_;
    while (target > 0 && characters_.at(target - 1).character == kSpace)
        --target;
    while (target > 0 && characters_.at(target - 1).character != kSpace)
        --target;
    deleteBackTo(target);
}

void TypingSessionViewModel::deleteToLineStart()
{
    if (!beginDeletion())
        return;
    // Finds the nearest line start strictly before the cursor. With starts at 0, 40 and 80, a
    // cursor at 55 goes back to 40, but a cursor already at 40 goes to 0 and deletes the whole
    // line above. Without any line starts the target is 0.
    const auto it = std::lower_bound(lineStartIndices_.cbegin(), lineStartIndices_.cend(), currentIndex_);
    deleteBackTo(it == lineStartIndices_.cbegin() ? 0 : std::max<qint64>(0, *(it - 1)));
}

// The target must lie before the cursor, which both callers ensure. The whole range is handled as
// one edit with one notice, yet it counts as many backspaces as characters removed: going from 8
// to 4 adds 4.
void TypingSessionViewModel::deleteBackTo(qint64 target)
{
    const qint64 from = currentIndex_;
    qint64 correct = 0;
    qint64 errors = 0;
    // The states are counted before the loop below wipes them, as they are the only record of
    // which keys were right.
    for (qint64 i = target; i < from; ++i) {
        const CharacterState state = characters_.at(i).state;
        correct += state == CharacterState::correct;
        errors += state == CharacterState::error;
    }
    setIfChanged(this, backspaceCount_, backspaceCount_ + (from - target),
                 &TypingSessionViewModel::backspaceCountChanged);
    setIfChanged(this, correctCharCount_, correctCharCount_ - correct,
                 &TypingSessionViewModel::correctCharCountChanged);
    setIfChanged(this, errorCount_, errorCount_ - errors, &TypingSessionViewModel::errorCountChanged);

    if (from < characters_.size())
        characters_[from].state = CharacterState::pending;
    // The target itself is left out because it becomes the current character.
    for (qint64 i = target + 1; i < from; ++i)
        characters_[i].state = CharacterState::pending;
    characters_[target].state = CharacterState::current;
    currentIndex_ = target;
    lastCursorMoveAnimated_ = false;
    // The end takes in the old cursor position, whose state was cleared as well.
    notifyEdited(target, from + 1);
    Q_EMIT currentIndexChanged();
}

}  // namespace tavlo
