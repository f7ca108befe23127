#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// Where the key input records keystrokes for the learn course: every
// keystroke of a learn session, and in practice with Smart Drill the
// expected letters' practice mastery. Implemented by the learn engine.
class LearnKeystrokeRecorder {
public:
    virtual ~LearnKeystrokeRecorder() = default;
    virtual void recordKeystroke(const QString& expected, const QString& typed, bool correct,
                                 const std::optional<QString>& next) = 0;
    virtual void recordPracticeKeystroke(const QString& expected, bool correct) = 0;
};

}  // namespace tavlo
