/*
 * Gathers a layout's plain and shifted labels into two sets and returns their difference.
 */
#include "keyboard/ShiftOnlyCharacters.h"

#include "keyboard/KeyboardLayoutDefinition.h"
#include "model/Unicode.h"

namespace tavlo {

QSet<QString> shiftOnlyCharacters(const KeyboardLayoutDefinition& layout)
{
    QSet<QString> normal;
    QSet<QString> shifted;
    for (const KeyLabel& label : layout.labels()) {
        if (!label.normal.isEmpty())
            normal.insert(text::nfc(label.normal));
        if (!label.shifted.isEmpty())
            shifted.insert(text::nfc(label.shifted));
    }
    // Has to wait for the whole loop, since a later key may print the character plain.
    shifted.subtract(normal);
    return shifted;
}

}  // namespace tavlo
