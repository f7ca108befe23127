/*
 * Maps stage indexes and stored ids of the learn course to phases, and answers per-language
 * questions about letters, signs, names and versions. The constant rows of space-separated
 * characters are parsed once, on first use, into shared tables that stay unchanged for the life of
 * the process. Letter and vowel queries reach those tables through one lookup that falls back to
 * English, while signs, digits and names are chosen by stage number. Stage characters build on the
 * other queries: the capitals stage, for instance, uppercases whatever the eleven letter groups
 * have unlocked.
 */
#include "model/Curriculum.h"

#include "model/SharedValues.h"

#include "model/Unicode.h"
#include "platform/Localized.h"

#include <algorithm>
#include <limits>

namespace tavlo {

// ---------------------------------------------------------------- phases

namespace {

struct AdvancedId {
    CurriculumPhase::AdvancedKind kind;
    const char* id;
};

// Rows must stay in the order of AdvancedKind, because id() uses the kind as an index into this
// array, while fromId() searches it by text. With two rows swapped, a phase would no longer
// survive the trip through its own id.
constexpr AdvancedId kAdvancedIds[] = {
    {CurriculumPhase::AdvancedKind::capitals, "phase_capitals"},
    {CurriculumPhase::AdvancedKind::symbolsBasics, "phase_symbols_basics"},
    {CurriculumPhase::AdvancedKind::symbolsQuotes, "phase_symbols_quotes"},
    {CurriculumPhase::AdvancedKind::symbolsAdvanced, "phase_symbols_advanced"},
    {CurriculumPhase::AdvancedKind::numbers, "phase_numbers"},
    {CurriculumPhase::AdvancedKind::finalTest, "final_test"},
};

const QString kLetterGroupPrefix = QStringLiteral("letter_g");

}  // namespace

CurriculumPhase CurriculumPhase::letterGroup(qint64 group)
{
    CurriculumPhase p;
    p.variant_ = Variant::letterGroup;
    p.group_ = group;
    return p;
}

CurriculumPhase CurriculumPhase::other(const QString& id)
{
    CurriculumPhase p;
    p.variant_ = Variant::other;
    p.otherId_ = id;
    return p;
}

CurriculumPhase CurriculumPhase::advanced(AdvancedKind kind)
{
    CurriculumPhase p;
    p.variant_ = Variant::advanced;
    p.kind_ = kind;
    return p;
}

// Indexes outside 0 to 16 still give a distinct phase: 17 becomes `other` with the id "idx_17" and
// -1 becomes "idx_-1", so no index is lost or folded into a neighbour.
CurriculumPhase CurriculumPhase::init(qint64 index)
{
    // The cast relies on the enumerators following the stage order from 11 on: index 13 gives 13 -
    // 11 = 2, which is symbolsQuotes.
    if (index >= Curriculum::capitalsStage && index <= Curriculum::finalTestStage)
        return advanced(static_cast<AdvancedKind>(index - Curriculum::capitalsStage));
    if (index >= 0 && index < Curriculum::letterGroupCount)
        return letterGroup(index);
    return other(QStringLiteral("idx_") + QString::number(index));
}

// Tries the fixed ids first, then the letter group prefix followed by a number. The number is not
// checked against letterGroupCount, so "letter_g40" gives letterGroup(40). A suffix that does not
// parse falls through to `other`, which keeps the whole text, so id() returns it unchanged.
CurriculumPhase CurriculumPhase::fromId(const QString& id)
{
    for (const auto& entry : kAdvancedIds) {
        if (id == QLatin1String(entry.id))
            return advanced(entry.kind);
    }
    if (id.startsWith(kLetterGroupPrefix)) {
        if (auto n = parseDecimalInteger(QStringView(id).mid(kLetterGroupPrefix.size())))
            return letterGroup(*n);
    }
    return other(id);
}

QString CurriculumPhase::id() const
{
    switch (variant_) {
    case Variant::letterGroup:
        return kLetterGroupPrefix + QString::number(group_);
    case Variant::advanced:
        return QLatin1String(kAdvancedIds[static_cast<int>(kind_)].id);
    case Variant::other:
        break;
    }
    return otherId_;
}

// Compares the variant and then just the one field that variant uses; the remaining fields hold
// defaults and carry no meaning.
bool CurriculumPhase::operator==(const CurriculumPhase& other) const
{
    if (variant_ != other.variant_)
        return false;
    switch (variant_) {
    case Variant::letterGroup:
        return group_ == other.group_;
    case Variant::advanced:
        return kind_ == other.kind_;
    case Variant::other:
        break;
    }
    return otherId_ == other.otherId_;
}

// ---------------------------------------------------------------- tables

namespace Curriculum {
namespace {

// Characters are written space-separated; every letter is one precomposed
// code point. Cyrillic rows use Cyrillic letters throughout, Romanian the
// comma-below ș and ț, Turkish the dotless ı in group 1 and i in group 2.
struct GroupRow {
    // Key of the row in the parsed table, and the code that callers pass as language.
    const char* language;
    // Position is the stage index, so the length has to agree with letterGroupCount. In the "en"
    // row "d u" stands at position 4 and is therefore taught at stage 4.
    const char* groups[11];
};

constexpr GroupRow kLetterGroups[] = {
    {"en", {"e t n o", "a h", "s i", "r l", "d u", "c m", "w y", "f p", "g k", "b v", "j x q z"}},
    {"es", {"e a o l", "s n", "i d", "r c", "t u", "m p ñ", "b g á", "v y ó", "q h í", "f z é ú ü", "j x w k"}},
    {"pt",
     {"a o s n", "e i", "r d", "m t", "c l", "u p", "g v í á ú", "b f ô ê â", "h q ó ç õ", "z j ã é à", "x y w k"}},
    {"fr",
     {"a i s n", "e t", "r u", "l o", "d c", "m p é ë", "v q â à", "f b ç ê", "g h î ô", "j x è û ù", "y z w k ï"}},
    {"de", {"e i n s", "a h", "r u", "t d", "l c", "g m", "o b ß", "w f ä", "k z ö", "v p ü", "j y q x"}},
    {"nl", {"e n i t", "a r", "s l", "o d", "h g", "k m", "v w", "u b", "j p", "z f", "c x y q"}},
    {"sv", {"e a n i", "r t", "s l", "d o", "m g", "k h", "f v ä", "u p", "b c ö", "j y å", "x z w q"}},
    {"no", {"e n i t", "r a", "s l", "d o", "g m", "k h", "f v æ", "u p", "b j ø", "y c å", "x z w q"}},
    {"da", {"e a n i", "r t", "s l", "d g", "o m", "k h", "f b", "v u å", "p j ø", "y c æ", "x z w q"}},
    {"fi", {"a i t n", "e s", "l o", "k u ä", "m h", "v r", "j p", "y d", "g c ö", "b f", "w z x q"}},
    {"it", {"e a l i", "n o", "r t", "s c", "d u", "p m", "g v è à", "b f ì ò", "z h ù é", "q j", "k w x y"}},
    {"gr", {"α ε ο ν", "τ ι", "σ ς η", "ρ π", "κ υ", "μ ω ά", "λ δ ί", "γ θ έ ό", "χ φ ύ ή", "β ζ ώ ϊ ϋ", "ξ ψ ΐ"}},
    {"tr", {"a e n l", "k r ı", "d i", "o m", "u t", "s b ş", "y v ü", "g z ğ", "h c ç", "p f ö", "j w x q"}},
    {"cs",
     {"e a n o", "t l", "s i", "r v", "d k", "p m g f", "c u á é ú", "h j í ě ť", "z y ř ů ň", "b š č ž ď",
      "w x q ý ó"}},
    {"sk",
     {"o a n r", "e i", "s v y", "t k b", "l d", "p m g f", "c u á é ä", "h z í ľ ň", "j š č ž ĺ", "ú ť ô ď ŕ",
      "x w q ý ó"}},
    {"hu", {"e a n l", "s t", "k z", "r i", "o g", "m y", "b v á é", "d h í ú", "j f ö ó ű", "p c ü ő", "u x w q"}},
    {"ro", {"a i l c", "e t", "u r", "n o", "s d ă", "p m", "v g ț", "z b ș", "f h î", "k j â", "x y w q"}},
    {"bg", {"а и н т", "о е р", "с в у", "д л я", "м з й", "к ъ п", "б ч ж", "г х", "ц ш", "щ ю", "ь ф"}},
    {"pl", {"e a n i", "o r", "w z", "s y", "c t", "d k", "p m ó ę", "j l ą ń", "u b ć ż ź", "g h ł ś", "f x v q"}},
    {"ua", {"о а т к", "і и р", "е н с", "л в д", "у п м", "з я б", "г ь ч", "й х ж", "ц ш ю", "є ї щ", "ф ґ"}},
    {"ru", {"о с н а", "т и е", "р в л", "к м д", "п у я", "ы ь г", "з б ч", "й х ж", "ш ю ц", "щ э ф", "ъ ё"}},
};

// A row may list vowels that no letter group of the language teaches, such as ÿ in French, so a
// vowel set is not a subset of the letters a track unlocks.
struct VowelRow {
    const char* language;
    const char* vowels;
};

constexpr VowelRow kVowels[] = {
    {"en", "a e i o u"},
    {"es", "a e i o u á é í ó ú ü"},
    {"pt", "a e i o u á é í ó ú ã õ â ê î ô û à"},
    {"fr", "a e i o u y à â ä é è ê ë î ï ô ö ù û ü ÿ"},
    {"de", "a e i o u ä ö ü"},
    {"nl", "a e i o u y"},
    {"sv", "a e i o u y å ä ö"},
    {"no", "a e i o u y å æ ø"},
    {"da", "a e i o u y å æ ø"},
    {"fi", "a e i o u y ä ö"},
    {"it", "a e i o u à è é ì í ò ó ù ú"},
    {"gr", "α ε η ι ο υ ω ά έ ή ί ό ύ ώ"},
    {"tr", "a e ı i o ö u ü"},
    {"cs", "a e i o u y á é í ó ú ů ý ě"},
    {"sk", "a e i o u y á é í ó ú ý ô"},
    {"hu", "a e i o u y á é í ó ö ő ú ü ű"},
    {"ro", "a e i o u ă â î"},
    {"bg", "а е и о у ъ ю я"},
    {"pl", "a e i o u y ą ę ó"},
    {"ua", "а е є и і ї о у ю я"},
    {"ru", "а е ё и о у ы э ю я"},
};

// Skipping empty parts means a doubled or trailing space in a row cannot produce an empty
// character.
QStringList splitCharacters(const char* utf8)
{
    return QString::fromUtf8(utf8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QString kEnglish = QStringLiteral("en");

// Finds the entry for a language, or else the English one; null is left for a table that has
// neither. The pointer refers into the table itself, so it is good for as long as the table lives,
// which for the static tables here is the rest of the process.
template <typename Table>
const typename Table::mapped_type* lookup(const Table& table, const QString& language)
{
    auto it = table.constFind(language);
    if (it == table.constEnd())
        it = table.constFind(kEnglish);
    return it == table.constEnd() ? nullptr : &*it;
}

// Ordered characters of stages 12 to 14; empty for any other stage.
QStringList advancedCharacters(qint64 index, const QString& language)
{
    // Decides where the hyphen is taught, so that a track meets it once. English gets ' and " at
    // stage 13 and the hyphen at the end of stage 14; German gets " and the hyphen at stage 13,
    // and stage 14 adds no further sign.
    const bool apostrophe = apostropheLanguages().contains(language);
    switch (index) {
    case 12: {
        QStringList marks{QStringLiteral("."), QStringLiteral(","), QStringLiteral("!"), QStringLiteral("?")};
        // Spanish also needs the inverted opening marks ¡ and ¿, which makes six characters
        // instead of four.
        if (language == QLatin1String("es"))
            marks << QStringLiteral("\u00A1") << QStringLiteral("\u00BF");
        return marks;
    }
    case 13:
        if (apostrophe)
            return {QStringLiteral("'"), QStringLiteral("\"")};
        return {QStringLiteral("\""), QStringLiteral("-")};
    case 14: {
        QStringList symbols{QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("("), QStringLiteral(")")};
        if (apostrophe)
            symbols << QStringLiteral("-");
        return symbols;
    }
    default:
        return {};
    }
}

QStringList digits()
{
    QStringList out;
    for (char c = '0'; c <= '9'; ++c)
        out << QString(QLatin1Char(c));
    return out;
}

}  // namespace

// The table is filled by the initializer of a function-local static, so it is built on the first
// call, and the language guarantees that concurrent first calls build it once. Callers share the
// reference and must not expect a copy.
const QHash<QString, QList<QStringList>>& letterGroupTable()
{
    static const QHash<QString, QList<QStringList>> table = [] {
        QHash<QString, QList<QStringList>> t;
        for (const auto& row : kLetterGroups) {
            QList<QStringList> groups;
            for (const char* group : row.groups)
                groups.append(splitCharacters(group));
            t.insert(QLatin1String(row.language), groups);
        }
        return t;
    }();
    return table;
}

// Built the same way as the letter groups, but as sets, since the order of vowels carries no
// meaning.
const QHash<QString, QSet<QString>>& vowelTable()
{
    static const QHash<QString, QSet<QString>> table = [] {
        QHash<QString, QSet<QString>> t;
        for (const auto& row : kVowels) {
            const QStringList list = splitCharacters(row.vowels);
            t.insert(QLatin1String(row.language), QSet<QString>(list.begin(), list.end()));
        }
        return t;
    }();
    return table;
}

const QMap<QString, qint64>& versions()
{
    static const QMap<QString, qint64> table{
        {QStringLiteral("en"), 15}, {QStringLiteral("de"), 16}, {QStringLiteral("fr"), 17}, {QStringLiteral("es"), 17},
        {QStringLiteral("pt"), 17}, {QStringLiteral("it"), 17}, {QStringLiteral("nl"), 17}, {QStringLiteral("sv"), 16},
        {QStringLiteral("no"), 17}, {QStringLiteral("da"), 16}, {QStringLiteral("fi"), 15}, {QStringLiteral("tr"), 16},
        {QStringLiteral("ro"), 15}, {QStringLiteral("cs"), 18}, {QStringLiteral("sk"), 17}, {QStringLiteral("hu"), 16},
        {QStringLiteral("pl"), 18}, {QStringLiteral("gr"), 18}, {QStringLiteral("ru"), 17}, {QStringLiteral("ua"), 15},
        {QStringLiteral("bg"), 16},
    };
    return table;
}

// Does not go through the English fallback of the letter tables: an unlisted language gets
// missingVersion. That is 15, the same number listed for "en", so the result alone does not tell
// whether a language is listed.
qint64 version(const QString& language)
{
    return versions().value(language, missingVersion);
}

const QSet<QString>& apostropheLanguages()
{
    static const QSet<QString> set{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it"),
                                   QStringLiteral("es")};
    return set;
}

QString phaseId(qint64 index)
{
    return CurriculumPhase::init(index).id();
}

QList<QStringList> letterGroups(const QString& language)
{
    const auto* groups = lookup(letterGroupTable(), language);
    return groups ? *groups : QList<QStringList>{};
}

// An index outside the groups gives an empty list; it is not clamped as in unlockedLetters().
QStringList groupLetters(qint64 groupIndex, const QString& language)
{
    const auto* groups = lookup(letterGroupTable(), language);
    if (!groups || groupIndex < 0 || groupIndex >= groups->size())
        return {};
    return groups->at(groupIndex);
}

// Cumulative: the space plus the letters of groups 0 through index. For "en", index 1 gives the
// space and e t n o a h. Advanced stages, whose index lies past the last group, get the full
// alphabet, and a negative index gets group 0.
QSet<QString> unlockedLetters(qint64 index, const QString& language)
{
    QSet<QString> letters{QStringLiteral(" ")};
    const auto* groups = lookup(letterGroupTable(), language);
    // This exit has to come before the clamp: with no groups the upper bound would be -1, below
    // the lower bound, which std::clamp does not allow.
    if (!groups || groups->isEmpty())
        return letters;
    const qint64 last = std::clamp<qint64>(index, 0, groups->size() - 1);
    for (qint64 g = 0; g <= last; ++g) {
        for (const QString& letter : groups->at(g))
            letters.insert(letter);
    }
    return letters;
}

// The characters a stage itself introduces, not those of earlier stages. The final test and
// indexes outside the plan introduce nothing and give an empty set.
QSet<QString> stageCharacters(qint64 index, const QString& language)
{
    QStringList list;
    if (index >= 0 && index < letterGroupCount) {
        list = groupLetters(index, language);
    } else if (index == capitalsStage) {
        QSet<QString> capitals;
        for (const QString& c : unlockedLetters(letterGroupCount - 1, language)) {
            // Filters out the space that unlockedLetters() always adds. Letters sharing a capital
            // collapse in the set, as Greek σ and ς both become Σ.
            if (text::isLetter(c))
                capitals.insert(text::nfc(c.toUpper()));  // full mapping: ß gives SS
        }
        return capitals;
    } else if (index >= 12 && index <= 14) {
        list = advancedCharacters(index, language);
    } else if (index == numbersStage) {
        list = digits();
    }
    return QSet<QString>(list.begin(), list.end());
}

// Labels for display, not the set of characters to practise; use stageCharacters() for that.
// Letter groups and the final test have no labels and give nullopt.
std::optional<QStringList> phaseKeyLabels(qint64 index, const QString& language)
{
    if (index == capitalsStage) {
        return QStringList{localized(QStringLiteral("learn.phase.capitals.detail.shift"), QStringLiteral("Shift")),
                           localized(QStringLiteral("learn.phase.capitals.detail.letter"), QStringLiteral("letter"))};
    }
    if (index >= 12 && index <= 14)
        return advancedCharacters(index, language);
    // Five labels stand for the ten digits, the ellipsis covering 3 to 8.
    if (index == numbersStage)
        return QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("\u2026"),
                           QStringLiteral("9")};
    return std::nullopt;
}

// The case numbers are the stage indexes that init() maps to the advanced phases. Letter groups,
// the final test and unknown indexes give nullopt, so callers need a name of their own for those.
std::optional<QString> phaseName(qint64 index)
{
    switch (index) {
    case 11:
        return localized(QStringLiteral("learn.phase.capitals"), QStringLiteral("Capitals"));
    case 12:
        return localized(QStringLiteral("learn.phase.symbolsBasics"), QStringLiteral("Punctuation"));
    case 13:
        return localized(QStringLiteral("learn.phase.symbolsQuotes"), QStringLiteral("Quotes"));
    case 14:
        return localized(QStringLiteral("learn.phase.symbolsAdvanced"), QStringLiteral("Extra Symbols"));
    case 15:
        return localized(QStringLiteral("learn.phase.numbers"), QStringLiteral("Numbers"));
    default:
        return std::nullopt;
    }
}

// Stages 12 to 14 use separate ".compact" text keys, so a translation can be shorter there even
// though the English texts equal those of phaseName(). Capitals and numbers share their key with
// phaseName().
std::optional<QString> compactPhaseName(qint64 index)
{
    switch (index) {
    case 11:
        return localized(QStringLiteral("learn.phase.capitals"), QStringLiteral("Capitals"));
    case 12:
        return localized(QStringLiteral("learn.phase.symbolsBasics.compact"), QStringLiteral("Punctuation"));
    case 13:
        return localized(QStringLiteral("learn.phase.symbolsQuotes.compact"), QStringLiteral("Quotes"));
    case 14:
        return localized(QStringLiteral("learn.phase.symbolsAdvanced.compact"), QStringLiteral("Extra Symbols"));
    case 15:
        return localized(QStringLiteral("learn.phase.numbers"), QStringLiteral("Numbers"));
    default:
        return std::nullopt;
    }
}

// Size of the largest group of the language, for example 5 for "pt" because of "g v í á ú".
// Without any groups it answers 4, so the result is never zero on that path.
int maxGroupSize(const QString& language)
{
    const auto* groups = lookup(letterGroupTable(), language);
    if (!groups || groups->isEmpty())
        return 4;
    qsizetype largest = 0;
    for (const QStringList& g : *groups)
        largest = std::max(largest, g.size());
    return static_cast<int>(largest);
}

QSet<QString> vowels(const QString& language)
{
    const auto* set = lookup(vowelTable(), language);
    return set ? *set : QSet<QString>{};
}

}  // namespace Curriculum
}  // namespace tavlo
