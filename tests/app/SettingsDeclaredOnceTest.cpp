// Every setting is one declaration, and the declarations are the only door
// to the settings: what the app leaves in its settings after a session, a
// change of everything the Settings window offers and a sync is each a key
// some declaration names (the user profile's, "profile.<id>.<name>", and the
// whole app's alike); each declared key is written once in the sources;
// and no source but the declarations' own reader and writer reaches the
// store, so a key no declaration names cannot be written.
#include "engine/LifecycleFixture.h"
#include "sync/FolderHomes.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "backup/views/BackupCloudSection.h"
#include "backup/views/BackupLocalFolderSection.h"
#include "backup/views/BackupSettingsTab.h"
#include "engine/OverlayRouter.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "settings/SettingDeclarations.h"
#include "settings/views/GeneralSettingsTab.h"
#include "settings/views/SettingsWindowController.h"
#include "settings/views/ThemeSettingsTab.h"
#include "support/FolderOnlyDialogs.h"
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"
#include "sync/FolderSyncInstall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Whether a declaration names `key`: the whole app's by its name, a
// profile's as "profile.<id>.<name>" or "<name>.profile.<id>" for a valid
// id, or by the bare name an earlier version kept for its one profile.
bool isDeclared(const QString& key)
{
    for (const AnySetting& setting : Setting::all()) {
        const SettingKey declared = Setting::keyOf(setting);
        if (key == declared.shownName())
            return true;
        if (!declared.isPerProfile())
            continue;
        const QRegularExpression scoped(
            declared.scope == SettingKey::Scope::profile
                ? QStringLiteral("^profile\\.(.+)\\.%1$").arg(QRegularExpression::escape(declared.shownName()))
                : QStringLiteral("^%1\\.profile\\.(.+)$").arg(QRegularExpression::escape(declared.shownName())));
        const QRegularExpressionMatch match = scoped.match(key);
        if (match.hasMatch() && Setting::storedKey(declared, match.captured(1)) == key)
            return true;
    }
    return false;
}

QStringList undeclaredKeys(const QStringList& keys)
{
    QStringList undeclared;
    for (const QString& key : keys)
        if (!isDeclared(key))
            undeclared.append(key);
    undeclared.sort();
    return undeclared;
}

// The keys of the settings file as the next launch reads it.
QStringList keysOfFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const std::optional<QHash<QString, QVariant>> values = UserDefaults::decode(file.readAll());
    EXPECT_TRUE(values);
    return values ? values->keys() : QStringList();
}

// --- A session, its save and its results ------------------------------------

class SettingsDeclaredOnceSession : public test::LifecycleFixture {};

TEST_F(SettingsDeclaredOnceSession, ASessionAndItsResultsWriteOnlyDeclaredKeys)
{
    makeLifecycle();
    finishPractice(30, 100);
    tasks.completeAll();
    QCoreApplication::sendPostedEvents();
    coordinator->router().closeResults();
    learn().setUserSelectedRegularStage(true);
    SerialQueue::drainAll();

    const QStringList keys = defaults.keys();
    EXPECT_TRUE(keys.contains(QStringLiteral("review.lifetimeFinishedSessions.profile.default"))) << "the session ran";
    EXPECT_TRUE(keys.contains(QStringLiteral("profile.default.learnUserSelectedRegularStage")));
    EXPECT_EQ(undeclaredKeys(keys), QStringList());
}

// --- Everything the Settings window offers ----------------------------------

// Folder dialogs that answer at once with the folder the test names.
class AnsweringDialogs final : public test::FolderOnlyDialogs {
public:
    QString answer;
    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override { done(answer); }
};

void choose(QComboBox* combo, const QVariant& tag)
{
    const int index = combo->findData(tag);
    ASSERT_GE(index, 0) << tag.toString().toStdString();
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

template <typename Tab>
Tab* shownTab()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return qobject_cast<Tab*>(SettingsWindowController::window()->content()->content());
}

// The window as the app shows it, over the app's own services and its
// settings file: each control is changed once, and the file is read back.
TEST(SettingsDeclaredOnce, EveryChangeInTheSettingsWindowWritesADeclaredKey)
{
    QTemporaryDir folders;
    AnsweringDialogs dialogs;
    FileDialogs::install(&dialogs);
    installFolderSync();

    // Every key seen in the store after a change (a later change may take
    // one away again).
    QSet<QString> seen;
    const auto look = [&seen] {
        for (const QString& key : Setting::standardStore().keys())
            seen.insert(key);
    };

    SettingsWindowController::show(SettingsTab::general);
    GeneralSettingsTab* general = shownTab<GeneralSettingsTab>();
    ASSERT_TRUE(general);
    choose(general->languagePicker(), QStringLiteral("de"));
    look();
    general = shownTab<GeneralSettingsTab>();
    ASSERT_TRUE(general);
    choose(general->languagePicker(), QStringLiteral("system"));
    general = shownTab<GeneralSettingsTab>();
    ASSERT_TRUE(general);
    choose(general->opensToPicker(), QStringLiteral("allHistory"));
    choose(general->tickPicker(), QStringLiteral("clock_2"));
    general->volumeSlider()->setValue(500);
    general->reduceTransparencySwitch()->click();
    look();

    SettingsWindowController::show(SettingsTab::themes);
    ThemeSettingsTab* themes = shownTab<ThemeSettingsTab>();
    ASSERT_TRUE(themes);
    ASSERT_GT(themes->rows().size(), 1);
    ThemeRow* row = themes->rows().last();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    look();

    SettingsWindowController::show(SettingsTab::backup);
    BackupSettingsTab* backup = shownTab<BackupSettingsTab>();
    ASSERT_TRUE(backup);
    dialogs.answer = folders.filePath(QStringLiteral("Backups"));
    QDir().mkpath(dialogs.answer);
    backup->localSection()->chooseFolderButton()->click();
    QCoreApplication::processEvents();
    look();
    dialogs.answer = folders.filePath(QStringLiteral("Sync"));
    QDir().mkpath(dialogs.answer);
    backup->cloudSection()->folderButton()->click();
    QCoreApplication::processEvents();
    backup->cloudSection()->syncSwitch()->click();
    test::FolderHome::settle();
    look();
    backup->cloudSection()->syncSwitch()->click();
    test::FolderHome::settle();
    // The confirmed "Turn Off" of local backups.
    BackupTabController::shared().clearBackupFolder();

    FileDialogs::install(nullptr);
    Setting::flush(Setting::standardStore());
    for (const QString& key : keysOfFile(AppPaths::defaultsFile()))
        seen.insert(key);
    for (const char* written :
         {"UserSelectedLanguage", "statsOpenBehavior", "profile.default.timerTickSoundId",
          "profile.default.timerTickVolume", "reduceTransparency", "profile.default.selectedTheme",
          "backupFolderBookmark", "cloudSyncFolder", "iCloudSyncEnabled"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(written))) << written << " was changed";
    EXPECT_EQ(undeclaredKeys(seen.values()), QStringList());
}

// --- A sync --------------------------------------------------------------------

TEST(SettingsDeclaredOnce, ASyncWritesOnlyDeclaredKeys)
{
    ManualClock clock{1'700'000'000};
    test::FolderHome home(clock, QStringLiteral("computer-a"));
    home.join();
    home.typeSession();
    home.changeLibrary([](CustomTextStore& library) {
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words.append(QStringLiteral("word%1").arg(i));
        library.commitImport(CustomTextStore::prepareTextImport(QStringLiteral("A text"), words.join(u' ')));
    });
    home.syncNow();

    const QStringList keys = home.defaults.keys();
    for (const char* written : {"cloudSyncFolder", "iCloudSyncEnabled", "tavlo.cloudkit.lastSyncDate",
                                "tavlo.cloudkit.customTextLastSyncDate"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(written))) << written << " was written";
    EXPECT_EQ(undeclaredKeys(keys), QStringList());
}

// --- The sources ---------------------------------------------------------------

struct Literal {
    QString text;
    int line;
};

// The string literals of a source file, its comments left out.
QList<Literal> literalsOf(const QByteArray& bytes)
{
    const QString source = QString::fromUtf8(bytes);
    QList<Literal> found;
    int line = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
        } else if (source.mid(i, 2) == QLatin1String("//")) {
            i = source.indexOf(u'\n', i) - 1;
            if (i < 0)
                break;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            line += int(source.mid(i, end - i).count(u'\n'));
            i = end + 1;
        } else if (c == u'\'') {
            // A digit separator (1'000) or a character literal.
            qsizetype start = i - 1;
            while (start >= 0 && (source[start].isLetterOrNumber() || source[start] == u'\''))
                --start;
            if (start + 1 < i && source[start + 1].isDigit())
                continue;
            for (++i; i < source.size() && source[i] != u'\''; ++i)
                i += source[i] == u'\\';
        } else if (c == u'"') {
            QString text;
            for (++i; i < source.size() && source[i] != u'"'; ++i) {
                if (source[i] == u'\\')
                    text += source[i++];
                text += source[i];
            }
            found.append({text, line});
        }
    }
    return found;
}

// Words that are settings' keys and, apart from them, names of something
// else: a field of the session records and a column of the history
// ("language"), the app's two modes in records and events ("mode"), the
// font menu's command and its toggle ("wordEmphasis"). Those uses cannot
// reach the settings (the test below), so only the declaration may spell
// them as a key.
const QStringList kWordsOfOtherUses = {QStringLiteral("language"), QStringLiteral("mode"),
                                       QStringLiteral("wordEmphasis")};

TEST(SettingsDeclaredOnce, EachDeclaredKeyIsWrittenOnceInTheSources)
{
    QHash<QString, QStringList> places;
    QStringList keys;
    for (const AnySetting& setting : Setting::all())
        keys.append(Setting::keyOf(setting).shownName());
    const QString root = test::sourcePath(QStringLiteral("src"));
    test::forEachSourceFile(root, [&](const QString& path, const QByteArray& bytes) {
        for (const Literal& literal : literalsOf(bytes)) {
            if (keys.contains(literal.text))
                places[literal.text].append(QStringLiteral("%1:%2").arg(path.mid(root.size() + 1)).arg(literal.line));
        }
    });
    for (const QString& key : std::as_const(keys)) {
        SCOPED_TRACE(key.toStdString());
        const QStringList& where = places[key];
        ASSERT_FALSE(where.isEmpty()) << "the declaration spells its key";
        if (kWordsOfOtherUses.contains(key))
            EXPECT_EQ(where.filter(QRegularExpression(QStringLiteral("^settings/SettingDeclarations"))).size(), 1);
        else
            EXPECT_EQ(where.size(), 1) << where.join(QStringLiteral(", ")).toStdString();
    }
}

// The store's own reads and writes are reached only through the
// declarations: no other source of the app includes the store's header.
TEST(SettingsDeclaredOnce, OnlyTheDeclarationsReachTheStore)
{
    const QStringList allowed = {QStringLiteral("platform/UserDefaults.cpp"), QStringLiteral("platform/Setting.cpp")};
    const QString root = test::sourcePath(QStringLiteral("src"));
    QStringList reaching;
    test::forEachSourceFile(root, [&](const QString& path, const QByteArray& bytes) {
        const QString relative = path.mid(root.size() + 1);
        if (bytes.contains("#include \"platform/UserDefaults.h\"") && !allowed.contains(relative))
            reaching.append(relative);
    });
    reaching.sort();
    EXPECT_EQ(reaching, QStringList());
}

}  // namespace
}  // namespace tavlo
