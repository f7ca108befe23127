/*
 * Checks how release notes are read, written and shown: JSON becomes releases, sections and items,
 * and these choose their text, visibility, media address and symbol. Small helpers build the
 * expected texts and turn a decoding result into a plain string to compare. Most tests are tables
 * of cases run in a loop, with the case named in the trace. The language test also changes shared
 * state, the installed interface language and the system locale, so its steps depend on their
 * order.
 */
#include "whatsnew/ReleaseNotes.h"
#include "platform/SystemLocale.h"
#include "settings/LocalizedText.h"
#include "whatsnew/WhatsNewJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Ends in a slash because the expected paths are appended to it directly.
const QString kNotesTestBase = QStringLiteral("https://media.example.test/whatsnew/tavlo/");

// Builds a text from code and value pairs, read as UTF-8. Row order does not matter when texts are
// compared: the first test lists "de" before "en" while its document has them the other way round.
LocalizedString notesText(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    LocalizedString text;
    for (const auto& [code, value] : rows)
        text.translations.insert(QString::fromUtf8(code), QString::fromUtf8(value));
    return text;
}

// A bare string or number is wrapped in an array so that it can be parsed as a document, then
// taken out again: "solo" in quotes becomes a one-element array whose element 0 is the string.
QJsonValue parsedValue(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// A failure's text, or "ok".
QString decodeFailure(const char* document)
{
    const auto result = whatsnewjson::decodeDocument(QByteArray(document));
    return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QStringLiteral("ok");
}

// Mixes both forms of text, a plain string and an object by language code, with keys the decoder
// must pass over: "extra" at the top and "id" in an item.
const char kNotesDocument[] = R"({
  "appName": "Tavlo", "extra": 1,
  "releases": [{
    "version": "1.2.0", "build": "30", "date": "2026-09-01", "title": "About 1.2.0 update", "subtitle": "Autumn",
    "sections": [
      {"title": "New", "items": [
        {"title": {"en": "One", "de": "Eins"}, "description": "First",
         "media": {"url": "https://media.example.test/whatsnew/tavlo/1.2.0/one.mp4", "kind": "video"},
         "onlyForLanguages": ["de", "en"], "id": "ignored"},
        "Plain entry"
      ]},
      {"title": "Improvements", "items": []}
    ]
  }]
})";

TEST(WhatsNewData, DecodesEveryFieldAndRoundTripsWithFreshIds)
{
    const auto first = whatsnewjson::decodeDocument(QByteArray(kNotesDocument));
    // The result holds either the data or an error text. The message is built just on failure,
    // when the error text is the one held; taking it from a good result would throw.
    ASSERT_TRUE(std::holds_alternative<WhatsNewData>(first)) << std::get<QString>(first).toStdString();
    const WhatsNewData data = std::get<WhatsNewData>(first);
    ASSERT_EQ(data.releases.size(), 1);
    const Release& release = data.releases[0];
    EXPECT_EQ(release.version, "1.2.0");
    EXPECT_EQ(release.subtitle, QString("Autumn"));
    ASSERT_EQ(release.sections.size(), 2);
    const QList<ReleaseItem>& items = release.sections[0].items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].titleValue, notesText({{"de", "Eins"}, {"en", "One"}}));
    EXPECT_EQ(items[0].descriptionValue, notesText({{"en", "First"}}));
    ASSERT_TRUE(items[0].media);
    EXPECT_EQ(items[0].media->kind, ReleaseMedia::Kind::video);
    EXPECT_EQ(items[0].media->url.toString(), kNotesTestBase + "1.2.0/one.mp4");
    EXPECT_EQ(items[0].onlyForLanguages, QStringList({"de", "en"}));
    // The plain-string entry: a title under "en" and nothing else.
    EXPECT_EQ(items[1].titleValue, notesText({{"en", "Plain entry"}}));
    // One check for three optionals: it fails if any of them was filled in.
    EXPECT_FALSE(items[1].descriptionValue || items[1].media || items[1].onlyForLanguages);

    const auto again = whatsnewjson::decodeDocument(whatsnewjson::encodeDocument(data));
    ASSERT_TRUE(std::holds_alternative<WhatsNewData>(again));
    const WhatsNewData copy = std::get<WhatsNewData>(again);
    // Compares the encoded forms, as the objects themselves differ in their ids. Equal output
    // here, along with the differing ids below, shows that ids are not written to the document.
    EXPECT_EQ(whatsnewjson::encodeDocument(copy), whatsnewjson::encodeDocument(data));
    const ReleaseItem& copied = copy.releases[0].sections[0].items[0];
    EXPECT_EQ(copied.titleValue, items[0].titleValue);
    EXPECT_EQ(copied.media, items[0].media);
    EXPECT_EQ(copied.onlyForLanguages, items[0].onlyForLanguages);
    EXPECT_NE(copied.id, items[0].id);
    // Decoding the same document twice gives new ids too.
    const auto twice = std::get<WhatsNewData>(whatsnewjson::decodeDocument(QByteArray(kNotesDocument)));
    EXPECT_NE(twice.releases[0].sections[0].items[1].id, items[1].id);
}

TEST(WhatsNewData, RefusesTheWholeDocumentNamingTheKey)
{
    // The last field is a fragment that the error text must contain, so that whoever edits the
    // notes can find the faulty place.
    struct Case {
        const char* name;
        const char* document;
        const char* mention;
    };
    const Case cases[] = {
        {"gif kind",
         R"({"appName":"T","releases":[{"version":"1","build":"1","date":"d","title":"t","sections":[{"title":"New",
            "items":[{"title":"x","media":{"url":"https://a.test/x.gif","kind":"gif"}}]}]}]})",
         "kind"},
        {"no version", R"({"appName":"T","releases":[{"build":"1","date":"d","title":"t","sections":[]}]})", "version"},
        {"item object without title",
         R"({"appName":"T","releases":[{"version":"1","build":"1","date":"d","title":"t","sections":[{"title":"New",
            "items":[{"description":"x"}]}]}]})",
         "title"},
        {"relative url",
         R"({"appName":"T","releases":[{"version":"1","build":"1","date":"d","title":"t","sections":[{"title":"New",
            "items":[{"title":"x","media":{"url":"1.1.5/x.png","kind":"image"}}]}]}]})",
         "url"},
        {"item of the wrong kind",
         R"({"appName":"T","releases":[{"version":"1","build":"1","date":"d","title":"t","sections":[{"title":"New",
            "items":[7]}]}]})",
         "items[0]"},
    };
    // Each document is wrong in one place, so the fragment can be tied to that fault. The bare
    // number 7 has no key of its own, so its error must name the position, "items[0]".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = decodeFailure(c.document);
        EXPECT_NE(failure, "ok");
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.mention))) << failure.toStdString();
    }
}

TEST(WhatsNewData, EncodesPlainFormsOnlyForALoneEnglishText)
{
    EXPECT_EQ(whatsnewjson::encode(notesText({{"en", "x"}})), QJsonValue("x"));
    EXPECT_TRUE(whatsnewjson::encode(notesText({{"en", "x"}, {"de", "y"}})).isObject());
    // A plain string is read back as English, so a lone German text must stay an object or it
    // would return under "en".
    EXPECT_TRUE(whatsnewjson::encode(notesText({{"de", "y"}})).isObject());

    // An object holding anything but texts is read as a plain string, whose
    // error is the one reported.
    EXPECT_EQ(whatsnewjson::decodeLocalizedString(parsedValue(R"("solo")"), "t"), notesText({{"en", "solo"}}));
    EXPECT_THROW(whatsnewjson::decodeLocalizedString(parsedValue(R"({"en": 3})"), "t"), json::DecodeError);

    // An absent subtitle leaves its key out altogether instead of writing a null.
    const Release bare{"1.0", "1", "2026-01-01", "About 1.0 update", std::nullopt, {}};
    const QJsonObject encoded = whatsnewjson::encode(bare).toObject();
    EXPECT_FALSE(encoded.contains("subtitle"));
    ReleaseItem plain;
    plain.titleValue = notesText({{"en", "x"}});
    // The whole key list is compared, so an id, or an empty description, media or language limit,
    // would fail if written.
    EXPECT_EQ(whatsnewjson::encode(plain).toObject().keys(), QStringList({"title"}));
}

TEST(WhatsNewLocalizedString, PicksTheCodeThenUaThenEnglishThenTheFirst)
{
    struct Case {
        const char* code;
        LocalizedString text;
        const char* expected;
    };
    // An exact code wins, and "uk" falls back to "ua" before English. A region is not cut off
    // here: "de-AT" skips the "de" text and gets "E". In the last case neither fallback exists,
    // and "D" wins because "de" sorts before "uk", although it is listed second. A text with no
    // translations gives an empty string.
    const Case cases[] = {
        {"uk", notesText({{"en", "E"}, {"ua", "U"}}), "U"},
        {"uk", notesText({{"en", "E"}, {"ua", "U"}, {"uk", "K"}}), "K"},
        {"de", notesText({{"ru", "R"}}), "R"},
        {"de", notesText({}), ""},
        {"en-GB", notesText({{"de", "D"}, {"en", "E"}}), "E"},
        {"de-AT", notesText({{"de", "D"}, {"en", "E"}}), "E"},
        {"ru", notesText({{"uk", "K"}, {"de", "D"}}), "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text.resolvedText(QString::fromUtf8(c.code)), QString::fromUtf8(c.expected));
    }
}

TEST(WhatsNewLocalizedString, LanguageLimitAdmitsTheCodeAndItsRegions)
{
    struct Case {
        std::optional<QStringList> limit;
        const char* code;
        bool visible;
    };
    // The limit covers the code itself and longer codes that continue with a hyphen. So "es"
    // admits "es-MX" but not "est", which merely starts with the same letters, and "en-GB" does
    // not admit plain "en". An empty list hides the item, while no list at all shows it.
    const Case cases[] = {
        {QStringList{"en"}, "en", true},    {QStringList{"en"}, "en-GB", true}, {QStringList{"en-GB"}, "en", false},
        {QStringList{"es"}, "es-MX", true}, {QStringList{"es"}, "est", false},  {QStringList{}, "en", false},
        {std::nullopt, "uk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ReleaseItem item;
        item.onlyForLanguages = c.limit;
        EXPECT_EQ(item.isVisibleInCurrentLanguage(QString::fromUtf8(c.code)), c.visible);
    }
}

TEST(WhatsNewLocalizedString, FollowsTheInterfaceThenThePreferredLanguages)
{
    ReleaseItem spanishOnly;
    spanishOnly.onlyForLanguages = QStringList{"es"};
    const LocalizedString text = notesText({{"en", "Hello"}, {"es", "Hola"}});

    // No interface language is chosen, so the preferred languages of the system decide. The
    // installed state outlasts the blocks below, until the next install replaces it.
    LangState::install(std::nullopt, QLocale::c());
    {
        // The braces end the life of this locale before the next one is set up.
        ScopedSystemLocale system({{"es-ES", "en"}, std::nullopt});
        EXPECT_EQ(whatsNewLanguageCode(), "es");
        EXPECT_EQ(text.resolvedText(), "Hola");
        EXPECT_TRUE(spanishOnly.isVisibleInCurrentLanguage());
    }
    {
        // A language without a string table is passed over.
        ScopedSystemLocale system({{"pt-BR", "nb-NO"}, std::nullopt});
        EXPECT_EQ(whatsNewLanguageCode(), "en");
    }
    // From here a chosen language stands above the system's preference for Spanish.
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    {
        ScopedSystemLocale system({{"es-ES"}, std::nullopt});
        EXPECT_EQ(whatsNewLanguageCode(), "de");
        // The text has no German, so it falls back to English and not to the Spanish the system
        // prefers. The item limited to Spanish is hidden for the same reason.
        EXPECT_EQ(text.resolvedText(), "Hello");
        EXPECT_FALSE(spanishOnly.isVisibleInCurrentLanguage());
    }
}

TEST(ReleaseMediaAddress, KeepsOnlyAddressCharactersUnderTheBase)
{
    using Kind = ReleaseMedia::Kind;
    struct Case {
        const char* version;
        const char* name;
        Kind kind;
        const char* path;
    };
    // Spaces, punctuation, emoji and non-Latin letters are dropped, while hyphens and underscores
    // stay: the Cyrillic name shrinks to "_-2". In the version the dots stay but the slash goes,
    // so "v 1/2" becomes the single folder "v12". The kind alone picks the suffix, .png or .mp4.
    const Case cases[] = {
        {"1.1.5", "Demo books!", Kind::image, "1.1.5/Demobooks.png"},
        {"1.1.5", "Demo books!", Kind::video, "1.1.5/Demobooks.mp4"},
        {"1.1.5", "демо_книги-2", Kind::image, "1.1.5/_-2.png"},
        {"v 1/2", "a😀b", Kind::image, "v12/ab.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReleaseMedia media =
            ReleaseMedia::forRelease(QString::fromUtf8(c.version), QString::fromUtf8(c.name), c.kind, kNotesTestBase);
        EXPECT_EQ(media.url.toString(), kNotesTestBase + QString::fromUtf8(c.path));
        EXPECT_EQ(media.kind, c.kind);
    }
}

TEST(ReleaseMediaAddress, UsesOnlyAnHttpsEndpointAndElseThePlaceholder)
{
    EXPECT_EQ(whatsNewMediaBaseFor("https://cdn.example.test"), QString("https://cdn.example.test/whatsnew/tavlo/"));
    // An endpoint may end in a slash or not; its own path is kept and the slash is not doubled.
    EXPECT_EQ(whatsNewMediaBaseFor("https://cdn.example.test/media/"),
              QString("https://cdn.example.test/media/whatsnew/tavlo/"));
    // Refused in turn for a scheme other than https, an empty string, no scheme, a local file, and
    // https without a host.
    for (const char* refused : {"http://cdn.example.test", "", "cdn.example.test", "file:///tmp/", "https://"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(whatsNewMediaBaseFor(QString::fromUtf8(refused)));
    }
    // The test build names no endpoint.
    ASSERT_FALSE(configuredWhatsNewMediaBase());
    EXPECT_EQ(whatsNewMediaBase(), "https://media.invalid/whatsnew/tavlo/");
    // Called without a base, so the address is built on the placeholder checked just above.
    EXPECT_EQ(ReleaseMedia::forRelease("1.1.5", "demo-books", ReleaseMedia::Kind::image).url.toString(),
              "https://media.invalid/whatsnew/tavlo/1.1.5/demo-books.png");
}

TEST(ReleaseMediaAddress, EqualityAndHashCoverBothFields)
{
    using Kind = ReleaseMedia::Kind;
    const ReleaseMedia image = ReleaseMedia::forRelease("1", "a", Kind::image, kNotesTestBase);
    const ReleaseMedia sameImage = ReleaseMedia::forRelease("1", "a", Kind::image, kNotesTestBase);
    ReleaseMedia otherKind = image;
    otherKind.kind = Kind::video;
    const ReleaseMedia otherUrl = ReleaseMedia::forRelease("1", "b", Kind::image, kNotesTestBase);
    EXPECT_EQ(image, sameImage);
    // Both hashes take the same seed, since different seeds may give different hashes for equal
    // values.
    EXPECT_EQ(qHash(image, 7), qHash(sameImage, 7));
    EXPECT_NE(image, otherKind);
    EXPECT_NE(image, otherUrl);
    const QSet<ReleaseMedia> set{image, sameImage, otherKind, otherUrl};
    // Four go in and the two equal images merge, leaving three. Were the kind left out of
    // equality, two would remain.
    EXPECT_EQ(set.size(), 3);
}

TEST(ReleaseSectionSymbol, MatchesTheWholeLowerCasedTitle)
{
    // Case is ignored but the title must match as a whole and is not trimmed, so "Fixed" and "
    // New" get the general circle, as does an empty title. A new section name needs its own entry
    // to get another symbol.
    const std::pair<const char*, const char*> cases[] = {
        {"New", "sparkles"},
        {"new features", "sparkles"},
        {"Improvements", "leaf.fill"},
        {"ENHANCEMENTS", "leaf.fill"},
        {"Fixes", "ant"},
        {"Bug Fixes", "ant"},
        {"FIXES", "ant"},
        {"Changes", "arrow.triangle.2.circlepath"},
        {"Removed", "minus.circle"},
        {"Deprecated", "minus.circle"},
        {"Security", "lock.shield"},
        {"Performance", "gauge.with.dots.needle.bottom.50percent"},
        {"Fixed", "circle.fill"},
        {" New", "circle.fill"},
        {"", "circle.fill"},
    };
    for (const auto& [title, symbol] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(ReleaseSection::symbolName(QString::fromUtf8(title)), QString::fromUtf8(symbol));
    }
}

}  // namespace
}  // namespace tavlo
