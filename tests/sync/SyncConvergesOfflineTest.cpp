// Two computers rename one text while one of them has sync switched off,
// its library window on that text or on another, and the file-sync tool
// carries their files in every order; a third computer joins at the end.
// Every computer ends with the later rename, and nothing is written back
// once the library lets go of the text.
#include "TextSyncHomes.h"

#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kOfflineA = QStringLiteral("1a1a1a1a-0000-4000-8000-0000000000d1");
const QString kOfflineB = QStringLiteral("1b1b1b1b-0000-4000-8000-0000000000d2");
const QString kOfflineC = QStringLiteral("1c1c1c1c-0000-4000-8000-0000000000d3");
const QString kNameOfA = QStringLiteral("Renamed on A");
const QString kNameOfB = QStringLiteral("Renamed on B");

// When the file-sync tool carries A's rename and B's save at switch-on.
enum class Delivery { aBeforeSwitchOn, aThenB, bThenA, together };

const char* describeDelivery(Delivery delivery)
{
    switch (delivery) {
    case Delivery::aBeforeSwitchOn:
        return "A's rename reaches B before B switches sync on";
    case Delivery::aThenB:
        return "B switches on first; A's files reach B, then B's reach A";
    case Delivery::bThenA:
        return "B switches on first; B's files reach A, then A's reach B";
    case Delivery::together:
        return "B switches on first; both computers' files arrive together";
    }
    return "";
}

constexpr Delivery kDeliveries[] = {Delivery::aBeforeSwitchOn, Delivery::aThenB, Delivery::bThenA, Delivery::together};

struct OfflineRenames {
    OfflineRenames() { std::tie(text, other) = startWithDraftAndOther(a, b); }

    // Every text of a library, as "name | first word", sorted.
    static QStringList library(TextHome& home)
    {
        QStringList texts;
        for (const CustomText& entry : home.store->entries())
            texts.append(home.state(entry.id));
        texts.sort();
        return texts;
    }
    QStringList expectedLibrary(const QString& name) const
    {
        QStringList texts{name + QStringLiteral(" | harbour"), QStringLiteral("Other | meadow")};
        texts.sort();
        return texts;
    }
    void syncBoth() { test::syncBoth(a, b); }

    TempHome home;
    ManualClock clock{1'700'000'000.0};
    TextHome a{clock, home.path(), kOfflineA};
    TextHome b{clock, home.path(), kOfflineB};
    CustomText text;
    CustomText other;
};

struct OfflineCase {
    bool libraryOnTheText = true;  // else on the other text
    bool relaunch = false;         // B relaunches, A quits before its send
    bool bIsLater = false;         // else A renames 10 s after B
    Delivery delivery = Delivery::aBeforeSwitchOn;
};

void runOfflineCase(const OfflineCase& c)
{
    OfflineRenames w;
    const QString shown = c.libraryOnTheText ? w.text.id : w.other.id;
    w.b.show(shown);
    w.b.switchOff();

    const auto renameOnB = [&] {
        if (c.libraryOnTheText)
            w.b.typeName(kNameOfB);
        else
            w.b.store->rename(w.text.id, kNameOfB);
        settleHomes();
    };
    const auto renameOnA = [&] {
        w.a.store->rename(w.text.id, kNameOfA);
        if (c.relaunch)
            w.a.quit();  // before its send
        else
            w.a.letTheKickSend();
    };
    if (c.bIsLater) {
        renameOnA();
        w.clock.advance(10);
        renameOnB();
    } else {
        renameOnB();
        w.clock.advance(10);
        renameOnA();
    }
    if (c.relaunch) {
        w.b.relaunch();
        w.b.show(shown);
        // Sync was on: the rename goes up now, on no base after the
        // relaunch, so once more after the changed record's answer.
        w.a.launch();
        w.a.letTheKickSend();
    }

    ASSERT_FALSE(w.a.flagged(w.text.id)) << "A's rename is in its copy of the folder";

    if (c.delivery == Delivery::aBeforeSwitchOn)
        deliver(w.a, w.b);
    w.b.switchOn();
    switch (c.delivery) {
    case Delivery::aBeforeSwitchOn:
        break;
    case Delivery::aThenB:
        deliver(w.a, w.b);
        w.b.syncNow();
        w.b.letTheKickSend();
        deliver(w.b, w.a);
        w.a.syncNow();
        break;
    case Delivery::bThenA:
        deliver(w.b, w.a);
        w.a.syncNow();
        w.a.letTheKickSend();
        deliver(w.a, w.b);
        w.b.syncNow();
        break;
    case Delivery::together:
        deliver(w.a, w.b);
        deliver(w.b, w.a);
        break;
    }
    // Sync Now on both, twice.
    w.syncBoth();
    w.syncBoth();

    // B's library lets go of the text; nothing is left to send.
    w.b.show(w.other.id);
    w.syncBoth();
    const QString later = c.bIsLater ? kNameOfB : kNameOfA;
    EXPECT_EQ(OfflineRenames::library(w.a), w.expectedLibrary(later)) << "A";
    EXPECT_EQ(OfflineRenames::library(w.b), w.expectedLibrary(later)) << "B";
    EXPECT_FALSE(w.a.flagged(w.text.id) || w.b.flagged(w.text.id));
    // B's editor, back on the text, shows what was settled.
    EXPECT_EQ(w.b.show(w.text.id).nameDraft(), later);

    TextHome c3(w.clock, w.home.path(), kOfflineC);
    deliver(w.a, c3);
    deliver(w.b, c3);
    c3.joinFolder();
    EXPECT_EQ(OfflineRenames::library(c3), w.expectedLibrary(later)) << "a third computer that joins";
}

void runEveryDelivery(OfflineCase c)
{
    for (const bool bIsLater : {false, true}) {
        for (const Delivery delivery : kDeliveries) {
            c.bIsLater = bIsLater;
            c.delivery = delivery;
            SCOPED_TRACE(std::string(describeDelivery(delivery))
                         + (bIsLater ? "; B renames later" : "; A renames later"));
            runOfflineCase(c);
        }
    }
}

TEST(SyncConvergesOffline, TheLaterRenameWinsWhileTheLibraryShowsTheText)
{
    runEveryDelivery({.libraryOnTheText = true});
}

TEST(SyncConvergesOffline, TheLaterRenameWinsWhileTheLibraryShowsAnotherText)
{
    runEveryDelivery({.libraryOnTheText = false});
}

TEST(SyncConvergesOffline, TheLaterRenameWinsAcrossARelaunchWithTheLibraryOnTheText)
{
    runEveryDelivery({.libraryOnTheText = true, .relaunch = true});
}

TEST(SyncConvergesOffline, TheLaterRenameWinsAcrossARelaunchWithTheLibraryOnAnotherText)
{
    runEveryDelivery({.libraryOnTheText = false, .relaunch = true});
}

}  // namespace
}  // namespace tavlo::test
