#include "customtext/CustomTextReader.h"
#include "StoreFixture.h"
#include "customtext/CustomTextCleaner.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "model/Unicode.h"

#include <QSet>
#include <algorithm>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kMarker = QStringLiteral("\u200B");

// Hands out the given values in turn (then low), so a shuffle's swaps are
// chosen by the test.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(QList<qint64> values) : values_(std::move(values)) {}
    qint64 uniformInt(qint64 low, qint64 high) override
    {
        const qint64 value = values_.isEmpty() ? low : values_.takeFirst();
        EXPECT_TRUE(value >= low && value <= high);
        return value;
    }
    double uniformReal() override { return 0; }

private:
    QList<qint64> values_;
};

// A layout with plain Latin letters (their capitals on Shift), a few digits
// and ".,'-": no accents, no double quotation mark, no Greek.
const CustomTextReader::ReverseMap& latinLayout()
{
    static const CharacterResolver resolver = [] {
        LogicalKeyboardLayout layout;
        layout.id = QStringLiteral("latin");
        quint16 code = 0;
        for (char c = 'a'; c <= 'z'; ++c)
            layout.keys.append({code++, QString(QLatin1Char(c)), std::nullopt, std::nullopt, std::nullopt});
        for (const char* c : {".", ",", "'", "-", "0", "1", "2"})
            layout.keys.append({code++, QString::fromLatin1(c), QString::fromLatin1(c), std::nullopt, std::nullopt});
        return CharacterResolver(layout);
    }();
    return resolver.reverseMap();
}

class CustomTextReaderTest : public StoreFixture {
protected:
    // A visible text whose cleaned file holds `tokens`.
    QString addText(int n, const QStringList& tokens, const std::function<void(CustomText&)>& adjust = {})
    {
        CustomText text = makeText(n, n, tokens.size());
        if (adjust)
            adjust(text);
        texts_.append(text);
        writeIndex(texts_);
        writeBytes(filePath(text.id + QStringLiteral(".txt")), tokens.join(QLatin1Char(' ')).toUtf8());
        return text.id;
    }

    static QStringList numbered(int count, const QString& prefix = QStringLiteral("w"))
    {
        QStringList tokens;
        for (int i = 0; i < count; ++i)
            tokens.append(prefix + QString::number(i));
        return tokens;
    }

    QList<CustomText> texts_;
};

}  // namespace

TEST_F(CustomTextReaderTest, StartsWhereTheStartModeSays)
{
    struct Case {
        const char* what;
        std::optional<QString> startMode;
        bool rememberPosition;
        qint64 cursorIndex;
        qint64 start;
        bool isResuming;
        bool restarts;
    };
    const Case cases[] = {
        {"resume mid-text", QStringLiteral("resume"), true, 4, 4, true, false},
        {"resume at the end", QStringLiteral("resume"), true, 10, 0, true, true},
        {"resume past the end", QStringLiteral("resume"), false, 12, 0, true, true},
        {"resume before the start", QStringLiteral("resume"), true, -3, 0, true, false},
        {"beginning", QStringLiteral("beginning"), true, 4, 0, false, false},
        {"no mode, remembering", std::nullopt, true, 4, 4, true, false},
        {"no mode, not remembering", std::nullopt, false, 4, 0, false, false},
        {"unknown mode", QStringLiteral("Resume"), true, 4, 4, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = addText(++n, numbered(10), [&](CustomText& text) {
            text.startModeRaw = c.startMode;
            text.rememberPosition = c.rememberPosition;
            text.cursorIndex = c.cursorIndex;
        });
        destroyStore();  // a fresh load sees the new entry
        const auto reader = CustomTextReader::make(store(), id);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->textId(), id);
        EXPECT_EQ(reader->sessionStartCursor(), c.start);
        EXPECT_EQ(reader->cursor(), c.start);
        EXPECT_EQ(reader->isResuming(), c.isResuming);
        EXPECT_EQ(reader->restartsFinishedText(), c.restarts);
        EXPECT_EQ(reader->nextChunk(1), QStringLiteral("w%1").arg(c.start));
    }
}

TEST_F(CustomTextReaderTest, ARandomStartShufflesParagraphsAndBeginsAtTheFirst)
{
    const QStringList tokens{"a1", "a2" + kMarker, "b1" + kMarker, "c1", "c2"};
    const QString id = addText(1, tokens, [](CustomText& text) {
        text.startModeRaw = QStringLiteral("random");
        text.cursorIndex = 3;
    });
    ScriptedRandom random({0, 0});  // c b a, then b c a
    const auto reader = CustomTextReader::make(store(), id, random);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sessionStartCursor(), 0);
    EXPECT_FALSE(reader->isResuming());
    EXPECT_EQ(reader->tokens(), (QStringList{"b1" + kMarker, "c1", "c2" + kMarker, "a1", "a2"}));
}

TEST_F(CustomTextReaderTest, NoReaderWithoutAVisibleEntryAndItsText)
{
    const QString visible = addText(1, numbered(5));
    const QString deleted = addText(2, numbered(5), [&](CustomText& t) { t.deletedAt = clock.nowDate(); });
    const QString otherProfile = addText(3, numbered(5), [](CustomText& t) { t.profileId = QStringLiteral("kid"); });
    const QString noFile = addText(4, numbered(5));
    QFile::remove(filePath(noFile + QStringLiteral(".txt")));

    EXPECT_TRUE(CustomTextReader::make(store(), visible));
    for (const QString& id : {deleted, otherProfile, noFile, idFor(99)}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(CustomTextReader::make(store(), id), nullptr);
    }
}

TEST_F(CustomTextReaderTest, ChunksReachTheMinimumInCharacters)
{
    QStringList nine;
    for (int i = 0; i < 60; ++i)
        nine.append(QStringLiteral("word%1").arg(i, 5, 10, QLatin1Char('0')));
    const auto reader = CustomTextReader::make(store(), addText(1, nine));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->nextChunk(0), QString());
    EXPECT_EQ(reader->cursor(), 0);
    // 50 tokens of 9 characters, each with its space, make 500.
    EXPECT_EQ(reader->nextChunk(500), nine.mid(0, 50).join(QLatin1Char(' ')));
    EXPECT_EQ(reader->nextChunk(500), nine.mid(50).join(QLatin1Char(' ')));
    EXPECT_EQ(reader->nextChunk(500), QString());
    EXPECT_EQ(reader->cursor(), 60);

    // A token longer than the minimum comes in pieces, its rest like a
    // token; a decomposed letter is one character.
    const QString longToken(600, QLatin1Char('x'));
    const QString accented = QStringLiteral("e\u0301").repeated(3);
    const QString otherId = addText(2, {longToken, accented, "b", "c"});
    destroyStore();
    const auto other = CustomTextReader::make(store(), otherId);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->nextChunk(500), longToken.left(500));
    EXPECT_EQ(other->nextChunk(101), longToken.mid(500));
    EXPECT_EQ(other->nextChunk(6), accented + QStringLiteral(" b"));
    EXPECT_EQ(other->nextChunk(1), QStringLiteral("c"));
}

TEST_F(CustomTextReaderTest, ConcurrentCallersGetDisjointRuns)
{
    const QStringList tokens = numbered(20'000);
    const auto reader = CustomTextReader::make(store(), addText(1, tokens));
    ASSERT_TRUE(reader);
    QStringList taken[2];
    const auto drain = [&](QStringList& into) {
        for (QString chunk = reader->nextChunk(40); !chunk.isEmpty(); chunk = reader->nextChunk(40))
            into += chunk.split(QLatin1Char(' '));
    };
    std::thread other(drain, std::ref(taken[1]));
    drain(taken[0]);
    other.join();

    QStringList all = taken[0] + taken[1];
    EXPECT_EQ(all.size(), tokens.size());
    std::sort(all.begin(), all.end());
    QStringList expected = tokens;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST(CustomTextReaderPosition, OnlyAResumingReaderMovesTheStoredPosition)
{
    using Start = CustomTextReader::Start;
    using Typed = CustomTextReader::Typed;
    struct Case {
        const char* what;
        Start start;
        Typed typed;
        qint64 stored;
        std::optional<qint64> next;
    };
    const Case cases[] = {
        {"not resuming", {0, false, false}, {30, 200, 190}, 0, std::nullopt},
        {"resumed and read on", {40, true, false}, {25, 150, 140}, 40, 65},
        {"stored further meanwhile", {40, true, false}, {25, 150, 140}, 90, std::nullopt},
        {"nothing typed", {40, true, false}, {0, 0, 0}, 40, std::nullopt},
        {"stored moved back meanwhile", {40, true, false}, {5, 30, 30}, 10, 45},
        {"restarted after the end", {0, true, true}, {12, 80, 70}, 100, 12},
        {"restarted, read past the end", {0, true, true}, {130, 800, 700}, 120, 100},
        {"restarted, too little typed: words", {0, true, true}, {0, 20, 20}, 100, std::nullopt},
        {"restarted, too little typed: characters", {0, true, true}, {1, 9, 9}, 100, std::nullopt},
        {"restarted, too little typed: correct", {0, true, true}, {2, 12, 4}, 100, std::nullopt},
        {"restarted, just enough", {0, true, true}, {1, 10, 5}, 100, 1},
        {"restarted, stored reset meanwhile", {0, true, true}, {12, 80, 70}, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CustomTextReader::nextStoredPosition(c.start, c.typed, c.stored, 100), c.next);
    }
}

// Words "<stem>0" … "<stem><count - 1>".
QStringList numbered(const char* stem, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i));
    return words;
}

TEST(CustomTextReaderPosition, AChangedTextKeepsThePlaceOnTheNearestWord)
{
    const QString marker(QChar(CustomTextCleaner::paragraphMarker));
    const QStringList a = numbered("a", 30);
    const QStringList b = numbered("b", 30);
    const QStringList heading1{QStringLiteral("Chapter"), QStringLiteral("One") + marker};
    const QStringList heading2{QStringLiteral("Chapter"), QStringLiteral("Two") + marker};
    QStringList aEnds = a;
    aEnds.last() += marker;
    // 64 words; "b5" at 39.
    const QStringList book = heading1 + aEnds + heading2 + b;
    const QStringList withoutHeadings = aEnds + b;
    QStringList edited = book;
    edited[39] = QStringLiteral("B5");
    QStringList removed = book;
    removed.remove(38, 3);  // b4 (read last), b5 and b6
    QStringList inserted = book;
    inserted.insert(10, QStringLiteral("new"));
    inserted.insert(10, QStringLiteral("words"));
    QStringList marked = book;
    marked[38] += marker;  // b4 now ends a paragraph
    const QStringList repeated = a + a;

    struct Case {
        const char* what;
        QStringList before;
        qint64 position;
        QStringList after;
        qint64 expected;
    };
    const Case cases[] = {
        {"unchanged", book, 39, book, 39},
        {"the start stays", book, 0, withoutHeadings, 0},
        {"headings gone before it", book, 39, withoutHeadings, 35},
        {"on the first word after a heading", book, 34, withoutHeadings, 30},
        {"words added before it", book, 39, inserted, 41},
        {"its word rewritten", book, 39, edited, 39},
        {"the last word read and the next two removed", book, 39, removed, 38},
        {"a paragraph end added nearby", book, 39, marked, 39},
        {"cut short before it", book, 39, book.mid(0, 20), 20},
        {"the end stays the end", book, 64, withoutHeadings, 60},
        {"repeated words: the nearest run", repeated, 32, repeated, 32},
        {"nothing left", book, 39, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CustomTextReader::followedPosition(c.before, c.position, c.after), c.expected);
    }
}

TEST(CustomTextReaderText, ShufflingMovesWholeParagraphsAndTheirMarkers)
{
    const QStringList single{"one", "two", "three"};
    SeededRandom seeded(1);
    EXPECT_EQ(CustomTextReader::shuffleParagraphs(single, seeded), single);
    // A trailing marker ends the only paragraph: still one.
    EXPECT_EQ(CustomTextReader::shuffleParagraphs({"one", "two" + kMarker}, seeded),
              (QStringList{"one", "two" + kMarker}));

    const QStringList three{"a1", "a2" + kMarker, "b1", "b2" + kMarker, "c1"};
    ScriptedRandom reverse({0, 0});  // c b a, then b c a
    EXPECT_EQ(CustomTextReader::shuffleParagraphs(three, reverse),
              (QStringList{"b1", "b2" + kMarker, "c1" + kMarker, "a1", "a2"}));
    // A paragraph whose last token is only the marker keeps it as it is.
    ScriptedRandom keep({0});
    EXPECT_EQ(CustomTextReader::shuffleParagraphs({"a", kMarker, "b"}, keep),
              (QStringList{"b" + kMarker, "a", kMarker}));
}

TEST(CustomTextReaderText, UntypeableCharactersAreTransliteratedOrTheirWordsDropped)
{
    const auto& layout = latinLayout();
    struct Case {
        const char* text;
        const char* transliterated;
        const char* filtered;
    };
    const Case cases[] = {
        {"caf\u00E9 Stra\u00DFe", "cafe Strasse", "cafe Strasse"},
        {"don\u2019t \u201Cquote\u201D \u2014 x", "don\u2019t \u201Cquote\u201D \u2014 x", "don\u2019t \u2014 x"},
        {"one two \u03A9\u03BC\u03AD\u03B3\u03B1\u200B three", "one two \u03A9\u03BC\u03B5\u03B3\u03B1\u200B three",
         "one two\u200B three"},
        {"\u03A9\u200B one", "\u03A9\u200B one", "one"},
        {"a\u200B \u03A9\u200B b", "a\u200B \u03A9\u200B b", "a\u200B b"},
        {"  spaced   words\u200B ", "  spaced   words\u200B ", "spaced words\u200B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString transliterated = CustomTextReader::transliterateUntypeable(QString::fromUtf8(c.text), layout);
        EXPECT_EQ(transliterated, QString::fromUtf8(c.transliterated));
        EXPECT_EQ(CustomTextReader::removeUntypeableWords(transliterated, layout), QString::fromUtf8(c.filtered));
    }
}

TEST(CustomTextReaderText, EquivalentsOfAMappedCharacterAreTypeable)
{
    // A map that holds the plain apostrophe but none of its typographic
    // forms, as a resolver's might not.
    CustomTextReader::ReverseMap map;
    for (const char* c : {"d", "o", "n", "t", "'"})
        map.insert(QString::fromLatin1(c), {});
    const QString text = QStringLiteral("don\u2019t \u02BCt don\u201Dt");
    EXPECT_EQ(CustomTextReader::removeUntypeableWords(text, map), QStringLiteral("don\u2019t \u02BCt"));
    EXPECT_EQ(CustomTextReader::untypeableWords(text, map, 3).count, 1);
}

TEST(CustomTextReaderText, CountsUntypeableWordsWithFirstSpellingsAsExamples)
{
    const auto& layout = latinLayout();
    const QString text =
        QStringLiteral("Alpha \u03A9\u03BC\u03AD\u03B3\u03B1 beta \u00AB\u03C9\u03BC\u03AD\u03B3\u03B1,\u00BB "
                       "\u0394\u03AD\u03BB\u03C4\u03B1\u200B \u2018quoted\u2019 \u03A9\u03BC\u03AD\u03B3\u03B1");
    const auto result = CustomTextReader::untypeableWords(text, layout, 3);
    EXPECT_EQ(result.count, 4);
    EXPECT_EQ(result.examples, (QStringList{QStringLiteral("\u03A9\u03BC\u03AD\u03B3\u03B1"),
                                            QStringLiteral("\u0394\u03AD\u03BB\u03C4\u03B1")}));
    const auto limited = CustomTextReader::untypeableWords(text, layout, 1);
    EXPECT_EQ(limited.count, 4);
    EXPECT_EQ(limited.examples.size(), 1);
}

// A "word" longer than a chunk (a text without spaces) comes in chunk-sized
// pieces cut between graphemes, never whole: a session loads only a chunk.
using LongWordChunks = CustomTextReaderTest;

TEST_F(LongWordChunks, AWordLongerThanAChunkComesInPiecesCutBetweenGraphemes)
{
    // 200,000 letters with a combining accent (two code units each, one
    // grapheme, no precomposed form), then two words.
    const QString accented = QStringLiteral("x\u0301");
    const QString word = accented.repeated(200'000);
    const auto reader = CustomTextReader::make(store(), addText(1, {QStringLiteral("a"), word, "b", "c"}));
    ASSERT_TRUE(reader);

    EXPECT_EQ(reader->nextChunk(500), QStringLiteral("a")) << "a chunk ends before a long word";
    QString joined;
    int pieces = 0;
    for (QString piece = reader->nextChunk(500); piece != QStringLiteral("b c"); piece = reader->nextChunk(500)) {
        ASSERT_FALSE(piece.isEmpty());
        ASSERT_LE(text::graphemeCount(piece), 500);
        ASSERT_TRUE(piece.startsWith(u'x') && piece.endsWith(QChar(0x0301))) << "cut inside a letter";
        if (pieces == 0) {
            EXPECT_EQ(reader->cursor(), 1) << "the reading position counts words";
        }
        joined += piece;
        ++pieces;
    }
    EXPECT_EQ(joined, word);
    EXPECT_EQ(pieces, 400);
    EXPECT_EQ(reader->cursor(), 4);
    EXPECT_EQ(reader->nextChunk(500), QString());
}
