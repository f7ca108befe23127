// The layer order of the folders of src/, checked on the source tree and on
// the map in docs/ARCHITECTURE.md.
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Include {
    QString file;  // relative to src/: "model/Profile.cpp"
    int line = 0;
    QString target;  // as written: "db/Row.h"
};

// The layers of src/ from the ground up. A file includes files of its own
// layer and of the layers below it, never of one above. The core folders
// come first; the views above them: the widget kit, each folder's `views/`
// as a layer of its own, the main window, and src/app on top (its
// `views/` last). The views do not follow the core's order everywhere: the
// settings window hosts the Backup tab, and the course-complete screen
// shows the statistics' heatmap.
const QStringList kOrder{
    QStringLiteral("platform"),
    QStringLiteral("model"),
    QStringLiteral("diagnostics"),
    QStringLiteral("settings"),
    QStringLiteral("keyboard"),
    QStringLiteral("text"),
    QStringLiteral("sound"),
    QStringLiteral("db"),
    QStringLiteral("customtext"),
    QStringLiteral("learn"),
    QStringLiteral("appmodel"),
    QStringLiteral("stats"),
    QStringLiteral("sync"),
    QStringLiteral("backup"),
    QStringLiteral("onboarding"),
    QStringLiteral("whatsnew"),
    QStringLiteral("engine"),
    QStringLiteral("kit"),
    QStringLiteral("platform/views"),
    QStringLiteral("diagnostics/views"),
    QStringLiteral("backup/views"),
    QStringLiteral("settings/views"),
    QStringLiteral("keyboard/views"),
    QStringLiteral("customtext/views"),
    QStringLiteral("stats/views"),
    QStringLiteral("learn/views"),
    QStringLiteral("onboarding/views"),
    QStringLiteral("whatsnew/views"),
    QStringLiteral("engine/views"),
    QStringLiteral("window"),
    QStringLiteral("app"),
    QStringLiteral("app/views"),
};

// Headers the build writes into its own folder, named without a folder;
// they include nothing of src/.
const QStringList kGenerated{QStringLiteral("BuildInfo.h"), QStringLiteral("AppConfig.h")};

QString folderOf(const QString& path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

// The folders of src/ that hold nothing but views.
bool isViewsFolder(const QString& folder)
{
    return folder == QLatin1String("kit") || folder == QLatin1String("window");
}

bool inViews(const QString& path)
{
    return path.contains(QLatin1String("/views/")) || isViewsFolder(folderOf(path));
}

const QString kEntryPoint = QStringLiteral("app/main.cpp");

// The layer a path under src/ belongs to: its folder, or "<folder>/views"
// for a file of a folder's views. The entry point, in neither library,
// stands on top of all.
QString layerOf(const QString& path)
{
    if (path == kEntryPoint)
        return kOrder.last();
    const QString folder = folderOf(path);
    if (!isViewsFolder(folder) && path.contains(QLatin1String("/views/")))
        return folder + QStringLiteral("/views");
    return folder;
}

QString orderText()
{
    return kOrder.join(QStringLiteral(" < "));
}

// The rules an include breaks, as sentences.
QStringList brokenRules(const Include& include)
{
    QStringList broken;
    if (!include.target.contains(QLatin1Char('/'))) {
        if (!kGenerated.contains(include.target))
            broken << QStringLiteral("an include names the folder under src/ (only the generated %1 do not)")
                          .arg(kGenerated.join(QStringLiteral(" and ")));
        return broken;
    }
    const QString from = layerOf(include.file);
    const QString to = layerOf(include.target);
    const qsizetype fromRank = kOrder.indexOf(from);
    const qsizetype toRank = kOrder.indexOf(to);
    if (fromRank < 0)
        broken << QStringLiteral("%1/ is in no layer; the order is %2").arg(from, orderText());
    if (toRank < 0)
        broken << QStringLiteral("%1/ is in no layer; the order is %2").arg(to, orderText());
    if (fromRank >= 0 && toRank > fromRank)
        broken
            << QStringLiteral("%1/ reaches up to %2/; the order from the ground up is %3").arg(from, to, orderText());
    // The core library (everything outside the views) links no widgets; the
    // entry point is no part of it.
    if (!inViews(include.file) && include.file != kEntryPoint && inViews(include.target))
        broken << QStringLiteral("only views/ folders, src/kit, src/window and app/main.cpp include views");
    return broken;
}

QList<Include> includesUnder(const QString& root)
{
    static const QRegularExpression pattern(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    QList<Include> includes;
    tavlo::test::forEachSourceFile(root, [&](const QString& path, const QByteArray& bytes) {
        const QString relative = path.mid(root.size() + 1);
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto match = pattern.match(QString::fromUtf8(lines[i]));
            if (match.hasMatch())
                includes.append({relative, static_cast<int>(i + 1), match.captured(1)});
        }
    });
    return includes;
}

// The folders of src/ in the order: the layers that are not a folder's views.
QStringList orderedFolders()
{
    QStringList folders;
    for (const QString& layer : kOrder) {
        if (!layer.contains(QLatin1Char('/')))
            folders << layer;
    }
    return folders;
}

}  // namespace

TEST(LayerIncludes, TheSourceTreeKeepsTheOrder)
{
    const QList<Include> includes = includesUnder(tavlo::test::sourcePath(QStringLiteral("src")));
    ASSERT_GT(includes.size(), 1000);
    QStringList report;
    for (const Include& include : includes) {
        for (const QString& rule : brokenRules(include))
            report << QStringLiteral("src/%1:%2: #include \"%3\": %4")
                          .arg(include.file)
                          .arg(include.line)
                          .arg(include.target, rule);
    }
    EXPECT_TRUE(report.isEmpty()) << report.join(QLatin1Char('\n')).toStdString();
}

TEST(LayerIncludes, EveryFolderHasItsPlaceAndItsReadme)
{
    const QDir src(tavlo::test::sourcePath(QStringLiteral("src")));
    const QStringList folders = orderedFolders();
    for (const QString& folder : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(folders.contains(folder)) << "src/" << folder.toStdString() << " is in no layer";
        // A folder's views are a layer of their own.
        if (QDir(src.filePath(folder + QStringLiteral("/views"))).exists()) {
            EXPECT_TRUE(kOrder.contains(folder + QStringLiteral("/views")))
                << "src/" << folder.toStdString() << "/views is in no layer";
        }
    }
    for (const QString& layer : kOrder) {
        SCOPED_TRACE(layer.toStdString());
        EXPECT_TRUE(QDir(src.filePath(layer)).exists())
            << "the order names src/" << layer.toStdString() << ", which is gone";
    }
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFile::exists(src.filePath(folder + QStringLiteral("/README.md"))))
            << "src/" << folder.toStdString() << " has no README.md";
    }
}

// The map's folder table lists the folders in the order above, each row
// linking the folder's README, and the map spells out the whole order.
TEST(LayerIncludes, TheMapListsTheFoldersInTheOrder)
{
    QFile file(tavlo::test::sourcePath(QStringLiteral("docs/ARCHITECTURE.md")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString map = QString::fromUtf8(file.readAll());
    static const QRegularExpression row(QStringLiteral(R"re(^\| \[`src/([a-z]+)`\]\(\.\./src/([a-z]+)/README\.md\))re"),
                                        QRegularExpression::MultilineOption);
    QStringList listed;
    auto it = row.globalMatch(map);
    while (it.hasNext()) {
        const auto match = it.next();
        EXPECT_EQ(match.captured(1), match.captured(2));
        listed << match.captured(1);
    }
    EXPECT_EQ(listed, orderedFolders());
    EXPECT_TRUE(map.simplified().contains(orderText())) << "the map does not say: " << orderText().toStdString();
}

TEST(LayerIncludes, EachRuleCatchesItsBreak)
{
    struct Case {
        const char* file;
        const char* target;
        const char* broken;  // part of the rule's sentence, or nullptr
    };
    const Case cases[] = {
        // Down, sideways within a folder, and the generated headers.
        {"platform/Files.cpp", "platform/Log.h", nullptr},
        {"model/Language.cpp", "model/Unicode.h", nullptr},
        {"db/SessionStorePersonalBests.cpp", "model/Curriculum.h", nullptr},
        {"stats/models/ProfileViewModel.h", "stats/models/StatsExportInputs.h", nullptr},
        {"engine/KeyEventBinder.cpp", "learn/LearnEngine.h", nullptr},
        {"model/SharedValues.cpp", "BuildInfo.h", nullptr},
        {"diagnostics/DiagnosticSnapshot.cpp", "AppConfig.h", nullptr},
        {"model/SharedValues.cpp", "Unicode.h", "names the folder"},
        // Up, by one folder and by many: the breaks this order once had.
        {"platform/Localized.cpp", "settings/LocalizedText.h", "platform/ reaches up to settings/"},
        {"model/Language.cpp", "text/Unicode.h", "model/ reaches up to text/"},
        {"diagnostics/DiagnosticLogger.cpp", "settings/LocalizedText.h", "diagnostics/ reaches up to settings/"},
        {"settings/ThemeManager.cpp", "keyboard/PhysicalLayout.h", "settings/ reaches up to keyboard/"},
        {"keyboard/KeyEventService.cpp", "engine/TypingSessionViewModel.h", "keyboard/ reaches up to engine/"},
        {"keyboard/KeyEventService.cpp", "sound/KeyClickSounds.h", "keyboard/ reaches up to sound/"},
        {"text/LearnTextGenerator.cpp", "learn/Curriculum.h", "text/ reaches up to learn/"},
        {"db/SessionStore.h", "stats/models/HistoryFilters.h", "db/ reaches up to stats/"},
        {"db/SessionStore.cpp", "sync/CloudSyncService.h", "db/ reaches up to sync/"},
        {"customtext/CustomTextStore.h", "sync/CustomTextSyncHooks.h", "customtext/ reaches up to sync/"},
        {"learn/LearnEngine.h", "engine/LearnKeystrokeRecorder.h", "learn/ reaches up to engine/"},
        {"appmodel/ProfileService.cpp", "engine/ProfileCoordinator.h", "appmodel/ reaches up to engine/"},
        {"stats/models/ProfileViewModel.h", "backup/StatsExportInputs.h", "stats/ reaches up to backup/"},
        {"learn/LearnProgressStore.cpp", "app/TavloApp.h", "learn/ reaches up to app/"},
        // The message names the whole order.
        {"sound/SoundPacks.cpp", "db/Row.h", "platform < model < diagnostics"},
        {"kit/LetterChipsRow.cpp", "stats/views/SessionKeyChip.h", "engine < kit < platform/views"},
        // The views: above every core folder; the core library includes none
        // of them.
        {"settings/views/GeneralSettingsTab.cpp", "engine/SessionCoordinator.h", nullptr},
        {"kit/StarRatingView.cpp", "learn/StarRule.h", nullptr},
        {"engine/SessionCoordinator.cpp", "window/MainWindow.h", "engine/ reaches up to window/"},
        {"engine/SessionCoordinator.cpp", "window/MainWindow.h", "only views/ folders"},
        {"db/Connection.cpp", "keyboard/views/KeyCapView.h", "db/ reaches up to keyboard/views/"},
        {"db/Connection.cpp", "keyboard/views/KeyCapView.h", "only views/ folders"},
        {"model/Colors.cpp", "kit/UiFont.h", "only views/ folders"},
        // Among the views: the kit at the bottom, each folder's views a layer
        // of its own, the window at the top; down and within a layer pass.
        {"stats/views/SessionKeyChipWithCount.cpp", "kit/SessionKeyChip.h", nullptr},
        {"settings/views/SettingsWindowController.cpp", "backup/views/BackupSettingsTab.h", nullptr},
        {"learn/views/CourseCompleteView.cpp", "stats/views/KeyboardHeatmapView.h", nullptr},
        {"stats/views/KeyboardHeatmapView.cpp", "keyboard/views/UnlockKeyboardView.h", nullptr},
        {"window/ContentView.cpp", "window/results/ResultsScreen.h", nullptr},
        {"window/results/ResultsScreen.cpp", "window/ScreenFactories.h", nullptr},
        {"window/toolbar/ToolbarView.cpp", "learn/views/LessonSelector.h", nullptr},
        // Up among the views: the breaks the views once had.
        {"kit/LetterChipsRow.cpp", "stats/views/SessionKeyChip.h", "kit/ reaches up to stats/views/"},
        {"kit/StageGoalLine.cpp", "learn/views/StageRowButton.h", "kit/ reaches up to learn/views/"},
        {"stats/views/ProfileChartScene.cpp", "window/results/ResultsChartMath.h",
         "stats/views/ reaches up to window/"},
        {"stats/views/KeyboardHeatmapView.cpp", "learn/views/UnlockKeyboardView.h",
         "stats/views/ reaches up to learn/views/"},
        {"backup/views/BackupCloudSection.cpp", "settings/views/GroupedForm.h",
         "backup/views/ reaches up to settings/views/"},
        {"customtext/views/CustomTextSidebar.cpp", "window/LanguageDropdown.h",
         "customtext/views/ reaches up to window/"},
        {"onboarding/views/LearnOnboardingCard.h", "window/OverlayScreenHooks.h",
         "onboarding/views/ reaches up to window/"},
        {"keyboard/views/KeyboardContainerView.h", "engine/views/TypingAreaView.h",
         "keyboard/views/ reaches up to engine/views/"},
        {"window/MainWindow.cpp", "app/TavloApp.h", "window/ reaches up to app/"},
        {"window/toolbar/ToolbarView.cpp", "app/views/WindowRegistry.h", "window/ reaches up to app/views/"},
        {"keyboard/views/KeyCapView.cpp", "app/views/WindowRegistry.h", "keyboard/views/ reaches up to app/views/"},
        // src/app: the top; its core part includes no views, its views are last.
        {"app/TavloApp.cpp", "engine/SessionCoordinator.h", nullptr},
        {"app/views/MenuBarBuilder.cpp", "app/MenuRules.h", nullptr},
        {"app/views/MenuBarBuilder.cpp", "settings/views/SettingsWindowController.h", nullptr},
        {"app/views/AppComposition.cpp", "window/MainWindow.h", nullptr},
        {"app/main.cpp", "window/MainWindow.h", nullptr},
        {"app/main.cpp", "app/views/AppComposition.h", nullptr},
        {"app/TavloApp.cpp", "window/MainWindow.h", "only views/ folders"},
        {"app/TavloApp.cpp", "app/views/AppComposition.h", "app/ reaches up to app/views/"},
        // A folder, or a folder's views, that the order does not name.
        {"widgets/Thing.cpp", "platform/Log.h", "widgets/ is in no layer"},
        {"engine/Engine.cpp", "widgets/Thing.h", "widgets/ is in no layer"},
        {"text/views/DrillView.cpp", "kit/UiFont.h", "text/views/ is in no layer"},
        {"window/ContentView.cpp", "sound/views/Mixer.h", "sound/views/ is in no layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + c.target);
        const QStringList broken = brokenRules({QString::fromLatin1(c.file), 1, QString::fromLatin1(c.target)});
        if (!c.broken) {
            EXPECT_TRUE(broken.isEmpty()) << broken.join(QStringLiteral("; ")).toStdString();
            continue;
        }
        ASSERT_FALSE(broken.isEmpty());
        EXPECT_TRUE(broken.join(QLatin1Char('\n')).contains(QLatin1String(c.broken)))
            << broken.join(QStringLiteral("; ")).toStdString();
    }
}
