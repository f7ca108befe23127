/*
 * Checks the texts that come with the program: the sample essays and the documents of the built-in
 * library. A table holds the expected title, index and size of each essay, and the tests compare
 * SampleEssay with it, then add the essays to a store and look at the entries and sync requests
 * that result. The last test needs no store: it loads the library documents through
 * ResourceLocator and puts them through the same import preparation. Essays and library cover
 * separate languages, which is checked too.
 */
#include "StoreFixture.h"

#include "customtext/BuiltInTextLibrary.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/SampleEssay.h"
#include "model/BundleCrypto.h"
#include "model/Unicode.h"
#include "platform/ResourceLocator.h"

#include <cmath>

using namespace tavlo;
using namespace tavlo::test;

using SampleEssays = StoreFixture;

namespace {

struct EssayRow {
    const char* code;
    const char* hexIndex;
    const char* title;
    const char* earlierTitle;
    // Expected length in graphemes, with 15 percent allowed either way: for 2169 the margin is
    // 325, so 1844 to 2494 pass.
    int characters;
};

// Norwegian and Danish share one title, so a title does not identify an essay; the code does.
const EssayRow kEssays[] = {
    {"es", "02", "Dedos en piloto automático", "Diez dedos, sin mirar", 2169},
    {"pt", "03", "Dedos no piloto automático", "Dez dedos, sem olhar", 2127},
    {"fr", "04", "Doigts en pilote automatique", "Dix doigts, sans regarder", 2321},
    {"nl", "06", "Vingers op autopilot", "Tien vingers, zonder kijken", 2160},
    {"sv", "07", "Fingrar på autopilot", "Tio fingrar, utan att titta", 2146},
    {"no", "08", "Fingre på autopilot", "Ti fingre, uten å se", 2018},
    {"da", "09", "Fingre på autopilot", "Ti fingre, uden at kigge", 2108},
    {"fi", "0A", "Sormet autopilotilla", "Kymmenen sormea, katsomatta", 2129},
    {"it", "0B", "Dita col pilota automatico", "Dieci dita, senza guardare", 2270},
    {"gr", "0C", "Δάχτυλα στον αυτόματο πιλότο", "Δέκα δάχτυλα, χωρίς να κοιτάζω", 2249},
    {"tr", "0D", "Parmaklar otomatik pilotta", "On parmak, bakmadan", 1969},
    {"cs", "0E", "Prsty na autopilotu", "Deset prstů naslepo", 1885},
    {"sk", "0F", "Prsty na autopilote", "Desať prstov naslepo", 1949},
    {"hu", "10", "Ujjak robotpilótán", "Tíz ujj, vakon", 2110},
    {"ro", "11", "Degete pe pilot automat", "Zece degete, fără să privesc", 2157},
    {"bg", "12", "Пръсти на автопилот", "Десет пръста, без да гледам", 1991},
    {"pl", "13", "Palce na autopilocie", "Dziesięć palców, bez patrzenia", 2136},
};

}  // namespace

TEST_F(SampleEssays, SeventeenEssaysInTheirShape)
{
    for (const EssayRow& row : kEssays) {
        const QString code = QString::fromLatin1(row.code);
        SCOPED_TRACE(row.code);
        const QString body = SampleEssay::body(code);
        // An assertion, not an expectation: it ends the test at the first missing essay, since the
        // checks below would mean nothing on an empty body.
        ASSERT_FALSE(body.isEmpty());
        EXPECT_FALSE(body.endsWith(QLatin1Char('\n')));
        const QStringList paragraphs = body.split(QStringLiteral("\n\n"));
        EXPECT_EQ(paragraphs.size(), 6);
        // Splitting at blank lines leaves a newline inside a piece when a single line break or a
        // third one in a row is present, so this also catches uneven spacing between paragraphs.
        for (const QString& paragraph : paragraphs)
            EXPECT_TRUE(!paragraph.isEmpty() && !paragraph.contains(QLatin1Char('\n'))
                        && paragraph.trimmed() == paragraph);
        const auto prepared = CustomTextStore::prepareTextImport(SampleEssay::title(code), body);
        EXPECT_GE(prepared.words, CustomTextStore::kMinimumWords);
        EXPECT_LE(std::abs(text::graphemeCount(body) - row.characters), row.characters * 15 / 100);

        EXPECT_EQ(SampleEssay::title(code), QString::fromUtf8(row.title));
        EXPECT_TRUE(SampleEssay::legacyTitles().contains(QString::fromUtf8(row.earlierTitle)));
        // Two hex digits padded with zero: index 10 gives "0a", then "0A" as in the table.
        EXPECT_EQ(QStringLiteral("%1").arg(SampleEssay::index(code), 2, 16, QLatin1Char('0')).toUpper(),
                  QString::fromLatin1(row.hexIndex));
    }
    EXPECT_TRUE(
        SampleEssay::body(QStringLiteral("es")).endsWith(QStringLiteral("A partir de aquí, esta biblioteca es tuya.")));
    // The 17 earlier titles of the table and the four below are all different, so a size of 21
    // leaves no room for an unexpected or repeated title.
    EXPECT_EQ(SampleEssay::legacyTitles().size(), 21);
    for (const char* title : {"Ten Fingers, No Looking", "Zehn Finger, ohne hinzusehen", "Десять пальців наосліп",
                              "Десять пальцев вслепую"})
        EXPECT_TRUE(SampleEssay::legacyTitles().contains(QString::fromUtf8(title))) << title;
    EXPECT_EQ(SampleEssay::languages().size(), 21);
    // An unknown code gets index 1 instead of an error.
    EXPECT_EQ(SampleEssay::index(QStringLiteral("xx")), 1);
    for (const QString& code : BuiltInTextLibrary::languages())
        EXPECT_TRUE(SampleEssay::body(code).isEmpty() && SampleEssay::title(code).isEmpty()) << code.toStdString();
}

TEST_F(SampleEssays, EachIsAddedInItsOwnLanguage)
{
    for (const EssayRow& row : kEssays) {
        const QString code = QString::fromLatin1(row.code);
        SCOPED_TRACE(row.code);
        // The id is derived from the language and the profile, so the test can work it out before
        // the essay exists.
        const QString id = SampleEssay::textId(code, store().activeProfileId());
        // Must succeed before the next line, which reads the entry without checking that there is
        // one.
        ASSERT_TRUE(store().ensureSampleText(code));
        const CustomText essay = *store().entry(id);
        // The language guess may name a neighbour; the essay's code wins.
        EXPECT_EQ(essay.languageCode, code);
        EXPECT_TRUE(essay.isSample);
        // Only the start is compared, so the stored name may carry more than the title.
        EXPECT_TRUE(essay.name.startsWith(QString::fromUtf8(row.title)));
        EXPECT_EQ(store().cleanedText(id), CustomTextCleaner::clean(SampleEssay::body(code), {}));
        // A second call for the same language reports that nothing was added.
        EXPECT_FALSE(store().ensureSampleText(code));  // once
    }
    // The upload requests arrive as queued work, so the recorded list is read only after the queue
    // has run.
    deliverQueued();
    EXPECT_TRUE(hooks.requests().contains("content " + SampleEssay::textId("pl", "default")));
    EXPECT_TRUE(hooks.requests().contains("position " + SampleEssay::textId("pl", "default")));
}

TEST(BuiltInTextsShipped, EveryShippedDocumentLoadsAndPassesTheImport)
{
    // The opener has to be set before the first load below. It is set on the shared locator, not
    // on one owned by this test.
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    // Documents the library lists although no file comes with them. The check below works both
    // ways: a file that turns up for one of these names fails the test, just as a missing file
    // does for any other name.
    const QSet<QString> absent{
        "americas_founding_documents", "de_gospel_of_john", "de_grimms_maerchen", "ru_gospel_of_john",
        "ru_chekhov_stories",          "ua_gospel_of_john", "ua_franko_tales"};
    QStringList shipped;
    for (const QString& language : BuiltInTextLibrary::languages()) {
        for (const BuiltInTextLibrary::Document& document : BuiltInTextLibrary::documents(language)) {
            SCOPED_TRACE(document.fileBase.toStdString());
            const auto bytes =
                ResourceLocator::shared().load(QStringLiteral("Texts"), document.fileBase, QStringLiteral("txt"));
            EXPECT_EQ(bytes.has_value(), !absent.contains(document.fileBase));
            if (!bytes)
                continue;
            shipped.append(document.fileBase);
            const auto text = text::decodeUtf8Strict(*bytes);
            // Ends the whole test at the first file that is not valid UTF-8, because the text is
            // dereferenced next.
            ASSERT_TRUE(text.has_value());
            const auto prepared = CustomTextStore::prepareTextImport(document.name, *text);
            EXPECT_GE(prepared.words, CustomTextStore::kMinimumWords);
            // A random start lands on a paragraph: lists hold one entry each.
            if (document.startMode == CustomTextStartMode::random) {
                // Counts separators, not paragraphs: 50 of them divide the text into 51 pieces.
                EXPECT_GE(prepared.cleaned.count(CustomTextCleaner::paragraphSeparator), 50);
            }
        }
    }
    // List equality depends on order, and the names were gathered language by language. A name
    // used by two documents would stand here twice and fail the comparison as well.
    shipped.sort();
    // No file under a name no document reads.
    EXPECT_EQ(ResourceLocator::shared().list(QStringLiteral("Texts"), QStringLiteral("txt")), shipped);
}
