#pragma once

#include "engine/TypingSessionViewModel.h"

#include <QString>

namespace tavlo::test {

// The states of the first `count` characters, one letter each: 'c' correct,
// 'x' error, '^' current, '.' pending.
inline QString typedStates(const TypingSessionViewModel& engine, qsizetype count)
{
    QString out;
    for (const TypingCharacter& c : engine.characters().first(count)) {
        switch (c.state) {
        case CharacterState::pending:
            out += u'.';
            break;
        case CharacterState::correct:
            out += u'c';
            break;
        case CharacterState::error:
            out += u'x';
            break;
        case CharacterState::current:
            out += u'^';
            break;
        }
    }
    return out;
}

}  // namespace tavlo::test
