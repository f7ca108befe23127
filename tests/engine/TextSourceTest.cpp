/*
 * Runs the text generators the coordinator makes and checks their pieces for word sets,
 * quotations, custom texts, learn stages and Smart Drill. The language, layout and set are stored
 * before the coordinator is made, and the layout is applied after it. A generator keeps the
 * choices that held when it was made, so a test changes a setting and then makes a new one to see
 * the effect. Generators are called repeatedly, also from worker threads and after the coordinator
 * is gone, and a gate in the random source can stop one in the middle of a piece.
 */
#include "CoordinatorFixture.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/KeyEventService.h"
#include "learn/LearnEngine.h"
#include "settings/SettingDeclarations.h"
#include "support/LogCapture.h"
#include "support/WorkClock.h"
#include "text/WordListProvider.h"

#include <QRegularExpression>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Lower case and without marks or digits, so whatever else shows up in a piece was added by the
// extras.
const QString kEnglishWords =
    QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima");
// The nouns are stored in lower case too: a capital in a piece comes from the rule for German, not
// from the set.
const QStringList kGermanNouns = {QStringLiteral("haus"), QStringLiteral("kind"), QStringLiteral("stadt"),
                                  QStringLiteral("frau")};
const QStringList kGermanOthers = {QStringLiteral("und"), QStringLiteral("gehen"), QStringLiteral("oder"),
                                   QStringLiteral("sehr")};

// A set is selected by code and variant joined with an underscore: "en" and "200" are chosen as
// "en_200".
WordSet wordSet(const QString& code, const QString& variant, const QStringList& words,
                std::optional<QString> type = std::nullopt)
{
    return WordSet{code, code, variant, words, std::move(type)};
}

QStringList wordsOf(const QString& text)
{
    // Empty parts are skipped, so doubled spaces do not add to a word count and an empty piece
    // gives an empty list.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Looks at the first letter, not the first character, so an opening quotation mark does not hide a
// capital. A word without letters, such as a number, counts as not upper case.
bool startsUpper(const QString& word)
{
    for (const QChar c : word) {
        if (c.isLetter())
            return c.isUpper();
    }
    return false;
}

// Brings a word of a piece back to the form the lists hold: "Stadt," becomes "stadt".
QString lettersOf(const QString& word)
{
    QString letters;
    for (const QChar c : word) {
        if (c.isLetter())
            letters += c.toLower();
    }
    return letters;
}

// A practice coordinator on small fixture sets, with the layout of the
// language applied so the texts go through its filter.
class TextSource : public CoordinatorFixture {
protected:
    void makeWith(const QString& language, const QString& layoutId, const QString& wordSetId)
    {
        // Counts as a launch that already had its defaults, which leaves the choices below to the
        // test.
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, language, defaults);
        Setting::set(Setting::selectedLogicalLayoutId, layoutId, defaults);
        Setting::set(Setting::selectedWordSetId, wordSetId, defaults);
        make();
        // These small sets take the place of the real ones, so each word in a piece can be checked
        // against a known list.
        coordinator->wordListProvider().setAllWordSets({
            wordSet(QStringLiteral("en"), QStringLiteral("200"), wordsOf(kEnglishWords)),
            wordSet(QStringLiteral("en"), QStringLiteral("quotes"),
                    {QStringLiteral("Be here now."), QStringLiteral("All is well."), QStringLiteral("Less is more.")},
                    QStringLiteral("quotes")),
            wordSet(QStringLiteral("en"), QStringLiteral("misspelled"),
                    {QStringLiteral("recieve"), QStringLiteral("seperate"), QStringLiteral("definately")}),
            wordSet(QStringLiteral("de"), QStringLiteral("200"), kGermanNouns + kGermanOthers),
        });
        // Gives the generators a layout to filter by. A coordinator made without this step hands
        // out a custom text unfiltered, as the last custom text test shows.
        coordinator->applyLayout();
    }

    // Sets all three each time, so no extra stays on from an earlier case.
    void extras(bool numbers, bool punctuation, bool capitals)
    {
        app().setNumbersEnabled(numbers);
        app().setPunctuationEnabled(punctuation);
        app().setCapitalsEnabled(capitals);
    }

    // Makes a new generator for each piece, so a setting changed just before applies. Tests that
    // need several pieces from one generator hold on to it instead.
    QString piece() { return coordinator->makeTextGenerator()(); }

    // Learn mode in English on the real sets ("en_1k" for practice too).
    void makeLearn()
    {
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, QStringLiteral("en"), defaults);
        Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("qwerty_en"), defaults);
        Setting::set(Setting::selectedWordSetId, QStringLiteral("en_1k"), defaults);
        // Stored before make(), so the coordinator starts in learn mode; a test can still switch
        // to practice through app().
        Setting::set(Setting::mode, QStringLiteral("learn"), defaults);
        make();
        coordinator->applyLayout();
    }

    // The learn track at `stage`, in the final test or not.
    LearnEngine& atStage(qint64 stage, bool finalTest = false)
    {
        LearnEngine& learn = coordinator->learnEngine();
        LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
        // The key joins language and layout and has to match the two passed to applyProfile(), or
        // the engine would not find this stage. The highest unlocked stage is raised along with
        // the current one, so the stage set is one that is open.
        progress.languageProgress[QStringLiteral("en|qwerty_en")].currentGroupIndex = stage;
        progress.languageProgress[QStringLiteral("en|qwerty_en")].highestUnlockedGroup = stage;
        learn.applyProfile(progress, QStringLiteral("en"), QStringLiteral("qwerty_en"));
        // Set in both directions on every call: atStage(0) after atStage(15, true) leaves the
        // final test again.
        learn.setIsGraduationTestActive(finalTest);
        return learn;
    }

    // The practice records of Smart Drill: these letters typed poorly.
    void practicedPoorly(const QStringList& letters)
    {
        LearnEngine& learn = coordinator->learnEngine();
        // Taking the records also empties them, and the result is dropped on purpose. After a call
        // with "z" and "b", one with "q" and "a" leaves just the latter two as poorly typed.
        learn.takePracticeEMAOverrides(learn.trackKey());
        for (const QString& letter : letters)
            learn.setPracticeEMAOverride(learn.trackKey(), letter,
                                         LetterMastery{.correct = 10, .total = 20, .recentAccuracy = 50});
    }
};

// Draws from another source; once armed, the next draw waits for the gate to
// open, so a test can act while a generator is inside its work.
class GatedRandom final : public Random {
public:
    // The inner source is held by reference, so it has to outlive the gate.
    explicit GatedRandom(Random& inner) : inner_(inner) {}
    qint64 uniformInt(qint64 low, qint64 high) override
    {
        // Waits before drawing, not after, so a generator held here has not yet used up a number
        // of the inner source. The mutex is free again when the draw itself is made.
        pass();
        return inner_.uniformInt(low, high);
    }
    double uniformReal() override
    {
        pass();
        return inner_.uniformReal();
    }
    void arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    bool waitUntilReached()
    {
        // The wait has an upper bound and returns false when it runs out, so a generator that
        // never draws fails the test and does not hang it.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(test::busyBoundMs(std::chrono::seconds(30))),
                                 [this] { return reached_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        // Disarming is also the condition the waiting draw checks, so that draw goes on and later
        // ones pass without stopping.
        armed_ = false;
        changed_.notify_all();
    }

private:
    void pass()
    {
        // The mutex is held for the check and the note, and the wait below gives it up while it
        // sleeps; otherwise open() could never take it.
        std::unique_lock lock(mutex_);
        if (!armed_)
            return;
        // Noted before the wait, so the test's thread sees that the generator is inside its work.
        // It is not reset, so a gate can be waited for once.
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !armed_; });
    }

    Random& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both flags are read and written under mutex_, since the test's thread and the worker share
    // them.
    bool armed_ = false;
    bool reached_ = false;
};

TEST_F(TextSource, QuotationsAndMisspellingsAreTypedWithoutExtras)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_quotes"));
    // All on, so an extra that wrongly applied to these sets would change the text.
    extras(true, true, true);
    // A quotation has plain spaces of its own, so the parts are told apart by the zero-width space
    // before the separating one.
    const QStringList quotes = piece().split(QStringLiteral("\u200B "));
    ASSERT_EQ(quotes.size(), 10);
    for (const QString& quote : quotes)
        EXPECT_TRUE(quote == "Be here now." || quote == "All is well." || quote == "Less is more.")
            << quote.toStdString();

    // No new coordinator is needed: the next piece() makes its generator from the set selected
    // now.
    app().setSelectedWordSetId(QStringLiteral("en_misspelled"));
    const QStringList words = wordsOf(piece());
    EXPECT_EQ(words.size(), 100);
    for (const QString& word : words)
        EXPECT_TRUE(word == "recieve" || word == "seperate" || word == "definately") << word.toStdString();
}

TEST_F(TextSource, CapitalsFollowTheLanguageWithAndWithoutPunctuation)
{
    struct Case {
        const char* language;
        const char* layout;
        bool punctuation;
    };
    const Case cases[] = {
        {"de", "qwertz_de", false},
        {"de", "qwertz_de", true},
        {"en", "qwerty_en", false},
        {"en", "qwerty_en", true},
    };
    // Closing quotes and brackets may follow the mark, so a word ending in a full stop and a
    // quotation mark still ends its sentence.
    const QRegularExpression sentenceEnd(QStringLiteral("[.!?…]['\"»“”)]*$"));
    for (const Case& c : cases) {
        const QString language = QString::fromLatin1(c.language);
        SCOPED_TRACE(language.toStdString() + (c.punctuation ? " with punctuation" : ""));
        // Makes a new coordinator for each case, with the layout that belongs to the language.
        makeWith(language, QString::fromLatin1(c.layout), language + QStringLiteral("_200"));
        extras(false, c.punctuation, true);
        const QStringList words = wordsOf(piece());
        ASSERT_FALSE(words.isEmpty());
        EXPECT_TRUE(startsUpper(words.first()));
        int capitals = 0;
        // Starts at the second word: the first is upper case in all four cases and has no word
        // before it to look at.
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& word = words.at(i);
            // Without punctuation there are no sentences, so the word before does not excuse a
            // capital.
            const bool sentenceStart = c.punctuation && sentenceEnd.match(words.at(i - 1)).hasMatch();
            capitals += startsUpper(word) && !sentenceStart;
            // A hyphenated word is left out, because lettersOf() would run its halves together,
            // "haus-kind" into "hauskind", and the noun list has no such entry.
            if (language == QLatin1String("de") && !word.contains(u'-')) {
                // Nouns always, other words only where a sentence starts.
                const bool noun = kGermanNouns.contains(lettersOf(word));
                EXPECT_EQ(startsUpper(word), noun || sentenceStart) << word.toStdString();
            }
        }
        // A piece has 100 words, so 99 are counted here; 0.15 of them is about 15, and the
        // tolerance of 2 allows for the spread.
        if (language == QLatin1String("en")) {
            // A steady 0.15 without punctuation; with it, sentence starts only.
            if (c.punctuation)
                EXPECT_EQ(capitals, 0);
            else
                EXPECT_NEAR(capitals, 15, 2);
        }
    }
}

TEST_F(TextSource, AMissingSetGivesTheFallbackSentenceAndOneErrorPerPiece)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_nope"));
    // The fallback must come back unchanged even with every extra on.
    extras(true, true, true);
    LogCapture log;
    EXPECT_EQ(piece(), WordListProvider::learnFallbackSentence());
    EXPECT_EQ(piece(), WordListProvider::learnFallbackSentence());
    int errors = 0;
    for (const LogCapture::Line& line : log.lines(QStringLiteral("com.tavlo.WordListProvider.Generation"))) {
        // Adds 1 for a line that has both the critical level and this exact message, so other
        // lines in the category do not count.
        errors +=
            line.type == QtCriticalMsg && line.message == QStringLiteral("Word set en_nope not found, using fallback");
    }
    EXPECT_EQ(errors, 2);
}

TEST_F(TextSource, NumbersLieBetween2And9999AndAvoidTheExcludedSet)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"));
    extras(true, false, false);
    // One generator for the whole run, so its numbers are checked over many pieces in a row.
    const auto generator = coordinator->makeTextGenerator();
    const QSet<int>& excluded = WordListProvider::excludedNumbers();
    int numbers = 0;
    // Counts numbers and not pieces, so 10,000 values are checked however many each piece happens
    // to hold.
    while (numbers < 10'000) {
        for (const QString& word : wordsOf(generator())) {
            bool isNumber = false;
            const int value = word.toInt(&isNumber);
            if (!isNumber) {
                // What is not a number has to be a word of the set. The assertions end the test at
                // the first bad word, which spares thousands of repeated messages.
                ASSERT_TRUE(kEnglishWords.contains(word)) << word.toStdString();
                continue;
            }
            ++numbers;
            ASSERT_TRUE(value >= 2 && value <= 9999 && !excluded.contains(value)) << value;
        }
    }
}

TEST_F(TextSource, ASettingChangedDuringASessionAppliesFromTheNextPiece)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"));
    // Puts a first text into the engine, made while punctuation is still off.
    coordinator->setup();
    const QRegularExpression marks(QStringLiteral("[.,!?;:]"));
    QString onScreen;
    for (const TypingCharacter& c : engine().characters())
        onScreen += c.character;
    // The comparisons below mean something only if the text starts without marks.
    ASSERT_FALSE(onScreen.contains(marks));
    // Calling prepareGenerator() already fixes the settings; the text itself is made later, when
    // the returned generator is called.
    const auto madeBefore = engine().prepareGenerator();

    app().setPunctuationEnabled(true);
    QString stillOnScreen;
    for (const TypingCharacter& c : engine().characters())
        stillOnScreen += c.character;
    EXPECT_EQ(stillOnScreen, onScreen);
    // Made before the change and called after it: the old choice holds. The generator prepared on
    // the next line is a new one and has the marks.
    EXPECT_FALSE(madeBefore().contains(marks));
    EXPECT_TRUE(engine().prepareGenerator()().contains(marks));
}

TEST_F(TextSource, GeneratorsWorkOnAWorkerThreadAfterTheCoordinatorIsGone)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"));
    coordinator->setup();
    const auto practice = coordinator->makeTextGenerator();
    // Changes the selection after the first generator was made; that one stays with its word set,
    // and the second reads the custom text.
    app().setSelectedWordSetId(addText(1, 300, 0, QStringLiteral("beginning")));
    const auto custom = coordinator->makeTextGenerator();
    // A copy of the engine's hook, since the engine goes with the coordinator.
    const auto prepare = engine().prepareGenerator;
    coordinator.reset();

    QString practiceText;
    QString customText;
    // The worker writes to these strings by reference, so they are read only after the join.
    std::thread worker([&] {
        practiceText = practice();
        customText = custom();
    });
    worker.join();
    EXPECT_EQ(wordsOf(practiceText).size(), 100);
    EXPECT_TRUE(customText.startsWith(QStringLiteral("w0 w1 ")));
    // The copied hook finds its coordinator gone and still returns a generator that can be called;
    // its text is empty.
    EXPECT_EQ(prepare()(), QString());
}

TEST_F(TextSource, ACustomTextIsReadInTypeableChunksUntilItRunsOut)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"));
    RecordingDiagnosticSink events;
    // "ł" has no key here but a transliteration; Greek has neither.
    const QString mixed = addText(1, {QStringLiteral("łapa"), QStringLiteral("λόγος"), QStringLiteral("tea")});
    app().setSelectedWordSetId(mixed);
    const auto generator = coordinator->makeTextGenerator();
    // Letter by letter: "łapa" becomes "lapa", the Greek word loses all its characters and
    // vanishes with its space, and "tea" stays as it is.
    EXPECT_EQ(generator(), QStringLiteral("lapa tea"));
    EXPECT_EQ(generator(), QString());  // read to its end

    // Nothing in this text can be typed, so the filter leaves nothing of any chunk.
    QStringList greek;
    for (int i = 0; i < 200; ++i)
        greek.append(QStringLiteral("λόγος"));
    const QString untypeable = addText(2, greek);
    app().setSelectedWordSetId(untypeable);
    // Drops what the first text recorded, so the first event below belongs to the second.
    events.clear();
    EXPECT_EQ(coordinator->makeTextGenerator()(), QString());
    const QList<DiagEvent> recorded = events.events(QStringLiteral("textgen"));
    ASSERT_FALSE(recorded.isEmpty());
    const DiagEvent& filtered = recorded.first();
    EXPECT_EQ(filtered.code, QStringLiteral("filtered"));
    EXPECT_EQ(filtered.fields.value(QStringLiteral("wordSet")), untypeable);
    // The event names the custom text by its id, but its characters stay out of the record, both
    // here and in the samples checked below.
    EXPECT_EQ(filtered.fields.value(QStringLiteral("dropped")), QStringLiteral("(custom text — characters withheld)"));
    for (const DiagEvent& event : recorded)
        EXPECT_FALSE(event.fields.value(QStringLiteral("sample")).contains(QStringLiteral("λόγος")));
}

TEST_F(TextSource, WithoutAResolverACustomChunkIsKeptAsItIsAndNotRecorded)
{
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
    // Made directly and not through makeWith(), so no layout is applied.
    make();
    RecordingDiagnosticSink events;
    app().setSelectedWordSetId(addText(1, {QStringLiteral("łapa"), QStringLiteral("λόγος")}));
    // Both the "ł" and the Greek word survive. With nothing filtered there is also nothing to
    // record.
    EXPECT_EQ(coordinator->makeTextGenerator()(), QStringLiteral("łapa λόγος"));
    EXPECT_TRUE(events.events(QStringLiteral("textgen")).isEmpty());
}

}  // namespace

namespace {

TEST_F(TextSource, LearnPiecesUseTheStagesLettersAndEndWithTheEngine)
{
    GatedRandom gate(random);
    // Has to be in place before the coordinator is made, which takes its random source then.
    drawing = &gate;
    makeLearn();
    // Read at stage 2 before the generator is made, so the letters and the generator belong to the
    // same stage.
    const QSet<QString> unlocked = atStage(2).unlockedLetters();
    const auto generator = coordinator->makeTextGenerator();
    const QString text = generator();
    ASSERT_FALSE(text.isEmpty());
    for (const QChar c : text)
        ASSERT_TRUE(c == u' ' || unlocked.contains(QString(c))) << QString(c).toStdString();

    // The coordinator goes while a worker is inside a piece: the worker lets
    // go of the engine last, and the GUI thread deletes it.
    QThread* deletedOn = nullptr;
    // Connected without a receiver, so the slot runs directly in whichever thread deletes the
    // engine, and that is the thread it notes.
    QObject::connect(&coordinator->learnEngine(), &QObject::destroyed,
                     [&deletedOn] { deletedOn = QThread::currentThread(); });
    // Armed only now, so the piece above was made without stopping.
    gate.arm();
    QString onWorker;
    std::thread worker([&] { onWorker = generator(); });
    ASSERT_TRUE(gate.waitUntilReached());
    // The worker is held inside its piece at this point and keeps the engine alive, so the reset
    // cannot delete it yet.
    coordinator.reset();
    gate.open();
    worker.join();
    EXPECT_FALSE(onWorker.isEmpty());
    // The worker has let go of the engine by now, but that only asked for the deletion; nothing
    // was deleted on the worker.
    EXPECT_EQ(deletedOn, nullptr);
    // No event loop runs here, so the deferred deletion has to be asked for by its event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(deletedOn, QThread::currentThread());

    // Once it is gone, nothing more.
    QString afterwards = QStringLiteral("unset");
    // Starts from a value that is not empty, so the empty string below shows that the generator
    // ran and returned it.
    std::thread late([&] { afterwards = generator(); });
    late.join();
    EXPECT_EQ(afterwards, QString());
}

TEST_F(TextSource, ChunkEventsAreSampledOnOneCounterAcrossPracticeAndLearn)
{
    makeLearn();
    atStage(12);
    // Each generator stays with the stage, the test state and the mode that held when it was made,
    // so the later calls of atStage() and setMode() do not change it.
    const auto advanced = coordinator->makeTextGenerator();
    atStage(15, true);
    const auto finalTest = coordinator->makeTextGenerator();
    atStage(0);
    const auto regular = coordinator->makeTextGenerator();
    app().setMode(AppMode::practice);
    const auto practice = coordinator->makeTextGenerator();

    // The counter is the process's: line it up so that this call was its
    // 1st, and the pieces are its 2nd to 19th calls.
    while (!DiagnosticRecorder::shared().shouldSample(QStringLiteral("textgen"), 6)) {
    }
    RecordingDiagnosticSink events;
    // An entry's index plus 2 is its call number. One call in 6 is sampled, so after the 1st it is
    // the 7th, 13th and 19th, at the indexes 5, 11 and 17: one advanced piece, one practice piece
    // and one of the final test.
    const TypingSessionViewModel::TextGenerator* pieces[] = {
        &regular, &practice, &regular, &practice, &practice, &advanced,    // 7th
        &regular, &practice, &regular, &regular,  &practice, &practice,    // 13th
        &regular, &practice, &regular, &practice, &regular,  &finalTest};  // 19th
    QStringList texts;
    for (const auto* generator : pieces)
        texts.append((*generator)());

    QList<DiagEvent> chunks;
    for (const DiagEvent& event : events.events(QStringLiteral("textgen"))) {
        if (event.code == QLatin1String("chunk"))
            chunks.append(event);
    }
    // Had practice and learn counters of their own, other pieces would have been sampled.
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[1].fields.value(QStringLiteral("mode")), QStringLiteral("practice"));
    EXPECT_EQ(chunks[1].fields.value(QStringLiteral("wordSet")), QStringLiteral("en_1k"));
    // Holds references into `chunks` and `texts`, neither of which changes while the loop runs.
    struct Learn {
        const DiagEvent& event;
        const QString& text;
        const char* phase;
        const char* kind;
    };
    for (const Learn& c : {Learn{chunks[0], texts[5], "phase_symbols_basics", "advanced"},
                           Learn{chunks[2], texts[17], "phase_numbers", "finalTest"}}) {
        SCOPED_TRACE(c.kind);
        // Longer than the sample's limit, so the cut and the ellipsis are certain to be seen.
        ASSERT_GT(c.text.size(), 120);
        const DiagFields& fields = c.event.fields;
        QStringList names;
        for (const DiagField& field : fields)
            names.append(field.first);
        // Compares the order of the fields as well as their names.
        EXPECT_EQ(names, (QStringList{"mode", "lang", "layout", "phase", "kind", "chars", "sample"}));
        EXPECT_EQ(fields.value(QStringLiteral("mode")), QStringLiteral("learn"));
        EXPECT_EQ(fields.value(QStringLiteral("lang")), QStringLiteral("en"));
        EXPECT_EQ(fields.value(QStringLiteral("layout")), QStringLiteral("qwerty_en"));
        EXPECT_EQ(fields.value(QStringLiteral("phase")), QString::fromLatin1(c.phase));
        EXPECT_EQ(fields.value(QStringLiteral("kind")), QString::fromLatin1(c.kind));
        EXPECT_EQ(fields.value(QStringLiteral("chars")), QString::number(c.text.size()));
        const QString sample = fields.value(QStringLiteral("sample"));
        // 120 characters of the text and the ellipsis.
        EXPECT_EQ(sample.size(), 121);
        EXPECT_TRUE(sample.endsWith(QChar(0x2026)));
        // The sample is one line without zero-width spaces, so the text is brought to the same
        // form first. Its last character is the ellipsis, which is no part of the text and is
        // taken off before the comparison.
        QString flat = c.text;
        flat.remove(QChar(0x200B)).replace(u'\n', u' ');
        EXPECT_TRUE(flat.startsWith(sample.chopped(1))) << sample.toStdString();
    }
    // The regular stage's pieces were counted but not sampled.
    EXPECT_FALSE(texts[0].isEmpty());
}

TEST_F(TextSource, SmartDrillStoresItsLettersSortedAndMixesTheirWordsIn)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_drill"));
    // Every pair of the letters a to y, and 25 words with a "z".
    QStringList words;
    // 25 times 25 pairs and 25 words with "z" make 650 words, so without a drill a "z" word turns
    // up about once in 26.
    for (char16_t a = u'a'; a <= u'y'; ++a) {
        for (char16_t b = u'a'; b <= u'y'; ++b)
            words.append(QString(QChar(a)) + QChar(b));
        words.append(QStringLiteral("z") + QChar(a));
    }
    coordinator->wordListProvider().setAllWordSets({wordSet(QStringLiteral("en"), QStringLiteral("drill"), words)});
    const LearnEngine& learn = coordinator->learnEngine();
    app().setSmartDrillEnabled(true);
    struct Pair {
        const char* first;
        const char* second;
    };
    // Each pair is given against the alphabet, so {"z", "b"} has to be stored as "b", "z": keeping
    // the given order would fail.
    for (const Pair& p : {Pair{"z", "b"}, Pair{"q", "a"}, Pair{"m", "c"}, Pair{"y", "e"}}) {
        const QString first = QString::fromLatin1(p.first);
        const QString second = QString::fromLatin1(p.second);
        practicedPoorly({first, second});
        // The letters are stored when the generator is made; it does not have to be called.
        coordinator->makeTextGenerator();
        EXPECT_EQ(learn.session().practiceDrillLetters, (QStringList{second, first}));
    }

    const auto zWords = [](const QString& text) {
        const QStringList all = wordsOf(text);
        // Counting words that start with "z" finds them all, since no pair of the letters a to y
        // contains one.
        return std::count_if(all.cbegin(), all.cend(), [](const QString& word) { return word.startsWith(u'z'); });
    };
    // In a piece of 100 words, about 25 are drill words and some 3 of the other 75 have a "z" by
    // chance. Without the drill it is about 4 in all, so the limits of 20 and 12 leave room for
    // chance on both sides.
    practicedPoorly({QStringLiteral("z")});
    // A quarter of the words become drill words.
    EXPECT_GE(zWords(piece()), 20);
    app().setSmartDrillEnabled(false);
    EXPECT_LE(zWords(piece()), 12);
    EXPECT_EQ(learn.session().practiceDrillLetters, QStringList());

    app().setSmartDrillEnabled(true);
    coordinator->makeTextGenerator();
    // The letters are back before the set is changed, so their absence below comes from the custom
    // text, with Smart Drill still on.
    ASSERT_EQ(learn.session().practiceDrillLetters, QStringList{QStringLiteral("z")});
    app().setSelectedWordSetId(addText(1, 50, 0));
    coordinator->makeTextGenerator();
    EXPECT_EQ(learn.session().practiceDrillLetters, QStringList());
}

}  // namespace
