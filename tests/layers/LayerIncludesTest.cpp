// The include rules between the folders of src/, checked on the source tree.
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Include {
    QString file;    // relative to src/: "model/Profile.cpp"
    int line = 0;
    QString target;  // as written: "db/Row.h"
};

// Known breaks that a later issue removes, each with that issue's title. An
// empty file means every includer.
struct Exception {
    const char* file;
    const char* targetPrefix;
    const char* removedBy;
};
// None at present.
const std::vector<Exception> kExceptions{};

QString layerOf(const QString& path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

bool inViews(const QString& path)
{
    return path.contains(QLatin1String("/views/")) || path.startsWith(QLatin1String("views/"))
           || layerOf(path) == QLatin1String("ui");
}

bool isException(const Include& include)
{
    for (const Exception& e : kExceptions) {
        if ((e.file[0] == '\0' || include.file == QLatin1String(e.file))
            && include.target.startsWith(QLatin1String(e.targetPrefix)))
            return true;
    }
    return false;
}

// The rules an include breaks, as sentences; none for a generated header
// named without a folder ("BuildInfo.h").
QStringList brokenRules(const Include& include)
{
    QStringList broken;
    if (!include.target.contains(QLatin1Char('/')) || isException(include))
        return broken;
    const QString from = layerOf(include.file);
    const QString to = layerOf(include.target);
    const auto isOneOf = [&](std::initializer_list<const char*> layers) {
        for (const char* layer : layers) {
            if (to == QLatin1String(layer))
                return true;
        }
        return false;
    };
    if (from == QLatin1String("platform") && !isOneOf({"platform"}))
        broken << QStringLiteral("platform/ includes only platform/");
    // The Unicode helpers sit under the model; text generation sits on it,
    // reads the course's letter tables and the session tracker's letters,
    // logs learn text into the learn engine's category and filters it by a
    // layout's typeable characters.
    if (include.file.startsWith(QLatin1String("text/Unicode.")) && !isOneOf({"platform", "text"}))
        broken << QStringLiteral("text/Unicode includes only platform/ and text/");
    static const QStringList textExtras{QStringLiteral("learn/Curriculum.h"), QStringLiteral("learn/LearnLog.h"),
                                        QStringLiteral("learn/LearnRecords.h"),
                                        QStringLiteral("keyboard/CharacterResolver.h")};
    if (from == QLatin1String("text") && !isOneOf({"platform", "text", "model"}) && !textExtras.contains(include.target))
        broken << QStringLiteral("text/ includes only platform/, text/, model/, learn/Curriculum.h, learn/LearnLog.h, "
                                 "learn/LearnRecords.h and keyboard/CharacterResolver.h");
    if (from == QLatin1String("model") && !isOneOf({"platform", "text", "model"}))
        broken << QStringLiteral("model/ includes only platform/, text/ and model/");
    // Every layer records diagnostics, so their core reads only what lies
    // below all of them.
    if (from == QLatin1String("diagnostics") && !inViews(include.file)
        && !isOneOf({"platform", "model", "diagnostics"}) && include.target != QLatin1String("text/Unicode.h"))
        broken << QStringLiteral("diagnostics/ includes only platform/, model/, text/Unicode.h and diagnostics/");
    if (from == QLatin1String("db") && (isOneOf({"engine", "app", "ui"}) || inViews(include.target)))
        broken << QStringLiteral("db/ includes nothing from engine/, app/, views/ or ui/");
    // The entry point builds the windows; it is no part of the core library.
    if (!inViews(include.file) && include.file != QLatin1String("app/main.cpp") && inViews(include.target))
        broken << QStringLiteral("only views/ folders, src/ui and app/main.cpp include views/ or ui/");
    if (from != QLatin1String("app") && to == QLatin1String("app"))
        broken << QStringLiteral("nothing outside src/app includes app/");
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

}  // namespace

TEST(LayerIncludes, TheSourceTreeKeepsTheLayers)
{
    const QList<Include> includes = includesUnder(tavlo::test::sourcePath(QStringLiteral("src")));
    ASSERT_GT(includes.size(), 100);
    QStringList report;
    for (const Include& include : includes) {
        for (const QString& rule : brokenRules(include))
            report << QStringLiteral("src/%1:%2: #include \"%3\" breaks: %4")
                          .arg(include.file)
                          .arg(include.line)
                          .arg(include.target, rule);
    }
    EXPECT_TRUE(report.isEmpty()) << report.join(QLatin1Char('\n')).toStdString();
}

TEST(LayerIncludes, EachRuleCatchesItsBreak)
{
    struct Case {
        const char* file;
        const char* target;
        const char* broken;  // part of the rule's sentence, or nullptr
    };
    const Case cases[] = {
        {"platform/Files.cpp", "platform/Log.h", nullptr},
        {"platform/Files.cpp", "text/Unicode.h", "platform/ includes only"},
        {"text/Unicode.cpp", "platform/Log.h", nullptr},
        {"text/Unicode.cpp", "model/Language.h", "text/Unicode includes only"},
        {"text/WordListProvider.cpp", "model/WordSet.h", nullptr},
        {"text/LearnWordRules.cpp", "learn/Curriculum.h", nullptr},
        {"text/LearnWordRules.cpp", "learn/LearnEngine.h", "text/ includes only"},
        {"text/LearnTextGenerator.cpp", "learn/LearnLog.h", nullptr},
        {"text/LearnEngineState.h", "learn/LearnRecords.h", nullptr},
        {"text/LearnTextGenerator.cpp", "keyboard/CharacterResolver.h", nullptr},
        {"text/LearnTextGenerator.cpp", "keyboard/KeyboardLayoutProvider.h", "text/ includes only"},
        {"model/Profile.cpp", "text/Unicode.h", nullptr},
        {"model/Profile.cpp", "db/Row.h", "model/ includes only"},
        {"model/SharedValues.cpp", "learn/StarColor.h", "model/ includes only"},
        {"model/SharedValues.cpp", "BuildInfo.h", nullptr},
        {"db/Connection.cpp", "model/Profile.h", nullptr},
        {"db/Connection.cpp", "engine/TypingSessionViewModel.h", "db/ includes nothing"},
        {"db/Connection.cpp", "keyboard/views/KeyCapView.h", "db/ includes nothing"},
        {"settings/AppSettings.cpp", "settings/views/AppLanguageObserver.h", "only views/ folders"},
        {"engine/Engine.cpp", "ui/MainWindow.h", "only views/ folders"},
        {"settings/views/AppLanguageObserver.cpp", "ui/MainWindow.h", nullptr},
        {"ui/MainWindow.cpp", "settings/views/AppLanguageObserver.h", nullptr},
        {"app/main.cpp", "ui/MainWindow.h", nullptr},
        {"learn/LearnProgressStore.cpp", "app/TavloApp.h", "nothing outside src/app"},
        {"app/TavloApp.cpp", "db/DatabaseLaunch.h", nullptr},
        {"db/DatabaseManagerHealth.cpp", "diagnostics/DiagnosticRecorder.h", nullptr},
        {"diagnostics/DiagnosticRecorder.cpp", "text/Unicode.h", nullptr},
        {"diagnostics/DiagnosticSnapshot.cpp", "AppConfig.h", nullptr},
        {"diagnostics/DiagnosticSnapshot.cpp", "db/DatabaseManager.h", "diagnostics/ includes only"},
        {"diagnostics/DiagnosticRecorder.cpp", "text/WordListProvider.h", "diagnostics/ includes only"},
        {"diagnostics/DiagnosticLogger.cpp", "settings/LocalizedText.h", "diagnostics/ includes only"},
        {"diagnostics/views/DiagnosticLogWindow.cpp", "settings/ThemeManager.h", nullptr},
        // Once-listed exceptions, mended: they are breaks like any other.
        {"platform/Localized.cpp", "settings/LocalizedText.h", "platform/ includes only"},
        {"platform/Files.cpp", "settings/LocalizedText.h", "platform/ includes only"},
        {"settings/AppViewModel.cpp", "app/FirstLaunchDefaults.h", "nothing outside src/app"},
        {"settings/AppSettings.cpp", "app/FirstLaunchDefaults.h", "nothing outside src/app"},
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
