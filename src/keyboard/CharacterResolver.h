#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace tavlo {

struct LogicalKeyboardLayout;

// Turns characters into keystrokes of one logical layout and keystrokes into
// characters. An instance is built in one pass from a layout and never
// changes afterwards; copy it freely and read it from any thread. The static
// tables depend on no layout; each is built once, on first use from any
// thread, and is read-only afterwards.
//
// Characters are QStrings holding one grapheme cluster. The maps are keyed in
// NFC: look characters up in NFC (reverseEntry() and the static tables
// normalize for you; the typing engine's text already is NFC).
class CharacterResolver {
public:
    // What one key types, by modifier state. Held as the layout gave it,
    // except that an absent `shifted` is `normal` upper-cased (ß gives SS).
    struct KeyInfo {
        QString normal;
        QString shifted;
        std::optional<QString> option;
        std::optional<QString> optionShift;

        friend bool operator==(const KeyInfo&, const KeyInfo&) = default;
    };

    // One way to type a character: the key and its modifiers, after the dead
    // key (with its own modifiers) when `deadKeyCode` is set. A direct stroke
    // has no dead key and both dead-key flags false.
    struct ReverseInfo {
        quint16 keyCode = 0;
        bool needsShift = false;
        bool needsOption = false;
        std::optional<quint16> deadKeyCode;
        bool deadKeyNeedsShift = false;
        bool deadKeyNeedsOption = false;

        bool isDirect() const { return !deadKeyCode.has_value(); }
        // 0, 1 or 2: how many of needsShift and needsOption are set.
        int modifierCount() const { return int(needsShift) + int(needsOption); }

        friend bool operator==(const ReverseInfo&, const ReverseInfo&) = default;
    };

    // A dead-key character and the (base, composed) pairs it makes, in order;
    // every base and composed character is one precomposed code point.
    struct DeadKeyComposition {
        QString deadKey;
        QList<std::pair<QString, QString>> pairs;
    };

    static constexpr quint16 kSpaceKeyCode = 49;
    static constexpr quint16 kReturnKeyCode = 36;
    // The key beside the left Shift, which only Tall (ISO) keyboards have.
    static constexpr quint16 kIsoOnlyKeyCode = 10;

    // Builds the maps; cannot fail. Whatever the layout says, key 49 types a
    // space and key 36 a line feed, and the space, U+00A0, U+202F and the line
    // feed resolve to those keys without modifiers, so an empty layout still
    // gives those four characters.
    //
    // How the reverse map chooses among several strokes for one character:
    // - fewer modifiers win; between equally easy strokes the first one met
    //   stays, unless its key's unshifted output does not fold
    //   (text::foldCaseAndDiacritics) to the character and a later key's
    //   does;
    // - members of one equivalence set missing a stroke, or with a harder
    //   one, take the easiest stroke of any member (a no-break space typed
    //   with Option is shown on the plain space bar);
    // - a character no key types directly gets "dead key, then base key" when
    //   its base has a stroke and one of the layout's dead keys composes it;
    //   a direct stroke always wins over such a sequence;
    // - every dead-key character the layout produces is typed by its dead
    //   key and then the space bar (keyCode 49, no modifiers, deadKeyCode and
    //   its flags from the dead key's stroke): the key that outputs it acts
    //   as a dead key, so it never types the character directly.
    // Where several dead keys compose one character, deadKeyCompositions()
    // order decides (U+007E before U+02DC).
    explicit CharacterResolver(const LogicalKeyboardLayout& layout);

    // Key code → what the key types. Holds every key code of the layout (a
    // later mapping of a code wins) plus 49 and 36.
    const QHash<quint16, KeyInfo>& forwardMap() const { return forwardMap_; }
    // Character (NFC) → how to type it. Every character any key outputs is
    // in it, and so are the equivalents and the dead-key compositions above.
    // Its keys are the layout's typeable characters: callers use it as the
    // set for filterTypeableWords and to ask whether a layout covers a text.
    const QHash<QString, ReverseInfo>& reverseMap() const { return reverseMap_; }
    // The keys of reverseMap() as a set, made once for the text generators.
    const QSet<QString>& typeableCharacters() const { return typeable_; }
    // The dead-key characters (of deadKeyCompositions()) that any output of
    // the layout holds; each turns the key that outputs it into a dead key.
    const QSet<QString>& deadKeyChars() const { return deadKeyChars_; }

    // reverseMap() entry of a character in any normalization form, or null.
    const ReverseInfo* reverseEntry(const QString& character) const;

    // The eleven dead-key characters and their compositions. Built once.
    static const QList<DeadKeyComposition>& deadKeyCompositions();

    // The character a pending dead key and the next key's output make: the
    // composition of the first pair whose base equals `typed`; the dead
    // character itself when `typed` is a single space; none otherwise (a
    // `deadKey` that is no dead-key character, `typed` of several
    // characters, a base the dead key does not compose).
    static std::optional<QString> composeDeadKey(const QString& deadKey, const QString& typed);

    // Drops from a practice text the parts holding a character outside
    // `typeable` (NFC characters, as in reverseMap()). A text holding U+200B
    // is cut at each "U+200B space" pair and keeps the pieces whose every
    // character is a space or typeable, joined by the same pair. Any other
    // text is cut at every single space, empty pieces included, so runs of
    // spaces survive; a piece stays when each of its characters is typeable
    // (an empty one always does), joined by single spaces. Order is kept.
    static QString filterTypeableWords(const QString& text, const QSet<QString>& typeable);
    // The same, with the keys of a reverse map as the typeable set.
    static QString filterTypeableWords(const QString& text, const QHash<QString, ReverseInfo>& typeable);

    // Apostrophes, double quotation marks, dashes, spaces: four disjoint sets.
    static const QList<QSet<QString>>& equivalenceSets();

    // Every member of every set, mapped to its own set.
    static const QHash<QString, QSet<QString>>& equivalenceMap();

    // The set a character belongs to, or nullptr when it is in none.
    static const QSet<QString>* equivalenceSet(const QString& character);

    // The plain ASCII character a typographic one may be typed as.
    static std::optional<QString> asciiEquivalent(const QString& character);

private:
    struct Stroke {
        quint16 keyCode = 0;
        bool shift = false;
        bool option = false;
    };

    void addStrokes(const QString& output, Stroke stroke, const QString& label);
    void addEquivalentStrokes();
    void addDeadKeySequences(const LogicalKeyboardLayout& layout);

    QHash<quint16, KeyInfo> forwardMap_;
    QHash<QString, ReverseInfo> reverseMap_;
    QSet<QString> typeable_;
    QSet<QString> deadKeyChars_;
    // The layout serves Wide keyboards too, which lack kIsoOnlyKeyCode.
    bool isoKeyOptional_ = false;
};

}  // namespace tavlo
