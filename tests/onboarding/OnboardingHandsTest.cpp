// The home-keys page: key names and captions, and the page's timed reveal
// with its announcement, cancelled by Back, by leaving and by deletion.
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/OnboardingHomeCaptions.h"
#include "onboarding/views/OnboardingHandsScreen.h"
#include "onboarding/views/OnboardingKeyboardPreview.h"
#include "platform/Announcer.h"
#include "platform/Scheduler.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

namespace Captions = OnboardingHomeCaptions;
using Kind = Captions::CaptionToken::Kind;

// The codes do not rise along the row: J, K, L and ; are 38, 40, 37 and 41. Only the plain label
// of each key is filled, which is all the captions need, and each call returns a fresh map that a
// test may change.
KeyLabels usLabels()
{
    KeyLabels labels;
    const std::pair<quint16, const char*> keys[] = {{0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},
                                                    {38, "j"}, {40, "k"}, {37, "l"}, {41, ";"}};
    for (const auto& [code, label] : keys)
        labels.insert(code, KeyLabel{QString::fromUtf8(label), {}, {}, {}});
    return labels;
}

}  // namespace

TEST(OnboardingHomeCaptions, KeyNamesUpperCaseOneLetterAndFallBackForEmptyLabels)
{
    KeyLabels labels = usLabels();
    labels[3].normal = QStringLiteral("é");
    // A label of two letters is expected back as it is, "ab" and not "AB"; upper case is for
    // single letters.
    labels[0].normal = QStringLiteral("ab");
    labels[41].normal = QStringLiteral("ö");
    // An empty label and a missing one are separate cases. Code 37 stays in the map with an empty
    // string while 40 leaves it, and both must fall back to the built-in letters, L and K. Code 99
    // has neither a label nor a fallback, so its name is empty.
    labels[37].normal = QString();
    labels.remove(40);
    // Code 12 is not a home key, yet its label still becomes "Q": the lookup is not limited to the
    // eight keys of the caption.
    labels.insert(12, KeyLabel{QStringLiteral("q"), {}, {}, {}});
    struct Case {
        quint16 code;
        const char* name;
    };
    const Case cases[] = {
        {38, "J"}, {3, "É"}, {0, "ab"}, {41, "Ö"}, {37, "L"}, {40, "K"}, {2, "D"}, {99, ""}, {12, "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Captions::keyName(labels, c.code), QString::fromUtf8(c.name));
    }
    // The key that gave "Ö" above, now with its US label. A sign without an upper case must come
    // through unchanged.
    labels[41].normal = QStringLiteral(";");
    EXPECT_EQ(Captions::keyName(labels, 41), QStringLiteral(";"));
}

TEST(OnboardingHomeCaptions, WordsSplitAtSpacesOnly)
{
    // Checks the kind of each token while collecting the texts. EXPECT does not stop the loop, so
    // a wrong kind is reported and the whole list is still compared.
    const auto texts = [](const Captions::CaptionLine& line) {
        QStringList list;
        for (const auto& token : line) {
            EXPECT_EQ(token.kind, Kind::word);
            list << token.text;
        }
        return list;
    };
    // Two spaces in a row must not leave an empty token between the words.
    EXPECT_EQ(texts(Captions::wordTokens(QStringLiteral("a  b"))), (QStringList{"a", "b"}));
    // Outer spaces vanish, but the full stop stays part of its word; splitting plain text makes no
    // punctuation token.
    EXPECT_EQ(texts(Captions::wordTokens(QStringLiteral(" rest. "))), QStringList{"rest."});
    // A line break is no separator, so "one" and "two" stay together in one token.
    EXPECT_EQ(texts(Captions::wordTokens(QStringLiteral("one\ntwo three"))), (QStringList{"one\ntwo", "three"}));
    EXPECT_TRUE(Captions::wordTokens(QString()).isEmpty());
}

TEST(OnboardingHomeCaptions, BothCaptionsOnAUsLayout)
{
    const auto anchor = Captions::anchorCaption(usLabels());
    ASSERT_EQ(anchor.size(), 2);
    const Captions::CaptionLine& first = anchor.first();
    // The checks below count back from the end, as far as size() - 4, so a shorter line has to
    // stop the test here.
    ASSERT_GE(first.size(), 5);
    EXPECT_EQ(first[first.size() - 4], (Captions::CaptionToken{Kind::key, "F"}));
    EXPECT_EQ(first[first.size() - 3], (Captions::CaptionToken{Kind::word, "and"}));
    EXPECT_EQ(first[first.size() - 2], (Captions::CaptionToken{Kind::key, "J"}));
    // The full stop is a token of its own because it follows a key and not a word. Joining the
    // text must then leave out the space before it: "J." and not "J .".
    EXPECT_EQ(first.last(), (Captions::CaptionToken{Kind::punct, "."}));
    EXPECT_EQ(Captions::captionText(anchor),
              QStringLiteral("Feel the little bumps on F and J. That's where your index fingers rest."));
    // The last key is the semicolon itself, so its name and the full stop meet as ";.".
    EXPECT_EQ(Captions::captionText(Captions::revealedCaption(usLabels())),
              QStringLiteral("Rest your left hand on A S D F and your right on J K L ;. Come back here after every "
                             "key press."));
    int chips = 0;
    // Kept in a named variable because the loop runs over a reference into it. Before C++23 a
    // temporary would be destroyed before the first pass.
    const auto revealed = Captions::revealedCaption(usLabels());
    for (const auto& token : revealed.first())
        chips += token.kind == Kind::key;
    // Four keys for each hand, A S D F and J K L ;, each its own token and not one run of text.
    EXPECT_EQ(chips, 8);
}

// --- the page ----------------------------------------------------------------

namespace {

// Builds the page in a window, over a clock that moves only when told. Members are destroyed in
// reverse order, so the window, which owns the page, goes before the state, the announcer and the
// scheduler that the page was given.
struct HandsFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    RecordingAnnouncer announcer;
    OnboardingFlowState state{[] {
                                  OnboardingFlowState::Inputs inputs;
                                  inputs.preferredLanguages = {QStringLiteral("en-US")};
                                  return inputs;
                              }(),
                              [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); }};
    QWidget window;
    // The window deletes the page unless a test does so first; the QPointer then turns null and
    // does not dangle.
    QPointer<OnboardingHandsScreen> page;

    explicit HandsFixture(bool revealed = false)
    {
        state.setPageIndex(2);
        // Set before the page is built, so that with true the page starts from a finished reveal
        // and does not see a change.
        state.setHandGuideRevealed(revealed);
        page = new OnboardingHandsScreen(state, scheduler, &announcer, &window);
        window.resize(880, 484);
        page->resize(880, 484);
        window.show();
        QCoreApplication::processEvents();
    }
    KeyCodeSet lit() const { return page->keyboardModel()->nextKeyCodes(); }
    // Takes a point on the clock, not a duration: from 0.54, at(0.55) advances by 0.01. Calls must
    // go forward, since an earlier time would give a negative step.
    void at(double seconds) { scheduler.advance(seconds - clock.now()); }
};

const KeyCodeSet kBumps{3, 38};
// The eight home keys of usLabels() and code 49, which has no label there.
const KeyCodeSet kResting{0, 1, 2, 3, 38, 40, 37, 41, 49};

}  // namespace

TEST(OnboardingHandsScreen, TheRevealLightsTheHomeRowThenShowsAndAnnouncesTheSecondCaption)
{
    HandsFixture f;
    QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(f.page->preview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(QAccessible::Name),
              QStringLiteral("Keyboard preview with the F and J home keys highlighted"));
    EXPECT_EQ(f.lit(), kBumps);
    EXPECT_FALSE(f.page->showRevealedCaption());

    const double start = f.clock.now();
    // The page is not called directly; it has to notice the change of state by itself.
    f.state.setHandGuideRevealed(true);
    // The accessible name changes at once, ahead of the lit keys, which wait for the first step.
    EXPECT_EQ(preview->text(QAccessible::Name),
              QStringLiteral("Keyboard preview with both hands resting on the home row"));
    // Each step is checked just before and just at its time: the keys at 0.54 and 0.55, the
    // caption at 1.29 and 1.3.
    f.at(start + 0.54);
    EXPECT_EQ(f.lit(), kBumps);
    f.at(start + 0.55);
    EXPECT_EQ(f.lit(), kResting);
    f.at(start + 1.29);
    EXPECT_FALSE(f.page->showRevealedCaption());
    EXPECT_TRUE(f.announcer.announcements.isEmpty());
    f.at(start + 1.3);
    EXPECT_TRUE(f.page->showRevealedCaption());
    // Caption and announcement arrive in the same step. The spoken text puts a short sentence
    // about the hands before the full caption.
    EXPECT_EQ(f.announcer.announcements,
              QStringList{"Hands resting on the home row. Rest your left hand on A S D F and your right on J K L ;. "
                          "Come back here after every key press."});
    // Long after the last step, the count shows that nothing is announced twice.
    f.at(start + 5);
    EXPECT_EQ(f.announcer.announcements.size(), 1);
}

TEST(OnboardingHandsScreen, BackCancelsTheRevealWhereverItHasGot)
{
    // 0.3 falls before the keys light at 0.55; 1.0 falls after that but before the caption at 1.3.
    // The two times cover a reveal with both steps ahead and one with a single step left.
    for (const double back : {0.3, 1.0}) {
        SCOPED_TRACE(back);
        HandsFixture f;
        const double start = f.clock.now();
        f.state.setHandGuideRevealed(true);
        f.at(start + back);
        f.state.setHandGuideRevealed(false);
        // For 1.0 the whole row was already lit, so Back has to restore the two bumps at once,
        // without waiting for a step.
        EXPECT_EQ(f.lit(), kBumps);
        // Past 1.3, when both steps of the cancelled reveal would have run.
        f.at(start + 2);
        EXPECT_EQ(f.lit(), kBumps);
        EXPECT_FALSE(f.page->showRevealedCaption());
        EXPECT_TRUE(f.announcer.announcements.isEmpty());
        EXPECT_FALSE(f.page->hasPendingStep());

        // A new reveal starts its own 0.55 s.
        const double again = f.clock.now();
        f.state.setHandGuideRevealed(true);
        f.at(again + 0.54);
        EXPECT_EQ(f.lit(), kBumps);
        f.at(again + 0.55);
        EXPECT_EQ(f.lit(), kResting);
    }
}

TEST(OnboardingHandsScreen, LeavingOrDeletingThePageSilencesIt)
{
    {
        HandsFixture f;
        f.state.setHandGuideRevealed(true);
        f.at(1.0);
        // The state still says revealed here, so it is this call, and not a Back, that has to stop
        // the announcement.
        f.page->pageWillLeave();  // the tour starts sliding to the backup page
        f.at(2.0);
        EXPECT_TRUE(f.announcer.announcements.isEmpty());
    }
    {
        HandsFixture f;
        f.state.setHandGuideRevealed(true);
        f.at(1.0);
        // Deleting a child takes it off its parent's list, so the window will not delete it again.
        delete f.page.data();
        f.at(2.0);
        EXPECT_TRUE(f.announcer.announcements.isEmpty());
        // A step left in the scheduler could run against a page that no longer exists.
        EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    }
}

TEST(OnboardingHandsScreen, APageBuiltAfterTheRevealIsAtRestAtOnce)
{
    HandsFixture f(true);
    EXPECT_EQ(f.lit(), kResting);
    EXPECT_TRUE(f.page->showRevealedCaption());
    // The cross-fade is already at its end: the new caption at full opacity, the old one at none.
    EXPECT_DOUBLE_EQ(f.page->revealedOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(f.page->anchorOpacity(), 0.0);
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    // The caption is on show from the start, but it is not announced, as no reveal took place on
    // this page.
    f.at(3);
    EXPECT_TRUE(f.announcer.announcements.isEmpty());
    // The faded-out caption is not read.
    QAccessibleInterface* anchor = QAccessible::queryAccessibleInterface(f.page->anchorCaption());
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->state().invisible);
    // The keys are drawn as separate chips, yet the caption reads as one sentence.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.page->revealedCaption())->text(QAccessible::Name),
              QStringLiteral("Rest your left hand on A S D F and your right on J K L ;. Come back here after every "
                             "key press."));
}

TEST(OnboardingHandsScreen, TheFullStopStaysOnTheLastChipsRowWhenTheCaptionWraps)
{
    HandsFixture f;
    QWidget* caption = f.page->anchorCaption();
    // Narrow enough to force the caption onto several rows; adjustSize() then gives it the height
    // those rows need.
    caption->setFixedWidth(150);
    caption->adjustSize();
    QCoreApplication::processEvents();
    QWidget* lastChip = nullptr;
    QLabel* stop = nullptr;
    for (QWidget* child : caption->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child); label && label->text() == QStringLiteral("."))
            stop = label;
        else if (QString::fromLatin1(child->metaObject()->className()).endsWith(QLatin1String("SessionKeyChip")))
            lastChip = child;  // in creation order: J is the last
    }
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(lastChip, nullptr);
    // Both rectangles are mapped to the caption, since chip and stop may sit in different child
    // widgets with their own origins.
    const QRect chip(lastChip->mapTo(caption, QPoint(0, 0)), lastChip->size());
    const QRect dot(stop->mapTo(caption, QPoint(0, 0)), stop->size());
    // QRect::right() is the last column inside the rectangle: a chip at 10 with width 20 ends at
    // 29, so a stop that touches it starts at 30.
    EXPECT_EQ(dot.left(), chip.right() + 1);
    // Centres less than 3 px apart mean the same row; a stop wrapped to the next row would be off
    // by about a row's height.
    EXPECT_LT(std::abs(dot.center().y() - chip.center().y()), 3);
}

}  // namespace tavlo
