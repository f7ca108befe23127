#pragma once

#include <QString>
#include <QtGlobal>

namespace tavlo {

// Where a character of the typing text stands relative to the cursor.
enum class CharacterState { pending, correct, error, current };

// One character of a typing text: a QString holding one grapheme cluster.
struct TypingCharacter {
    // Identity within the loaded text (0 for the first character after a
    // load); views key their cells by it.
    qint64 id = 0;
    QString character;
    CharacterState state = CharacterState::pending;
    // Ends a quotation: drawn in an accent colour while not yet typed.
    bool isQuoteSeparator = false;
    // Leading part of a word: drawn in the bold face when one is given.
    bool isLeadBold = false;

    friend bool operator==(const TypingCharacter&, const TypingCharacter&) = default;
};

}  // namespace tavlo
