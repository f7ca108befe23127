#include "keyboard/CharacterResolver.h"
#include "KeyMappings.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "model/Unicode.h"

#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::key;

namespace {

using Mapping = LogicalKeyboardLayout::KeyMapping;

LogicalKeyboardLayout layoutOf(const QList<Mapping>& keys)
{
    LogicalKeyboardLayout layout;
    layout.id = QStringLiteral("test");
    layout.keys = keys;
    return layout;
}

QString modifiers(bool shift, bool option)
{
    return QString(shift ? "S" : "") + (option ? "O" : "") + (shift || option ? "+" : "");
}

// "14", "S+14", "SO+27", and "O+32>0" for "Option+32, then 0"; "none" when
// the character has no entry.
QString strokeOf(const CharacterResolver& resolver, const char* character)
{
    const CharacterResolver::ReverseInfo* info = resolver.reverseEntry(QString::fromUtf8(character));
    if (!info)
        return QStringLiteral("none");
    QString out;
    if (info->deadKeyCode)
        out = modifiers(info->deadKeyNeedsShift, info->deadKeyNeedsOption) + QString::number(*info->deadKeyCode) + '>';
    else if (info->deadKeyNeedsShift || info->deadKeyNeedsOption)
        out = QStringLiteral("stray-dead-flags ");
    return out + modifiers(info->needsShift, info->needsOption) + QString::number(info->keyCode);
}

struct StrokeCase {
    const char* character;
    const char* stroke;
};

void expectStrokes(const CharacterResolver& resolver, std::initializer_list<StrokeCase> cases)
{
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(strokeOf(resolver, c.character), QString::fromUtf8(c.stroke));
    }
}

QSet<QString> charactersOf(const char* list)
{
    QSet<QString> out;
    for (const QString& c : text::graphemes(QString::fromUtf8(list)))
        out.insert(c);
    return out;
}

}  // namespace

TEST(CharacterResolver, EmptyLayoutStillTypesTheSpacesAndLineFeed)
{
    const CharacterResolver resolver(layoutOf({}));
    const CharacterResolver::KeyInfo space{" ", " ", std::nullopt, std::nullopt};
    const CharacterResolver::KeyInfo lineFeed{"\n", "\n", std::nullopt, std::nullopt};
    EXPECT_EQ(resolver.forwardMap(), (QHash<quint16, CharacterResolver::KeyInfo>{{49, space}, {36, lineFeed}}));
    EXPECT_EQ(QSet<QString>(resolver.reverseMap().keyBegin(), resolver.reverseMap().keyEnd()),
              charactersOf(" \u00A0\u202F\n"));
    expectStrokes(resolver, {{" ", "49"}, {"\u00A0", "49"}, {"\u202F", "49"}, {"\n", "36"}});
    EXPECT_TRUE(resolver.deadKeyChars().isEmpty());
}

TEST(CharacterResolver, SpaceBarAndReturnAreFixedWhateverTheLayoutSays)
{
    const CharacterResolver resolver(layoutOf({
        key(6, " "),             // a second space key, met first
        key(49, "x", "X", "y"),  // the space bar typing letters
        key(36, "r"),
        key(7, "\n", "\n"),
    }));
    EXPECT_EQ(resolver.forwardMap().value(49), (CharacterResolver::KeyInfo{" ", " ", std::nullopt, std::nullopt}));
    EXPECT_EQ(resolver.forwardMap().value(36), (CharacterResolver::KeyInfo{"\n", "\n", std::nullopt, std::nullopt}));
    expectStrokes(resolver, {{" ", "49"}, {"\n", "36"}});
}

TEST(CharacterResolver, MissingShiftedIsTheFullUpperCaseAndLegendsKeepCapitalsHome)
{
    // ß upper-cases to SS: its key gets Shift strokes for S, which the S key
    // keeps whichever of the two keys comes first.
    for (bool sharpSFirst : {true, false}) {
        SCOPED_TRACE(sharpSFirst);
        QList<Mapping> keys = {key(1, "s"), key(27, "ß")};
        if (sharpSFirst)
            std::swap(keys[0], keys[1]);
        const CharacterResolver resolver(layoutOf(keys));
        EXPECT_EQ(resolver.forwardMap().value(27).shifted, QStringLiteral("SS"));
        expectStrokes(resolver, {{"S", "S+1"}, {"s", "1"}, {"ß", "27"}});
    }

    // An empty shifted output is present: nothing is upper-cased or entered.
    const CharacterResolver empty(layoutOf({key(0, "a", "")}));
    EXPECT_EQ(empty.forwardMap().value(0).shifted, QString());
    expectStrokes(empty, {{"A", "none"}});
}

TEST(CharacterResolver, FewerModifiersWinAndFoldingLegendsBreakTies)
{
    const CharacterResolver resolver(layoutOf({
        key(14, "e", {}, "é"),                        // é with Option first …
        key(19, "é"),                                 // … then plainly: fewer modifiers win
        key(12, "q", {}, "ü"),                        // ü with Option on a key whose legend is not u …
        key(32, "u", {}, "ü"),                        // … loses to the u key, whose legend folds to it
        key(33, "U", {}, "ü"),                        // a third equal stroke: the u key already folds, it stays
        key(0, "a", {}, "ø"),                         // neither legend folds to ø: the first stays
        key(1, "s", {}, "ø"), key(2, "d", "Ø", "d"),  // d again with Option: the plain stroke stays
    }));
    expectStrokes(
        resolver,
        {{"é", "19"}, {"É", "S+19"}, {"ü", "O+32"}, {"ø", "O+0"}, {"Ø", "S+2"}, {"d", "2"}, {"e\u0301", "19"}});
}

TEST(CharacterResolver, EquivalentCharactersShareTheEasiestStroke)
{
    const CharacterResolver resolver(layoutOf({
        key(49, " ", " ", "\u00A0"),            // no-break space on Option+Space
        key(27, "-", "_", "\u2013", "\u2014"),  // en dash Option, em dash Shift+Option
        key(39, "'", "\"", "\u2019"),
        key(33, "[", "{", "\u201C", "\u201D"),
    }));
    expectStrokes(resolver, {
                                {"\u00A0", "49"},
                                {"\u202F", "49"},
                                {"\u2014", "27"},
                                {"\u2013", "27"},
                                {"\u2019", "39"},
                                {"\u2018", "39"},
                                {"\u02BC", "39"},
                                // The easiest quotes need one modifier; of those, the member listed
                                // first in its set (“) lends its stroke to the harder ”, and the
                                // as easy " keeps its own.
                                {"\"", "S+39"},
                                {"\u201C", "O+33"},
                                {"\u201D", "O+33"},
                            });

    // A set none of whose members the layout types stays untypeable.
    const CharacterResolver plain(layoutOf({key(0, "a")}));
    expectStrokes(plain, {{"\u2019", "none"}, {"-", "none"}});
}

TEST(CharacterResolver, DeadKeysComposeWhatNoKeyTypesDirectly)
{
    const CharacterResolver resolver(layoutOf({
        key(12, "q", {}, "\u00B4"),                             // an Option acute, met before the plain one
        key(39, "\u00B4", "`"),                                 // acute dead, grave with Shift
        key(14, "e"), key(0, "a"), key(32, "u", {}, "\u00A8"),  // diaeresis on Option+U
        key(33, "\u00FC"),                                      // and ü on its own key
        key(40, "k", {}, "\u00B4"),                             // a later Option acute changes nothing
    }));
    EXPECT_EQ(resolver.deadKeyChars(), charactersOf("\u00B4`\u00A8"));
    expectStrokes(resolver, {
                                {"\u00E9", "39>14"},
                                {"\u00C9", "39>S+14"},
                                {"\u00E1", "39>0"},
                                {"\u00E8", "S+39>14"},
                                {"\u00FC", "33"},
                                {"\u00DC", "S+33"},
                                {"\u00E4", "O+32>0"},
                                {"\u00ED", "none"},  // no i key
                                // The dead characters themselves: their dead key, then the space bar.
                                {"\u00B4", "39>49"},
                                {"`", "S+39>49"},
                                {"\u00A8", "O+32>49"},
                            });
}

TEST(CharacterResolver, BuiltInLayoutHasGraveTildeAndCircumflexDeadKeys)
{
    const CharacterResolver resolver(LogicalKeyboardLayout::builtIn());
    EXPECT_EQ(resolver.deadKeyChars(), charactersOf("`~^"));
    EXPECT_EQ(resolver.forwardMap().size(), 48 + 2);
    expectStrokes(resolver, {
                                {"`", "50>49"},
                                {"~", "S+50>49"},
                                {"^", "S+22>49"},
                                {"\u00E0", "50>0"},
                                {"\u00F1", "S+50>45"},
                                {"\u00C2", "S+22>S+0"},
                                {"A", "S+0"},
                                {"6", "22"},
                                {"\"", "S+39"},
                                {"\u2019", "39"},
                                {"\u2014", "27"},
                                {"<", "S+43"},
                                {">", "S+47"},
                                {"\u00A7", "none"},
                                {"\u00E9", "none"},
                            });
}

TEST(CharacterResolver, ComposeDeadKey)
{
    struct Case {
        const char* deadKey;
        const char* typed;
        std::optional<const char*> composed;
    };
    const Case cases[] = {
        {"\u00B4", "e", "\u00E9"},
        {"\u00B4", "E", "\u00C9"},
        {"\u00B4", "b", {}},
        {"\u00B4", "SS", {}},
        {"\u00B4", "", {}},
        {"a", "e", {}},
        {"\u00B4", " ", "\u00B4"},
        {"\u02C7", " ", "\u02C7"},
        {"a", " ", {}},
        {"\u00B4", "\u00B4", {}},
        {"\u0385", "\u03C5", "\u03B0"},
        {"\u02DC", "N", "\u00D1"},
        {"\u00B8", "t", "\u0163"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deadKey) + " + " + c.typed);
        const auto composed =
            CharacterResolver::composeDeadKey(QString::fromUtf8(c.deadKey), QString::fromUtf8(c.typed));
        if (c.composed)
            EXPECT_EQ(composed, QString::fromUtf8(*c.composed));
        else
            EXPECT_EQ(composed, std::nullopt);
    }
}

TEST(CharacterResolver, CompositionTableHoldsElevenDeadKeysOfPrecomposedPairs)
{
    const auto& table = CharacterResolver::deadKeyCompositions();
    QList<qsizetype> counts;
    for (const auto& entry : table) {
        counts.append(entry.pairs.size());
        for (const auto& [base, composed] : entry.pairs) {
            SCOPED_TRACE(composed.toStdString());
            EXPECT_EQ(base.size(), 1);
            EXPECT_EQ(composed.size(), 1);  // one code point, never base + mark
            // NFD of the composed character starts with its base.
            EXPECT_TRUE(composed.normalized(QString::NormalizationForm_D).startsWith(base));
        }
    }
    EXPECT_EQ(counts, (QList<qsizetype>{24, 10, 10, 15, 6, 6, 10, 16, 6, 14, 2}));
}

TEST(CharacterResolver, FilterTypeableWords)
{
    struct Case {
        const char* text;
        const char* typeable;
        const char* kept;
    };
    const Case cases[] = {
        // Runs of spaces survive: the empty piece is kept, ef dropped.
        {"ab  cd ef", "abcd", "ab  cd"},
        {"", "abcd", ""},
        {"ab  cd", "", ""},
        {"   ", "", "   "},
        // Decomposed text is compared in NFC.
        {"cafe\u0301 cafe", "acfe\u00E9", "cafe\u0301 cafe"},
        // Quote texts: whole quotes go, spaces inside are allowed.
        {"ab cd\u200B ef ab\u200B ba  dc", "abcd", "ab cd\u200B ba  dc"},
        {"ab\u200B ef", "abcd", "ab"},
        {"ab\u200B cd", "", ""},
        {"  \u200B ab", "", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CharacterResolver::filterTypeableWords(QString::fromUtf8(c.text), charactersOf(c.typeable)),
                  QString::fromUtf8(c.kept));
    }

    // With a layout's reverse map as the set.
    const CharacterResolver resolver(layoutOf({key(0, "a"), key(11, "b")}));
    EXPECT_EQ(CharacterResolver::filterTypeableWords(QStringLiteral("ab Ab ba\nb"), resolver.reverseMap()),
              QStringLiteral("ab Ab ba\nb"));
    EXPECT_EQ(CharacterResolver::filterTypeableWords(QStringLiteral("ab c ba"), resolver.reverseMap()),
              QStringLiteral("ab ba"));
}
