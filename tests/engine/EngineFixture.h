#pragma once

#include "engine/TypingSessionViewModel.h"
#include "model/Unicode.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "support/TypedStates.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace tavlo::test {

// Counts emissions of one signal while it lives.
class SignalCounter {
public:
    template <typename Signal>
    SignalCounter(TypingSessionViewModel* sender, Signal signal)
    {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// An engine on a manual clock, with a scripted text source and a background
// runner that holds every refill until the test runs it.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() { engine.setBackgroundRunner(holding(requests)); }

    // A runner that keeps each job in `held`.
    static JobRunner holding(std::vector<std::function<void()>>& held)
    {
        return JobRunner([&held](TaskPriority, std::function<void()> job) { held.push_back(std::move(job)); });
    }
    // Runs refill `i` (its generator on this thread) and hands its chunk back.
    void deliver(size_t i)
    {
        std::exchange(requests.at(i), {})();
        QCoreApplication::sendPostedEvents();
    }

    // The generator hands out `chunks` in turn, then empty strings.
    void useChunks(const QStringList& chunks)
    {
        auto queue = std::make_shared<QStringList>(chunks);
        engine.prepareGenerator = [this, queue] {
            ++prepareCalls;
            return [queue]() -> QString { return queue->isEmpty() ? QString() : queue->takeFirst(); };
        };
    }

    // The generator hands out `chunk` on every call.
    void useRepeating(const QString& chunk)
    {
        engine.prepareGenerator = [this, chunk] {
            ++prepareCalls;
            return [chunk] { return chunk; };
        };
    }

    void loadWith(const QStringList& chunks)
    {
        useChunks(chunks);
        engine.loadText();
    }

    // Loads `text` and starts an untimed session.
    void startWith(const QString& text)
    {
        loadWith({text});
        engine.start(0);
    }

    // Types each character of `text` `gap` seconds after the previous one.
    void type(const QString& text, double gap = 0.05)
    {
        for (const QString& c : tavlo::text::graphemes(text)) {
            clock.advance(gap);
            engine.typeCharacter(c);
        }
    }

    // Types the next `count` characters of the text correctly.
    void typeCorrectly(qint64 count, double gap = 0.05)
    {
        for (qint64 i = 0; i < count; ++i) {
            clock.advance(gap);
            engine.typeCharacter(*engine.expectedCharacter());
        }
    }

    QString text() const
    {
        QString out;
        for (const TypingCharacter& c : engine.characters())
            out += c.character;
        return out;
    }

    // One letter per character: '.' pending, 'c' correct, 'x' error, '^' current.
    QString states() const { return test::typedStates(engine, engine.characters().size()); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    TypingSessionViewModel engine{scheduler};
    std::vector<std::function<void()>> requests;
    int prepareCalls = 0;
};

}  // namespace tavlo::test
