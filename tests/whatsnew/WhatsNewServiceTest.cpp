/*
 * Checks the data side of the release notes: how version strings are ordered, what the built-in
 * list of releases holds, and how the service hands that list out. The expectations fix content
 * and order, so adding, moving or rewording an entry has to be mirrored here, usually in more than
 * one test. Entries are flattened into one list of 25, and the tests for media, languages and
 * descriptions refer to them by position. Language is mostly passed in as a code; the last test
 * also installs one as the current language.
 */
#include "settings/LocalizedText.h"
#include "support/LogCapture.h"
#include "whatsnew/CompareVersions.h"
#include "whatsnew/DefaultWhatsNewService.h"

#include <QSet>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Keeps the entries shown for `code`, in order, with titles resolved in the same language.
// Filtering and resolving are separate steps: an entry without a title in `code` is still listed,
// in English, while one limited to other languages is left out.
QStringList visibleTitles(const Release& release, const QString& code)
{
    QStringList titles;
    for (const ReleaseSection& section : release.sections) {
        for (const ReleaseItem& item : section.items) {
            if (item.isVisibleInCurrentLanguage(code))
                titles.append(item.titleValue.resolvedText(code));
        }
    }
    return titles;
}

// Flattens releases, then sections, then items without reordering, so a position in the result
// identifies an entry. The first release has sections of 3 and 2 items, which makes index 5 the
// first entry of the second release. The copies keep their ids, which the id test depends on.
QList<ReleaseItem> allItems(const QList<Release>& releases)
{
    QList<ReleaseItem> items;
    for (const Release& release : releases) {
        for (const ReleaseSection& section : release.sections)
            items.append(section.items);
    }
    return items;
}

// Gives the languages a text is translated into as one comparable string, such as `en,es`. The
// expected strings list the codes alphabetically, so this relies on `keys()` returning them
// sorted.
QString codesOf(const LocalizedString& text)
{
    return QStringList(text.translations.keys()).join(',');
}

// The rows settle the parsing rules: components compare as numbers, missing trailing ones count as
// zero, empty ones are skipped, and one that doesn't parse as a signed 64-bit integer adds nothing
// to the rank.
TEST(WhatsNewCompareVersions, ComparesNumericComponents)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // 1.1.10 beats 1.1.9 only if 10 and 9 compare as numbers, since "10" sorts before "9" as text.
    // In 1.2-beta the second component doesn't parse, so the string ranks as 1.0, below 1.1. 1..2
    // equals 1.2 because the gap is dropped; counted as zero it would read 1.0.2 and rank lower.
    // 9223372036854775807 is the largest signed 64-bit value, so one more fails to parse and
    // leaves 1.0, equal to 1. A sign is accepted, so 1.-1 ranks below 1.
    const Case cases[] = {
        {"1.1", "1.1.0", 0},
        {"1.1.10", "1.1.9", 1},
        {"2", "1.9.9", 1},
        {"1.2-beta", "1.1", -1},
        {"", "0", 0},
        {"a2.0", "0", 0},
        {"—", "0", 0},
        {"—", "1.0", -1},
        {"1.12345678901234567890", "1", 0},
        {"1.9223372036854775807", "1.9223372036854775806", 1},
        {"1.-9223372036854775808", "1.-9223372036854775807", -1},
        {"1.9223372036854775808", "1", 0},
        {"1.+3", "1.3", 0},
        {"1.-1", "1", -1},
        {"1..2", "1.2", 0},
        {".1.2.", "1.2", 0},
        {"1. 2", "1", 0},
        {"1.+", "1", 0},
        {"1.٣", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected);
        // Swapping the arguments must flip the sign and leave 0 as it is. This also puts the
        // malformed strings, which the table has only on the left, through the right-hand
        // position.
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.expected);
    }
}

// Two loads must give the same ids, and the single log line stands for a single build. The static
// `embeddedReleases()` doesn't return the service's kept list but builds a new one, so ids are
// comparable only within one build.
TEST(WhatsNewService, BuildsOnceAndKeepsTheIds)
{
    test::LogCapture log;
    DefaultWhatsNewService service;
    const auto first = service.loadWhatsNewData();
    const auto second = service.loadWhatsNewData();
    // Both results can be empty, so the test stops here before either is dereferenced.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->appName, "Tavlo");
    ASSERT_EQ(first->releases.size(), 6);
    const QList<ReleaseItem> a = allItems(first->releases);
    const QList<ReleaseItem> b = allItems(second->releases);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].id, b[i].id);
    const auto lines = log.lines("com.tavlo.WhatsNew");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].type, QtInfoMsg);
    EXPECT_EQ(lines[0].message, "Loaded 6 embedded releases");

    // A fresh build makes new ids.
    const QList<ReleaseItem> fresh = allItems(DefaultWhatsNewService::embeddedReleases());
    EXPECT_NE(fresh[0].id, a[0].id);
    // A set drops duplicates, so it reaches the length of the list only if no two entries share an
    // id.
    QSet<QUuid> ids;
    for (const ReleaseItem& item : fresh)
        ids.insert(item.id);
    EXPECT_EQ(ids.size(), fresh.size());
}

// Condenses a release into one line of text, so a mismatch prints as a readable difference. The
// section counts add up to 5 + 5 + 5 + 4 + 2 + 4 = 25, the length of the title list further down.
TEST(WhatsNewEmbeddedReleases, ReleasesSectionsAndEnglishTitles)
{
    const QList<Release> releases = DefaultWhatsNewService::embeddedReleases();
    QStringList summary;
    for (const Release& release : releases) {
        QStringList sections;
        for (const ReleaseSection& section : release.sections)
            sections.append(section.title + ":" + QString::number(section.items.size()));
        // A missing subtitle is written as `-`, which keeps it distinct from an empty one, as that
        // would leave nothing between the bars.
        summary.append(QStringList{release.version, release.build, release.date, release.title,
                                   release.subtitle.value_or("-"), sections.join(' ')}
                           .join('|'));
    }
    EXPECT_EQ(summary, QStringList({
                           "1.1.5|27|2026-08-07|About 1.1.5 update|-|New:3 Improvements:2",
                           "1.1.4|23|2026-07-17|About 1.1.4 update|-|New:2 Improvements:3",
                           "1.1.3|20|2026-07-16|About 1.1.3 update|-|New:3 Improvements:2",
                           "1.1.2|15|2026-07-14|About 1.1.2 update|-|New:1 Improvements:3",
                           "1.1.1|11|2026-07-01|About 1.1.1 update|-|New:1 Improvements:1",
                           "1.1.0|8|2026-06-09|About 1.1.0 update|-|New:1 Improvements:3",
                       }));

    // `Interface refinements` occurs twice, as entries 5 and 10, so a title alone doesn't identify
    // an entry and the tests below go by number.
    QStringList titles;
    for (const ReleaseItem& item : allItems(releases))
        titles.append(item.titleValue.resolvedText("en"));
    EXPECT_EQ(titles, QStringList({
                          "Demo books for four languages",
                          "Shuffle a text by paragraphs",
                          "Find texts faster",
                          "Tidier right-click menu",
                          "Interface refinements",
                          "Tavlo now speaks Spanish 🇪🇸",
                          "Export your stats",
                          "Keycaps match your keyboard",
                          "Faster cloud connection",
                          "Interface refinements",
                          "Tavlo now speaks Russian 🇷🇺",
                          "Tavlo now speaks Ukrainian 🇺🇦",
                          "Tavlo now speaks German 🇩🇪",
                          "A clearer content picker in Practice",
                          "Smoother cloud sync",
                          "Practice with your own texts",
                          "Smooth from the very first word",
                          "A little more polish",
                          "Steadier under the hood",
                          "Reduce Transparency",
                          "Apostrophes that match your keyboard",
                          "Word Emphasis — a new Font option",
                          "Refined UI",
                          "Full screen that fits your theme",
                          "Under the hood",
                      }));
}

// Media and limits are recorded with the entry's number, counted from 1, because entries without
// them are left out. Languages are recorded for all 25, so there the position is enough.
TEST(WhatsNewEmbeddedReleases, MediaLimitsAndLanguageSets)
{
    const QList<ReleaseItem> items = allItems(DefaultWhatsNewService::embeddedReleases());
    ASSERT_EQ(items.size(), 25);
    QStringList media;
    QStringList limits;
    QStringList languages;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ReleaseItem& item = items[i];
        if (item.media) {
            media.append(QString::number(i + 1) + " " + item.media->url.toString()
                         + (item.media->kind == ReleaseMedia::Kind::video ? " video" : " image"));
        }
        // An unset limit leaves the entry open to all languages and is skipped here. A set but
        // empty list is something else: the view tests use one for an entry that isn't shown at
        // all.
        if (item.onlyForLanguages)
            limits.append(QString::number(i + 1) + " " + item.onlyForLanguages->join(','));
        ASSERT_TRUE(item.descriptionValue);
        const QString title = codesOf(item.titleValue);
        const QString description = codesOf(*item.descriptionValue);
        // Written once when title and description cover the same languages, otherwise as `title /
        // description`, so a text translated in only one of the two stands out.
        languages.append(title == description ? title : title + " / " + description);
    }
    const QString base = QStringLiteral("https://media.invalid/whatsnew/tavlo/");
    EXPECT_EQ(media, QStringList({
                         "1 " + base + "1.1.5/demo-books.png image",
                         "2 " + base + "1.1.5/shuffle-paragraphs.png image",
                         "3 " + base + "1.1.5/library-search.png image",
                         "4 " + base + "1.1.5/context-menu.png image",
                         "7 " + base + "1.1.4/stats-export.mp4 video",
                         "14 " + base + "1.1.3/content-picker.png image",
                         "16 " + base + "1.1.2/custom-texts.mp4 video",
                         "22 " + base + "1.1.0/word-emphasis.png image",
                     }));
    EXPECT_EQ(limits, QStringList({"6 es", "11 ru", "12 uk", "13 de"}));
    const QString all = QStringLiteral("de,en,es,ru,uk");
    // Starts with all five languages and overrides the exceptions. Indexes count from 0, so
    // expected[5] is entry 6, the Spanish announcement, which exists in English and Spanish alone.
    // Entries 14 and 15 have German descriptions but no German titles.
    QStringList expected(25, all);
    expected[5] = "en,es";
    expected[10] = "en,ru";
    expected[11] = "en,uk";
    expected[12] = "de,en";
    expected[13] = "en,ru,uk / de,en,ru,uk";
    expected[14] = "en,ru,uk / de,en,ru,uk";
    EXPECT_EQ(languages, expected);
    // A language code can be present with nothing behind it and would still pass the comparison
    // above, so blank texts are ruled out separately.
    for (const ReleaseItem& item : items) {
        for (const QString& text : item.titleValue.translations)
            EXPECT_FALSE(text.trimmed().isEmpty());
        for (const QString& text : item.descriptionValue->translations)
            EXPECT_FALSE(text.trimmed().isEmpty());
    }
}

TEST(WhatsNewEmbeddedReleases, EnglishDescriptionsWithTheLinuxWording)
{
    const QList<ReleaseItem> items = allItems(DefaultWhatsNewService::embeddedReleases());
    ASSERT_EQ(items.size(), 25);
    // Takes the entry number counted from 1, so english(6) reads items[5]. The description is
    // dereferenced without a check, so this suits only entries that have one.
    auto english = [&](int number) { return items[number - 1].descriptionValue->resolvedText("en"); };
    const QString localized = QStringLiteral(
        "The app is fully localized into %1 — every screen, hint and stat. Switch the language in Settings ▸ General.");
    const std::pair<int, QString> cases[] = {
        {1, "The Custom Texts section now includes demo books — extra lessons to type through: a verb workbook, a "
            "travel phrasebook, a Python syntax workbook and classic reading, five each in English, German, Russian "
            "and Ukrainian. Open one like any custom text — Tavlo remembers where you stopped."},
        {2, "Custom texts have a new start option — Random paragraph: every session begins at a random spot, so a "
            "long text never runs the same way twice."},
        {3, "Search your whole text library right from the sidebar — demo books and your own texts alike."},
        {4, "The typing area's context menu is grouped into clear sections, and editing a custom text is one click — "
            "or Ctrl+T — away."},
        {5, "Paragraph and quote markers now highlight just their punctuation, screen readers read screens in a "
            "better order — and other small touches."},
        {6, localized.arg("Spanish")},
        {7, "There's a new Export button in Stats: save a detailed report of your Practice and Learn sessions as JSON "
            "or CSV — every session with a full per-key breakdown (accuracy, errors, average time per key). Analyze "
            "it in a spreadsheet, have an AI review your typing technique, or keep it as a training log."},
        {8, "The on-screen keyboard now labels modifier keys the way your physical keyboard does — “mayús” and "
            "“comando” on a Spanish layout, “shift” and “command” on a US one."},
        {9, "Cloud sync now comes online faster on a fresh install — and recovers automatically if the first "
            "connection stalls."},
        {10, "Tidier stat tiles, more breathing room in the language menu, a lighter app — and other small touches."},
        {11, localized.arg("Russian")},
        {12, localized.arg("Ukrainian")},
        {13, localized.arg("German")},
        {14, "The word set picker has been redesigned into three tidy columns — easier to read, and it shows more of "
             "your custom texts at a glance."},
        {15, "Improved how Tavlo connects to the cloud at launch, so your sessions and custom texts sync across your "
             "computers even more dependably."},
        {16, "Bring in anything you'd like to type — paste a passage, or drop in a .txt, .md, .rtf, or .epub file — "
             "and Tavlo turns it into a clean typing session. Practice for as long as you like with the new unlimited "
             "duration, and next time you pick up exactly where you left off. Everything lives in your Library and "
             "syncs across your computers through the cloud."},
        {17, "Fixed a hitch where the cursor could feel jumpy during the first few words of a fast session. Typing "
             "now stays steady from the moment you start."},
        {18, "Small refinements to the interface and animations throughout the app."},
        {19, "A range of reliability fixes across saving, statistics, and syncing — so your progress is always where "
             "you expect it."},
        {20, "A new option in Settings ▸ General. Turn it on for solid window backgrounds instead of the frosted blur "
             "— cleaner, and easier on the eyes."},
        {21, "Words with apostrophes in Ukrainian, French, Italian and English now accept whichever apostrophe key "
             "your layout has — the native one, a straight ', or a curly '. No more errors for your own keyboard's "
             "apostrophe, and the hint points right to it."},
        {22, "The start of each word is set a little bolder — which some people find easier to follow while they "
             "type. Turn it on in the Font menu; it only changes how the text looks, never what you type."},
        {23, "A sharper full-screen keyboard and a cleaner first-run setup, now tuned for light themes."},
        {24, "In full screen, the background now takes on your selected theme's color instead of a washed-out system "
             "gray."},
        {25, "A steadier, more reliable Tavlo."},
    };
    for (const auto& [number, text] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(english(number), text);
    }
}

TEST(WhatsNewEmbeddedReleases, TranslationsFollowTheInterfaceLanguage)
{
    const QList<Release> releases = DefaultWhatsNewService::embeddedReleases();
    const ReleaseItem& demoBooks = releases[0].sections[0].items[0];
    EXPECT_EQ(demoBooks.titleValue.resolvedText("es"), "Libros de demostración en cuatro idiomas");
    EXPECT_EQ(demoBooks.titleValue.resolvedText("de"), "Demo-Bücher für vier Sprachen");
    EXPECT_EQ(demoBooks.titleValue.resolvedText("ru"), "Демо-книги для четырёх языков");
    EXPECT_EQ(demoBooks.titleValue.resolvedText("uk"), "Демо-книги для чотирьох мов");
    // The first entry of this release is limited to Spanish. With `en` it drops out, and the first
    // visible title is that of the second entry.
    EXPECT_EQ(visibleTitles(releases[1], "es").first(), "Tavlo ahora habla español 🇪🇸");
    EXPECT_EQ(visibleTitles(releases[1], "en").first(), "Export your stats");

    const Release& release113 = releases[2];
    // Three of the five entries here are limited, to Russian, Ukrainian and German. Each of those
    // languages sees its own announcement plus the two improvements, while English sees just the
    // two.
    EXPECT_EQ(visibleTitles(release113, "ru"),
              QStringList({"Tavlo теперь говорит по-русски 🇷🇺", "Более понятный выбор контента в практике",
                           "Более плавная синхронизация с облаком"}));
    const ReleaseItem& sync = release113.sections[1].items[1];
    EXPECT_TRUE(sync.descriptionValue->resolvedText("ru").startsWith("Улучшено подключение Tavlo к облаку"));
    // The last two titles stay English because those entries have no German title, yet the
    // description checked below is German: the fallback is decided per text, not per entry.
    EXPECT_EQ(
        visibleTitles(release113, "de"),
        QStringList({"Tavlo spricht jetzt Deutsch 🇩🇪", "A clearer content picker in Practice", "Smoother cloud sync"}));
    EXPECT_TRUE(sync.descriptionValue->resolvedText("de").startsWith("Tavlo verbindet sich beim Start"));
    EXPECT_EQ(visibleTitles(release113, "en").size(), 2);

    // Through the language state as the window reads it.
    LangState::install(QStringLiteral("uk"), QLocale(QStringLiteral("uk_UA")));
    // Without a code, both calls go by the installed language. The neighbouring entry is limited
    // to Russian and must stay hidden, even though it has an English title to fall back on.
    EXPECT_EQ(release113.sections[0].items[1].title(), "Tavlo тепер розмовляє українською 🇺🇦");
    EXPECT_TRUE(release113.sections[0].items[1].isVisibleInCurrentLanguage());
    EXPECT_FALSE(release113.sections[0].items[0].isVisibleInCurrentLanguage());
}

}  // namespace
}  // namespace tavlo
