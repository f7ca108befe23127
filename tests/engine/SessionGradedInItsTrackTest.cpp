// A learn session is graded in the track and stage it began in, whatever
// the user selects while it runs (a text of another language in the library,
// another layout, the learn introduction): the selection reaches the learn
// course for the next session. Choosing another stage ends the session.
#include "RouterFixture.h"
#include "SetupFixture.h"

#include "appmodel/ProfileService.h"
#include "engine/KeyEventBinder.h"
#include "engine/KeyEventService.h"
#include "model/Language.h"
#include "platform/Jobs.h"
#include "settings/SettingDeclarations.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kEnglish = QStringLiteral("en|qwerty_en");
const QString kGerman = QStringLiteral("de|qwertz_de");
const QString kDvorak = QStringLiteral("en|dvorak_en");

class SessionGradedInItsTrack : public RouterFixture {
protected:
    // An English course at its third stage; a German text in the library.
    SessionGradedInItsTrack()
    {
        coordinator->keyEventBinder().bind(coordinator->keyEventService());
        setCourse(2, std::nullopt);
        germanText = addText(1, 200, 0);
        texts.last().languageCode = QStringLiteral("de");
        writeIndex(texts);
        store().reload();
    }

    LanguageLearnProgress trackOf(const QString& key) const
    {
        return coordinator->learnEngine().progress().languageProgress.value(key);
    }
    // What the learn course took from sessions on a track: its bests and
    // its letters.
    static QString takenIn(const LanguageLearnProgress& t)
    {
        QStringList parts;
        for (auto it = t.bestWpm.cbegin(); it != t.bestWpm.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + QString::number(it.value());
        if (!t.letterStats.isEmpty())
            parts << QStringLiteral("%1 letters").arg(t.letterStats.size());
        return parts.join(QLatin1Char(' '));
    }

    // `n` right keys, each recorded for the learn course as the key input
    // records it, then typed.
    void typeLearnKeys(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QString expected = *engine().expectedCharacter();
            coordinator->keyEventService().callbacks().onKeystrokeRecorded(expected, expected, true, std::nullopt);
            engine().typeCharacter(expected);
        }
    }

    // The library's Save & Start Typing on the German text, and the main
    // window's reaction to the language it selects.
    void saveAndStartTypingInGerman()
    {
        coordinator->selectCustomText(germanText);
        ASSERT_EQ(app().language().rawValue(), QStringLiteral("de"));
        coordinator->selectLanguage(app().language());
        runLearnReads();
    }

    QString germanText;
};

TEST_F(SessionGradedInItsTrack, ASelectionWhileItRunsReachesTheNextSessionOnly)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        QString nextTrack;
    };
    const Case cases[] = {
        {"Save & Start Typing on a German text", [this] { saveAndStartTypingInGerman(); }, kGerman},
        {"another layout",
         [this] {
             app().setSelectedLogicalLayoutId(QStringLiteral("dvorak_en"));
             coordinator->didSelectLayout();
             runLearnReads();
         },
         kDvorak},
        {"the learn introduction",
         [this] {
             // What Help → Show Learn Mode Intro does.
             coordinator->setLearnIntroStep(LearnIntroStep::brief);
             app().setHasSeenLearnOnboarding(false);
             app().setMode(AppMode::learn);
         },
         kEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LanguageLearnProgress english = trackOf(kEnglish);
        const QString other = c.nextTrack == kEnglish ? kGerman : c.nextTrack;
        const QString otherBefore = takenIn(trackOf(other));

        lifecycle().startFromKeyboard();
        typeLearnKeys(20);
        c.meanwhile();
        typeLearnKeys(20);
        runOut();
        tasks.completeAll();

        // Graded in the English track at its third stage, and there only.
        EXPECT_EQ(learn().lastEvaluatedGroupIndex(), 2);
        const LanguageLearnProgress graded = trackOf(kEnglish);
        EXPECT_GT(graded.bestWpm.value(Curriculum::phaseId(2)), 0) << "the English stage got nothing";
        EXPECT_EQ(graded.letterStats.value(QStringLiteral("l")).total - english.letterStats.value("l").total, 11)
            << "every key of the session counts for the English letters";
        EXPECT_EQ(takenIn(trackOf(other)), otherBefore) << other.toStdString() << " took in the session";
        // The selection holds for what comes next.
        EXPECT_EQ(learn().trackKey(), c.nextTrack);

        // Back to the English course for the next case.
        coordinator->router().closeResults();
        app().setMode(AppMode::learn);
        app().setLanguage(Language(Language::en));
        coordinator->selectLanguage(app().language());
        app().setSelectedLogicalLayoutId(QStringLiteral("qwerty_en"));
        coordinator->didSelectLayout();
        runLearnReads();
        useText(QStringLiteral("hello world "));
    }
}

TEST_F(SessionGradedInItsTrack, AnotherStageChosenEndsItAndHoldsForTheNextSession)
{
    lifecycle().startFromKeyboard();
    typeLearnKeys(20);
    learn().jumpToGroup(1);
    coordinator->didSelectStage();
    tasks.completeAll();

    EXPECT_FALSE(app().isSessionActive());
    EXPECT_EQ(takenIn(trackOf(kEnglish)), QString()) << "a cancelled session grades nothing";
    EXPECT_EQ(learn().currentLanguageProgress().currentGroupIndex, 1) << "the stage chosen";
}

TEST_F(SessionGradedInItsTrack, AQuitWhileItRunsGradesNoTrack)
{
    lifecycle().startFromKeyboard();
    typeLearnKeys(20);
    app().setSelectedLogicalLayoutId(QStringLiteral("dvorak_en"));
    coordinator->didSelectLayout();
    runLearnReads();
    typeLearnKeys(20);

    Jobs::finishAllForQuit(0);

    EXPECT_TRUE(linesStartingWith(QStringLiteral("[LEARN]")).isEmpty()) << "graded at quit";
    EXPECT_EQ(takenIn(trackOf(kDvorak)), QString()) << "the Dvorak track took in the QWERTY session";
}

}  // namespace

namespace {

TEST_F(SessionGradedInItsTrack, AFinalTestIsGradedInItsTrack)
{
    setCourse(15, 96);
    coordinator->startFinalTest();
    ASSERT_TRUE(learn().isGraduationTestActive());

    lifecycle().startFromKeyboard();
    typeLearnKeys(20);
    saveAndStartTypingInGerman();
    typeLearnKeys(20);
    runOut();
    tasks.completeAll();

    const std::optional<GraduationState> english = trackOf(kEnglish).graduation;
    ASSERT_TRUE(english) << "the English final test was not graded";
    EXPECT_GT(english->finalTest.bestWpm, 0);
    EXPECT_FALSE(trackOf(kGerman).graduation) << "graded in the German track";
    EXPECT_EQ(learn().trackKey(), kGerman) << "the next session";
}

}  // namespace

namespace {

// The profile switched while a session runs, after a language was chosen in
// it: the switch cancels the session, and the learn course takes the new
// profile's track alone.
class SessionGradedInItsTrackAcrossAProfileSwitch : public SetupFixture {};

TEST_F(SessionGradedInItsTrackAcrossAProfileSwitch, TheNewProfileBringsItsOwnTrack)
{
    makeSettled(AppMode::learn);
    ProfileService& profiles = *coordinator->profileService();
    const Profile second = profiles.createProfile(QStringLiteral("Second"));
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults, second.id);
    Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("dvorak_en"), defaults, second.id);
    const QString englishTrack = learn().trackKey();

    lifecycle().startFromKeyboard();
    typeKeys(20);
    app().setLanguage(*Language::fromRawValue(QStringLiteral("de")));
    coordinator->selectLanguage(app().language());
    EXPECT_EQ(learn().trackKey(), englishTrack) << "the session's track while it runs";
    const size_t readsBefore = learnReads.size();

    profiles.switchProfile(second.id, true);
    EXPECT_FALSE(app().isSessionActive());
    EXPECT_EQ(learn().trackKey(), QStringLiteral("en|dvorak_en"));
    EXPECT_EQ(learnReads.size(), readsBefore + 1) << "the new profile's track is read, and no other";
    runLearnReads();
    tasks.completeAll();
    EXPECT_EQ(learn().trackKey(), QStringLiteral("en|dvorak_en"));
    EXPECT_TRUE(linesStartingWith(QStringLiteral("[LEARN]")).isEmpty()) << "a cancelled session is graded";
}

}  // namespace
