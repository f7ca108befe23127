/*
 * Derives from a keyboard layout the strokes that type each character, and uses the same tables to
 * compose accents and filter texts. The constructor records direct strokes key by key, sets the
 * space and return keys, shares strokes among equivalent characters, adds dead-key sequences and
 * finally copies the reverse map's keys into a set. Later steps read or overwrite what earlier
 * ones left in the reverse map, so their order decides which stroke wins. Outputs are split into
 * grapheme clusters and brought to NFC before they become keys, so differently encoded forms of a
 * character meet in one entry.
 */
#include "keyboard/CharacterResolver.h"

#include "keyboard/LogicalKeyboardLayout.h"
#include "model/Unicode.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <array>

namespace tavlo {

namespace {

QString scalar(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Every table entry is a single scalar that NFC leaves alone, so an input
// needs normalizing only when it is not plain ASCII.
QString lookupKey(const QString& character)
{
    for (QChar c : character) {
        if (c.unicode() >= 0x80)
            return text::nfc(character);
    }
    return character;
}

// The equivalence sets with their members in a fixed order, so that the
// resolver's choice among equally easy members never depends on hashing.
const QList<QStringList>& orderedEquivalenceSets()
{
    // The order settles ties only: addEquivalentStrokes() takes the first member among those with
    // the fewest modifiers.
    static const QList<QStringList> sets = {
        {scalar(0x2019), scalar(0x2018), scalar(0x02BC), scalar(0x0027)},
        {scalar(0x201C), scalar(0x201D), scalar(0x0022)},
        {scalar(0x2014), scalar(0x2013), scalar(0x002D)},
        {scalar(0x202F), scalar(0x00A0), scalar(0x0020)},
    };
    return sets;
}

// Index of each dead-key character in deadKeyCompositions().
const QHash<QString, qsizetype>& deadKeyIndex()
{
    // The value is a row number of the table, which addDeadKeySequences() also uses as the index
    // of its strokes.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> m;
        const auto& table = CharacterResolver::deadKeyCompositions();
        for (qsizetype i = 0; i < table.size(); ++i)
            m.insert(table[i].deadKey, i);
        return m;
    }();
    return index;
}

// Tries the character as given before normalizing it; the second search catches canonical
// variants, such as U+1FFD, which NFC turns into U+00B4. A miss is the end iterator of the one
// static index, so callers can compare the result with deadKeyIndex().constEnd().
const QHash<QString, qsizetype>::const_iterator findDeadKey(const QString& character)
{
    const auto& index = deadKeyIndex();
    const auto it = index.constFind(character);
    return it != index.constEnd() ? it : index.constFind(lookupKey(character));
}

CharacterResolver::ReverseInfo directStroke(quint16 keyCode, bool shift, bool option)
{
    CharacterResolver::ReverseInfo info;
    info.keyCode = keyCode;
    info.needsShift = shift;
    info.needsOption = option;
    return info;
}

// Serves the forward map, the reverse map and the dead-key search, so an absent shifted output is
// filled in alike for all three.
QString shiftedOutput(const LogicalKeyboardLayout::KeyMapping& mapping)
{
    return mapping.shifted ? *mapping.shifted : mapping.normal.toUpper();
}

// Calls `visit` with each grapheme cluster of `output`, in NFC.
template <typename Visit>
void forEachCharacter(const QString& output, Visit&& visit)
{
    // Without a visit, a key that types nothing adds no stroke, and an empty piece counts as
    // typeable in allTypeable().
    if (output.isEmpty())
        return;
    // Most outputs are one code unit, which is one character.
    if (output.size() == 1 && !output.front().isSurrogate()) {
        // The visitor's answer does not matter here, as no further character follows.
        visit(lookupKey(output));
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, output);
    qsizetype start = 0;
    // The finder starts at position 0, so each boundary closes the cluster begun at `start`: "SS"
    // gives S twice, while e followed by U+0301 gives a single é. A visitor that returns false
    // ends the walk.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (!visit(lookupKey(output.mid(start, end - start))))
            return;
        start = end;
    }
}

template <typename Typeable>
bool allTypeable(const QString& piece, const Typeable& typeable, bool spacesAllowed)
{
    // Doubles as the visitor's return value, so the walk stops at the first character that fails
    // and the failure is what remains.
    bool all = true;
    forEachCharacter(piece, [&](const QString& c) {
        all = (spacesAllowed && c == QLatin1String(" ")) || typeable.contains(c);
        return all;
    });
    return all;
}

// A single U+200B anywhere selects the pair as separator; plain spaces then lie inside the pieces
// and pass without being in `typeable`. In other text, with only a and b typeable, "a é b" becomes
// "a b".
template <typename Typeable>
QString filterWords(const QString& text, const Typeable& typeable)
{
    const QChar marker(0x200B);
    const bool quotes = text.contains(marker);
    const QString separator = quotes ? QString(marker) + QLatin1Char(' ') : QStringLiteral(" ");
    QStringList kept;
    for (const QString& piece : text.split(separator, Qt::KeepEmptyParts)) {
        if (allTypeable(piece, typeable, quotes))
            kept.append(piece);
    }
    return kept.join(separator);
}

}  // namespace

CharacterResolver::CharacterResolver(const LogicalKeyboardLayout& layout)
{
    // The two extra places are for the space and return keys set below.
    forwardMap_.reserve(layout.keys.size() + 2);
    // Four outputs a key, plus equivalents and compositions: no rehash.
    reverseMap_.reserve(layout.keys.size() * 6 + 16);
    isoKeyOptional_ = layout.compatiblePhysical.contains(QStringLiteral("ansi"));
    for (const auto& mapping : layout.keys) {
        const QString shifted = shiftedOutput(mapping);
        // Must come before the strokes: addStrokes() looks here for the unshifted output of the
        // key that already holds a character.
        forwardMap_.insert(mapping.keyCode, KeyInfo{mapping.normal, shifted, mapping.option, mapping.optionShift});
        addStrokes(mapping.normal, {mapping.keyCode, false, false}, mapping.normal);
        addStrokes(shifted, {mapping.keyCode, true, false}, mapping.normal);
        if (mapping.option)
            addStrokes(*mapping.option, {mapping.keyCode, false, true}, mapping.normal);
        if (mapping.optionShift)
            addStrokes(*mapping.optionShift, {mapping.keyCode, true, true}, mapping.normal);
    }

    const QString space(QLatin1Char(' '));
    const QString lineFeed(QLatin1Char('\n'));
    // insert() replaces, so these entries override whatever the layout gave codes 49 and 36, and
    // the space and line feed leave any other key that types them. This has to precede
    // addEquivalentStrokes(), which passes the plain space stroke on to the no-break spaces.
    forwardMap_.insert(kSpaceKeyCode, KeyInfo{space, space, std::nullopt, std::nullopt});
    forwardMap_.insert(kReturnKeyCode, KeyInfo{lineFeed, lineFeed, std::nullopt, std::nullopt});
    reverseMap_.insert(space, directStroke(kSpaceKeyCode, false, false));
    reverseMap_.insert(lineFeed, directStroke(kReturnKeyCode, false, false));

    addEquivalentStrokes();
    addDeadKeySequences(layout);
    // Taken last, because the calls above still add characters to the reverse map.
    typeable_ = QSet<QString>(reverseMap_.keyBegin(), reverseMap_.keyEnd());
}

// Offers one stroke for every character of an output and keeps the better of it and the one on
// record. `label` is the key's unshifted output whichever modifiers the stroke has; only the final
// tie-break uses it.
void CharacterResolver::addStrokes(const QString& output, Stroke stroke, const QString& label)
{
    const ReverseInfo candidate = directStroke(stroke.keyCode, stroke.shift, stroke.option);
    forEachCharacter(output, [&](const QString& c) {
        const auto it = reverseMap_.find(c);
        if (it == reverseMap_.end()) {
            reverseMap_.insert(c, candidate);
            return true;
        }
        ReverseInfo& existing = it.value();
        if (!existing.isDirect())
            return true;
        // A character another key types is guided there, never to a key a
        // Wide keyboard lacks ("<" is Shift and comma on US, whatever the
        // Tall keyboard's extra key types).
        if (isoKeyOptional_ && (existing.keyCode == kIsoOnlyKeyCode) != (stroke.keyCode == kIsoOnlyKeyCode)) {
            // Exactly one of the two strokes is on key 10, and it loses whatever the modifiers:
            // plain key 10 gives way even to Shift with another key. If the recorded stroke is the
            // other key's, the candidate is dropped.
            if (existing.keyCode == kIsoOnlyKeyCode)
                existing = candidate;
            return true;
        }
        // Counts decide before labels do: a plain stroke (0) beats an Option stroke (1) whichever
        // key comes first in the layout.
        if (existing.modifierCount() < candidate.modifierCount())
            return true;
        if (candidate.modifierCount() < existing.modifierCount()) {
            existing = candidate;
            return true;
        }
        // Equally easy: prefer the key whose unshifted legend is the
        // character, so "S" stays on the S key rather than on ß's "SS".
        const QString folded = text::foldCaseAndDiacritics(c);
        // Folding lets one label stand for both cases of a letter, so the key labelled "s" matches
        // "S". If neither label matches, the stroke met first stays.
        const QString existingLabel = forwardMap_.value(existing.keyCode).normal;
        if (text::foldCaseAndDiacritics(existingLabel) == folded)
            return true;
        if (text::foldCaseAndDiacritics(label) == folded)
            existing = candidate;
        return true;
    });
}

void CharacterResolver::addEquivalentStrokes()
{
    for (const QStringList& members : orderedEquivalenceSets()) {
        // A copy rather than a pointer into the map, since the inserts below may rehash it.
        std::optional<ReverseInfo> best;
        for (const QString& member : members) {
            const auto it = reverseMap_.constFind(member);
            // The strict comparison leaves a tie with the earlier member. If U+2019 needs Option
            // and Shift but U+0027 no modifier, 0 against 2 makes the latter's stroke the best.
            if (it != reverseMap_.constEnd() && it->isDirect()
                && (!best || it->modifierCount() < best->modifierCount()))
                best = *it;
        }
        // No member has a direct stroke, so there is nothing to share and the set adds no entries.
        if (!best)
            continue;
        // Missing or harder members take the best stroke; a member with equally few modifiers
        // keeps its own key.
        for (const QString& member : members) {
            const auto it = reverseMap_.find(member);
            if (it == reverseMap_.end())
                reverseMap_.insert(member, *best);
            else if (it->isDirect() && it->modifierCount() > best->modifierCount())
                *it = *best;
        }
    }
}

// Works in three passes: find a stroke for each dead key, build the sequences of the composed
// characters, then replace the entries of the dead-key characters themselves.
void CharacterResolver::addDeadKeySequences(const LogicalKeyboardLayout& layout)
{
    const auto& table = deadKeyCompositions();
    // One slot for each row of the table, under the same index. The size is fixed and checked only
    // where assertions are enabled, so a new table row needs this number raised too.
    std::array<std::optional<Stroke>, 11> strokes;
    Q_ASSERT(qsizetype(strokes.size()) == table.size());

    // Plain and Shift strokes pass true for `replaces` and overwrite the slot, so the last one met
    // wins; an Option stroke only fills an empty slot. The visitor always returns true, so every
    // character of a longer output is examined.
    const auto findIn = [&](const QString& output, Stroke stroke, bool replaces) {
        forEachCharacter(output, [&](const QString& c) {
            const auto found = findDeadKey(c);
            if (found == deadKeyIndex().constEnd())
                return true;
            deadKeyChars_.insert(found.key());
            std::optional<Stroke>& recorded = strokes[size_t(found.value())];
            if (replaces || !recorded)
                recorded = stroke;
            return true;
        });
    };
    for (const auto& mapping : layout.keys) {
        findIn(mapping.normal, {mapping.keyCode, false, false}, true);
        findIn(shiftedOutput(mapping), {mapping.keyCode, true, false}, true);
        if (mapping.option)
            findIn(*mapping.option, {mapping.keyCode, false, true}, false);
        if (mapping.optionShift)
            findIn(*mapping.optionShift, {mapping.keyCode, true, true}, false);
    }

    for (size_t i = 0; i < strokes.size(); ++i) {
        if (!strokes[i])
            continue;
        const Stroke dead = *strokes[i];
        for (const auto& [base, composed] : table[qsizetype(i)].pairs) {
            // Keeps a direct stroke, and also a sequence from an earlier row: U+005E stands before
            // U+02C6, so it supplies â when the layout has both.
            if (reverseMap_.contains(composed))
                continue;
            // The base needs a stroke of its own: a layout with Latin letters only gets ë from
            // U+00A8 but not ϊ.
            const auto baseEntry = reverseMap_.constFind(base);
            if (baseEntry == reverseMap_.constEnd())
                continue;
            // The modifiers of the two strokes stay apart: with E on Shift and an unmodified dead
            // key, É has needsShift true and deadKeyNeedsShift false.
            reverseMap_.insert(composed, ReverseInfo{baseEntry->keyCode, baseEntry->needsShift, baseEntry->needsOption,
                                                     dead.keyCode, dead.shift, dead.option});
        }
    }

    // A key that outputs a dead-key character acts as a dead key, so the
    // character itself is typed as "dead key, then space".
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (!strokes[i])
            continue;
        const Stroke dead = *strokes[i];
        // insert() overwrites the direct stroke from addStrokes(). If key 33 types U+005E without
        // modifiers, the entry becomes key 49 with deadKeyCode 33 and all four flags false.
        reverseMap_.insert(table[qsizetype(i)].deadKey,
                           ReverseInfo{kSpaceKeyCode, false, false, dead.keyCode, dead.shift, dead.option});
    }
}

const CharacterResolver::ReverseInfo* CharacterResolver::reverseEntry(const QString& character) const
{
    auto it = reverseMap_.constFind(character);
    if (it == reverseMap_.constEnd()) {
        // Normalizes only after a miss, and gives up if that changes nothing, as a second search
        // would fail the same way. The pointer returned leads into reverseMap_, so it must not
        // outlive the resolver.
        const QString normalized = lookupKey(character);
        if (normalized == character)
            return nullptr;
        it = reverseMap_.constFind(normalized);
    }
    return it == reverseMap_.constEnd() ? nullptr : &it.value();
}

const QList<CharacterResolver::DeadKeyComposition>& CharacterResolver::deadKeyCompositions()
{
    static const QList<DeadKeyComposition> table = [] {
        // Dead key, then its pairs as alternating base and composed code points.
        const struct {
            // Row order has meaning: it is the index used by deadKeyIndex() and the priority when
            // several dead keys compose one character.
            char16_t deadKey;
            const char16_t* pairs;
        } rows[] = {
            {0x00B4, u"a\u00E1e\u00E9i\u00EDo\u00F3u\u00FAy\u00FDA\u00C1E\u00C9I\u00CDO\u00D3U\u00DAY\u00DD"
                     u"c\u0107C\u0106n\u0144N\u0143s\u015BS\u015Az\u017AZ\u0179r\u0155R\u0154l\u013AL\u0139"},
            {0x0060, u"a\u00E0e\u00E8i\u00ECo\u00F2u\u00F9A\u00C0E\u00C8I\u00CCO\u00D2U\u00D9"},
            {0x005E, u"a\u00E2e\u00EAi\u00EEo\u00F4u\u00FBA\u00C2E\u00CAI\u00CEO\u00D4U\u00DB"},
            {0x00A8, u"a\u00E4e\u00EBi\u00EFo\u00F6u\u00FCy\u00FFA\u00C4E\u00CBI\u00CFO\u00D6U\u00DC"
                     u"\u03B9\u03CA\u03C5\u03CB\u0399\u03AA\u03A5\u03AB"},
            {0x007E, u"a\u00E3n\u00F1o\u00F5A\u00C3N\u00D1O\u00D5"},
            {0x02DC, u"a\u00E3n\u00F1o\u00F5A\u00C3N\u00D1O\u00D5"},
            {0x02C6, u"a\u00E2e\u00EAi\u00EEo\u00F4u\u00FBA\u00C2E\u00CAI\u00CEO\u00D4U\u00DB"},
            {0x02C7, u"c\u010DC\u010Cs\u0161S\u0160z\u017EZ\u017Dr\u0159R\u0158d\u010FD\u010E"
                     u"t\u0165T\u0164n\u0148N\u0147e\u011BE\u011A"},
            {0x00B8, u"c\u00E7C\u00C7s\u015FS\u015Et\u0163T\u0162"},
            {0x0384, u"\u03B1\u03AC\u03B5\u03AD\u03B7\u03AE\u03B9\u03AF\u03BF\u03CC\u03C5\u03CD\u03C9\u03CE"
                     u"\u0391\u0386\u0395\u0388\u0397\u0389\u0399\u038A\u039F\u038C\u03A5\u038E\u03A9\u038F"},
            {0x0385, u"\u03B9\u0390\u03C5\u03B0"},
        };
        QList<DeadKeyComposition> out;
        for (const auto& row : rows) {
            DeadKeyComposition entry{QString(QChar(row.deadKey)), {}};
            const QString pairs = QString::fromUtf16(row.pairs);
            // Steps over two UTF-16 units at a time, so bases and composed characters must each
            // fit in one: "aáeé" gives (a, á) and (e, é).
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
                entry.pairs.append({QString(pairs[i]), QString(pairs[i + 1])});
            out.append(entry);
        }
        return out;
    }();
    return table;
}

// Consults the static table alone, whatever the layout. With U+00A8, "u" gives ü and "k" gives
// none. `typed` is compared as it stands, without normalization.
std::optional<QString> CharacterResolver::composeDeadKey(const QString& deadKey, const QString& typed)
{
    const auto found = findDeadKey(deadKey);
    if (found == deadKeyIndex().constEnd())
        return std::nullopt;
    const DeadKeyComposition& entry = deadKeyCompositions()[found.value()];
    // Dead key then space gives the accent itself, as desktop layouts do.
    if (typed == QLatin1String(" "))
        return entry.deadKey;
    // Every base is a single code point, so comparing with it also rejects
    // outputs of several characters.
    for (const auto& [base, composed] : entry.pairs) {
        if (base == typed)
            return composed;
    }
    return std::nullopt;
}

// Both overloads run one template, which asks the container only for contains(), so a reverse map
// serves without first being turned into a set.
QString CharacterResolver::filterTypeableWords(const QString& text, const QSet<QString>& typeable)
{
    return filterWords(text, typeable);
}

QString CharacterResolver::filterTypeableWords(const QString& text, const QHash<QString, ReverseInfo>& typeable)
{
    return filterWords(text, typeable);
}

const QList<QSet<QString>>& CharacterResolver::equivalenceSets()
{
    // Built from the ordered lists, so both forms hold the same members; the order is lost here,
    // which membership tests do not need.
    static const QList<QSet<QString>> sets = [] {
        QList<QSet<QString>> out;
        for (const QStringList& members : orderedEquivalenceSets())
            out.append(QSet<QString>(members.begin(), members.end()));
        return out;
    }();
    return sets;
}

const QHash<QString, QSet<QString>>& CharacterResolver::equivalenceMap()
{
    static const QHash<QString, QSet<QString>> map = [] {
        QHash<QString, QSet<QString>> m;
        for (const QSet<QString>& set : equivalenceSets()) {
            // No character belongs to two sets, so no insert replaces an earlier entry.
            for (const QString& member : set)
                m.insert(member, set);
        }
        return m;
    }();
    return map;
}

// The pointer leads into a static map that is never changed after it is built, so callers may keep
// it while the program runs.
const QSet<QString>* CharacterResolver::equivalenceSet(const QString& character)
{
    const auto& map = equivalenceMap();
    const auto it = map.constFind(lookupKey(character));
    return it == map.constEnd() ? nullptr : &it.value();
}

std::optional<QString> CharacterResolver::asciiEquivalent(const QString& character)
{
    // Keyed by typographic characters only: a plain hyphen shares a set with the dashes but gives
    // none here.
    static const QHash<QString, QString> table = {
        {scalar(0x2014), scalar(0x002D)}, {scalar(0x2013), scalar(0x002D)}, {scalar(0x2018), scalar(0x0027)},
        {scalar(0x2019), scalar(0x0027)}, {scalar(0x201C), scalar(0x0022)}, {scalar(0x201D), scalar(0x0022)},
        {scalar(0x202F), scalar(0x0020)}, {scalar(0x00A0), scalar(0x0020)},
    };
    const auto it = table.constFind(lookupKey(character));
    if (it == table.constEnd())
        return std::nullopt;
    return it.value();
}

}  // namespace tavlo
