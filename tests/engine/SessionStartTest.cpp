/*
 * Checks how a session starts, what its clock sets off each second, and when its end is too thin
 * to keep. The tests drive the lifecycle controller directly and advance a manual scheduler, then
 * compare log lines, diagnostic events, engine state and the custom text store. Background work
 * waits in a task list, so a test can see what was requested without running it. Tests that start
 * several sessions cancel each one before the next, and read the newest line or event where older
 * ones remain.
 */
#include "LifecycleFixture.h"

#include "customtext/CustomTextReader.h"
#include "engine/KeyEventService.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "model/Unicode.h"
#include "platform/BundleInfo.h"
#include "platform/audio/AudioPlayerNode.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Serves two suites through the aliases below, one for the start and one for the clock; both get a
// lifecycle built in the constructor.
class SessionLifecycleTest : public LifecycleFixture {
protected:
    SessionLifecycleTest() { makeLifecycle(); }

    // A text given once, then nothing.
    void useTextOnce(const QString& text)
    {
        // Shared by every generator made from here on, so the text is given once in all and not
        // once for each generator.
        auto given = std::make_shared<bool>(false);
        engine().prepareGenerator = [text, given] {
            return [text, given] {
                const bool first = !*given;
                *given = true;
                return first ? text : QString();
            };
        };
        engine().loadText();
    }
    QStringList startFields()
    {
        // Takes the newest start, as a test may have logged several. At least one must exist,
        // since last() needs a filled list.
        return fieldTexts(events(QStringLiteral("session"), QStringLiteral("start")).last().fields);
    }
};

using SessionStart = SessionLifecycleTest;
using SessionClock = SessionLifecycleTest;

TEST_F(SessionStart, APracticeStartLogsItsFourLinesAndBothEventsThenRunsTheClock)
{
    coordinator->applyLayout();  // the key input's resolver
    app().setSelectedDuration(30);
    app().setPunctuationEnabled(true);
    app().setCapitalsEnabled(true);
    const qsizetype length = engine().characters().size();

    lifecycle().startFromKeyboard();

    // The lines are compared whole and in order. The digest has 30 marks, five words of five
    // letters with a space after each, while textLength counts the full text.
    EXPECT_EQ(lines(), (QStringList{
                           QStringLiteral("========== SESSION START (source=keyboard) =========="),
                           QStringLiteral("  mode=practice lang=en layout=qwerty_en duration=30s"),
                           QStringLiteral("  wordSet=en_200 | punct=true num=false caps=true"),
                           QStringLiteral("  textLength=%1 digest=\"lllll lllll lllll lllll lllll \"").arg(length),
                       }));
    // The event writes the flags as 1 and 0 where the log lines say true and false, and adds the
    // keyboard form and the build. Field order counts here too.
    EXPECT_EQ(
        startFields(),
        (QStringList{QStringLiteral("source=keyboard"), QStringLiteral("mode=practice"), QStringLiteral("lang=en"),
                     QStringLiteral("layout=qwerty_en"), QStringLiteral("ansiIso=ansi"), QStringLiteral("duration=30"),
                     QStringLiteral("content=en_200"), QStringLiteral("punct=1"), QStringLiteral("num=0"),
                     QStringLiteral("caps=1"), QStringLiteral("build=") + BundleInfo::buildNumber()}));
    const QList<DiagEvent> capability = events(QStringLiteral("layout"), QStringLiteral("capability"));
    ASSERT_EQ(capability.size(), 1);
    const auto resolver = coordinator->keyEventService().characterResolver();
    // The symbols come in code point order: 32 from ASCII and 6 dashes and curly quotes. These 38
    // stay under the limit of 40, so the list is complete.
    EXPECT_EQ(fieldTexts(capability.first().fields),
              (QStringList{QStringLiteral("layout=qwerty_en"), QStringLiteral("ansiIso=ansi"),
                           QStringLiteral("typeable=%1").arg(resolver->reverseMap().size()),
                           QStringLiteral("symbols=!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\u2013\u2014\u2018\u2019"
                                          "\u201C\u201D")}));

    EXPECT_TRUE(app().isSessionActive());
    EXPECT_FALSE(app().showResults());
    EXPECT_TRUE(engine().isRunning());
    EXPECT_EQ(engine().timeRemaining(), 30);
    scheduler.advance(1);
    EXPECT_EQ(engine().timeRemaining(), 29);
}

TEST_F(SessionStart, TheDurationFollowsTheModeTheFinalTestAndTheSource)
{
    struct Case {
        const char* name;
        AppMode mode;
        qint64 selected;
        bool finalTest;
        bool fromMouse;
        int duration;
    };
    // Only practice follows the selected duration, with 0 meaning untimed. Learn rows select 15 to
    // show that it is ignored: a learn session takes 60, and a final test takes 90 from the
    // keyboard but 60 from a click.
    const Case cases[] = {
        {"untimed practice", AppMode::practice, 0, false, false, 0},
        {"practice", AppMode::practice, 120, false, true, 120},
        {"learn", AppMode::learn, 15, false, false, 60},
        {"final test from the keyboard", AppMode::learn, 15, true, false, 90},
        {"final test from a click", AppMode::learn, 15, true, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().setMode(c.mode);
        app().setSelectedDuration(c.selected);
        // Set for every case, so a final test flag does not carry over from the case before.
        learn().setIsGraduationTestActive(c.finalTest);
        c.fromMouse ? lifecycle().startFromMouse() : lifecycle().startFromKeyboard();

        EXPECT_EQ(engine().totalDuration(), c.duration);
        EXPECT_EQ(
            linesStartingWith(QStringLiteral("  mode=")).last(),
            QStringLiteral("  mode=%1 lang=en layout=qwerty_en duration=%2s").arg(c.mode.rawValue()).arg(c.duration));
        EXPECT_TRUE(startFields().contains(QStringLiteral("source=") + (c.fromMouse ? "mouse" : "keyboard")));
        // The learn engine holds its rollback point only for a learn start.
        EXPECT_EQ(learn().progressSnapshot().has_value(), c.mode == AppMode::learn);
        if (c.mode == AppMode::learn) {
            // The line begins with two spaces, so splitting at spaces gives two empty parts first
            // and the stage is part 2.
            EXPECT_EQ(linesStartingWith(QStringLiteral("  stage=")).last().section(u' ', 2, 2),
                      c.finalTest ? QStringLiteral("stage=FinalTest") : QStringLiteral("stage=0"));
        }
        scheduler.advance(2);
        EXPECT_EQ(engine().elapsedSeconds(), 2);
        // Counting down, or up for an untimed session.
        EXPECT_EQ(engine().timeRemaining(), c.duration == 0 ? 0 : c.duration - 2);
        // Each case needs an idle lifecycle, or the next start would meet a running session.
        lifecycle().cancelSession();
    }
}

TEST_F(SessionStart, AWordSetPreviewLoadsTheRealTextAThemeOrFontPreviewKeepsIt)
{
    struct Case {
        const char* name;
        std::function<void()> preview;
        bool reloads;
    };
    // The first two change which text is typed, so the start must load again; the last two change
    // only its look.
    const Case cases[] = {
        {"word set", [&] { app().setPreviewWordSetId(QStringLiteral("en_1k")); }, true},
        {"punctuation", [&] { app().setPreviewPunctuation(true); }, true},
        {"theme", [&] { themes.setPreviewThemeId(ThemeId::macchiato); }, false},
        {"font", [&] { app().setPreviewFont(TypingFont::firaCode); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.preview();
        // Read after the preview is set, so a load made by the preview itself is not taken for one
        // made by the start.
        const quint64 loads = engine().loadGeneration();
        lifecycle().startFromKeyboard();
        EXPECT_EQ(engine().loadGeneration() != loads, c.reloads);
        // A start ends every kind of preview, whether or not it loads a text.
        EXPECT_FALSE(app().hasActivePreview());
        EXPECT_FALSE(app().previewFont());
        EXPECT_FALSE(themes.previewThemeId());
        EXPECT_TRUE(engine().isRunning());
        lifecycle().cancelSession();
    }
}

TEST_F(SessionStart, TheCapabilityEventNeedsAResolverAndListsAtMostFortySymbols)
{
    // No layout has been applied yet, so there is no resolver to list symbols from: the session
    // starts and logs its own event, but no capability event.
    lifecycle().startFromKeyboard();
    EXPECT_EQ(events(QStringLiteral("session"), QStringLiteral("start")).size(), 1);
    EXPECT_TRUE(events(QStringLiteral("layout"), QStringLiteral("capability")).isEmpty());
    lifecycle().cancelSession();

    app().setSelectedLogicalLayoutId(QStringLiteral("qwertz_de"));  // 66 symbols
    // The layouts must be loaded and the queued results delivered before applyLayout(), which
    // gives the key input its resolver.
    coordinator->layoutProvider().loadAvailableLayouts();
    deliverQueued();
    coordinator->applyLayout();
    lifecycle().startFromKeyboard();
    const QList<DiagEvent> capability = events(QStringLiteral("layout"), QStringLiteral("capability"));
    ASSERT_EQ(capability.size(), 1);
    const QString symbols = capability.first().fields.value(QStringLiteral("symbols"));
    const QStringList listed = text::graphemes(symbols);
    EXPECT_EQ(listed.size(), 40);
    // Compared as code points, because QString's own order goes by UTF-16 units and differs beyond
    // the basic plane.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                               [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); }));
    // Sorting comes before the cut to 40, so the 32 ASCII symbols all stay and U+00A1 follows
    // them; what is dropped has the highest code points.
    EXPECT_TRUE(symbols.startsWith(QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\u00A1")))
        << symbols.toStdString();
}

TEST_F(SessionStart, TheDigestShowsTheShapeOfATextButNotItsContent)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    // Letters become L or l by case, numbers d, line breaks of any kind an arrow and other spaces
    // a plain space. Common punctuation stays as it is, and the rest turns into a question mark.
    // So the accented letters count as letters and the one-half sign as a number, while the euro
    // sign and the underscore are hidden. A quote inside the text is not escaped.
    const Case cases[] = {
        {"Hi, 2 you", "\"Ll, d lll\""},
        {"\nHi", "\"\u21B5Ll\""},
        {"\r\u2028x\u0085", "\"\u21B5\u21B5l\u21B5\""},
        {"\t\u00A0.;:'\"-!?", "\"  .;:'\"-!?\""},
        {"\u00C9t\u00E9 \u00AB\u20AC\u00BB_#\u00BD", "\"Lll ???\?\?d\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SessionLifecycleController::textDigest(text::graphemes(QString::fromUtf8(c.text))),
                  QString::fromUtf8(c.digest));
    }

    // Through the start: twelve characters, twelve marks.
    useTextOnce(QStringLiteral("Ab 1, x-y!\n?"));
    // Guards the digest below: a text repeated to fill the session would be longer than twelve.
    ASSERT_EQ(engine().characters().size(), 12);
    lifecycle().startFromKeyboard();
    EXPECT_EQ(linesStartingWith(QStringLiteral("  textLength=")),
              QStringList{QStringLiteral("  textLength=12 digest=\"Ll d, l-l!\u21B5?\"")});
}

TEST_F(SessionClock, TheTickStartsAtTenAndFadesAtOneInATimedSessionOnly)
{
    // Without a loaded buffer the player could not start, and the checks for silence would pass
    // for the wrong reason.
    ASSERT_TRUE(timerSounds.hasTickBuffer());
    app().setSelectedDuration(60);
    lifecycle().startFromKeyboard();
    scheduler.advance(49);
    EXPECT_FALSE(timerSounds.tickPlayer().isPlaying()) << "11 s left";
    scheduler.advance(1);
    EXPECT_TRUE(timerSounds.tickPlayer().isPlaying()) << "10 s left";
    // 58.5 s have passed, so 1.5 s are left, which still counts as 2 whole seconds.
    scheduler.advance(8.5);
    EXPECT_TRUE(timerSounds.tickPlayer().isPlaying()) << "2 s left";
    scheduler.advance(0.5);  // 1 s left: the fade's ten steps
    // The fade runs on the same scheduler, so its ten steps need time of their own before the
    // player stops.
    scheduler.advance(10 * TimerSoundService::kFadeStepSeconds);
    EXPECT_FALSE(timerSounds.tickPlayer().isPlaying()) << "faded at 1 s";
    lifecycle().cancelSession();

    app().setSelectedDuration(0);
    lifecycle().startFromKeyboard();
    // An untimed session has 0 as its remaining time throughout, which must not be taken for the
    // last ten seconds.
    scheduler.advance(75);
    EXPECT_FALSE(timerSounds.tickPlayer().isPlaying());
}

TEST_F(SessionClock, AnUntimedCustomTextStoresItsPositionEveryThirtySeconds)
{
    const QString id = addText(1, 400, 0, QStringLiteral("resume"));
    ASSERT_TRUE(coordinator->customTextReader(id));
    // One-letter words make the position easy to follow: each word is two keys, the letter and its
    // space.
    useText(QStringLiteral("a "));
    app().setSelectedDuration(0);
    lifecycle().startFromKeyboard();
    // Looks the entry up again at each call, so it sees what the store holds at that moment.
    const auto stored = [&] { return store().entry(id)->cursorIndex; };
    const auto typeWords = [&](int words) { typeKeys(2 * words); };

    typeWords(5);
    // Second 0 is also a multiple of 30, so it is sent by hand, with five words typed, to show
    // that it stores nothing.
    lifecycle().handleSecondTick(0);
    scheduler.advance(29);
    EXPECT_EQ(stored(), 0) << "not at 0 or before 30 s";
    scheduler.advance(1);
    EXPECT_EQ(stored(), 5) << "30 s";
    typeWords(5);
    scheduler.advance(15);
    // Ten words are typed by now, but the store keeps the 5 from second 30 until second 60.
    EXPECT_EQ(stored(), 5) << "45 s";
    scheduler.advance(15);
    EXPECT_EQ(stored(), 10) << "60 s";
    typeWords(5);
    scheduler.advance(30);
    EXPECT_EQ(stored(), 15) << "90 s";
}

TEST_F(SessionClock, AnEndBelowTheMinimumTypingSaysWhyAndStoresNothing)
{
    struct Case {
        int correct;
        int wrong;
        const char* line;  // none: the session counts
    };
    // The first row has too few characters. The second has 40, enough in number, but only 4 right.
    // The third meets both minimums exactly, with 10 typed and 5 right. It must stay last, because
    // its two tasks remain queued and a later check for none would fail.
    const Case cases[] = {
        {9, 0, "[SESSION] Timer expired but currentIndex=9 < min(10) \u2014 cancelling instead of saving"},
        {4, 36,
         "[SESSION] Timer expired but correctChars=4 < min(5) \u2014 cancelling (no statistically meaningful typing)"},
        {5, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.correct);
        // The log grows over the cases, so each one looks only at the lines added since this
        // point.
        const qsizetype before = lines().size();
        finishPractice(15, c.correct, c.wrong);
        const QStringList added = lines().mid(before + 4);  // after the start's four
        EXPECT_EQ(app().showResults(), c.line == nullptr);
        EXPECT_FALSE(app().isSessionActive());
        if (c.line) {
            EXPECT_EQ(added, QStringList{QString::fromUtf8(c.line)});
            EXPECT_EQ(tasks.size(), 0u);
        } else {
            EXPECT_EQ(added.first(), QStringLiteral("========== SESSION END =========="));
            EXPECT_EQ(tasks.size(), 2u);  // the save and the bests
        }
    }
    // Zero even for the session that counts, because its save is queued in tasks and is not run
    // here.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
    // An end for too little typing writes its reason to the log but sends no cancel event.
    EXPECT_TRUE(events(QStringLiteral("session"), QStringLiteral("cancel")).isEmpty());
}

}  // namespace
