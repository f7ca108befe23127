/*
 * Drives the celebration screen on a clock the test moves by hand and checks its texts, its chips
 * and keyboard picture, and the moments at which it speaks, chimes, throws confetti and shows
 * hands. Screen builds the view, showing the window starts the sequence, and scheduler.advance
 * carries it on. The recording chimes and the announcer write to one shared Timeline, so their
 * order can be compared. The last test builds no view and renders the sound player through a mixer
 * instead.
 */
#include "learn/views/UnlockCelebrationView.h"
#include "UnlockViewsFixture.h"
#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationKeycapChip.h"
#include "kit/CornerConfettiView.h"
#include "platform/Announcer.h"
#include "platform/Random.h"
#include "platform/SystemLocale.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioPlayerNode.h"
#include "sound/CelebrationSoundPlayer.h"
#include "support/AudioTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Writes to the same list as TimelineAnnouncer, which lets a test see that the warm-up comes
// before the announcement. The timeline is held by reference and has to outlive the view that owns
// the chimes.
class RecordingChimes final : public UnlockChimes {
public:
    explicit RecordingChimes(Timeline& timeline) : timeline_(timeline) {}
    void warmUp() override { timeline_.events << QStringLiteral("warm-up"); }
    void playUnlockChime() override { timeline_.events << QStringLiteral("chime 4"); }

private:
    Timeline& timeline_;
};

UnlockCelebration celebration(std::optional<LearnUnlockKind> kind, std::optional<qint64> stage, QStringList newLetters,
                              QSet<QString> focus,
                              const QString& message = QStringLiteral("New letters unlocked: d, u!"))
{
    return UnlockCelebration{QUuid::createUuid(),   message,          std::move(kind), stage,
                             std::move(newLetters), std::move(focus), {"f", "j"},      unlockFixtureLayout()};
}

// The kind carries 7 and the celebration 3 on purpose: a text that took its number from the kind
// would read "Stage 7" and fail.
UnlockCelebration stageThree()
{
    return celebration(LearnUnlockKind::letters(7, {"d", "u"}), 3, {"d", "u"}, {"d", "u"});
}

// A screen over a 1150 × 680 window on the fixture's clock.
struct Screen : UnlockViewsFixture {
    // Declared before the announcer, which refers to it, and before the window. Members are
    // destroyed in reverse, so the window deletes its child view while the timeline, announcer and
    // random source still exist.
    Timeline timeline;
    TimelineAnnouncer announcer{timeline};
    SeededRandom random{1};
    QWidget window;
    // Owned by the window as a Qt child, and null until build() runs. A test may delete it early;
    // Qt then takes it off the window's list of children.
    UnlockCelebrationView* view = nullptr;
    int continued = 0;
    int backed = 0;

    void build(UnlockCelebration c, std::unique_ptr<UnlockChimes> chimes = nullptr)
    {
        if (!chimes)
            chimes = std::make_unique<RecordingChimes>(timeline);
        window.resize(1150, 680);
        view = new UnlockCelebrationView(
            std::move(c), std::move(chimes), [this] { ++continued; }, [this] { ++backed; }, SpeedUnit::wpm,
            {&scheduler, &announcer, &random, keyboardServices()}, &window);
        // The window has no layout that would size its child, so the view gets the window's size
        // by hand.
        view->resize(window.size());
    }
    int chimeCount() const { return int(timeline.events.count(QStringLiteral("chime 4"))); }
};

}  // namespace

TEST(UnlockCelebrationView, TextsOfEachFormWithTheDefaultSubtitleWhenEmpty)
{
    struct Case {
        const char* name;
        UnlockCelebration celebration;
        const char* headline;
        const char* subtitle;
        const char* announcement;
    };
    // Without a kind, the subtitle is the message stripped of its outer marks: "Great!" gives
    // "Great", while "!!!" and "" leave nothing and fall back to the default sentence. The
    // announcement keeps the raw message in these cases, so it can be "!!!" or empty.
    const Case cases[] = {
        {"stage: the celebration's number, not the kind's", stageThree(), "Stage 3 Unlocked!",
         "These keys are now part of your next session.", "Stage 3 unlocked. New letters unlocked: d, u."},
        {"letters without a stage or a list", celebration(LearnUnlockKind::letters(4, {}), std::nullopt, {}, {}),
         "New Letters Unlocked!", "New letters will be added", "New Letters Unlocked! New letters will be added"},
        {"a message of only marks", celebration(std::nullopt, std::nullopt, {}, {}, "!!!"), "Next Stage Unlocked!",
         "These keys are now part of your next session.", "!!!"},
        {"an empty message", celebration(std::nullopt, std::nullopt, {}, {}, ""), "Next Stage Unlocked!",
         "These keys are now part of your next session.", ""},
        {"a message", celebration(std::nullopt, std::nullopt, {}, {}, "Great!"), "Next Stage Unlocked!", "Great",
         "Great!"},
        {"phase", celebration(LearnUnlockKind::advancedPhase("Capitals"), std::nullopt, {}, {}), "Capitals Unlocked!",
         "Capitals will be mixed in next", "Capitals Unlocked! Capitals will be mixed in next"},
        {"final test", celebration(LearnUnlockKind::finalTest(), std::nullopt, {}, {}), "Final Test Unlocked!",
         "Final test is ready — show what you've learned",
         "Final Test Unlocked! Final test is ready — show what you've learned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnlockScreenTexts texts = UnlockScreenTexts::of(c.celebration);
        EXPECT_EQ(texts.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(texts.subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(texts.announcement, QString::fromUtf8(c.announcement));
    }
}

TEST(UnlockCelebrationView, NewKeysAreSpokenInTheSystemLanguageWhileTheInterfaceIsEnglish)
{
    const UnlockCelebration c = stageThree();
    EXPECT_EQ(UnlockScreenTexts::of(c).lettersLabel, QStringLiteral("New keys: d, u"));
    {
        // The override lasts until the closing brace, so the German and Finnish locales never
        // overlap. German is first in the list and wins over en-US, but just for the letters
        // label; the headline stays English.
        ScopedSystemLocale german({{QStringLiteral("de-DE"), QStringLiteral("en-US")}, QStringLiteral("DE")});
        const UnlockScreenTexts texts = UnlockScreenTexts::of(c);
        EXPECT_EQ(texts.lettersLabel, QStringLiteral("Neue Tasten: d, u"));
        EXPECT_EQ(texts.headline, QStringLiteral("Stage 3 Unlocked!"));
    }
    // Finnish has no translated label, so the English wording is the fallback.
    ScopedSystemLocale untranslated({{QStringLiteral("fi-FI")}, QStringLiteral("FI")});
    EXPECT_EQ(UnlockScreenTexts::of(c).lettersLabel, QStringLiteral("New keys: d, u"));
}

TEST(UnlockCelebrationView, ChipsFollowNewLettersAndThePictureNeedsFocusKeys)
{
    struct Case {
        const char* name;
        UnlockCelebration celebration;
        int chips;
        bool picture;
    };
    // Chips are counted from newLetters, not from the letters in the kind: the first case names d
    // and u in the kind and still gets 0 chips. The picture depends on focusKeys being non-empty.
    // The focus key d has no label in the fixture layout, yet the picture is built.
    const Case cases[] = {
        {"letters in the kind only", celebration(LearnUnlockKind::letters(3, {"d", "u"}), 3, {}, {"d"}), 0, true},
        {"new letters without a list in the kind", celebration(LearnUnlockKind::letters(3, {}), 3, {"d", "u", "x"}, {}),
         3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        // The window is not shown here: chips and picture already exist once the view is built.
        screen.build(c.celebration);
        EXPECT_EQ(screen.view->findChildren<CelebrationKeycapChip*>().size(), c.chips);
        EXPECT_EQ(screen.view->keyboard() != nullptr, c.picture);
        EXPECT_EQ(screen.view->findChildren<UnlockKeyboardView*>().size(), c.picture ? 1 : 0);
    }
}

TEST(UnlockCelebrationView, TimelineWarmsUpAnnouncesThenConfettiAndHands)
{
    Screen s;
    s.build(stageThree());
    EXPECT_TRUE(s.timeline.events.isEmpty());
    s.window.show();
    EXPECT_EQ(s.timeline.events,
              (QStringList{QStringLiteral("warm-up"),
                           QStringLiteral("announce: Stage 3 unlocked. New letters unlocked: d, u.")}));
    EXPECT_FALSE(s.view->confettiActive());

    // The two steps put the start of the confetti between 0.25 and 0.27 seconds after the show,
    // with the chime in the same step.
    s.scheduler.advance(0.25);
    EXPECT_FALSE(s.view->confettiActive());
    EXPECT_EQ(s.chimeCount(), 0);
    s.scheduler.advance(0.02);
    ASSERT_TRUE(s.view->confettiActive());
    EXPECT_EQ(s.chimeCount(), 1);
    EXPECT_TRUE(s.view->confetti()->isRunning());
    EXPECT_EQ(s.view->confetti()->pieces().size(), size_t(2 * 32));
    EXPECT_FALSE(s.view->handsShown());
    EXPECT_FALSE(s.view->keyboard()->handsShown());

    // The clock reaches 0.97 seconds here and 1.02 after the next step, so the hands rise about
    // one second after the show. The view and its keyboard must agree on it.
    s.scheduler.advance(0.7);
    EXPECT_FALSE(s.view->keyboard()->handsShown());
    s.scheduler.advance(0.05);
    EXPECT_TRUE(s.view->handsShown());
    EXPECT_TRUE(s.view->keyboard()->handsShown());

    // A second show (after a minimise) repeats nothing.
    s.window.hide();
    s.window.show();
    // Five seconds is far beyond both delays, so a sequence restarted by the second show would
    // have chimed again by now.
    s.scheduler.advance(5);
    EXPECT_EQ(s.timeline.events.count(QStringLiteral("warm-up")), 1);
    EXPECT_EQ(s.chimeCount(), 1);
}

TEST(UnlockCelebrationView, ClosingEarlyLeavesNoConfettiChimeOrHands)
{
    Screen s;
    s.build(stageThree());
    s.window.show();
    // At 0.2 seconds the confetti and the hands are both still to come, so the deletion has to
    // cancel them.
    s.scheduler.advance(0.2);
    delete s.view;
    // The view pointer dangles from here on, so the checks read the scheduler and the timeline
    // alone. The two remaining events are the warm-up and the announcement.
    s.scheduler.advance(2);
    EXPECT_EQ(s.chimeCount(), 0);
    EXPECT_EQ(s.scheduler.pendingCount(), 0u);
    EXPECT_EQ(s.timeline.events.size(), 2);
}

TEST(UnlockCelebrationView, ReduceMotionChimesAtOnceAndStillRaisesTheHandsAfterASecond)
{
    Screen s;
    s.prefs.setReduceMotion(true);
    s.build(stageThree());
    s.window.show();
    // No time has passed since the show: reduced motion skips the confetti delay. The confetti
    // counts as active but holds no pieces, and the chime still follows the announcement.
    EXPECT_TRUE(s.view->confettiActive());
    EXPECT_EQ(s.timeline.events.last(), QStringLiteral("chime 4"));
    EXPECT_TRUE(s.view->confetti()->pieces().empty());
    s.scheduler.advance(0.9);
    EXPECT_FALSE(s.view->handsShown());
    s.scheduler.advance(0.2);
    EXPECT_TRUE(s.view->keyboard()->handsShown());
    // Still one chime after 1.1 seconds, so the usual delayed step does not add a second.
    EXPECT_EQ(s.chimeCount(), 1);
}

TEST(UnlockCelebrationView, ButtonsCallContinueAndBack)
{
    Screen s;
    s.build(stageThree());
    s.window.show();
    auto* row = s.view->findChild<CelebrationActionRow*>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->primaryButton()->accessibleText(), QStringLiteral("Continue"));
    EXPECT_FALSE(row->secondaryButton());
    // The callbacks just count, so the view survives Continue and Back can be pressed in the same
    // test.
    row->primaryButton()->accessiblePress();
    row->backButton()->accessiblePress();
    EXPECT_EQ(s.continued, 1);
    EXPECT_EQ(s.backed, 1);
}

TEST(UnlockCelebrationView, ThePlayersChimeIsTheFifthAndSilentWithoutBuffers)
{
    Screen s;
    RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<RecordingAudioDevice>(device)};

    // With an infinite rate the calls still go through, and 2000 rendered frames stay at zero.
    // That also keeps this first player out of the second one's output, since they share the
    // mixer.
    CelebrationSoundPlayer silent(s.scheduler, std::make_shared<FixedRateAudioEngine>(mixer, INFINITY));
    CelebrationPlayerChimes quiet(silent);
    quiet.warmUp();
    quiet.playUnlockChime();
    EXPECT_EQ(peak(leftChannel(renderFrames(mixer, 2000))), 0);

    CelebrationSoundPlayer player(s.scheduler, AudioEngine::create(mixer));
    CelebrationPlayerChimes chimes(player);
    chimes.warmUp();
    EXPECT_TRUE(player.engine().isRunning());
    // Warming up starts the engine without making a sound.
    EXPECT_EQ(peak(leftChannel(renderFrames(mixer, 100))), 0);
    chimes.playUnlockChime();
    const std::vector<float> heard = leftChannel(renderFrames(mixer, 200));
    // Index 4 is the fifth buffer. The exact comparison from sample 0 shows that the chime begins
    // with the next rendered frame and passes the mixer unchanged.
    const AudioBuffer& unlock = *player.buffers()[4];
    for (size_t j = 0; j < heard.size(); ++j)
        ASSERT_EQ(heard[j], unlock.samples()[j]) << j;
    // Rules out a match between two stretches of silence.
    EXPECT_GT(peak(heard), 0);
}
