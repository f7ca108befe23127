/*
 * Checks how layout files become keyboard definitions, against a temporary resource folder that
 * each fixture test fills. Creating a provider loads just the named layout at once; a later full
 * load reads the folder on the thread pool and hands the list back through the event loop.
 * Definitions are then resolved on request and cached by layout and shape. Names also go into a
 * static registry that outlives each provider.
 */
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeycapLegends.h"
#include "keyboard/LayoutDisplayNames.h"
#include "model/BundleCrypto.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "support/PoolSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

using Mapping = LogicalKeyboardLayout::KeyMapping;

LogicalKeyboardLayout makeLayout(const QString& id, const QString& name, const QString& language = "en",
                                 const QStringList& physical = {"ansi", "iso"}, const QList<Mapping>& keys = {})
{
    LogicalKeyboardLayout layout;
    layout.id = id;
    layout.name = name;
    layout.layoutFamily = QStringLiteral("test");
    layout.language = language;
    layout.compatiblePhysical = physical;
    layout.keys = keys;
    return layout;
}

// Keeps order and duplicates, so comparing its result checks the sorting and repeated identifiers
// too.
QStringList idsOf(const LogicalKeyboardLayouts& layouts)
{
    QStringList ids;
    for (const auto& layout : layouts)
        ids << layout.id;
    return ids;
}

// The resource root is shared by the whole process, so the override set before each test has to be
// cleared after it; otherwise later tests would look in a deleted folder.
class LayoutProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir("Layouts"));
        ResourceLocator::shared().setRootOverride(root.path());
    }
    void TearDown() override { ResourceLocator::shared().clearRootOverride(); }

    QString path(const QString& fileName) const { return root.filePath("Layouts/" + fileName); }
    void write(const QString& fileName, const QByteArray& bytes)
    {
        // A fatal assertion leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(Files::writeAtomically(path(fileName), bytes));
    }
    void writePlain(const LogicalKeyboardLayout& layout) { write(layout.id + ".json", layout.encode()); }
    void writeSealed(const LogicalKeyboardLayout& layout)
    {
        write(layout.id + ".tvl", BundleCrypto::seal(layout.encode()));
    }

    // Runs a full load to its hand-back on this thread.
    static void fullLoad(KeyboardLayoutProvider& provider)
    {
        provider.loadAvailableLayouts();
        // The order matters: first the pool's work must end, then processEvents() delivers its
        // result to this thread. Without the second step the provider would still hold its old
        // list.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir root;
};

}  // namespace

TEST_F(LayoutProvider, QwertyOnBothShapes)
{
    writePlain(LogicalKeyboardLayout::builtIn());
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));

    const KeyboardLayoutDefinition ansi = provider.layoutDefinition("qwerty_en", PhysicalLayout::ansi);
    EXPECT_EQ(ansi.id(), "qwerty_en_ansi");
    EXPECT_EQ(ansi.name(), "QWERTY (US)");
    EXPECT_EQ(ansi.allKeys().size(), 65);
    EXPECT_EQ(ansi.label(51), (KeyLabel{"backspace", "BACKSPACE", {}, {}}));
    EXPECT_EQ(ansi.label(50), (KeyLabel{"`", "~", {}, {}}));
    // The label exists although the ANSI shape has no such key: labels come from the layout's
    // mappings, fingers from the keys placed.
    EXPECT_EQ(ansi.label(10), (KeyLabel{"<", ">", {}, {}}));
    EXPECT_FALSE(ansi.fingerByKeyCode().contains(10));  // no key shows it
    EXPECT_EQ(ansi.label(12), (KeyLabel{"q", "Q", {}, {}}));
    EXPECT_EQ(ansi.label(49), KeyLabel::empty());
    EXPECT_EQ(ansi.label(126).normal, "\u25B2");

    // Each cap shows what its key types: the grave accent stays on the key
    // left of 1, "< >" on the key beside the left Shift.
    const KeyboardLayoutDefinition iso = provider.layoutDefinition("qwerty_en", PhysicalLayout::iso);
    EXPECT_EQ(iso.id(), "qwerty_en_iso");
    EXPECT_EQ(iso.allKeys().size(), 67);
    EXPECT_EQ(iso.label(50), (KeyLabel{"`", "~", {}, {}}));
    EXPECT_EQ(iso.label(10), (KeyLabel{"<", ">", {}, {}}));

    // One entry for each shape asked for, keyed by layout id and shape.
    EXPECT_EQ(provider.cache().keys().size(), 2);
    ASSERT_TRUE(provider.cache().contains("qwerty_en_iso"));
    EXPECT_EQ(*provider.cache().constFind("qwerty_en_iso"), iso);
    // The file was written from the built-in layout, so equality here also shows that encoding and
    // decoding lose nothing the definition uses.
    EXPECT_EQ(KeyboardLayoutDefinition::builtInDefault(), ansi);
}

TEST_F(LayoutProvider, MergeRules)
{
    const QList<Mapping> keys{
        {50, "^", std::nullopt, std::nullopt, std::nullopt},
        {10, "<", ">", std::nullopt, std::nullopt},
        {1, "\u00DF", "", "x", std::nullopt},  // empty shifted: the full upper case
        {12, "q", std::nullopt, std::nullopt, "Q2"},
        {12, "z", std::nullopt, std::nullopt, std::nullopt},  // a later mapping of a code wins
        {51, "borrar", std::nullopt, std::nullopt, std::nullopt},
    };
    const auto es = KeyboardLayoutProvider::makeDefinition(PhysicalLayout::iso,
                                                           makeLayout("qwertz_x_es", "X", "es", {"iso"}, keys));
    // No shifted value was given, so the upper case of the normal one is used, and "^" has none
    // but itself.
    EXPECT_EQ(es.label(50), (KeyLabel{"^", "^", {}, {}}));
    EXPECT_EQ(es.label(10), (KeyLabel{"<", ">", {}, {}}));
    EXPECT_EQ(es.label(1), (KeyLabel{"\u00DF", "SS", "x", {}}));
    // The later mapping replaces the earlier one as a whole; its "Q2" does not survive in the last
    // field.
    EXPECT_EQ(es.label(12), (KeyLabel{"z", "Z", {}, {}}));
    // A mapping in the layout beats the word legend for the same key, while key 36, which has no
    // mapping, keeps its Spanish word.
    EXPECT_EQ(es.label(51), (KeyLabel{"borrar", "BORRAR", {}, {}}));
    EXPECT_EQ(es.label(36), (KeyLabel{"intro", "INTRO", {}, {}}));

    const auto plainEs = KeyboardLayoutProvider::makeDefinition(PhysicalLayout::ansi, makeLayout("a_es", "A"));
    EXPECT_EQ(plainEs.label(51), (KeyLabel{"retroceso", "RETROCESO", {}, {}}));
    EXPECT_EQ(plainEs.id(), "a_es_ansi");
}

TEST_F(LayoutProvider, UnknownLayoutsFallBackUntilTheFullLoadFindsThem)
{
    writePlain(LogicalKeyboardLayout::builtIn());
    writePlain(makeLayout("dvorak_en", "Dvorak"));
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
    ASSERT_EQ(idsOf(provider.availableLayouts()), QStringList{"qwerty_en"});

    const auto before = provider.layoutDefinition("dvorak_en", PhysicalLayout::iso);
    EXPECT_EQ(before.id(), "fallback_iso");
    EXPECT_EQ(before.name(), "QWERTY");
    EXPECT_EQ(before.labels(), specialKeyLabels());
    EXPECT_EQ(before.allKeys().size(), 67);
    EXPECT_EQ(provider.layoutDefinition("dvorak_en", PhysicalLayout::ansi).id(), "fallback_ansi");
    // Fallbacks must stay out of the cache. If one were stored under the wanted layout, it would
    // go on being served after the full load had found the real file.
    EXPECT_TRUE(provider.cache().isEmpty());

    QSignalSpy listChanged(&provider, &KeyboardLayoutProvider::availableLayoutsChanged);
    QSignalSpy cacheChanged(&provider, &KeyboardLayoutProvider::cacheChanged);
    fullLoad(provider);
    EXPECT_EQ(listChanged.count(), 1);
    // The full load changes only the list; this first request is what resolves the definition and
    // adds it to the cache.
    EXPECT_EQ(provider.layoutDefinition("dvorak_en", PhysicalLayout::iso).id(), "dvorak_en_iso");
    EXPECT_EQ(cacheChanged.count(), 1);
    EXPECT_TRUE(provider.cache().contains("dvorak_en_iso"));
    provider.layoutDefinition("dvorak_en", PhysicalLayout::iso);
    EXPECT_EQ(cacheChanged.count(), 1);  // served from the cache

    // An equal list arriving again announces nothing.
    fullLoad(provider);
    EXPECT_EQ(listChanged.count(), 1);
}

TEST_F(LayoutProvider, CacheOutlivesTheListItCameFrom)
{
    writePlain(LogicalKeyboardLayout::builtIn());
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
    const auto first = provider.layoutDefinition("qwerty_en", PhysicalLayout::ansi);

    // The folder goes away: the full load empties the list, even of the
    // initial layout, yet the cached keyboard stays as first resolved.
    ASSERT_TRUE(QDir(root.filePath("Layouts")).removeRecursively());
    fullLoad(provider);
    EXPECT_TRUE(provider.availableLayouts().isEmpty());
    EXPECT_EQ(provider.logicalLayout("qwerty_en"), std::nullopt);
    EXPECT_EQ(provider.layoutDefinition("qwerty_en", PhysicalLayout::ansi), first);
    // The ISO shape was not asked for while the layout was known, so there is no cached copy to
    // serve and the fallback appears.
    EXPECT_EQ(provider.layoutDefinition("qwerty_en", PhysicalLayout::iso).id(), "fallback_iso");
}

TEST_F(LayoutProvider, LookupsAreExact)
{
    writePlain(makeLayout("b_en", "Beta", "en", {"ansi", "iso"}));
    writePlain(makeLayout("a_en", "Alpha", "en", {"iso"}));
    writePlain(makeLayout("c_en", "Gamma", "en", {"ansi"}));
    writePlain(makeLayout("d_en", "Delta", "en", {"ISO", "ansi"}));
    writePlain(makeLayout("e_de", "Echo", "de", {"iso"}));
    KeyboardLayoutProvider provider(QStringLiteral("a_en"));
    fullLoad(provider);

    EXPECT_EQ(idsOf(provider.layoutsForLanguage("en", PhysicalLayout::iso)), (QStringList{"a_en", "b_en"}));
    // Sorted by name, not id: Beta, Delta, Gamma gives b, d, c. Delta is missing from the ISO list
    // above because its "ISO" does not match "iso".
    EXPECT_EQ(idsOf(provider.layoutsForLanguage("en", PhysicalLayout::ansi)), (QStringList{"b_en", "d_en", "c_en"}));
    EXPECT_TRUE(provider.layoutsForLanguage("EN", PhysicalLayout::iso).isEmpty());
    EXPECT_EQ(provider.logicalLayout("b_en")->name, "Beta");
    EXPECT_EQ(provider.logicalLayout("B_en"), std::nullopt);
}

TEST_F(LayoutProvider, InitialLoadRefusesUnsafeIdentifiers)
{
    writePlain(LogicalKeyboardLayout::builtIn());
    // The file really exists, so an empty list for "a..b" comes from refusing the identifier and
    // not from a missing file. The same holds for "../Layouts/qwerty_en", whose path leads to the
    // file written above.
    write("a..b.json", makeLayout("a..b", "Dots").encode());
    const QString ids[] = {"", "..", "a..b", "../Layouts/qwerty_en", "x/qwerty_en", "x\\qwerty_en", "qwerty_en/"};
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        KeyboardLayoutProvider provider(id);
        EXPECT_TRUE(provider.availableLayouts().isEmpty());
    }
    EXPECT_EQ(KeyboardLayoutProvider(QStringLiteral("qwerty_en")).availableLayouts().size(), 1);
    // A well-formed identifier without a file also leaves the list empty; no substitute layout is
    // put into it.
    EXPECT_TRUE(KeyboardLayoutProvider(QStringLiteral("missing_en")).availableLayouts().isEmpty());
}

TEST_F(LayoutProvider, SealedFileWinsInTheInitialLoadBothCountInTheFullLoad)
{
    writePlain(makeLayout("qwerty_en", "Plain"));
    writeSealed(makeLayout("qwerty_en", "Sealed"));
    {
        KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
        ASSERT_EQ(provider.availableLayouts().size(), 1);
        EXPECT_EQ(provider.availableLayouts()[0].name, "Sealed");
        fullLoad(provider);
        // The full load does not merge equal identifiers: the plain and the sealed file each give
        // an entry.
        EXPECT_EQ(idsOf(provider.availableLayouts()), (QStringList{"qwerty_en", "qwerty_en"}));
        EXPECT_EQ(provider.availableLayouts()[0].name, "Plain");  // name order
    }

    // A damaged sealed file makes the layout unavailable; the plain one is not tried.
    write("qwerty_en.tvl", "not a sealed file");
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
    EXPECT_TRUE(provider.availableLayouts().isEmpty());
    fullLoad(provider);
    // The full load skips the damaged file on its own account and still reads the plain one beside
    // it.
    EXPECT_EQ(idsOf(provider.availableLayouts()), QStringList{"qwerty_en"});
}

TEST_F(LayoutProvider, FullLoadCapsPlainContentAndSkipsWhatDoesNotDecode)
{
    // Trailing spaces are valid after JSON, so the padded file still decodes and only its size
    // differs. The size must not be below the encoded length.
    const auto padded = [](const LogicalKeyboardLayout& layout, qsizetype size) {
        QByteArray bytes = layout.encode();
        return bytes + QByteArray(size - bytes.size(), ' ');
    };
    // The cap is inclusive: 1,000,000 bytes are accepted and 1,000,001 are not.
    write("at_cap_en.json", padded(makeLayout("at_cap_en", "At cap"), 1'000'000));
    write("over_cap_en.json", padded(makeLayout("over_cap_en", "Over cap"), 1'000'001));
    write("broken_en.json", "{\"id\":");
    // The extension is matched by case, so this valid layout is passed over, as are the .txt file
    // and the folder named like a layout.
    write("upper_en.JSON", makeLayout("upper_en", "Upper").encode());
    write("notes.txt", makeLayout("notes_en", "Notes").encode());
    ASSERT_TRUE(QDir(root.filePath("Layouts")).mkdir("folder.json"));

    KeyboardLayoutProvider provider(QStringLiteral("over_cap_en"));
    EXPECT_EQ(idsOf(provider.availableLayouts()), QStringList{"over_cap_en"});  // no cap here
    fullLoad(provider);
    // The full load replaces the list instead of adding to it, so the layout that the initial load
    // had accepted disappears.
    EXPECT_EQ(idsOf(provider.availableLayouts()), QStringList{"at_cap_en"});
}

// The loads run as jobs of the shared pool at start-up.
using PoolNestedWait = LayoutProvider;

// The loads occupy the pool's own threads. A load that blocked on further jobs of the same pool
// could then wait forever, so the test asks that all of them finish.
TEST_F(PoolNestedWait, LayoutFullLoadFromJobsFillingASmallPool)
{
    for (int i = 0; i < 12; ++i)
        writePlain(makeLayout(QStringLiteral("l%1_en").arg(i), QStringLiteral("L%1").arg(i)));
    for (const test::SmallPool& small : test::kSmallPools) {
        SCOPED_TRACE(testing::Message() << small.threads << " threads, " << small.jobs << " jobs");
        // Atomic because the jobs add to it from several threads.
        std::atomic<int> loaded{0};
        EXPECT_TRUE(test::finishOnSmallPool(small.threads, small.jobs, [&] {
            loaded += KeyboardLayoutProvider::loadAllLayouts(root.filePath("Layouts")).size();
        }));
        // Each job reads the whole folder, so three jobs, for example, would give 36.
        EXPECT_EQ(loaded.load(), 12 * small.jobs);
    }
}

TEST_F(LayoutProvider, SortsByCodePointsStably)
{
    // UTF-16 order would put U+FF5E after the surrogates of U+1F600.
    writePlain(makeLayout("emoji_en", "\U0001F600"));
    writePlain(makeLayout("tilde_en", "\uFF5E"));
    writePlain(makeLayout("lower_en", "abc"));
    writePlain(makeLayout("upper_en", "Abc"));
    writePlain(makeLayout("umlaut_en", "\u00C4bc"));
    KeyboardLayoutProvider provider(QStringLiteral("lower_en"));
    fullLoad(provider);
    EXPECT_EQ(idsOf(provider.availableLayouts()),
              (QStringList{"upper_en", "lower_en", "umlaut_en", "tilde_en", "emoji_en"}));
}

TEST_F(LayoutProvider, RegistersDisplayNamesOnCreationAndAfterEachFullLoad)
{
    writePlain(makeLayout("qwerty_en", "QWERTY (US)"));
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
    EXPECT_EQ(LayoutDisplayNames::name("qwerty_en"), "QWERTY (US)");
    EXPECT_FALSE(LayoutDisplayNames::contains("dvorak_en"));

    // Two files with one id: the later in name order wins.
    write("dvorak_a.json", makeLayout("dvorak_en", "Dvorak A").encode());
    write("dvorak_b.json", makeLayout("dvorak_en", "Dvorak B").encode());
    fullLoad(provider);
    // Names are registered in list order, so the last entry overwrites the first, whereas
    // logicalLayout() returns the first match. With a repeated identifier the two therefore
    // disagree.
    EXPECT_EQ(LayoutDisplayNames::name("dvorak_en"), "Dvorak B");
    EXPECT_EQ(provider.logicalLayout("dvorak_en")->name, "Dvorak A");
}

TEST_F(LayoutProvider, ResultForAProviderThatIsGoneIsDropped)
{
    writePlain(makeLayout("qwerty_en", "QWERTY (US)"));
    writePlain(makeLayout("late_en", "Late"));
    auto* provider = new KeyboardLayoutProvider(QStringLiteral("qwerty_en"));
    provider->loadAvailableLayouts();
    // Deleted while its load may be queued or running. The pool is then drained and events are
    // processed, so that a late result has had its chance to arrive before the check.
    delete provider;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // With the provider gone, the static registry is the one place where a late result could still
    // show; "late_en" is used by no other test here.
    EXPECT_FALSE(LayoutDisplayNames::contains("late_en"));
}

// Languages are matched by case, so "UA" is treated like an unknown code and gets the English
// layout.
TEST(LayoutProviderStatics, DefaultLayoutIds)
{
    EXPECT_EQ(KeyboardLayoutProvider::defaultLayoutId("ua"), "jcuken_win_ua");
    EXPECT_EQ(KeyboardLayoutProvider::defaultLayoutId("ru"), "jcuken_mac_ru");
    EXPECT_EQ(KeyboardLayoutProvider::defaultLayoutId("es"), "qwerty_iso_es");
    EXPECT_EQ(KeyboardLayoutProvider::defaultLayoutId("xx"), "qwerty_en");
    EXPECT_EQ(KeyboardLayoutProvider::defaultLayoutId("UA"), "qwerty_en");
}
