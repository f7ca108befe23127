#pragma once

#include "appmodel/AppViewModel.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/CursorBlink.h"
#include "engine/views/TypingAreaView.h"
#include "model/Unicode.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeManager.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {

// A window probe the test opens and closes by hand.
class FakeWindowProbe final : public WindowUsableProbe {
public:
    bool usable = true;
    bool isUsable() const override { return usable; }
    void fireWake() { Q_EMIT wake(); }
};

// A typing area at the main window's size over its own session, settings
// and theme manager, on a manual clock; the blink sees a fake probe.
class TypingAreaTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1150;
    static constexpr int kHeight = 392;

    TypingAreaTest()
        : locale({{QStringLiteral("en-US")}, QStringLiteral("US")}),
          scheduler(clock),
          session(scheduler),
          settings(defaults),
          themes(defaults)
    {
        // Refills never arrive: the text stays what the test loaded.
        session.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        area = std::make_unique<TypingAreaView>(&session, &settings, TypingAreaServices{&scheduler, &probe, &themes});
        area->resize(kWidth, kHeight);
    }

    // Loads `text` (nothing more comes) and starts an untimed session.
    void load(const QString& text)
    {
        session.prepareGenerator = [text, served = false]() mutable -> TypingSessionViewModel::TextGenerator {
            const bool first = !served;
            served = true;
            return [text, first] { return first ? text : QString(); };
        };
        session.loadText();
        session.start(0);
    }

    void type(const QString& text, double gap = 0.05)
    {
        for (const QString& c : text::graphemes(text)) {
            clock.advance(gap);
            session.typeCharacter(c);
        }
    }

    // Paints the area the way the screen would, into an image.
    QImage render()
    {
        QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        area->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    ScopedSystemLocale locale;
    ManualClock clock;
    ManualScheduler scheduler;
    UserDefaults defaults;
    TypingSessionViewModel session;
    AppViewModel settings;
    ThemeManager themes;
    FakeWindowProbe probe;
    std::unique_ptr<TypingAreaView> area;
};

}  // namespace tavlo::test
