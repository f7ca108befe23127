// A text's asset still on its way to a computer's copy of the sync folder (a
// file-sync tool's temporary file, a short file, or nothing yet beside the
// line that names it): that computer takes everything else at once (texts, a
// deletion, sessions), shows no error meanwhile, at a Sync Now or a launch,
// and takes the text at its next pass once the asset lands, with no Retry.
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kSender = QStringLiteral("7a7a7a7a-0000-4000-8000-0000000000f1");
const QString kReceiver = QStringLiteral("7b7b7b7b-0000-4000-8000-0000000000f2");

QString importWords(CustomTextStore& library, const QString& name, int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += name.toLower() + QString::number(i % 97) + u' ';
    return library.commitImport(CustomTextStore::prepareTextImport(name, text.trimmed())).id;
}

QString sortedNames(const FolderHome& home)
{
    QStringList names = home.liveTexts().values();
    names.sort();
    return names.join(QStringLiteral(", "));
}

// What the settings show for texts: "synced", or the error with its Retry.
QString textsShown(FolderHome& home)
{
    const cloud::SyncStatus status = home.texts->status();
    return status.is(cloud::SyncStatus::Case::error) ? status.errorText() : QStringLiteral("synced");
}

TEST(AssetOnItsWay, EverythingElseArrivesAndTheTextFollowsWithoutRetry)
{
    enum class Meanwhile { syncNow, launch, syncNowThenLaunch };
    struct Case {
        const char* name;
        // What the receiver's copy holds of the asset until it lands, by the
        // asset's file name and its whole bytes.
        std::function<void(const QString& folder, const QString& file, const QByteArray& whole)> onItsWay;
        Meanwhile meanwhile;
    };
    const auto put = [](const QString& path, const QByteArray& bytes) { ASSERT_TRUE(putFolderFile(path, bytes)); };
    const Case cases[] = {
        {"Syncthing's temporary file, Sync Now meanwhile",
         [&](const QString& folder, const QString& file, const QByteArray& whole) {
             put(folder + "/.syncthing." + file + ".tmp", whole.left(whole.size() / 2));
         },
         Meanwhile::syncNow},
        {"Syncthing's other temporary file, a launch meanwhile",
         [&](const QString& folder, const QString& file, const QByteArray& whole) {
             put(folder + "/~syncthing~" + file + ".tmp", whole.left(whole.size() / 3));
         },
         Meanwhile::launch},
        {"a short file under its own name, Sync Now meanwhile",
         [&](const QString& folder, const QString& file, const QByteArray& whole) {
             put(folder + "/" + file, whole.left(whole.size() / 2));
         },
         Meanwhile::syncNow},
        {"nothing yet beside its line, a launch meanwhile", [](const QString&, const QString&, const QByteArray&) {},
         Meanwhile::launch},
        // The launch's computer has already seen the asset waiting: what it
        // remembers of that must outlive the quit.
        {"Syncthing's temporary file, Sync Now then a launch meanwhile",
         [&](const QString& folder, const QString& file, const QByteArray& whole) {
             put(folder + "/.syncthing." + file + ".tmp", whole.left(whole.size() / 2));
         },
         Meanwhile::syncNowThenLaunch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        FolderHome a(clock, kSender);
        a.join();
        QString goneId;
        a.changeLibrary([&](CustomTextStore& library) { goneId = importWords(library, QStringLiteral("Gone"), 50); });
        FolderHome b(clock, kReceiver);
        copyWhole(a.folder(), b.folder());
        b.join();
        ASSERT_EQ(sortedNames(b), QStringLiteral("Gone"));

        // A large text, another one, a deletion and a session on A.
        const QSet<QString> before = filesOfCopy(a.folder());
        a.changeLibrary([](CustomTextStore& library) { importWords(library, QStringLiteral("Travelling"), 20'000); });
        QStringList assets;
        for (const QString& path : filesOfCopy(a.folder())) {
            if (!before.contains(path) && path.contains(QStringLiteral("/assets/")))
                assets.append(path);
        }
        ASSERT_EQ(assets.size(), 1);
        const QString asset = assets.first();
        a.changeLibrary([](CustomTextStore& library) { importWords(library, QStringLiteral("Staying"), 50); });
        a.changeLibrary([&](CustomTextStore& library) { library.deleteText(goneId); });
        const QUuid session = a.typeSession().id;

        // Everything reaches B but that asset, which is on its way.
        QStringList rest;
        for (const QString& path : filesOfCopy(a.folder())) {
            if (path != asset)
                rest.append(path);
        }
        carryPaths(a.folder(), b.folder(), rest);
        QFile::remove(QDir(b.folder()).filePath(asset));
        const QByteArray whole = [&] {
            QFile file(QDir(a.folder()).filePath(asset));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        ASSERT_FALSE(whole.isEmpty());
        const QFileInfo target(QDir(b.folder()).filePath(asset));
        c.onItsWay(target.path(), target.fileName(), whole);

        if (c.meanwhile != Meanwhile::launch)
            b.syncNow();
        if (c.meanwhile != Meanwhile::syncNow)
            b.relaunch();
        EXPECT_EQ(sortedNames(b), QStringLiteral("Staying")) << "what had fully arrived is held back";
        EXPECT_TRUE(b.sessionIds().contains(session));
        EXPECT_EQ(textsShown(b), QStringLiteral("synced"));

        // The tool puts the whole file in place of its temporary one.
        for (const QString& name : QDir(target.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name != target.fileName() && name.contains(target.fileName())) {
                ASSERT_TRUE(QFile::remove(target.path() + "/" + name));
            }
        }
        put(target.filePath(), whole);
        b.syncNow();
        EXPECT_EQ(sortedNames(b), QStringLiteral("Staying, Travelling"));
        EXPECT_EQ(textsShown(b), QStringLiteral("synced"));
        EXPECT_EQ(b.liveTexts(), a.liveTexts());
    }
}

}  // namespace
}  // namespace tavlo::test
