// What the main window leaves until after its first frame: the word-set
// catalog, the layout list and the hand glyphs, read and decoded off the GUI
// thread. Here that work is held until the window has painted and a key
// has been typed, then let run.
#include "engine/LifecycleFixture.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/NativeKeyMap.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Background.h"
#include "stats/views/ProfileView.h"
#include "support/TempHome.h"
#include "text/WordListProvider.h"
#include "window/CentreStage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace tavlo;
using namespace tavlo::test;

namespace {

enum : quint16 { kDeferredSpace = 49 };

// The deferred work of the start-up, held until the test lets it run: the
// word-set catalog, the layout list and the keyboard's hand pictures.
class DeferredWork {
public:
    WorkRunner runner()
    {
        return [this](std::function<void()> job) { jobs_.push_back(std::move(job)); };
    }
    qsizetype held() const { return qsizetype(jobs_.size()); }
    // Runs the held work (and any it queues) and delivers its results.
    void finish()
    {
        while (!jobs_.empty()) {
            auto jobs = std::move(jobs_);
            jobs_.clear();
            for (auto& job : jobs)
                job();
            QCoreApplication::sendPostedEvents();
        }
        QApplication::processEvents();
    }

private:
    std::vector<std::function<void()>> jobs_;
};

class StartupDeferredTest : public LifecycleFixture {
protected:
    StartupDeferredTest() { AccessibilityPrefs::shared().setReduceMotion(true); }
    ~StartupDeferredTest() override { window.hide(); }

    // The window's first appearance (the coordinator's set-up) and paint,
    // with the pool held.
    void showWindow(AppMode mode)
    {
        makeLifecycle(false);
        coordinator->wordListProvider().setBackgroundRunner(deferred.runner());
        coordinator->layoutProvider().setBackgroundRunner(deferred.runner());
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(mode);
        app().setShowKeyboard(true);
        app().setShowFingerHints(true);
        ContentViewServices services;
        services.stage.keyboard.glyphDecoder = deferred.runner();
        window.installContentView(*coordinator, std::move(services));
        window.resize(1150, 680);
        window.show();
        QApplication::processEvents();
        ASSERT_TRUE(coordinator->isSetUp());
        keyboard = window.findChild<ScaledKeyboardView*>();
        ASSERT_NE(keyboard, nullptr);
        firstFrame = window.grab().toImage();
    }

    // The key of `character` as the window system sends it.
    void press(const QString& character)
    {
        const KeyboardLayoutDefinition& layout = coordinator->keyboardViewModel().layout();
        const QSet<quint16> codes = character == u" " ? QSet<quint16>{kDeferredSpace} : layout.keyCodes({character});
        ASSERT_EQ(codes.size(), 1) << qPrintable(character);
        const std::optional<quint32> evdev = NativeKeyMap::evdevForKeyCode(*codes.begin());
        ASSERT_TRUE(evdev);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, *evdev + 8, 0, 0, character);
            QCoreApplication::sendEvent(window.windowHandle(), &event);
        }
    }

    void typeWhileDeferred(AppMode mode);

    QString text() const
    {
        QString joined;
        for (const TypingCharacter& c : coordinator->sessionViewModel().characters())
            joined += c.character;
        return joined;
    }

    TempHome home;
    DeferredWork deferred;
    MainWindow window;
    ScaledKeyboardView* keyboard = nullptr;
    QImage firstFrame;
};

using StartupDeferred = StartupDeferredTest;

TEST_F(StartupDeferred, TheFirstFrameWaitsForNoneOfItAndItAllLandsAfter)
{
    showWindow(AppMode::practice);
    WordListProvider& words = coordinator->wordListProvider();
    const KeyboardLayoutProvider& layouts = coordinator->layoutProvider();

    // The first frame: a text from the selected set, the chosen layout, and
    // the hands still decoding.
    const QString first = text();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, WordListProvider::learnFallbackSentence());
    EXPECT_EQ(words.allWordSets().size(), 1);
    EXPECT_LE(layouts.availableLayouts().size(), 1);
    EXPECT_EQ(keyboard->handImages().imageCount(), 0);
    EXPECT_GT(keyboard->handImages().pendingCount(), 0);
    EXPECT_GE(deferred.held(), 3);

    deferred.finish();
    // Every set listed; only the language in use has its words read.
    EXPECT_EQ(words.allWordSets(), [] {
        QList<WordSet> headers = WordListProvider::loadAllWordSets();
        for (WordSet& set : headers)
            set.words.clear();
        return headers;
    }());
    const QStringList held = words.loadedWordSetIds();
    EXPECT_FALSE(held.isEmpty());
    for (const QString& id : held)
        EXPECT_TRUE(id.startsWith(QLatin1String("en_"))) << qPrintable(id);
    EXPECT_GT(layouts.availableLayouts().size(), 1);
    // The hands are drawn once their pictures are in.
    EXPECT_EQ(keyboard->handImages().pendingCount(), 0);
    EXPECT_GT(keyboard->handImages().imageCount(), 0);
    EXPECT_NE(window.grab().toImage(), firstFrame);
    // The practice text stays what the window first showed.
    EXPECT_EQ(text(), first);
}

// The statistics screen is not part of the first frame: a launch never
// builds it, not even once the start-up work has landed and its model has
// something to show; its first opening builds it, and it is kept.
TEST_F(StartupDeferred, TheStatisticsScreenIsBuiltAtItsFirstOpening)
{
    showWindow(AppMode::practice);
    CentreStage* stage = window.contentView()->centreStage();
    EXPECT_TRUE(window.findChildren<ProfileView*>().isEmpty());
    deferred.finish();
    QApplication::processEvents();
    EXPECT_TRUE(window.findChildren<ProfileView*>().isEmpty());
    EXPECT_EQ(stage->statisticsLayer(), nullptr);

    app().setShowProfile(true);
    QApplication::processEvents();
    const QList<ProfileView*> views = window.findChildren<ProfileView*>();
    ASSERT_EQ(views.size(), 1);
    ProfileView* view = views.first();
    EXPECT_EQ(stage->statisticsLayer(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(stage->typingLayer()->isVisibleTo(stage));
    EXPECT_EQ(view->height(), stage->height());
    EXPECT_EQ(view->width(), std::min(window.contentView()->contentWidth(), CentreStage::kMaxStatisticsWidth));

    // Closed and opened again: the same view.
    app().setShowProfile(false);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(stage->typingLayer()->isVisibleTo(stage));
    app().setShowProfile(true);
    EXPECT_EQ(window.findChildren<ProfileView*>(), QList<ProfileView*>{view});
    EXPECT_TRUE(view->isVisible());
}

// A key typed before the deferred work is in is judged against the text
// and layout on screen and is still there when the work lands (a learn text
// is made again when the catalog arrives, unless a session has started).
void StartupDeferredTest::typeWhileDeferred(AppMode mode)
{
    showWindow(mode);
    const QString first = text();
    ASSERT_FALSE(first.isEmpty());
    const std::optional<QString> expected = engine().expectedCharacter();
    ASSERT_TRUE(expected);
    press(*expected);
    EXPECT_TRUE(app().isSessionActive());
    EXPECT_EQ(engine().currentIndex(), 1);
    EXPECT_EQ(engine().correctCharCount(), 1);
    EXPECT_EQ(engine().errorCount(), 0);

    deferred.finish();
    EXPECT_TRUE(app().isSessionActive());
    EXPECT_EQ(engine().currentIndex(), 1);
    EXPECT_EQ(engine().correctCharCount(), 1);
    EXPECT_EQ(text().left(first.size()), first);
    // The next key is judged as before.
    press(*engine().expectedCharacter());
    EXPECT_EQ(engine().currentIndex(), 2);
    EXPECT_EQ(engine().correctCharCount(), 2);
}

TEST_F(StartupDeferred, APracticeKeyTypedMeanwhileIsJudgedAndKept)
{
    typeWhileDeferred(AppMode::practice);
}

TEST_F(StartupDeferred, ALearnKeyTypedMeanwhileIsJudgedAndKept)
{
    typeWhileDeferred(AppMode::learn);
}

}  // namespace
