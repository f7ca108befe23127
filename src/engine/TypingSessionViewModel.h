#pragma once

#include "model/TypingCharacter.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

struct SessionConfig;
struct SessionResult;

// What one charactersChanged() covers: the characters in [begin, end) whose
// content or state changed. A load replaced the whole text (the range is all
// of the new text, empty when the text went); an append added characters at
// the end and changed none before them; an edit (a keystroke, a deletion)
// changed states in place.
struct CharacterRange {
    enum class Cause { edit, append, load };
    qint64 begin = 0;
    qint64 end = 0;
    Cause cause = Cause::edit;
    friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

// The typing engine: the text of the current session with its cursor, the
// live figures, the counters, maps and per-second histories a result is built
// from, the one-second session clock, and the keystroke operations.
//
// One instance lives for the whole process, on the GUI thread. Every field
// has its own change signal and notifies only on a real change; fields changed
// in place on the keystroke path (a character's state, a map entry, a history
// sample) always notify. `charactersChanged` names the characters it covers,
// so a view repaints only those. Read `characters()` by reference: a kept
// copy makes the next in-place write copy the whole text.
class TypingSessionViewModel final : public QObject {
    Q_OBJECT

public:
    // Returns the next chunk of text, or an empty string when there is no
    // more. May run on a background thread.
    using TextGenerator = std::function<QString()>;
    using CharacterCounts = QHash<QString, qint64>;
    struct Timing {
        double sumMs = 0;
        qint64 count = 0;
        friend bool operator==(const Timing&, const Timing&) = default;
    };
    using Timings = QHash<QString, Timing>;

    // Keystrokes this close together, or a move across a line start, move the
    // cursor without the glide.
    static constexpr double animationThreshold = 0.12;
    // The cursor glide: ease-out over this many seconds.
    static constexpr double cursorAnimationDuration = 0.02;
    // A background refill is asked for while this many characters or fewer
    // remain ahead of the cursor.
    static constexpr qint64 refillThreshold = 399;
    // Keystroke intervals count for timings only inside (0, this) ms.
    static constexpr double timingWindowMs = 5000;
    static constexpr int loadRequestLimit = 10;
    static constexpr qint64 loadTargetLength = 800;

    // The characters after which a U+200B in a chunk marks a quotation's end.
    static const QSet<QString>& quoteEndCharacters();

    explicit TypingSessionViewModel(Scheduler& scheduler = Scheduler::gui(), QObject* parent = nullptr);
    ~TypingSessionViewModel() override;

    // Set once by the composition root. `prepareGenerator` is called on the
    // GUI thread each time a chunk is needed; the callbacks are called
    // synchronously on the GUI thread.
    std::function<TextGenerator()> prepareGenerator;
    std::function<void(int)> onTimerTick;
    std::function<void()> onTimerExpired;
    std::function<void()> onDeleteAtStart;
    std::function<void()> onTextExhausted;

    // Where refills run (the shared pool at the front of its queue); tests
    // hold them and decide when a chunk arrives.
    void setBackgroundRunner(const JobRunner& runner);

    // The clock the session runs on: it stamps `sessionStartTime` and the
    // keystrokes, and gives "now" to a result.
    const Clock& clock() const { return scheduler_.clock(); }

    const QList<TypingCharacter>& characters() const { return characters_; }
    qint64 currentIndex() const { return currentIndex_; }
    qint64 nextCharId() const { return nextCharId_; }
    double lastKeystrokeTime() const { return lastKeystrokeTime_; }
    int wpm() const { return wpm_; }
    int cpm() const { return cpm_; }
    double accuracy() const { return accuracy_; }
    int timeRemaining() const { return timeRemaining_; }
    int totalDuration() const { return totalDuration_; }
    bool isRunning() const { return isRunning_; }
    int elapsedSeconds() const { return elapsedSeconds_; }
    const QList<qint64>& lineStartIndices() const { return lineStartIndices_; }
    void setLineStartIndices(const QList<qint64>& indices);
    // The running clock's identity, or none when no clock task is held.
    std::optional<quint64> timerTask() const { return timerTask_; }
    double sessionStartTime() const { return sessionStartTime_; }
    qint64 correctCharCount() const { return correctCharCount_; }
    qint64 totalTypedCount() const { return totalTypedCount_; }
    qint64 cumulativeCorrect() const { return cumulativeCorrect_; }
    qint64 backspaceCount() const { return backspaceCount_; }
    qint64 perSecondAllChars() const { return perSecondAllChars_; }
    qint64 perSecondErrors() const { return perSecondErrors_; }
    const CharacterCounts& perSecondErrorChars() const { return perSecondErrorChars_; }
    const CharacterCounts& errorsByCharacter() const { return errorsByCharacter_; }
    const CharacterCounts& correctByCharacter() const { return correctByCharacter_; }
    const Timings& letterTimings() const { return letterTimings_; }
    const CharacterCounts& bigramCorrect() const { return bigramCorrect_; }
    const CharacterCounts& bigramTotal() const { return bigramTotal_; }
    const Timings& bigramTimings() const { return bigramTimings_; }
    const std::optional<QString>& previousExpectedChar() const { return previousExpectedChar_; }
    const QList<double>& wpmHistory() const { return wpmHistory_; }
    const QList<double>& rawHistory() const { return rawHistory_; }
    const QList<qint64>& errorHistory() const { return errorHistory_; }
    const QList<CharacterCounts>& errorsByCharacterHistory() const { return errorsByCharacterHistory_; }
    qint64 errorCount() const { return errorCount_; }
    // Not observed: a background request for text is under way.
    bool asyncAppendInFlight() const { return asyncAppendInFlight_; }

    // Raised by every load (which cancels a refill under way, so a chunk of
    // an earlier text never lands). Views key per-text caches by it.
    quint64 loadGeneration() const { return loadGeneration_; }
    // Whether the latest cursor move should glide (ease-out over
    // cursorAnimationDuration). Set before currentIndexChanged is emitted.
    bool lastCursorMoveAnimated() const { return lastCursorMoveAnimated_; }

    // The character under the cursor; none at or past the end of the text.
    std::optional<QString> expectedCharacter() const;
    // Spaces before the cursor, plus the last word once the cursor has passed
    // the end of a text that does not end in a space.
    qint64 wordsTyped() const;

    // Replaces the text with fresh text from the generator and resets every
    // figure; stops the clock but does not start a session.
    void loadText();
    void appendText(const QString& chunk);
    void appendNextChunk();
    void scheduleBackgroundAppend();
    // Starts a session of `duration` seconds (0: untimed) and its clock.
    void start(int duration);
    void stop();
    // Clock steps, public for the clock and for tests.
    void updateLiveSpeed();
    void recordSecondSample();

    // Judges `input` against the character under the cursor; true when the
    // keystroke was wrong.
    bool typeCharacter(const QString& input);
    void backspace();
    void deleteWord();
    void deleteToLineStart();

    // The result of the session as it stands now, under the settings of
    // `config`; cancelled results carry the keystrokes typed. Changes
    // nothing: the text, counters and histories stay for the results screen.
    SessionResult makeResult(bool cancelled, const SessionConfig& config) const;
    // The mean milliseconds of every entry counted at least once.
    static QMap<QString, double> averageTimes(const Timings& timings);

Q_SIGNALS:
    void charactersChanged(const tavlo::CharacterRange& range);
    void currentIndexChanged();
    void nextCharIdChanged();
    void lastKeystrokeTimeChanged();
    void wpmChanged();
    void cpmChanged();
    void accuracyChanged();
    void timeRemainingChanged();
    void totalDurationChanged();
    void isRunningChanged();
    void elapsedSecondsChanged();
    void lineStartIndicesChanged();
    void timerTaskChanged();
    void sessionStartTimeChanged();
    void correctCharCountChanged();
    void totalTypedCountChanged();
    void cumulativeCorrectChanged();
    void backspaceCountChanged();
    void perSecondAllCharsChanged();
    void perSecondErrorsChanged();
    void perSecondErrorCharsChanged();
    void errorsByCharacterChanged();
    void correctByCharacterChanged();
    void letterTimingsChanged();
    void bigramCorrectChanged();
    void bigramTotalChanged();
    void bigramTimingsChanged();
    void previousExpectedCharChanged();
    void wpmHistoryChanged();
    void rawHistoryChanged();
    void errorHistoryChanged();
    void errorsByCharacterHistoryChanged();
    void errorCountChanged();

private:
    void resetFigures();
    void resetPerSecondCounters();
    // Appends without notifying.
    void appendCharacters(const QString& chunk);
    void notifyEdited(qint64 begin, qint64 end);
    void advanceCursor(bool isError, bool animated);
    void retreatCursor(bool animated);
    void deleteBackTo(qint64 target);
    bool beginDeletion();
    void recordTypingStats(const QString& expected, bool isError, double previousKeystrokeTime, double now);
    bool isLineStart(qint64 index) const;
    void receiveBackgroundChunk(const QString& chunk);

    void startClock();
    void cancelClock();
    void scheduleTick(quint64 clockGeneration);
    void tick(quint64 clockGeneration);
    void updateLiveSpeedOver(double elapsedSeconds);
    // A timed session whose length has passed while its clock was late
    // ends now, so the key that finds it so is not counted.
    void endIfPastLength();

    Scheduler& scheduler_;
    ScheduledItem clockItem_;
    quint64 clockGeneration_ = 0;
    // The monotonic time the clock started: second n is due n seconds
    // after it, however late the ones before fired.
    double clockStart_ = 0;

    QList<TypingCharacter> characters_;
    qint64 currentIndex_ = 0;
    qint64 nextCharId_ = 0;
    double lastKeystrokeTime_ = 0;
    int wpm_ = 0;
    int cpm_ = 0;
    double accuracy_ = 100;
    int timeRemaining_ = 30;
    int totalDuration_ = 30;
    bool isRunning_ = false;
    int elapsedSeconds_ = 0;
    QList<qint64> lineStartIndices_{0};
    std::optional<quint64> timerTask_;
    double sessionStartTime_ = 0;
    qint64 correctCharCount_ = 0;
    qint64 totalTypedCount_ = 0;
    qint64 cumulativeCorrect_ = 0;
    qint64 backspaceCount_ = 0;
    qint64 perSecondAllChars_ = 0;
    qint64 perSecondErrors_ = 0;
    CharacterCounts perSecondErrorChars_;
    CharacterCounts errorsByCharacter_;
    CharacterCounts correctByCharacter_;
    Timings letterTimings_;
    CharacterCounts bigramCorrect_;
    CharacterCounts bigramTotal_;
    Timings bigramTimings_;
    std::optional<QString> previousExpectedChar_;
    QList<double> wpmHistory_;
    QList<double> rawHistory_;
    QList<qint64> errorHistory_;
    QList<CharacterCounts> errorsByCharacterHistory_;
    qint64 errorCount_ = 0;
    bool asyncAppendInFlight_ = false;

    quint64 loadGeneration_ = 0;
    bool lastCursorMoveAnimated_ = false;
    // Last, so it goes first: the refill.
    Jobs jobs_;
};

}  // namespace tavlo
