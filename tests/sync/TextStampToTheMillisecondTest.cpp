// A text changed within the same second as the version the other computers
// hold, and this computer quits before the change is sent: after the
// relaunch the change is sent, and it still wins over the version it
// replaced everywhere (the library keeps the change's stamp to the
// millisecond the folder compares).
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kChanger = QStringLiteral("5a5a5a5a-0000-4000-8000-0000000000f1");
const QString kHolder = QStringLiteral("5b5b5b5b-0000-4000-8000-0000000000f2");
const QString kJoiner = QStringLiteral("5c5c5c5c-0000-4000-8000-0000000000f3");

// What the other computers must end up with: the name and the words.
QString textOf(FolderHome& home, const QString& id)
{
    const std::optional<CustomText> entry = home.library->entryIncludingDeleted(id);
    if (!entry || entry->isDeleted())
        return QStringLiteral("gone");
    return entry->name + QStringLiteral(" | ") + home.library->cleanedText(id).value_or(QString()).left(12);
}

// Text sync's Sync Now alone: the clock stays within the second.
void sendTexts(FolderHome& home)
{
    await(home.texts->syncNow());
    FolderHome::settle();
}

TEST(TextStampToTheMillisecond, AChangeInTheSameSecondSentAfterARelaunchWinsEverywhere)
{
    struct Case {
        const char* name;
        std::function<void(CustomTextStore&, const QString&)> change;
    };
    const Case cases[] = {
        {"renamed", [](CustomTextStore& library, const QString& id) { library.rename(id, QStringLiteral("Renamed")); }},
        {"its words edited",
         [](CustomTextStore& library, const QString& id) {
             library.saveCleanedText(id, QString(QStringLiteral("quill ")).repeated(60).trimmed());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        FolderHome a(clock, kChanger);
        a.join();
        clock.advance(0.06);
        const QString id =
            a.library
                ->commitImport(CustomTextStore::prepareTextImport(
                    QStringLiteral("Imported"), QString(QStringLiteral("meadow ")).repeated(60).trimmed()))
                .id;
        sendTexts(a);
        FolderHome b(clock, kHolder);
        copyWhole(a.folder(), b.folder());
        b.join();
        ASSERT_EQ(b.liveTexts().value(id), QStringLiteral("Imported"));

        // A quarter of a second later, and no send before A quits.
        clock.advance(0.25);
        c.change(*a.library, id);
        const QString changed = textOf(a, id);
        a.relaunch();
        EXPECT_EQ(textOf(a, id), changed) << "the relaunch lost the change";
        sendTexts(a);

        carryDevice(a.folder(), b.folder(), kChanger);
        b.syncNow();
        a.syncNow();
        FolderHome joiner(clock, kJoiner);
        copyWhole(a.folder(), joiner.folder());
        joiner.join();
        EXPECT_EQ(textOf(a, id), changed);
        EXPECT_EQ(textOf(b, id), changed);
        EXPECT_EQ(textOf(joiner, id), changed);
    }
}

}  // namespace
}  // namespace tavlo::test
