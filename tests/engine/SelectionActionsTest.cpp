/*
 * Checks how the coordinator reacts after a mode, layout, language, word set or stage has been
 * chosen. The tests first put the choice into the app model, then call the reaction, and read its
 * effects from the engine's load count, the log and the learn track. Reads of the learn history
 * are queued in `learnReads` and take effect when a test runs them, which lets it check the
 * queueing and the outcome apart.
 */
#include "RouterFixture.h"

#include "customtext/CustomTextStore.h"
#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "text/WordListProvider.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using SelectionActions = RouterFixture;

TEST_F(SelectionActions, OnlyAStageChangeCancelsTheSession)
{
    struct Case {
        const char* name;
        std::function<void()> react;
        const char* line;
    };
    // The lambdas run later, so the expected lines reflect the settings made below the table:
    // practice mode and numbers on. The reactions report the current choice; calling them does not
    // need a real change.
    const Case cases[] = {
        {"mode", [this] { coordinator->didSelectMode(); }, "[SELECT] Mode -> practice"},
        {"layout", [this] { coordinator->didSelectLayout(); }, "[SELECT] Layout -> qwerty_en (lang=en)"},
        {"language", [this] { coordinator->selectLanguage(Language::en); }, "[SELECT] Language -> en"},
        {"word set", [this] { coordinator->didChangeWordSetOptions(); },
         "[SELECT] WordSet=en_200 punct=false num=true caps=false"},
        {"stage", [this] { coordinator->didSelectStage(); }, "[SELECT] Stage -> 0"},
    };
    app().setMode(AppMode::practice);
    app().setNumbersEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round types three keys in a new session, so an index of 3 afterwards means the text
        // and cursor were left alone, and 0 means they were replaced.
        lifecycle().startFromKeyboard();
        typeKeys(3);
        // The load count rises when a text is loaded. Comparing it with the value taken just
        // before the reaction leaves out loads made by starting the session.
        const quint64 loads = engine().loadGeneration();
        c.react();
        EXPECT_EQ(lines().last(), QString::fromLatin1(c.line));
        const bool stage = QByteArray(c.name) == "stage";
        EXPECT_EQ(app().isSessionActive(), !stage);
        EXPECT_EQ(engine().currentIndex(), stage ? 0 : 3);
        EXPECT_EQ(engine().loadGeneration() != loads, stage) << "only the cancel loads a text";
        // Four of the five cases leave the session running. It has to end here, or the second half
        // would test the same state again.
        if (app().isSessionActive())
            lifecycle().cancelSession();
        // Without a session every reaction prepares a text.
        const quint64 idle = engine().loadGeneration();
        c.react();
        EXPECT_NE(engine().loadGeneration(), idle);
    }
}

TEST_F(SelectionActions, ALanguageChangeKeepsWhatStillFits)
{
    const QString ruText = addText(1, 50, 0);
    const QString deText = addText(2, 50, 0);
    store().loadIfNeeded();
    store().setLanguageCode(ruText, false, false, QStringLiteral("ru"));
    store().setLanguageCode(deText, false, false, QStringLiteral("de"));

    struct Case {
        const char* name;
        TypingFont font;
        QString wordSet;
        Language language;
        TypingFont fontAfter;
        QString wordSetAfter;
    };
    // The texts differ in language so that both outcomes show: a Russian text stays with Russian,
    // while a German one gives way to the default Turkish set. The last case uses an id no text
    // was added under.
    const Case cases[] = {
        {"OpenDyslexic lacks Cyrillic; the Russian text stays", TypingFont::openDyslexic, ruText, Language::ru,
         TypingFont::systemMono, ruText},
        {"OpenDyslexic writes Turkish; a German text goes", TypingFont::openDyslexic, deText, Language::tr,
         TypingFont::openDyslexic, coordinator->wordListProvider().defaultWordSetId("tr")},
        {"an ordinary set goes", TypingFont::firaCode, QStringLiteral("en_1k"), Language::de, TypingFont::firaCode,
         coordinator->wordListProvider().defaultWordSetId("de")},
        {"a text that is gone goes", TypingFont::firaCode, idFor(9), Language::ru, TypingFont::firaCode,
         coordinator->wordListProvider().defaultWordSetId("ru")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The app model takes the choice before the coordinator reacts to it, the order the
        // reaction relies on. The font and word set are set again each round because the round
        // before may have replaced them.
        app().setSelectedFont(c.font);
        app().setSelectedWordSetId(c.wordSet);
        app().setLanguage(c.language);
        coordinator->selectLanguage(c.language);
        EXPECT_EQ(app().selectedFont(), c.fontAfter);
        EXPECT_EQ(app().selectedWordSetId(), c.wordSetAfter);
        EXPECT_EQ(learn().currentLanguage(), c.language.rawValue());
        EXPECT_EQ(app().selectedLogicalLayoutId(), KeyboardLayoutProvider::defaultLayoutId(c.language.rawValue()));
        // The learn engine has to follow the app to the language's default layout; otherwise
        // progress would be kept for a layout the user is not typing on.
        EXPECT_EQ(learn().currentLayoutId(), app().selectedLogicalLayoutId());
        EXPECT_EQ(learnReads.size(), 1u) << "one reload queued";
        // Dropped without being run, so the next round counts its own read alone.
        learnReads.clear();
    }

    // During a profile switch: nothing, not even a line.
    const QStringList before = lines();
    coordinator->setIsSwitchingProfile(true);
    // Bulgarian is Cyrillic, so outside a switch this font would be replaced. That it stays, and
    // the learn language remains the Russian of the last case, shows the reaction stopped before
    // any change.
    app().setSelectedFont(TypingFont::openDyslexic);
    coordinator->selectLanguage(Language::bg);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(app().selectedFont(), TypingFont::openDyslexic);
    EXPECT_EQ(learn().currentLanguage(), QStringLiteral("ru"));
    EXPECT_TRUE(learnReads.empty());
}

TEST_F(SelectionActions, ALayoutChangeResyncsTheBestsWithoutRebuildingOrClearing)
{
    // This session also holds the letter e with 9 of 10 right. A rebuild of the track from its
    // sessions would bring that into the letter statistics, which is what the last check rules
    // out.
    storeLearnSession(coordinator->sessionStore(), 1, 31, 97);
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.highestUnlockedGroup = 3;
    track.bestWpm.insert(Curriculum::phaseId(2), 44);  // no session of stage 2 any more
    learn().setCurrentLanguageProgress(track);

    coordinator->didSelectLayout();
    // Asserted before the reads run: one layout change must queue one read, and the values below
    // come from it.
    ASSERT_EQ(learnReads.size(), 1u);
    runLearnReads();

    const LanguageLearnProgress after = learn().currentLanguageProgress();
    EXPECT_EQ(after.bestWpm.value(Curriculum::phaseId(1)), 31) << "resynced";
    EXPECT_EQ(after.bestWpm.value(Curriculum::phaseId(2)), 44) << "not cleared";
    EXPECT_TRUE(after.letterStats.isEmpty()) << "not rebuilt from the sessions";
}

TEST_F(SelectionActions, TheFinalTestFlagFollowsTheCourseInLearnOnly)
{
    // Stage 15 reached with 96 for the numbers stage is enough to turn the flag on, so the later
    // changes can be seen to turn it off.
    setCourse(15, 96);
    coordinator->syncGraduationTestFlag();
    EXPECT_TRUE(learn().isGraduationTestActive());
    learn().setUserSelectedRegularStage(true);
    coordinator->syncGraduationTestFlag();
    EXPECT_FALSE(learn().isGraduationTestActive());

    // With the regular stage deselected, learn mode would turn the flag on again. It stays off
    // because the sync leaves it alone in practice.
    learn().setUserSelectedRegularStage(false);
    app().setMode(AppMode::practice);
    coordinator->syncGraduationTestFlag();
    EXPECT_FALSE(learn().isGraduationTestActive()) << "practice changes nothing";
}

TEST_F(SelectionActions, LoadedWordSetsRedrawOnlyAWaitingLearnText)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool loads;
    };
    // The first case is the state in which a new text is drawn; each of the others changes one
    // condition, enough to hold the text back.
    const Case cases[] = {
        {"learn, typing screen", [] {}, true},
        {"practice", [this] { app().setMode(AppMode::practice); }, false},
        {"a session", [this] { lifecycle().startFromKeyboard(); }, false},
        {"results", [this] { app().setShowResults(true); }, false},
        {"statistics", [this] { app().setShowProfile(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Taken after the arrangement, because starting a session or changing the mode may load a
        // text by itself.
        const quint64 loads = engine().loadGeneration();
        coordinator->didLoadWordSets();
        EXPECT_EQ(engine().loadGeneration() != loads, c.loads);
        // Restores the first case's state for the next round. The session ends before the flags
        // are reset.
        if (app().isSessionActive())
            lifecycle().cancelSession();
        app().setMode(AppMode::learn);
        app().setShowResults(false);
        app().setShowProfile(false);
    }
}

}  // namespace
