// A text's version counts as held by the folder only while its asset is there
// whole: a computer whose copy lost the asset of a retired computer's version
// (damaged on the way, or removed) hears that the folder lacks the text, and
// the computer that holds it whole writes it again, so a computer joining
// later gets its words.
#include "TextSyncHomes.h"

#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kDeviceA = QStringLiteral("5a5a5a5a-0000-4000-8000-0000000000a1");
const QString kDeviceB = QStringLiteral("5b5b5b5b-0000-4000-8000-0000000000b1");
const QString kDeviceC = QStringLiteral("5c5c5c5c-0000-4000-8000-0000000000c1");

QStringList assetsOf(const TextHome& home, const QString& device)
{
    QDir folder(home.copy + QStringLiteral("/zones/TavloCustomTexts/devices/") + device + QStringLiteral("/assets"));
    QStringList paths;
    for (const QString& name : folder.entryList(QDir::Files))
        paths.append(folder.filePath(name));
    return paths;
}

TEST(HeldOnlyWhenWhole, ATextWhoseAssetIsLostWithARetiredComputerIsWrittenAgainByOneThatHoldsItWhole)
{
    const struct {
        const char* name;
        std::function<void(const QString& path)> lose;
    } cases[] = {
        {"the asset arrived with other bytes of its size",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const QByteArray bytes = file.readAll();
             ASSERT_TRUE(file.seek(0));
             ASSERT_EQ(file.write(QByteArray(bytes.size(), 'x')), bytes.size());
         }},
        {"the asset was removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        ManualClock clock{1'700'000'000.0};
        TextHome a(clock, home.path(), kDeviceA);
        TextHome b(clock, home.path(), kDeviceB);
        const auto [draft, other] = startWithDraftAndOther(a, b);
        ASSERT_EQ(b.state(draft.id), QStringLiteral("Draft | harbour"));
        ASSERT_EQ(b.state(other.id), QStringLiteral("Other | meadow"));

        // A is retired; in B's copy its assets are lost.
        a.quit();
        const QStringList lost = assetsOf(b, kDeviceA);
        ASSERT_EQ(lost.size(), 2);
        for (const QString& path : lost)
            c.lose(path);
        b.syncNow();
        b.letTheKickSend();
        EXPECT_EQ(assetsOf(b, kDeviceB).size(), 2) << "B wrote its whole copies again";

        // C joins over B's copy of the folder.
        TextHome joining(clock, home.path(), kDeviceC);
        deliver(b, joining);
        joining.joinFolder();
        joining.syncNow();
        EXPECT_EQ(joining.state(draft.id), QStringLiteral("Draft | harbour"));
        EXPECT_EQ(joining.state(other.id), QStringLiteral("Other | meadow"));

        // Written once: the next comparison finds both whole in B's folder.
        b.syncNow();
        b.letTheKickSend();
        EXPECT_FALSE(b.flagged(draft.id));
        EXPECT_EQ(assetsOf(b, kDeviceB).size(), 2);
    }
}

}  // namespace
}  // namespace tavlo::test
