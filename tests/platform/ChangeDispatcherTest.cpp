#include "platform/ChangeDispatcher.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Two plain values watched by hand, their handler calls in order.
struct Watched {
    ChangeDispatcher dispatcher;
    int a = 0;
    int b = 0;
    QStringList calls;
    ChangeDispatcher::Entry entryA =
        dispatcher.watch([this] { return a; }, [this](int v) { calls.append(QStringLiteral("a=%1").arg(v)); });
    ChangeDispatcher::Entry entryB =
        dispatcher.watch([this] { return b; }, [this](int v) { calls.append(QStringLiteral("b=%1").arg(v)); });

    void setA(int v)
    {
        a = v;
        dispatcher.notify(entryA);
    }
    void setB(int v)
    {
        b = v;
        dispatcher.notify(entryB);
    }
};

}  // namespace

TEST(ChangeDispatcher, CallsOnlyForARealChangeSinceTheLastHandledValue)
{
    Watched w;
    w.a = 5;  // changed before anyone notified: not seen
    w.dispatcher.flushNow();
    EXPECT_TRUE(w.calls.isEmpty());

    Watched fresh;
    fresh.setA(1);
    EXPECT_TRUE(fresh.calls.isEmpty());  // nothing before the flush
    fresh.dispatcher.flushNow();
    fresh.dispatcher.flushNow();
    EXPECT_EQ(fresh.calls, QStringList{"a=1"});

    fresh.setA(1);  // notified without a change
    fresh.setA(2);
    fresh.setA(1);  // back within the turn
    fresh.dispatcher.flushNow();
    EXPECT_EQ(fresh.calls, QStringList{"a=1"});
}

TEST(ChangeDispatcher, FlushesInRegistrationOrderNotInNotifyOrder)
{
    Watched w;
    w.setB(7);
    w.setA(3);
    w.dispatcher.flushNow();
    EXPECT_EQ(w.calls, (QStringList{"a=3", "b=7"}));
}

TEST(ChangeDispatcher, AChangeMadeByAHandlerWaitsForTheNextTurn)
{
    Watched w;
    // b's handler moves a (earlier in order) and itself; a's moves b.
    ChangeDispatcher::Entry chain = w.dispatcher.watch([&w] { return w.b; },
                                                       [&w](int v) {
                                                           if (v == 1) {
                                                               w.setA(10);
                                                               w.setB(2);
                                                           }
                                                       });
    w.b = 1;
    w.dispatcher.notify(chain);
    w.dispatcher.notify(w.entryB);
    w.dispatcher.flushNow();
    EXPECT_EQ(w.calls, QStringList{"b=1"});

    // The next turn comes from the event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.calls, (QStringList{"b=1", "a=10", "b=2"}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.calls.size(), 3);
}

TEST(ChangeDispatcher, OneQueuedFlushPerTurnAndNoneAfterTheDispatcherIsGone)
{
    {
        Watched w;
        w.setA(1);
        w.setB(1);
        w.setA(2);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(w.calls, (QStringList{"a=2", "b=1"}));
        w.setA(3);
    }
    // The queued flush of the destroyed dispatcher is dropped.
    QCoreApplication::sendPostedEvents();
}
