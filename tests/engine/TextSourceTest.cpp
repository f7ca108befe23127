#include "CoordinatorFixture.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "keyboard/KeyEventService.h"
#include "settings/ProfileSettings.h"
#include "support/LogCapture.h"
#include "text/WordListProvider.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kEnglishWords = QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima");
const QStringList kGermanNouns = {QStringLiteral("haus"), QStringLiteral("kind"), QStringLiteral("stadt"),
                                  QStringLiteral("frau")};
const QStringList kGermanOthers = {QStringLiteral("und"), QStringLiteral("gehen"), QStringLiteral("oder"),
                                   QStringLiteral("sehr")};

WordSet wordSet(const QString& code, const QString& variant, const QStringList& words,
                std::optional<QString> type = std::nullopt)
{
    return WordSet{code, code, variant, words, std::move(type)};
}

QStringList wordsOf(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool startsUpper(const QString& word)
{
    for (const QChar c : word) {
        if (c.isLetter())
            return c.isUpper();
    }
    return false;
}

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
        ProfileSettings::set(true, ProfileSettingKey::hasAppliedFirstLaunchDefaults, defaults);
        ProfileSettings::set(language, ProfileSettingKey::language, defaults);
        ProfileSettings::set(layoutId, ProfileSettingKey::selectedLogicalLayoutId, defaults);
        ProfileSettings::set(wordSetId, ProfileSettingKey::selectedWordSetId, defaults);
        make();
        coordinator->wordListProvider().setAllWordSets({
            wordSet(QStringLiteral("en"), QStringLiteral("200"), wordsOf(kEnglishWords)),
            wordSet(QStringLiteral("en"), QStringLiteral("quotes"),
                    {QStringLiteral("Be here now."), QStringLiteral("All is well."),
                     QStringLiteral("Less is more.")},
                    QStringLiteral("quotes")),
            wordSet(QStringLiteral("en"), QStringLiteral("misspelled"),
                    {QStringLiteral("recieve"), QStringLiteral("seperate"), QStringLiteral("definately")}),
            wordSet(QStringLiteral("de"), QStringLiteral("200"), kGermanNouns + kGermanOthers),
        });
        coordinator->applyLayout();
    }

    void extras(bool numbers, bool punctuation, bool capitals)
    {
        app().setNumbersEnabled(numbers);
        app().setPunctuationEnabled(punctuation);
        app().setCapitalsEnabled(capitals);
    }

    QString piece() { return coordinator->makeTextGenerator()(); }
};

TEST_F(TextSource, QuotationsAndMisspellingsAreTypedWithoutExtras)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_quotes"));
    extras(true, true, true);
    const QStringList quotes = piece().split(QStringLiteral("\u200B "));
    ASSERT_EQ(quotes.size(), 10);
    for (const QString& quote : quotes)
        EXPECT_TRUE(quote == "Be here now." || quote == "All is well." || quote == "Less is more.") << quote.toStdString();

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
    const QRegularExpression sentenceEnd(QStringLiteral("[.!?…]['\"»“”)]*$"));
    for (const Case& c : cases) {
        const QString language = QString::fromLatin1(c.language);
        SCOPED_TRACE(language.toStdString() + (c.punctuation ? " with punctuation" : ""));
        makeWith(language, QString::fromLatin1(c.layout), language + QStringLiteral("_200"));
        extras(false, c.punctuation, true);
        const QStringList words = wordsOf(piece());
        ASSERT_FALSE(words.isEmpty());
        EXPECT_TRUE(startsUpper(words.first()));
        int capitals = 0;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& word = words.at(i);
            const bool sentenceStart = c.punctuation && sentenceEnd.match(words.at(i - 1)).hasMatch();
            capitals += startsUpper(word) && !sentenceStart;
            if (language == QLatin1String("de") && !word.contains(u'-')) {
                // Nouns always, other words only where a sentence starts.
                const bool noun = kGermanNouns.contains(lettersOf(word));
                EXPECT_EQ(startsUpper(word), noun || sentenceStart) << word.toStdString();
            }
        }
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
    extras(true, true, true);
    LogCapture log;
    EXPECT_EQ(piece(), WordListProvider::learnFallbackSentence());
    EXPECT_EQ(piece(), WordListProvider::learnFallbackSentence());
    int errors = 0;
    for (const LogCapture::Line& line : log.lines(QStringLiteral("com.tavlo.WordListProvider.Generation"))) {
        errors += line.type == QtCriticalMsg
            && line.message == QStringLiteral("Word set en_nope not found, using fallback");
    }
    EXPECT_EQ(errors, 2);
}

TEST_F(TextSource, NumbersLieBetween2And9999AndAvoidTheExcludedSet)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"));
    extras(true, false, false);
    const auto generator = coordinator->makeTextGenerator();
    const QSet<int>& excluded = WordListProvider::excludedNumbers();
    int numbers = 0;
    while (numbers < 10'000) {
        for (const QString& word : wordsOf(generator())) {
            bool isNumber = false;
            const int value = word.toInt(&isNumber);
            if (!isNumber) {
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
    coordinator->setup();
    const QRegularExpression marks(QStringLiteral("[.,!?;:]"));
    QString onScreen;
    for (const TypingCharacter& c : engine().characters())
        onScreen += c.character;
    ASSERT_FALSE(onScreen.contains(marks));
    const auto madeBefore = engine().prepareGenerator();

    app().setPunctuationEnabled(true);
    QString stillOnScreen;
    for (const TypingCharacter& c : engine().characters())
        stillOnScreen += c.character;
    EXPECT_EQ(stillOnScreen, onScreen);
    EXPECT_FALSE(madeBefore().contains(marks));
    EXPECT_TRUE(engine().prepareGenerator()().contains(marks));
}

TEST_F(TextSource, GeneratorsWorkOnAWorkerThreadAfterTheCoordinatorIsGone)
{
    makeWith(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"));
    coordinator->setup();
    const auto practice = coordinator->makeTextGenerator();
    app().setSelectedWordSetId(addText(1, 300, 0, QStringLiteral("beginning")));
    const auto custom = coordinator->makeTextGenerator();
    const auto prepare = engine().prepareGenerator;
    coordinator.reset();

    QString practiceText;
    QString customText;
    std::thread worker([&] {
        practiceText = practice();
        customText = custom();
    });
    worker.join();
    EXPECT_EQ(wordsOf(practiceText).size(), 100);
    EXPECT_TRUE(customText.startsWith(QStringLiteral("w0 w1 ")));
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
    EXPECT_EQ(generator(), QStringLiteral("lapa tea"));
    EXPECT_EQ(generator(), QString());  // read to its end

    QStringList greek;
    for (int i = 0; i < 200; ++i)
        greek.append(QStringLiteral("λόγος"));
    const QString untypeable = addText(2, greek);
    app().setSelectedWordSetId(untypeable);
    events.clear();
    EXPECT_EQ(coordinator->makeTextGenerator()(), QString());
    const QList<DiagEvent> recorded = events.events(QStringLiteral("textgen"));
    ASSERT_FALSE(recorded.isEmpty());
    const DiagEvent& filtered = recorded.first();
    EXPECT_EQ(filtered.code, QStringLiteral("filtered"));
    EXPECT_EQ(filtered.fields.value(QStringLiteral("wordSet")), untypeable);
    EXPECT_EQ(filtered.fields.value(QStringLiteral("dropped")), QStringLiteral("(custom text — characters withheld)"));
    for (const DiagEvent& event : recorded)
        EXPECT_FALSE(event.fields.value(QStringLiteral("sample")).contains(QStringLiteral("λόγος")));
}

TEST_F(TextSource, WithoutAResolverACustomChunkIsKeptAsItIsAndNotRecorded)
{
    ProfileSettings::set(true, ProfileSettingKey::hasAppliedFirstLaunchDefaults, defaults);
    make();
    RecordingDiagnosticSink events;
    app().setSelectedWordSetId(addText(1, {QStringLiteral("łapa"), QStringLiteral("λόγος")}));
    EXPECT_EQ(coordinator->makeTextGenerator()(), QStringLiteral("łapa λόγος"));
    EXPECT_TRUE(events.events(QStringLiteral("textgen")).isEmpty());
}

}  // namespace
