#pragma once

#include "keyboard/PhysicalKeySet.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tavlo {

// The home-keys page's key sets, key names and captions, apart from its
// widgets. Pure; the texts are looked up in the interface language of the
// moment.
namespace OnboardingHomeCaptions {

// One piece of a caption line: a word, a key chip, or punctuation that
// follows the piece before it with no gap.
struct CaptionToken {
    enum class Kind { word, key, punct };
    Kind kind = Kind::word;
    QString text;
    friend bool operator==(const CaptionToken&, const CaptionToken&) = default;
};
using CaptionLine = QList<CaptionToken>;
using Caption = QList<CaptionLine>;

// F and J, lit before the reveal.
const QSet<quint16>& bumpKeyCodes();
// A S D F, J K L ; and the space bar, lit once the hands rest.
const QSet<quint16>& restingKeyCodes();
const QList<quint16>& leftHomeKeyCodes();   // A S D F
const QList<quint16>& rightHomeKeyCodes();  // J K L ;

// The key's `normal` label on the layout: one letter upper-cased, anything
// else as it stands; an empty or missing label gives the fallback name
// (A S D F J K L ;) or "" for other keys.
QString keyName(const KeyLabels& labels, quint16 keyCode);
// Split at U+0020 only, empty pieces dropped; each piece one word.
CaptionLine wordTokens(const QString& text);
// "Feel the little bumps on [F] and [J]." / "That's where your index fingers rest."
Caption anchorCaption(const KeyLabels& labels);
// "Rest your left hand on [A S D F] and your right on [J K L ;]." / "Come back…"
Caption revealedCaption(const KeyLabels& labels);
// Tokens joined by one space except before punctuation; lines joined by one space.
QString captionText(const Caption& caption);

}  // namespace OnboardingHomeCaptions

}  // namespace tavlo
