// After its first frame an untouched main window stands still once the
// start-up work has landed: no late layout pass, no fade nobody asked for.
// Time moves only by hand (animations, the scheduler), and the caret's
// blink is held, so every paint counted is one the start-up caused.
#include "engine/LifecycleFixture.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Background.h"
#include "support/ManualAnimationDriver.h"
#include "support/TempHome.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QMap>
#include <gtest/gtest.h>
#include <vector>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Background work of the start-up, held until the test lets it run.
class HeldWork {
public:
    WorkRunner runner()
    {
        return [this](std::function<void()> job) { jobs_.push_back(std::move(job)); };
    }
    void finish()
    {
        while (!jobs_.empty()) {
            auto jobs = std::move(jobs_);
            jobs_.clear();
            for (auto& job : jobs)
                job();
            QCoreApplication::sendPostedEvents();
        }
    }

private:
    std::vector<std::function<void()>> jobs_;
};

// Paint events delivered to the window's widgets, by class.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }

    int total() const
    {
        int n = 0;
        for (int count : byClass)
            n += count;
        return n;
    }
    QString names() const
    {
        QStringList names;
        for (auto it = byClass.cbegin(); it != byClass.cend(); ++it)
            names << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return names.join(QStringLiteral(", "));
    }
    QMap<QString, int> byClass;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()
            && (object == window_ || window_->isAncestorOf(static_cast<QWidget*>(object))))
            ++byClass[QString::fromLatin1(object->metaObject()->className())];
        return false;
    }

private:
    QWidget* window_;
};

class StartupSettlesTest : public LifecycleFixture {
protected:
    ~StartupSettlesTest() override { window.hide(); }

    void launch(AppMode mode, bool introSeen)
    {
        makeLifecycle(false);
        coordinator->wordListProvider().setBackgroundRunner(held.runner());
        coordinator->layoutProvider().setBackgroundRunner(held.runner());
        app().setHasSeenLearnOnboarding(introSeen);
        app().setHasSeenPracticeOnboarding(introSeen);
        app().setMode(mode);
        app().setShowKeyboard(true);
        app().setShowFingerHints(true);
        ContentViewServices services;
        services.stage.keyboard.glyphDecoder = held.runner();
        services.stage.typingArea.scheduler = &heldBlink;
        window.installContentView(*coordinator, std::move(services));
        window.resize(1150, 680);
        window.show();
        QApplication::processEvents();
        ASSERT_TRUE(coordinator->isSetUp());
    }

    // Time runs on by `milliseconds` in steps of 16 ms with nothing
    // touched; the steps in which anything painted are frames.
    int runUntouched(int milliseconds, const PaintCount& paints)
    {
        int frames = 0;
        for (int t = 0; t < milliseconds; t += 16) {
            const int before = paints.total();
            animations.advance(16);
            scheduler.advance(0.016);
            QApplication::processEvents();
            frames += paints.total() != before;
        }
        return frames;
    }

    void expectSettles(AppMode mode, bool introSeen);

    TempHome home;
    ManualAnimationDriver animations;
    ManualClock blinkClock;
    ManualScheduler heldBlink{blinkClock};
    HeldWork held;
    MainWindow window;
};

using StartupSettles = StartupSettlesTest;

// In the first second the start-up work lands (the word sets, the layouts,
// the hand pictures) and the window may show it in a frame or two; then it
// stands still.
void StartupSettlesTest::expectSettles(AppMode mode, bool introSeen)
{
    launch(mode, introSeen);
    PaintCount firstSecond(&window);
    held.finish();
    const int frames = runUntouched(1000, firstSecond);
    EXPECT_LE(frames, 3) << qPrintable(firstSecond.names());
    PaintCount later(&window);
    EXPECT_EQ(runUntouched(1000, later), 0) << qPrintable(later.names());
}

TEST_F(StartupSettles, Practice)
{
    expectSettles(AppMode::practice, true);
}

TEST_F(StartupSettles, PracticeUnderItsIntroduction)
{
    expectSettles(AppMode::practice, false);
}

TEST_F(StartupSettles, Learn)
{
    expectSettles(AppMode::learn, true);
}

}  // namespace
