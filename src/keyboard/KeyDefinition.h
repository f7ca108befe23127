#pragma once

#include "keyboard/Finger.h"

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

namespace tavlo {

// One physical key: where it sits, how wide it is, the platform key code it
// sends and the finger that strikes it. Identified by `id` within one
// physical layout; equality and hash take all nine fields.
struct KeyDefinition {
    QString id;           // "grave", "q", "lshift", "return_top", …
    quint16 keyCode = 0;  // platform virtual key code; 36 twice on ISO
    int row = 0;          // 0 number row … 4 bottom row
    int col = 0;          // from 0 at the left; keys of one column stack
    double width = 50;    // design points; a plain key is 50
    Finger finger = Finger::leftPinky;
    bool isPrimary = false;     // a character key (the space bar too)
    bool isHalfHeight = false;  // the four arrows
    bool isHidden = false;      // keeps its place but is drawn elsewhere (ISO Return)

    friend bool operator==(const KeyDefinition&, const KeyDefinition&) = default;
};

inline size_t qHash(const KeyDefinition& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.id, key.keyCode, key.row, key.col, key.width, key.finger, key.isPrimary,
                      key.isHalfHeight, key.isHidden);
}

}  // namespace tavlo
