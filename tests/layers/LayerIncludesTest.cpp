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
    QString file;    // relative to src/: "model/Profile.cpp"
    int line = 0;
    QString target;  // as written: "db/Row.h"
};

// The folders of src/ from the ground up. A file includes files of its own
// layer and of the layers below it, never of one above. Every `views/`
// folder and src/ui form one layer (windows and their parts use one
// another); src/app, views and all, is the top.
const QStringList kOrder{
    QStringLiteral("platform"), QStringLiteral("model"),      QStringLiteral("diagnostics"),
    QStringLiteral("settings"), QStringLiteral("keyboard"),   QStringLiteral("text"),
    QStringLiteral("sound"),    QStringLiteral("db"),         QStringLiteral("customtext"),
    QStringLiteral("learn"),    QStringLiteral("appmodel"),   QStringLiteral("stats"),
    QStringLiteral("sync"),     QStringLiteral("backup"),     QStringLiteral("onboarding"),
    QStringLiteral("whatsnew"), QStringLiteral("engine"),     QStringLiteral("views"),
    QStringLiteral("app"),
};

// Headers the build writes into its own folder, named without a folder;
// they include nothing of src/.
const QStringList kGenerated{QStringLiteral("BuildInfo.h"), QStringLiteral("AppConfig.h")};

QString folderOf(const QString& path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

bool inViews(const QString& path)
{
    return path.contains(QLatin1String("/views/")) || folderOf(path) == QLatin1String("ui");
}

// The layer a path under src/ belongs to: its folder, "views" for any file
// of the views layer below src/app.
QString layerOf(const QString& path)
{
    const QString folder = folderOf(path);
    if (folder != QLatin1String("app") && inViews(path))
        return QStringLiteral("views");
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
        broken << QStringLiteral("%1/ reaches up to %2/; the order from the ground up is %3")
                      .arg(from, to, orderText());
    // The core library (everything outside the views layer) links no
    // widgets; the entry point is no part of it.
    if (!inViews(include.file) && include.file != QLatin1String("app/main.cpp") && inViews(include.target))
        broken << QStringLiteral("only views/ folders, src/ui and app/main.cpp include views/ or ui/");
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

// The folders of src/ that the order names (the views layer is src/ui and
// the views/ folders inside the others).
QStringList orderedFolders()
{
    QStringList folders = kOrder;
    folders.replace(folders.indexOf(QStringLiteral("views")), QStringLiteral("ui"));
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
    }
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFile::exists(src.filePath(folder + QStringLiteral("/README.md"))))
            << "src/" << folder.toStdString() << " has no README.md";
    }
}

// The map's folder table lists the folders in the order above, each row
// linking the folder's README.
TEST(LayerIncludes, TheMapListsTheFoldersInTheOrder)
{
    QFile map(tavlo::test::sourcePath(QStringLiteral("docs/ARCHITECTURE.md")));
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    static const QRegularExpression row(QStringLiteral(R"re(^\| \[`src/([a-z]+)`\]\(\.\./src/([a-z]+)/README\.md\))re"),
                                        QRegularExpression::MultilineOption);
    QStringList listed;
    auto it = row.globalMatch(QString::fromUtf8(map.readAll()));
    while (it.hasNext()) {
        const auto match = it.next();
        EXPECT_EQ(match.captured(1), match.captured(2));
        listed << match.captured(1);
    }
    EXPECT_EQ(listed, orderedFolders());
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
        // The views layer: above every core folder, one layer among itself,
        // below src/app; the core library includes none of it.
        {"settings/views/GeneralSettingsTab.cpp", "engine/SessionCoordinator.h", nullptr},
        {"learn/views/UnlockCard.cpp", "stats/views/HeatLegend.h", nullptr},
        {"ui/kit/Card.cpp", "stats/views/HeatLegend.h", nullptr},
        {"ui/main/ContentView.cpp", "ui/results/ResultsScreen.h", nullptr},
        {"ui/MainWindow.cpp", "app/TavloApp.h", "views/ reaches up to app/"},
        {"keyboard/views/KeyCapView.cpp", "app/views/WindowRegistry.h", "views/ reaches up to app/"},
        {"engine/SessionCoordinator.cpp", "ui/MainWindow.h", "engine/ reaches up to views/"},
        {"db/Connection.cpp", "keyboard/views/KeyCapView.h", "only views/ folders"},
        // src/app: the top; its core part includes no views.
        {"app/TavloApp.cpp", "engine/SessionCoordinator.h", nullptr},
        {"app/views/MenuBarBuilder.cpp", "app/MenuRules.h", nullptr},
        {"app/views/MenuBarBuilder.cpp", "settings/views/SettingsWindowController.h", nullptr},
        {"app/main.cpp", "ui/MainWindow.h", nullptr},
        {"app/TavloApp.cpp", "ui/MainWindow.h", "only views/ folders"},
        // A folder the order does not name.
        {"widgets/Thing.cpp", "platform/Log.h", "widgets/ is in no layer"},
        {"engine/Engine.cpp", "widgets/Thing.h", "widgets/ is in no layer"},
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
