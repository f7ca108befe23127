#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

namespace tavlo {

// The learn state one request for learn text is made from, taken by the
// learn engine when it prepares a chunk. A plain value: the generator works
// from these fields, not from the engine's state of the moment. Characters
// are QStrings holding one grapheme cluster in NFC.
struct LearnGenerationContext {
    qint64 groupIndex = 0;          // stage index of the track: 0-10 letter groups, 11-15 phases
    QSet<QString> unlockedLetters;  // may hold the space
    bool isAdvancedPhase = false;   // stage 11 to 15
    bool isGraduationTest = false;  // the final test is running
    QSet<QString> weakLetters;      // chosen when the learn session started
    QSet<QString> watchLetters;     // letters whose mastery record is still watched

    friend bool operator==(const LearnGenerationContext&, const LearnGenerationContext&) = default;
};

}  // namespace tavlo
