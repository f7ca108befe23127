// The keyboard layouts compiled into the app: the committed output of
// tools/tavlo-layoutgen, read back through the layout provider's own full
// load.
#include "keyboard/CharacterResolver.h"
#include "keyboard/InputSourceMapping.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/PhysicalKeySet.h"
#include "model/Language.h"
#include "model/Unicode.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "support/ChildProcesses.h"
#include "support/SourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

using Mapping = LogicalKeyboardLayout::KeyMapping;

// Every layout identifier the program refers to, with its language: the
// default of each typing language and every layout an input source maps to.
// Built from those tables, not from the generator's, so the two are checked
// against each other.
QHash<QString, QString> referencedLayouts()
{
    QHash<QString, QString> languages;
    const auto add = [&](const QString& id, const QString& language) {
        EXPECT_EQ(languages.value(id, language), language) << id.toStdString() << " has two languages";
        languages.insert(id, language);
    };
    for (const Language language : Language::allCases())
        add(KeyboardLayoutProvider::defaultLayoutId(language.rawValue()), language.rawValue());
    for (const auto* table : {&macInputSourceTable(), &xkbInputSourceTable()}) {
        for (const InputSourceLayout& entry : *table)
            add(entry.layoutId, entry.languageCode);
    }
    return languages;
}

QString layoutsFolder()
{
    return ResourceLocator::shared().folder(QStringLiteral("Layouts"));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<Mapping> mappingOf(const LogicalKeyboardLayout& layout, quint16 keyCode)
{
    std::optional<Mapping> found;
    for (const Mapping& mapping : layout.keys) {
        if (mapping.keyCode == keyCode) {
            EXPECT_FALSE(found) << layout.id.toStdString() << " maps " << keyCode << " twice";
            found = mapping;
        }
    }
    return found;
}

// normal, shifted, option, optionShift; "∅" for an absent label.
QStringList labelsOf(const Mapping& mapping)
{
    const auto text = [](const std::optional<QString>& label) { return label ? *label : QStringLiteral("∅"); };
    return {mapping.normal, text(mapping.shifted), text(mapping.option), text(mapping.optionShift)};
}

struct GeneratorRun {
    int exitCode = -1;
    QString errors;
};

GeneratorRun runGenerator(const QStringList& arguments)
{
    QProcess generator;
    test::adoptChild(generator);
    generator.start(test::builtProgram(TAVLO_LAYOUTGEN_PATH), arguments);
    // It ends by itself: its own time is the bound.
    if (!generator.waitForFinished(-1))
        return {};
    return {generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1,
            QString::fromLocal8Bit(generator.readAllStandardError())};
}

class LayoutResources : public ::testing::Test {
protected:
    // The full load the app runs, on the compiled-in folder, to its hand-back.
    void SetUp() override
    {
        provider.loadAvailableLayouts();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        ASSERT_FALSE(provider.availableLayouts().isEmpty());
    }

    KeyboardLayoutProvider provider{QStringLiteral("qwerty_en")};
};

}  // namespace

TEST_F(LayoutResources, EveryReferencedLayoutLoadsOnceWithItsLanguage)
{
    const QHash<QString, QString> expected = referencedLayouts();
    ASSERT_EQ(expected.size(), 47);

    QHash<QString, int> seen;
    for (const LogicalKeyboardLayout& layout : provider.availableLayouts()) {
        SCOPED_TRACE(layout.id.toStdString());
        ++seen[layout.id];
        ASSERT_TRUE(expected.contains(layout.id)) << "a layout nothing refers to";
        EXPECT_EQ(layout.language, expected.value(layout.id));
        EXPECT_EQ(layout.compatiblePhysical, QStringList({"ansi", "iso"}));
        EXPECT_FALSE(layout.name.isEmpty());
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(seen.value(it.key()), 1) << it.key().toStdString();
}

TEST_F(LayoutResources, FilesAreNamedByTheirIdAndStayUnderTheSizeCap)
{
    const QFileInfoList files = QDir(layoutsFolder()).entryInfoList(QDir::Files);
    EXPECT_EQ(files.size(), provider.availableLayouts().size());
    for (const QFileInfo& file : files) {
        SCOPED_TRACE(file.fileName().toStdString());
        EXPECT_EQ(file.suffix(), QStringLiteral("json"));
        const QByteArray bytes = readAll(file.filePath());
        EXPECT_LT(bytes.size(), KeyboardLayoutProvider::kMaxLayoutBytes);
        const auto layout = LogicalKeyboardLayout::tryDecode(bytes);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->id, file.completeBaseName());
    }
}

TEST_F(LayoutResources, EveryLetterPositionTypesSomethingAndQwertyIsTheBuiltInLayout)
{
    QList<quint16> letterPositions;
    for (const QList<KeyDefinition>& row : ansiKeyRows().rows) {
        for (const KeyDefinition& key : row) {
            if (key.id.size() == 1 && key.id[0].isLetter())
                letterPositions.append(key.keyCode);
        }
    }
    ASSERT_EQ(letterPositions.size(), 26);

    for (const LogicalKeyboardLayout& layout : provider.availableLayouts()) {
        SCOPED_TRACE(layout.id.toStdString());
        for (quint16 keyCode : letterPositions) {
            const std::optional<Mapping> mapping = mappingOf(layout, keyCode);
            EXPECT_TRUE(mapping && !mapping->normal.isEmpty()) << "key code " << keyCode;
        }
    }
    const auto qwerty = provider.logicalLayout(QStringLiteral("qwerty_en"));
    ASSERT_TRUE(qwerty);
    EXPECT_TRUE(*qwerty == LogicalKeyboardLayout::builtIn());
}

TEST_F(LayoutResources, GermanLayoutsOnIsoComeInNameOrder)
{
    QStringList ids;
    for (const LogicalKeyboardLayout& layout : provider.layoutsForLanguage(QStringLiteral("de"), PhysicalLayout::iso))
        ids << layout.id;
    EXPECT_EQ(ids, QStringList({"qwertz_at_de", "qwertz_de", "qwertz_ch_de"}));
}

// Keys whose labels show the generator's rules at work: the key left of 1
// and the one beside the left Shift keep their own codes, XKB levels land in
// the right fields, dead keys become the resolver's accents (the Greek tonos
// in Greek), Turkish keeps its own capitals, and a Shift level that types
// only an unsupported dead key types nothing.
TEST_F(LayoutResources, KeysCarryTheirXkbLevels)
{
    const struct Case {
        const char* layout;
        quint16 keyCode;
        QStringList labels;  // normal, shifted, option, optionShift
    } cases[] = {
        {"qwerty_uk_en", 50, {"§", "±", "¬", "¬"}},     {"qwerty_uk_en", 10, {"`", "~", "|", "¦"}},
        {"qwertz_de", 50, {"^", "°", "′", "″"}},        {"qwertz_de", 10, {"<", ">", "|", "∅"}},
        {"qwertz_de", 27, {"ß", "?", "\\", "¿"}},       {"qwertz_de", 24, {"´", "`", "¸", "∅"}},
        {"qwertz_de", 16, {"z", "∅", "←", "¥"}},        {"turkish_q_tr", 34, {"ı", "∅", "î", "Î"}},
        {"turkish_q_tr", 39, {"i", "İ", "'", "ˇ"}},     {"greek_gr", 41, {"\u0384", "¨", "\u0384", "∅"}},
        {"greek_gr", 12, {";", ":", "·", "∅"}},         {"brazilian_pt", 39, {"´", "¨", "'", "\""}},
        {"brazilian_pro_pt", 14, {"e", "∅", "´", "´"}}, {"brazilian_pro_pt", 8, {"c", "∅", "ç", "Ç"}},
        {"brazilian_pro_pt", 45, {"n", "∅", "~", "˜"}}, {"qwertz_cs", 50, {";", "", "`", "~"}},
        {"dvorak_en", 12, {"'", "\"", "´", "¨"}},       {"azerty_fr", 12, {"a", "∅", "æ", "Æ"}},
        {"jcuken_win_ru", 12, {"й", "∅", "∅", "∅"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.keyCode));
        const auto layout = provider.logicalLayout(QString::fromLatin1(c.layout));
        ASSERT_TRUE(layout);
        const std::optional<Mapping> mapping = mappingOf(*layout, c.keyCode);
        ASSERT_TRUE(mapping);
        EXPECT_EQ(labelsOf(*mapping), c.labels);
    }
}

// Every letter of the language's common pairs, and its capital, can be typed
// on each of the language's layouts: by a stroke of its own or after a dead
// key (é after ´, Έ after the Greek tonos).
TEST_F(LayoutResources, EveryCommonLetterAndItsCapitalCanBeTyped)
{
    for (const LogicalKeyboardLayout& layout : provider.availableLayouts()) {
        SCOPED_TRACE(layout.id.toStdString());
        QStringList letters;
        for (const Language::BigramWeight& entry : Language::commonBigrams(layout.language)) {
            for (const QString& letter : text::graphemes(entry.bigram))
                letters << letter << letter.toUpper();
        }
        letters.removeDuplicates();
        ASSERT_FALSE(letters.isEmpty());

        const CharacterResolver resolver(layout);
        for (const QString& letter : letters)
            EXPECT_TRUE(resolver.reverseMap().contains(text::nfc(letter))) << letter.toStdString();
    }
}

TEST(LayoutResourcesGenerator, ReproducesTheCommittedFilesByteForByte)
{
    QTemporaryDir out;
    const GeneratorRun run = runGenerator({QStringLiteral("--out"), out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QDir made(out.path());
    const QDir committed(test::sourcePath(QStringLiteral("resources/Layouts")));
    EXPECT_EQ(made.entryList(QDir::Files), committed.entryList(QDir::Files));
    for (const QString& name : made.entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(readAll(made.filePath(name)) == readAll(committed.filePath(name)))
            << "run the command in tools/tavlo-layoutgen/README.md and commit the result";
    }
}

TEST(LayoutResourcesGenerator, LeavesTheFolderAsItWasWhenXkbDataIsMissing)
{
    QTemporaryDir out;
    QTemporaryDir emptyXkbTree;
    const QString kept = out.filePath(QStringLiteral("qwerty_en.json"));
    ASSERT_TRUE(Files::writeAtomically(kept, "old"));

    const GeneratorRun run =
        runGenerator({QStringLiteral("--out"), out.path(), QStringLiteral("--xkb-root"), emptyXkbTree.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("cannot compile"))) << run.errors.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"qwerty_en.json"});
    EXPECT_EQ(readAll(kept), QByteArray("old"));
}
