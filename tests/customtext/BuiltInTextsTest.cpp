/*
 * Drives the text store against a temporary resource folder and checks which built-in documents
 * and sample essays it holds after language, profile and deletion changes. Most tests go through
 * switchTo, which adds an essay, prunes, starts the loads and then delivers their results. Tests
 * about timing call the seeding step directly or hold delivery back, so that something can happen
 * while a load is pending. The root override and the sealed-file opener live in one shared
 * locator, so the fixture sets both before a test and clears both after it.
 */
#include "StoreFixture.h"

#include "customtext/BuiltInTextLibrary.h"
#include "customtext/SampleEssay.h"
#include "model/BundleCrypto.h"
#include "platform/ResourceLocator.h"

#include <atomic>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Written out in full instead of computed, so a change in how the Spanish essay of the default
// profile gets its id makes the tests fail.
const QString kEssayEs = QStringLiteral("custom_5A3F2C88-7E1D-4B7A-9A44-2F6D0E8C9002");

// Varied prose, so a sealed copy compresses like real text.
QString prose(const QString& tag)
{
    // The list length must stay equal to the modulus 16 used below; with fewer words the index
    // would run past the end.
    static const char* const words[] = {"river",   "lamp",   "orange", "quiet",  "stone",  "window", "garden", "letter",
                                        "morning", "bridge", "yellow", "travel", "simple", "music",  "forest", "paper"};
    QStringList paragraphs;
    for (int p = 0; p < 3; ++p) {
        // The tag opens each paragraph, so a test can tell from the first characters whose text it
        // got. The step 7 shares no factor with 16, so sixteen steps in a row visit each word
        // once. For "verbs" (size 5) the text begins "verbs window5 simple": i = 0 gives index 5
        // and the number 0 * 2 + 5, i = 1 gives index 12 and no number. The same tag gives the
        // same text again, which lets tests rebuild the expected bytes.
        QStringList line{tag};
        for (int i = 0; i < 30; ++i)
            line << QString::fromLatin1(words[(i * 7 + p * 3 + tag.size()) % 16])
                        + (i % 5 == 0 ? QString::number(i * (p + 2) + tag.size()) : QString());
        paragraphs << line.join(QLatin1Char(' ')) + QLatin1Char('.');
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Counts the sealed files opened, so a test sees how many loads ran.
std::atomic<int> sealedOpens{0};

std::optional<QByteArray> countingOpener(const QString& path, const QByteArray& sealed, QString* error)
{
    // Counted before the attempt, so a sealed file that fails to open counts as well; the totals
    // expected for the damaged workbook depend on this.
    ++sealedOpens;
    return BundleCrypto::openResource(path, sealed, error);
}

}  // namespace

// A "Texts" folder in place of the compiled-in one. English: the verb list
// plain, the phrasebook sealed, the workbook sealed but damaged (its plain
// twin must not be read), the gospel missing, the founding documents not
// UTF-8. German: all five plain.
class BuiltInTexts : public StoreFixture {
protected:
    BuiltInTexts()
    {
        sealedOpens = 0;  // counted per test, whatever ran before in this process
        const QString texts = resources_.path() + QStringLiteral("/Texts/");
        QDir().mkpath(texts);
        writeBytes(texts + "english_irregular_verbs.txt", prose("verbs").toUtf8());
        writeBytes(texts + "english_travel_phrasebook.tvl", BundleCrypto::seal(prose("phrases").toUtf8()));
        QByteArray damaged = BundleCrypto::seal(prose("python").toUtf8());
        // XOR with a nonzero value changes the byte whatever it held, so the damage never depends
        // on what sealing produced. The length stays as it was.
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
        writeBytes(texts + "python_syntax_workbook.tvl", damaged);
        writeBytes(texts + "python_syntax_workbook.txt", prose("python").toUtf8());
        // The prose is plain ASCII, which is valid UTF-8, so only the two appended bytes spoil the
        // file: 0xFF cannot occur in UTF-8 at all.
        writeBytes(texts + "americas_founding_documents.txt", prose("founding").toLatin1() + "\xE9\xFF");
        for (const auto& document : BuiltInTextLibrary::documents(QStringLiteral("de")))
            writeBytes(texts + document.fileBase + ".txt", prose(document.slug).toUtf8());
        ResourceLocator::shared().setRootOverride(resources_.path());
        ResourceLocator::shared().setSealedOpener(&countingOpener);
    }
    ~BuiltInTexts() override
    {
        // Loads still queued must finish while the override, the opener and the folder exist. The
        // folder member is removed only after this body has run, and the base class goes last.
        deliverQueued();
        ResourceLocator::shared().clearRootOverride();
        ResourceLocator::shared().setSealedOpener({});
    }

    static QString docId(const QString& slug, const QString& profile = QStringLiteral("default"))
    {
        // The profile is part of the hashed name, for example
        // "tavlo.builtin.irregular-verbs.default", so two profiles never share the name their
        // document ids come from.
        return CustomText::deterministicId(QStringLiteral("tavlo.builtin.") + slug + QLatin1Char('.') + profile);
    }
    static QString enVerbs() { return docId(QStringLiteral("irregular-verbs")); }
    static QString enPhrases() { return docId(QStringLiteral("travel-phrasebook")); }

    // What the session set-up, a language change and a profile change run.
    void switchTo(const QString& code, bool deliver = true)
    {
        // Pruning comes before seeding, so it judges only what is already in the library. With
        // deliver false the loads stay pending, and a test can act before their results arrive.
        store().ensureSampleText(code);
        store().pruneBuiltInTexts(code);
        store().seedBuiltInTexts(code);
        if (deliver) {
            deliverQueued();
            QCoreApplication::sendPostedEvents();  // the sync requests the commits queued
        }
    }

    QStringList visibleIds()
    {
        QStringList ids;
        // Ids keep the order the store returns, so comparing this list checks the sorting as well
        // as the membership.
        for (const CustomText& text : store().visibleEntries())
            ids.append(text.id);
        return ids;
    }

    // A built-in document as seeding leaves it, for tests that start there.
    CustomText builtIn(const QString& id, qint64 order) const
    {
        // The language code is "en" for whichever id is passed in, so a caller that builds
        // documents from another language's list gets "en" on those too.
        CustomText text = makeText(0, order);
        text.id = id;
        text.isSample = true;
        text.languageCode = QStringLiteral("en");
        return text;
    }

private:
    QTemporaryDir resources_;
};

TEST_F(BuiltInTexts, SeedingAddsWhatLoadsWithoutUploadAndSkipsTheRestSilently)
{
    switchTo(QStringLiteral("en"));

    EXPECT_EQ(visibleIds(), QStringList({enVerbs(), enPhrases()}));
    EXPECT_TRUE(store().seedingBuiltIns().isEmpty());
    const CustomText verbs = *store().entry(enVerbs());
    EXPECT_EQ(verbs.name, QStringLiteral("English Irregular Verbs"));
    EXPECT_EQ(verbs.languageCode, QStringLiteral("en"));
    EXPECT_EQ(verbs.startMode(), CustomTextStartMode::random);
    EXPECT_FALSE(verbs.rememberPosition);
    EXPECT_TRUE(verbs.isSample);
    EXPECT_FALSE(verbs.needsContentUpload || verbs.needsPositionUpload || verbs.userModified);
    const CustomText phrases = *store().entry(enPhrases());
    // Only the verb list asks for a random start and forgets the position; the phrasebook leaves
    // the mode unset and keeps its place.
    EXPECT_EQ(phrases.startModeRaw, std::nullopt);
    EXPECT_TRUE(phrases.rememberPosition);
    EXPECT_EQ(store().cleanedText(enPhrases())->left(7), QStringLiteral("phrases"));  // the sealed one opened
    EXPECT_EQ(readBytes(filePath(enVerbs() + ".raw.txt")), prose("verbs").toUtf8());
    EXPECT_EQ(indexIds(), entryIds());
    // Nothing goes up; the mirror may apply a position it held for the id.
    EXPECT_EQ(hooks.requests(), QStringList({"deferredPosition " + enVerbs(), "deferredPosition " + enPhrases()}));
    EXPECT_EQ(sealedOpens.load(), 2);  // the damaged workbook was not read plain instead

    // The failed ones are tried again at the next call.
    switchTo(QStringLiteral("en"));
    EXPECT_EQ(visibleIds().size(), 2);
    // The phrasebook is already in the library and is not opened again, so the one extra open is
    // the damaged workbook: 2 + 1 = 3.
    EXPECT_EQ(sealedOpens.load(), 3);
}

TEST_F(BuiltInTexts, SwitchingToAnEssayLanguagePrunesUntouchedDocuments)
{
    switchTo(QStringLiteral("en"));
    ASSERT_EQ(visibleIds().size(), 2);
    const int opensBefore = sealedOpens.load();

    switchTo(QStringLiteral("es"));
    EXPECT_EQ(visibleIds(), QStringList({kEssayEs}));
    EXPECT_EQ(store().entry(kEssayEs)->name, QStringLiteral("Dedos en piloto automático"));
    EXPECT_EQ(store().entry(kEssayEs)->languageCode, QStringLiteral("es"));
    EXPECT_TRUE(filesStartingWith(enVerbs()).isEmpty());
    EXPECT_TRUE(filesStartingWith(enPhrases()).isEmpty());
    EXPECT_EQ(store().cleanedText(enVerbs()), std::nullopt);
    EXPECT_EQ(store().entryIncludingDeleted(enVerbs()), std::nullopt);  // no tombstone
    EXPECT_EQ(indexIds(), QStringList({kEssayEs}));
    EXPECT_EQ(sealedOpens.load(), opensBefore);  // no built-in document loaded
    EXPECT_TRUE(store().seedingBuiltIns().isEmpty());

    // A later switch back adds them again.
    switchTo(QStringLiteral("en"));
    // The essay survives the switch back, since pruning removes built-in documents and not essays.
    // The documents added again are placed after it.
    EXPECT_EQ(visibleIds(), QStringList({kEssayEs, enVerbs(), enPhrases()}));
}

TEST_F(BuiltInTexts, OneTouchedDocumentKeepsItsWholeLanguage)
{
    struct Case {
        const char* name;
        std::function<void(CustomText&)> touch;
    };
    // Each row after the first sets a single field on the verb list, so each one must be enough by
    // itself to count as touched.
    const Case cases[] = {
        {"untouched", [](CustomText&) {}},
        {"user modified", [](CustomText& t) { t.userModified = true; }},
        {"typed in", [](CustomText& t) { t.cursorIndex = 3; }},
        {"used", [](CustomText& t) { t.lastUsedAt = QDateTime::fromSecsSinceEpoch(1, Qt::UTC); }},
        {"content pending", [](CustomText& t) { t.needsContentUpload = true; }},
        {"position pending", [](CustomText& t) { t.needsPositionUpload = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        CustomText verbs = builtIn(enVerbs(), 0);
        c.touch(verbs);
        // A deleted document is in the index in the untouched row too, where the other two must
        // still go: a tombstone does not hold its language in the library.
        CustomText deletedWorkbook = builtIn(docId(QStringLiteral("python-workbook")), 2);
        deletedWorkbook.deletedAt = clock.nowDate();
        writeIndex({verbs, builtIn(enPhrases(), 1), deletedWorkbook});
        // The phrasebook is never touched itself, so its entry and this file show whether one
        // touched neighbour protects the rest and whether pruning removes files along with
        // entries.
        writeBytes(filePath(enPhrases() + ".txt"), "phrases");

        switchTo(QStringLiteral("de"));
        // Converted to std::string because comparing two char pointers would compare addresses,
        // not text.
        const bool kept = std::string(c.name) != "untouched";
        EXPECT_EQ(store().entry(enVerbs()).has_value(), kept);
        EXPECT_EQ(store().entry(enPhrases()).has_value(), kept);
        EXPECT_EQ(QFile::exists(filePath(enPhrases() + ".txt")), kept);
        EXPECT_TRUE(store().entryIncludingDeleted(deletedWorkbook.id)->isDeleted());  // never pruned
        EXPECT_EQ(store().visibleEntries().size(), (kept ? 2 : 0) + 5);  // the German five arrive either way
    }
}

TEST_F(BuiltInTexts, ADeletedDocumentStaysDeleted)
{
    CustomText deleted = builtIn(enVerbs(), 0);
    deleted.deletedAt = clock.nowDate();
    writeIndex({deleted});
    // The route matters: "es" and "de" each prune the phrasebook and the next "en" brings it back,
    // while the verb list, visited by the same calls, must not return. The German five are pruned
    // by the last step.
    for (const char* code : {"en", "es", "en", "de", "en"})
        switchTo(QString::fromLatin1(code));
    EXPECT_EQ(store().entryIncludingDeleted(enVerbs()), deleted.asDeletion(*deleted.deletedAt));
    EXPECT_EQ(visibleIds(), QStringList({kEssayEs, enPhrases()}));
}

TEST_F(BuiltInTexts, TwoCallsBeforeTheLoadEndsStartOneTask)
{
    store().seedBuiltInTexts(QStringLiteral("en"));
    const QSet<QString> keys = store().seedingBuiltIns();
    // All five English documents are marked as loading, including those whose files turn out
    // missing or unreadable, because the outcome is not known yet.
    EXPECT_EQ(keys.size(), 5);
    EXPECT_TRUE(keys.contains(QStringLiteral("irregular-verbs|default")));
    store().seedBuiltInTexts(QStringLiteral("en"));
    EXPECT_EQ(store().seedingBuiltIns(), keys);
    deliverQueued();
    // A second task would have opened the phrasebook and the workbook again and made this 4.
    EXPECT_EQ(sealedOpens.load(), 2);  // one load of the two sealed files
    EXPECT_EQ(visibleIds(), QStringList({enVerbs(), enPhrases()}));
    EXPECT_TRUE(store().seedingBuiltIns().isEmpty());
}

TEST_F(BuiltInTexts, ALoadIsNeverCancelledByALanguageSwitch)
{
    switchTo(QStringLiteral("de"), false);
    // The prune in this call finds no German documents, since their load has not been delivered.
    // Both loads then arrive together, which gives the 5 + 2 below.
    switchTo(QStringLiteral("en"));
    EXPECT_EQ(store().visibleEntries().size(), 5 + 2);
    EXPECT_EQ(store().entry(docId(QStringLiteral("verbs-de")))->languageCode, QStringLiteral("de"));

    // Until a later switch prunes them.
    switchTo(QStringLiteral("en"));
    EXPECT_EQ(visibleIds(), QStringList({enVerbs(), enPhrases()}));
}

TEST_F(BuiltInTexts, ATextThatArrivedDuringTheLoadIsNotReplaced)
{
    store().seedBuiltInTexts(QStringLiteral("en"));
    CustomText fromCloud = builtIn(enVerbs(), 7);
    fromCloud.name = QStringLiteral("Renamed elsewhere");
    // Lands between the start of the load and its delivery, so the seeded verb list finds its id
    // already taken and has to give way, in name and in content.
    store().applyRemoteContent(fromCloud, QStringLiteral("cloud text"));
    deliverQueued();
    EXPECT_EQ(store().entry(enVerbs())->name, QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(store().cleanedText(enVerbs()), QStringLiteral("cloud text"));
    EXPECT_EQ(visibleIds(), QStringList({enVerbs(), enPhrases()}));
}

TEST_F(BuiltInTexts, AProfileSwitchDuringTheLoadAddsNothingToTheNewProfile)
{
    store().seedBuiltInTexts(QStringLiteral("en"));
    store().setActiveProfileId(QStringLiteral("kid"));
    // The load was started for the default profile, and its result arrives when "kid" is active.
    // It must be dropped, yet its keys must still be cleared.
    deliverQueued();
    EXPECT_TRUE(store().entries().isEmpty());
    EXPECT_TRUE(store().seedingBuiltIns().isEmpty());

    // The new profile's own call adds its documents under its own ids.
    switchTo(QStringLiteral("en"));
    EXPECT_EQ(visibleIds(), QStringList({docId("irregular-verbs", "kid"), docId("travel-phrasebook", "kid")}));
}

TEST_F(BuiltInTexts, TheStoreGoneBeforeTheLoadEndsWritesNothing)
{
    store().seedBuiltInTexts(QStringLiteral("en"));
    destroyStore();
    // The results are delivered with no store left to receive them, so the completion must neither
    // use the destroyed object nor create files or an index.
    deliverQueued();
    EXPECT_TRUE(filesStartingWith(QStringLiteral("custom_")).isEmpty());
    EXPECT_FALSE(QFile::exists(indexPath()));
}

TEST_F(BuiltInTexts, AFullLibraryGetsNothingAndSaysNothing)
{
    QList<CustomText> texts;
    for (int n = 1; n <= CustomTextStore::kMaxVisibleTexts; ++n)
        texts.append(makeText(n, n));
    writeIndex(texts);
    EXPECT_FALSE(store().ensureSampleText(QStringLiteral("es")));
    switchTo(QStringLiteral("en"));
    EXPECT_EQ(store().entries().size(), CustomTextStore::kMaxVisibleTexts);
    EXPECT_TRUE(store().seedingBuiltIns().isEmpty());
    // Covers the whole sequence, including the refused essay: no hook is called, so a full library
    // causes no sync request.
    EXPECT_TRUE(hooks.calls.isEmpty());
}

TEST_F(BuiltInTexts, ACodeOutsideBothListsOnlyPrunes)
{
    // "EN" is here because codes are matched by exact case: it does not count as "en", and the
    // English documents are pruned with the others.
    for (const QString& code : {QStringLiteral("xx"), QString(), QStringLiteral("EN")}) {
        SCOPED_TRACE(code.toStdString());
        startOver();
        QList<CustomText> texts;
        int order = 0;
        for (const QString& language : BuiltInTextLibrary::languages()) {
            for (const auto& document : BuiltInTextLibrary::documents(language))
                texts.append(builtIn(document.textId(QStringLiteral("default")), order++));
        }
        writeIndex(texts);
        EXPECT_FALSE(store().ensureSampleText(code));
        store().pruneBuiltInTexts(code);
        store().seedBuiltInTexts(code);
        // Checked without delivering anything first, so an empty set means that no load was
        // started, not that one has finished.
        EXPECT_TRUE(store().seedingBuiltIns().isEmpty());
        EXPECT_TRUE(store().entries().isEmpty());
        // The emptied list must reach the disk too; an index left as it was would bring the pruned
        // documents back at the next start.
        EXPECT_EQ(indexArray(), QJsonArray());
    }
}

TEST_F(BuiltInTexts, TheFourBuiltInLanguagesGetNoEssay)
{
    for (const QString& code : BuiltInTextLibrary::languages())
        EXPECT_FALSE(store().ensureSampleText(code)) << code.toStdString();
    EXPECT_TRUE(store().entries().isEmpty());
}

TEST_F(BuiltInTexts, EssayIdentifiersPerProfile)
{
    // The default profile uses fixed ids whose last two characters vary by language, such as 02
    // for "es", 13 for "pl" and 0A for "fi". Other profiles hash language and profile together.
    EXPECT_EQ(SampleEssay::textId(QStringLiteral("es"), QStringLiteral("default")), kEssayEs);
    EXPECT_EQ(SampleEssay::textId(QStringLiteral("pl"), QStringLiteral("default")),
              QStringLiteral("custom_5A3F2C88-7E1D-4B7A-9A44-2F6D0E8C9013"));
    EXPECT_EQ(SampleEssay::textId(QStringLiteral("fi"), QStringLiteral("default")).right(2), QStringLiteral("0A"));
    EXPECT_EQ(SampleEssay::textId(QStringLiteral("es"), QStringLiteral("kid")),
              CustomText::deterministicId(QStringLiteral("tavlo.sample.es.kid")));
    EXPECT_NE(SampleEssay::textId(QStringLiteral("es"), QStringLiteral("kid")),
              SampleEssay::textId(QStringLiteral("es"), QStringLiteral("ana")));
    EXPECT_TRUE(CustomTextStore::isValidTextId(kEssayEs));

    store().setActiveProfileId(QStringLiteral("kid"));
    ASSERT_TRUE(store().ensureSampleText(QStringLiteral("es")));
    EXPECT_EQ(visibleIds(), QStringList({SampleEssay::textId(QStringLiteral("es"), QStringLiteral("kid"))}));
}

TEST_F(BuiltInTexts, AnEssayUnderAnEarlierTitleGetsTheCurrentOne)
{
    struct Case {
        const char* name;
        bool sample;
        bool deleted;
        const char* renamedTo;
    };
    // A title is replaced only if the entry is a sample, is not deleted and still carries an
    // earlier title. The last three rows each break one of these conditions and must keep their
    // name.
    const Case cases[] = {
        {"Diez dedos, sin mirar", true, false, "Dedos en piloto automático"},
        {"Ten Fingers, No Looking", true, false, "Dedos en piloto automático"},  // any language's
        {"Mi texto", true, false, "Mi texto"},
        {"Diez dedos, sin mirar", false, false, "Diez dedos, sin mirar"},
        {"Diez dedos, sin mirar", true, true, "Diez dedos, sin mirar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " sample " << c.sample << " deleted " << c.deleted);
        startOver();
        CustomText essay = makeText(0);
        essay.id = kEssayEs;
        essay.name = QString::fromUtf8(c.name);
        essay.isSample = c.sample;
        if (c.deleted)
            essay.deletedAt = clock.nowDate();
        writeIndex({essay});
        // False although some rows are renamed: the result tells whether an essay was added, not
        // whether anything changed.
        EXPECT_FALSE(store().ensureSampleText(QStringLiteral("es")));
        EXPECT_EQ(store().entries().size(), 1);  // a deleted essay is not added again
        EXPECT_EQ(store().entries().first().name, QString::fromUtf8(c.renamedTo));
    }
}

TEST_F(BuiltInTexts, NorwegianAndDanishEssaysShareATitle)
{
    ASSERT_TRUE(store().ensureSampleText(QStringLiteral("no")));
    // The Danish title is already taken by the Norwegian essay, so the store's rule for equal
    // names appends " 2".
    ASSERT_TRUE(store().ensureSampleText(QStringLiteral("da")));
    EXPECT_EQ(store().entry(SampleEssay::textId("no", "default"))->name, QStringLiteral("Fingre på autopilot"));
    EXPECT_EQ(store().entry(SampleEssay::textId("da", "default"))->name, QStringLiteral("Fingre på autopilot 2"));

    // A Danish essay still under its earlier title is renamed through the
    // name rule, and then left alone.
    startOver();
    CustomText norwegian = makeText(0, 0);
    norwegian.id = SampleEssay::textId("no", "default");
    norwegian.name = QStringLiteral("Fingre på autopilot");
    norwegian.isSample = true;
    // Copied so that the two essays differ only in id and name; the Norwegian one is there to hold
    // the title that the Danish one is about to get.
    CustomText danish = norwegian;
    danish.id = SampleEssay::textId("da", "default");
    danish.name = QStringLiteral("Ti fingre, uden at kigge");
    writeIndex({norwegian, danish});
    store().ensureSampleText(QStringLiteral("da"));
    // After the first call the name ends in " 2", which is not an earlier title, so the second
    // call has nothing to rename and the suffix must not change.
    store().ensureSampleText(QStringLiteral("da"));
    EXPECT_EQ(store().entry(danish.id)->name, QStringLiteral("Fingre på autopilot 2"));
}
