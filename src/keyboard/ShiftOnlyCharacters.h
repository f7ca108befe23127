#pragma once

#include <QSet>
#include <QString>

namespace tavlo {

class KeyboardLayoutDefinition;

// The characters a layout prints only on a shifted key face: every
// non-empty shifted label less every non-empty plain one, in NFC (the form
// the per-character statistics keep). A character plain on one key and
// shifted on another is not among them.
QSet<QString> shiftOnlyCharacters(const KeyboardLayoutDefinition& layout);

}  // namespace tavlo
