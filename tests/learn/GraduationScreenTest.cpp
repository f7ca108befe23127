/*
 * Checks the graduation screen from its texts up to its sound. The fixture places a
 * GraduationCompletionView in a window and gives it a hand-driven scheduler, an announcer and
 * chimes that write to one shared timeline, so the order of sounds and speech can be compared. A
 * test sets preferences and the held choice, calls build(), then shows the window, which starts
 * the opening sequence; time moves on when the test advances the scheduler. Choices come back
 * through the action callbacks, which record each write and count the confirmations. The last test
 * leaves the fakes and compares rendered samples from a real mixer.
 */
#include "UnlockViewsFixture.h"
#include "kit/CelebrationActionRow.h"
#include "kit/KitAccessibility.h"
#include "learn/views/CelebrationChimes.h"
#include "learn/views/GraduationCompletionView.h"
#include "platform/Announcer.h"
#include "platform/Random.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixer.h"
#include "sound/CelebrationSoundPlayer.h"
#include "support/AudioTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using Graduation::Grade;

namespace {

// The three flags are independent, so a state such as honors without passed can be built. Rank 0
// stands for the first graduation, a higher rank for a grade reached later.
GraduationState graduation(bool passed, bool honors, bool perfect, qint64 rank)
{
    GraduationState state;
    state.finalTest.passed = passed;
    state.finalTest.honors = honors;
    state.finalTest.perfect = perfect;
    state.celebratedRank = rank;
    return state;
}

// Writes into the same list as the announcer. The view owns this object but not the timeline,
// which therefore has to outlive the view.
class TimelineChimes final : public CelebrationChimes {
public:
    explicit TimelineChimes(Timeline& timeline) : timeline_(timeline) {}
    void play(int index) override { timeline_.events << QStringLiteral("chime %1").arg(index); }

private:
    Timeline& timeline_;
};

// The screen over a 1150 × 680 window; `held` stands in for the
// coordinator's graduationChoice.
struct GraduationFixture : UnlockViewsFixture {
    // Declared before the announcer, which takes a reference to it while the members are being
    // initialised.
    Timeline timeline;
    TimelineAnnouncer announcer{timeline};
    SeededRandom random{1};
    // Members are destroyed in reverse order, so the window and the view inside it go before the
    // announcer, the random source and the timeline they use.
    QWidget window;
    // Owned by the window as its child. Null until build() has run.
    GraduationCompletionView* view = nullptr;
    GraduationChoice held = GraduationChoice::practice;
    // Each choice the view writes back, in order. It lets a test tell a choice the view made from
    // one it was told to follow.
    QList<GraduationChoice> written;
    int keptLearning = 0;
    int wentToPractice = 0;

    // Separate from construction so that a test can set `held` or the preferences first. It does
    // not show the window; the test does that when it wants the sequence to start.
    void build(GraduationState state = graduation(true, false, false, 0), SpeedUnit unit = SpeedUnit::wpm)
    {
        window.resize(1150, 680);
        GraduationActions actions{[this] { ++keptLearning; }, [this] { ++wentToPractice; }, [] {},
                                  [this](GraduationChoice choice) {
                                      held = choice;
                                      written << choice;
                                  }};
        view = new GraduationCompletionView(state, actions, held, unit, std::make_unique<TimelineChimes>(timeline),
                                            {&scheduler, &announcer, &random, &prefs}, &window);
        // The window has no layout, so the view must be given its size by hand.
        view->resize(window.size());
    }
    QString primaryTitle() const { return view->primaryButton()->accessibleText(); }
    void click(GraduationChoice choice)
    {
        auto* card = static_cast<QAbstractButton*>(view->choiceCard(choice));
        // The click lands near the bottom right corner, not in the middle, so the card has to
        // react over its whole area and not just on its text.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 10, card->height() - 6));
    }
    bool checked(GraduationChoice choice) const
    {
        return static_cast<QAbstractButton*>(view->choiceCard(choice))->isChecked();
    }
};

}  // namespace

TEST(GraduationScreenTexts, HeadlinesSubtitlesAndEarnedGrades)
{
    // The title follows the rank and the subtitle follows the flags, but at rank 0 the subtitle is
    // fixed. `earned` is indexed by the number of the Grade, so its order is pass, honors,
    // perfect.
    struct Case {
        GraduationState state;
        const char* title;
        const char* subtitle;
        std::array<bool, 3> earned;
    };
    // A higher flag earns the lower grades too: with perfect alone set, all three count as earned.
    const Case cases[] = {
        {graduation(true, false, false, 0),
         "You Graduated!",
         "You've passed the Final Test and completed Learn Mode.",
         {true, false, false}},
        {graduation(true, true, false, 1),
         "New Grade Unlocked!",
         "You reached Honors on the Final Test!",
         {true, true, false}},
        {graduation(false, false, true, 1),
         "New Grade Unlocked!",
         "You reached Perfect on the Final Test!",
         {true, true, true}},
        {graduation(false, true, false, 0),
         "You Graduated!",
         "You've passed the Final Test and completed Learn Mode.",
         {true, true, false}},
        // The subtitle names the highest flag whatever rank was celebrated.
        {graduation(true, false, false, 3),
         "New Grade Unlocked!",
         "You reached Pass on the Final Test!",
         {true, false, false}},
        {graduation(false, false, false, 0),
         "You Graduated!",
         "You've passed the Final Test and completed Learn Mode.",
         {false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Graduation::titleText(c.state), QString::fromUtf8(c.title));
        EXPECT_EQ(Graduation::subtitleText(c.state), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(Graduation::announcement(c.state), QString::fromUtf8(c.title) + u' ' + QString::fromUtf8(c.subtitle));
        for (Grade grade : Graduation::allGrades)
            EXPECT_EQ(Graduation::isEarned(grade, c.state.finalTest), c.earned[size_t(grade)])
                << c.subtitle << " grade " << int(grade);
    }
}

TEST(GraduationScreenTexts, RequirementLinesAndSpokenLabels)
{
    // The CPM figures are five times the WPM ones: 30 gives 150 and 40 gives 200. Honors and
    // perfect ask for the same speed and differ in accuracy.
    const std::tuple<Grade, SpeedUnit, const char*, const char*> lines[] = {
        {Grade::pass, SpeedUnit::wpm, "≥30 WPM", "≥97% accuracy"},
        {Grade::honors, SpeedUnit::wpm, "≥40 WPM", "≥98% accuracy"},
        {Grade::perfect, SpeedUnit::wpm, "≥40 WPM", "100% accuracy"},
        {Grade::pass, SpeedUnit::cpm, "≥150 CPM", "≥97% accuracy"},
        {Grade::honors, SpeedUnit::cpm, "≥200 CPM", "≥98% accuracy"},
        {Grade::perfect, SpeedUnit::cpm, "≥200 CPM", "100% accuracy"},
    };
    for (const auto& [grade, unit, speed, accuracy] : lines) {
        EXPECT_EQ(Graduation::speedLine(grade, unit), QString::fromUtf8(speed));
        EXPECT_EQ(Graduation::accuracyLine(grade), QString::fromUtf8(accuracy));
    }
    EXPECT_EQ(Graduation::gradeSpokenLabel(Grade::pass, true, SpeedUnit::wpm),
              QString::fromUtf8("Pass grade earned. ≥30 WPM, ≥97% accuracy."));
    EXPECT_EQ(Graduation::gradeSpokenLabel(Grade::perfect, false, SpeedUnit::cpm),
              QString::fromUtf8("Perfect grade, not reached. ≥200 CPM, 100% accuracy."));

    // The same labels must reach the cards of a built view, where the grade's earned state comes
    // from the final test flags.
    GraduationFixture s;
    s.build(graduation(false, true, false, 1));
    auto label = [&](Grade grade) {
        return dynamic_cast<AccessibleControl*>(s.view->gradeCard(grade))->accessibleText();
    };
    EXPECT_EQ(label(Grade::honors), QString::fromUtf8("Honors grade earned. ≥40 WPM, ≥98% accuracy."));
    EXPECT_EQ(label(Grade::perfect), QString::fromUtf8("Perfect grade, not reached. ≥40 WPM, 100% accuracy."));
}

TEST(GraduationScreen, OpensOnPracticeEvenWhenKeepLearningWasHeld)
{
    GraduationFixture s;
    s.held = GraduationChoice::keepLearning;
    s.build();
    s.window.show();
    EXPECT_EQ(s.view->selection(), GraduationChoice::practice);
    // The view does not just ignore the old choice: it writes practice back, so the holder and the
    // screen agree from the start.
    EXPECT_EQ(s.held, GraduationChoice::practice);
    EXPECT_TRUE(s.checked(GraduationChoice::practice));
    EXPECT_FALSE(s.checked(GraduationChoice::keepLearning));
    EXPECT_EQ(s.primaryTitle(), QStringLiteral("Start Practicing"));
}

TEST(GraduationScreen, AClickSelectsTheTitleFollowsAndOnlyTheButtonConfirms)
{
    GraduationFixture s;
    s.build();
    s.window.show();
    QApplication::processEvents();
    // Opening the screen writes practice back, so the record is emptied to leave just what the
    // clicks add.
    s.written.clear();

    s.click(GraduationChoice::keepLearning);
    EXPECT_EQ(s.view->selection(), GraduationChoice::keepLearning);
    EXPECT_EQ(s.written, QList<GraduationChoice>{GraduationChoice::keepLearning});
    EXPECT_EQ(s.primaryTitle(), QStringLiteral("Keep Learning"));
    // Clicking the selected card again keeps it selected.
    s.click(GraduationChoice::keepLearning);
    // A plain checkable button would switch off on a second click.
    EXPECT_TRUE(s.checked(GraduationChoice::keepLearning));
    EXPECT_EQ(s.keptLearning + s.wentToPractice, 0);

    s.view->primaryButton()->accessiblePress();
    EXPECT_EQ(s.keptLearning, 1);
    EXPECT_EQ(s.wentToPractice, 0);

    // The coordinator's arrow keys: followed, not written back.
    s.view->setSelection(GraduationChoice::practice);
    EXPECT_EQ(s.primaryTitle(), QStringLiteral("Start Practicing"));
    EXPECT_TRUE(s.checked(GraduationChoice::practice));
    // Still the one entry from the first click: neither the repeated click nor setSelection()
    // wrote anything back. An echo here would return the holder's own change to it.
    EXPECT_EQ(s.written.size(), 1);
    // Takes the same path as the button, but now with practice selected, so the other counter goes
    // up.
    s.view->confirmChoice();
    EXPECT_EQ(s.wentToPractice, 1);
    EXPECT_EQ(s.keptLearning, 1);
}

TEST(GraduationScreen, ChimeThreeAndTheAnnouncementAtOnceConfettiWithChimeFourLater)
{
    GraduationFixture s;
    s.build();
    s.window.show();
    // Has to describe the same state as the default of build(), or the texts differ.
    const QString announcement =
        QStringLiteral("announce: ") + Graduation::announcement(graduation(true, false, false, 0));
    // Nothing has been advanced yet, so both entries come from showing the window, the chime
    // before the speech.
    EXPECT_EQ(s.timeline.events, (QStringList{QStringLiteral("chime 3"), announcement}));
    // Still nothing at 0.25 s and confetti by 0.26 s, so the delay lies between the two. Chime 4
    // has to be there by 0.31 s.
    s.scheduler.advance(0.25);
    EXPECT_FALSE(s.view->confettiActive());
    s.scheduler.advance(0.01);
    EXPECT_TRUE(s.view->confettiActive());
    s.scheduler.advance(0.05);
    EXPECT_EQ(s.timeline.events, (QStringList{QStringLiteral("chime 3"), announcement, QStringLiteral("chime 4")}));
    // A minimise and a restore start nothing again.
    s.window.hide();
    s.window.show();
    s.scheduler.advance(5);
    // The five seconds would give a restarted sequence ample time to reach its delayed part.
    EXPECT_EQ(s.timeline.events.size(), 3);
}

TEST(GraduationScreen, TakenAwayWithinTheDelayNoConfettiNoChimeFour)
{
    GraduationFixture s;
    s.build();
    s.window.show();
    s.scheduler.advance(0.1);
    // Deleting a child also takes it out of its parent, so the window will not delete it again.
    // The pending step must be dropped with the view, since it would otherwise run on a destroyed
    // object.
    delete s.view;
    s.scheduler.advance(5);
    EXPECT_FALSE(s.timeline.events.contains(QStringLiteral("chime 4")));
    EXPECT_EQ(s.timeline.events.size(), 2);
}

TEST(GraduationScreen, UnderReduceMotionChimeFourFollowsAtOnce)
{
    GraduationFixture s;
    s.prefs.setReduceMotion(true);
    s.build();
    s.window.show();
    // An ASSERT because the entries are read by index below.
    ASSERT_EQ(s.timeline.events.size(), 3);
    EXPECT_EQ(s.timeline.events[0], QStringLiteral("chime 3"));
    EXPECT_EQ(s.timeline.events[2], QStringLiteral("chime 4"));
    EXPECT_TRUE(s.view->confettiActive());
}

TEST(GraduationScreen, APlayerWithoutBuffersStaysSilentAndAFullOnePlaysChimeThree)
{
    GraduationFixture s;
    RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<RecordingAudioDevice>(device)};

    // At an infinite sample rate no buffers get made, which gives a player with nothing to play.
    OwnCelebrationChimes silent(
        std::make_unique<CelebrationSoundPlayer>(s.scheduler, std::make_shared<FixedRateAudioEngine>(mixer, INFINITY)));
    EXPECT_TRUE(silent.player().buffers().empty());
    silent.play(3);
    silent.play(4);
    EXPECT_EQ(peak(leftChannel(renderFrames(mixer, 2000))), 0);

    OwnCelebrationChimes chimes(std::make_unique<CelebrationSoundPlayer>(s.scheduler, AudioEngine::create(mixer)));
    chimes.play(3);
    const std::vector<float> heard = leftChannel(renderFrames(mixer, 200));
    // Chime 3 is the buffer at index 3. The output must equal it sample by sample, so it starts on
    // the first frame, unscaled and with nothing mixed in.
    const AudioBuffer& opening = *chimes.player().buffers()[3];
    for (size_t j = 0; j < heard.size(); ++j)
        ASSERT_EQ(heard[j], opening.samples()[j]) << j;
    // Without this the comparison would also pass if both the buffer and the output were silent.
    EXPECT_GT(peak(heard), 0);
}
