/*
 * Checks that the change notifications of the typing engine describe exactly what changed in its
 * text. The fixture records each notification, and its step helper compares the characters before
 * and after an action to work out the range that should have been sent. One long test takes the
 * engine through loading, typing, deleting and appending, where each step starts from the text and
 * position left by the one before. The other covers text that arrives after a request.
 */
#include "EngineFixture.h"

using namespace tavlo;

namespace {

using Cause = CharacterRange::Cause;

// Each step must send exactly one notification whose range is exactly the
// characters that differ before and after it (state, flag or presence).
class CharacterRanges : public test::EngineTest {
protected:
    CharacterRanges()
    {
        QObject::connect(&engine, &TypingSessionViewModel::charactersChanged, &context,
                         [this](const CharacterRange& range) { seen.append(range); });
    }

    void step(const char* name, Cause cause, const std::function<void()>& action)
    {
        SCOPED_TRACE(name);
        // Has to be a copy: a reference would follow the action and show no difference.
        const QList<TypingCharacter> before = engine.characters();
        seen.clear();
        action();
        const QList<TypingCharacter>& after = engine.characters();
        qint64 first = -1;
        qint64 last = -1;
        // Runs to the longer of the two lengths, so characters that were added or removed count as
        // different.
        for (qint64 i = 0; i < std::max(before.size(), after.size()); ++i) {
            const bool same = i < before.size() && i < after.size() && before[i].id == after[i].id
                              && before[i].state == after[i].state
                              && before[i].isQuoteSeparator == after[i].isQuoteSeparator;
            if (!same) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        ASSERT_GE(first, 0) << "the step changed nothing";
        // The end of a range is exclusive, hence last + 1. A load names the whole new text even
        // where characters happen to match, and an emptied text gives the range 0 to 0.
        const CharacterRange expected =
            cause == Cause::load ? CharacterRange{0, after.size(), cause} : CharacterRange{first, last + 1, cause};
        // Comparing with a list of one also catches a step that sends its change in several parts.
        EXPECT_EQ(seen, QList<CharacterRange>{expected});
    }

    QObject context;
    QList<CharacterRange> seen;
};

}  // namespace

TEST_F(CharacterRanges, EachStepNamesOnlyWhatItChanged)
{
    useChunks({QStringLiteral("ab cd ef gh")});
    step("load", Cause::load, [&] { engine.loadText(); });
    // The second line begins at "ef gh". Deleting to the line start from index 10 therefore goes
    // back to 6, not to 0.
    engine.setLineStartIndices({0, 6});
    engine.start(0);
    step("a correct keystroke", Cause::edit, [&] { type(QStringLiteral("a")); });
    step("a wrong keystroke", Cause::edit, [&] { type(QStringLiteral("x")); });
    step("backspace", Cause::edit, [&] { engine.backspace(); });
    type(QStringLiteral("b cd e"));
    step("delete word", Cause::edit, [&] { engine.deleteWord(); });
    type(QStringLiteral("ef g"));
    step("delete to line start", Cause::edit, [&] { engine.deleteToLineStart(); });
    type(QStringLiteral("ef g"));
    step("the last keystroke", Cause::edit, [&] { type(QStringLiteral("h")); });
    step("backspace from past the end", Cause::edit, [&] { engine.backspace(); });
    // The 11 characters present are followed by "ij." at 11 to 13, so the zero-width space lands
    // at index 14.
    step("append", Cause::append, [&] { engine.appendText(QStringLiteral("ij.\u200Bkl")); });
    EXPECT_TRUE(engine.characters().at(14).isQuoteSeparator);

    seen.clear();
    engine.appendText(QString());
    EXPECT_TRUE(seen.isEmpty());
    step("a shorter load", Cause::load, [&] {
        useChunks({QStringLiteral("xy")});
        engine.loadText();
    });
    step("a load that empties the text", Cause::load, [&] {
        useChunks({});
        engine.loadText();
    });
    seen.clear();
    engine.loadText();  // empty stays empty
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(CharacterRanges, ABackgroundChunkIsAnAppend)
{
    startWith(QString(10, u'a'));
    useChunks({QStringLiteral("bbb")});
    type(QStringLiteral("a"));
    // The keystroke only raises a request. The text grows when the answer is delivered, so the
    // delivery is the step that is measured.
    ASSERT_EQ(requests.size(), 1u);
    step("refill", Cause::append, [&] { deliver(0); });
}
