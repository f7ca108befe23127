#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace tavlo {

struct PracticeBest;
struct SessionResult;

// Consecutive wrong keystrokes that each typed the character expected next.
struct CascadeDetector {
    qint64 count = 0;

    bool operator==(const CascadeDetector&) const = default;
};

// Keystroke counts of the running learn session. A default-made tracker is
// the empty one; a session start sets `startTime` and `weakLetters`.
struct SessionTracker {
    struct Counts {
        qint64 correct = 0;
        qint64 total = 0;

        bool operator==(const Counts&) const = default;
    };

    QMap<QString, Counts> letterStats;  // by the lower-case expected letter
    QMap<QString, Counts> bigramStats;
    qint64 keystrokeCount = 0;
    qint64 correctCount = 0;
    double startTime = 0;          // absolute seconds
    double lastKeystrokeTime = 0;  // 0 before the first keystroke
    std::optional<QString> previousExpectedChar;
    CascadeDetector cascade;
    qint64 targetCount = 0;
    qint64 targetCorrect = 0;
    QSet<QString> weakLetters;
    QStringList practiceDrillLetters;

    bool operator==(const SessionTracker&) const = default;
};

// What the last unlock opened; equal only when variant and payload are equal.
class LearnUnlockKind {
public:
    struct Letters {
        qint64 stageNumber = 0;  // stage index + 1, as the user counts
        QStringList newLetters;  // in curriculum order
        bool operator==(const Letters&) const = default;
    };
    struct AdvancedPhase {
        QString name;  // localized phase name
        bool operator==(const AdvancedPhase&) const = default;
    };
    struct FinalTest {
        bool operator==(const FinalTest&) const = default;
    };

    static LearnUnlockKind letters(qint64 stageNumber, const QStringList& newLetters)
    {
        return LearnUnlockKind(Letters{stageNumber, newLetters});
    }
    static LearnUnlockKind advancedPhase(const QString& name) { return LearnUnlockKind(AdvancedPhase{name}); }
    static LearnUnlockKind finalTest() { return LearnUnlockKind(FinalTest{}); }

    const Letters* asLetters() const { return std::get_if<Letters>(&value_); }
    const AdvancedPhase* asAdvancedPhase() const { return std::get_if<AdvancedPhase>(&value_); }
    bool isFinalTest() const { return std::holds_alternative<FinalTest>(value_); }

    bool operator==(const LearnUnlockKind&) const = default;

private:
    using Value = std::variant<Letters, AdvancedPhase, FinalTest>;
    explicit LearnUnlockKind(Value value) : value_(std::move(value)) {}
    Value value_;
};

// A session against the previous one of its stage and the bests so far; an
// absent value means no comparison was possible.
struct LearnSessionDelta {
    // Every value absent.
    LearnSessionDelta() = default;
    // A practice session against its configuration's bests and previous
    // session (learn/LearnSessionDelta.cpp): a value only where the previous
    // figure or the best exists; a best counts when this session beat it.
    LearnSessionDelta(const SessionResult& result, const PracticeBest& best);

    std::optional<qint64> wpm;
    std::optional<qint64> typos;
    std::optional<double> accuracy;
    std::optional<qint64> typed;
    std::optional<qint64> correct;
    std::optional<qint64> incorrect;  // always equal to typos
    std::optional<qint64> pbWpm;
    std::optional<double> pbAcc;
    std::optional<qint64> pbTypos;

    bool isEmpty() const
    {
        return !wpm && !typos && !accuracy && !typed && !correct && !incorrect && !pbWpm && !pbAcc && !pbTypos;
    }
    bool operator==(const LearnSessionDelta&) const = default;
};

}  // namespace tavlo
