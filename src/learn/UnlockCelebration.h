#pragma once

#include "keyboard/KeyboardLayoutDefinition.h"
#include "learn/LearnRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <type_traits>
#include <variant>

namespace tavlo {

class LearnEngine;

// What one unlock celebration shows: the engine's unlock, the keys of the
// opened stage and those opened before it, and the keyboard to draw them on.
struct UnlockCelebration {
    QUuid id;  // new for every celebration
    QString message;
    std::optional<LearnUnlockKind> unlockKind;
    // Stage index + 1 of an opened letter group; none for an advanced phase.
    std::optional<qint64> unlockedStageNumber;
    QStringList newLetters;   // the key labels of the opened stage
    QSet<QString> focusKeys;  // the characters the opened stage drills
    QSet<QString> priorKeys;  // those of every earlier stage, less the focus keys
    KeyboardLayoutDefinition layout;

    bool operator==(const UnlockCelebration&) const = default;

    // The engine's unlock after an evaluation opened a stage: its message and
    // kind, and the keys of its current stage (the opened one). GUI thread.
    static UnlockCelebration fromEngine(const LearnEngine& engine, const KeyboardLayoutDefinition& layout);
};

// The texts of a celebration, chosen by what it opened. Every text is
// looked up in the interface language at each call.
class UnlockPresentation {
public:
    struct Stage {
        qint64 number = 0;
        bool operator==(const Stage&) const = default;
    };
    struct Letters {
        std::optional<QString> list;  // the new letters joined with ", "
        bool operator==(const Letters&) const = default;
    };
    struct Phase {
        QString name;
        bool operator==(const Phase&) const = default;
    };
    struct Generic {
        QString message;
        bool operator==(const Generic&) const = default;
    };
    struct FinalTest {
        bool operator==(const FinalTest&) const = default;
    };
    using Value = std::variant<Stage, Letters, Phase, Generic, FinalTest>;

    template <typename Case>
    requires(
        std::is_same_v<
            Case,
            Stage> || std::is_same_v<Case, Letters> || std::is_same_v<Case, Phase> || std::is_same_v<Case, Generic> || std::is_same_v<Case, FinalTest>)
        UnlockPresentation(Case value)
        : value_(std::move(value))
    {
    }

    // A letter group with its stage number is a `Stage`, one without a
    // `Letters`; a phase a `Phase`; no kind `Generic`; the final test
    // `FinalTest`.
    static UnlockPresentation of(const UnlockCelebration& celebration);
    // The same choice from an unlock's parts (a learn results context).
    static UnlockPresentation of(const std::optional<LearnUnlockKind>& kind, std::optional<qint64> unlockedStageNumber,
                                 const QString& message);

    const Value& value() const { return value_; }

    QString headline() const;
    // Empty for a stage.
    QString subtitle() const;
    // What a screen reader says; `message` is the celebration's.
    QString accessibilityAnnouncement(const QString& message) const;

    bool operator==(const UnlockPresentation&) const = default;

private:
    Value value_;
};

}  // namespace tavlo
