// The text source of a session: each piece of text comes from a generator
// made on the GUI thread from the settings in force at that moment, and a
// running session's from the one made when it started. A generator holds
// copies of what it reads (and shares the provider and the reader, which
// guard themselves), so the engine's refills may run it on a worker thread.
#include "engine/SessionCoordinator.h"

#include "customtext/CustomTextReader.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/KeyEventService.h"
#include "keyboard/CharacterResolver.h"
#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/Random.h"
#include "text/WordListProvider.h"

namespace tavlo {
namespace {

constexpr qint64 kCustomChunkCharacters = 500;

// The next words of a custom text, without what the layout cannot type.
struct CustomTextSource {
    std::shared_ptr<CustomTextReader> reader;
    std::shared_ptr<const CharacterResolver> resolver;
    QString languageCode;
    QString layoutId;

    QString operator()() const
    {
        if (!reader)
            return {};
        const QString chunk = reader->nextChunk(kCustomChunkCharacters);
        if (chunk.isEmpty() || !resolver)
            return chunk;
        const auto& reverseMap = resolver->reverseMap();
        const QString cleaned = CustomTextReader::removeUntypeableWords(
            CustomTextReader::transliterateUntypeable(chunk, reverseMap), reverseMap);
        DiagnosticRecorder::shared().recordTextGeneration(languageCode, layoutId, reader->textId(), chunk, cleaned,
                                                          false);
        return cleaned;
    }
};

// Words of a word set with the chosen extras and, with Smart Drill, words
// holding the drilled letters mixed in, without what the layout cannot type.
struct PracticeSource {
    std::shared_ptr<WordListProvider> provider;
    std::weak_ptr<LearnEngine> learnEngine;
    std::shared_ptr<const CharacterResolver> resolver;
    QString languageCode;
    QString layoutId;
    QString wordSetId;
    WordListProvider::PracticeExtras extras;
    bool smartDrill = false;
    QSet<QString> drillLetters;
    Random* random = nullptr;

    QString operator()() const
    {
        std::optional<QSet<QString>> typeable;
        if (resolver)
            typeable = resolver->typeableCharacters();
        QString text = provider->practiceText(wordSetId, languageCode, extras, typeable, *random);
        if (smartDrill) {
            if (const std::shared_ptr<LearnEngine> engine = learnEngine.lock()) {
                text = engine->generator().drawPracticeDrillWords(text, *provider, wordSetId, languageCode,
                                                                  drillLetters, *random);
            }
        }
        const QString kept = resolver ? CharacterResolver::filterTypeableWords(text, resolver->reverseMap()) : text;
        DiagnosticRecorder::shared().recordTextGeneration(languageCode, layoutId, wordSetId, text, kept, smartDrill);
        return kept;
    }
};

// The learn course's drill text for the stage the generator was made at.
struct LearnSource {
    std::weak_ptr<LearnEngine> learnEngine;
    std::shared_ptr<WordListProvider> provider;
    std::shared_ptr<const CharacterResolver> resolver;
    QString languageCode;
    QString layoutId;
    LearnGenerationContext context;
    Random* random = nullptr;

    QString operator()() const
    {
        const std::shared_ptr<LearnEngine> engine = learnEngine.lock();
        if (!engine)
            return {};
        const QString text = engine->generateLearnText(*provider, languageCode, resolver.get(), context, *random);
        // One in six pieces, counted with the practice pieces.
        DiagnosticRecorder& recorder = DiagnosticRecorder::shared();
        if (recorder.shouldSample(QStringLiteral("textgen"), 6)) {
            const QString kind = context.isGraduationTest  ? QStringLiteral("finalTest")
                                 : context.isAdvancedPhase ? QStringLiteral("advanced")
                                                           : QStringLiteral("regular");
            recorder.recordEvent(QStringLiteral("textgen"), QStringLiteral("chunk"),
                                 {{QStringLiteral("mode"), QStringLiteral("learn")},
                                  {QStringLiteral("lang"), languageCode},
                                  {QStringLiteral("layout"), layoutId},
                                  {QStringLiteral("phase"), Curriculum::phaseId(context.groupIndex)},
                                  {QStringLiteral("kind"), kind},
                                  {QStringLiteral("chars"), QString::number(text::graphemeCount(text))},
                                  {QStringLiteral("sample"), DiagnosticRecorder::textSample(text)}});
        }
        return text;
    }
};

}  // namespace

SessionCoordinator::TextGenerator SessionCoordinator::makeTextGenerator()
{
    // A running session keeps the text it began with.
    if (sessionText_)
        return *sessionText_;
    return generatorForSettingsNow();
}

void SessionCoordinator::holdSessionText()
{
    sessionText_.reset();
    sessionText_ = generatorForSettingsNow();
}

void SessionCoordinator::releaseSessionText()
{
    sessionText_.reset();
}

SessionCoordinator::TextGenerator SessionCoordinator::generatorForSettingsNow()
{
    const QString languageCode = appViewModel_->language().rawValue();
    const QString layoutId = appViewModel_->selectedLogicalLayoutId();
    if (appViewModel_->mode() == AppMode::learn)
        return makeLearnGenerator(languageCode, layoutId);
    const QString wordSetId = appViewModel_->effectiveWordSetId();
    if (wordSetId.startsWith(QLatin1String("custom_")))
        return makeCustomTextGenerator(wordSetId, languageCode, layoutId);
    return makePracticeGenerator(wordSetId, languageCode, layoutId);
}

SessionCoordinator::TextGenerator
SessionCoordinator::makeCustomTextGenerator(const QString& textId, const QString& languageCode, const QString& layoutId)
{
    // No letters are drilled in a custom text.
    setSessionDrillLetters({});
    return CustomTextSource{customTextReader(textId), keyEventService_->characterResolver(), languageCode, layoutId};
}

SessionCoordinator::TextGenerator SessionCoordinator::makePracticeGenerator(const QString& wordSetId,
                                                                            const QString& languageCode,
                                                                            const QString& layoutId)
{
    WordListProvider::PracticeExtras extras;
    // Quotations and misspellings are typed as they stand.
    if (!wordListProvider_->isQuotesWordSet(wordSetId) && !wordListProvider_->isMisspelledWordSet(wordSetId)) {
        extras = {.numbers = appViewModel_->numbersEnabled(),
                  .punctuation = appViewModel_->effectivePunctuationEnabled(),
                  .capitals = appViewModel_->capitalsEnabled()};
    }
    const bool smartDrill = appViewModel_->effectiveSmartDrillEnabled();
    QSet<QString> drillLetters;
    if (smartDrill)
        drillLetters = learnEngine_->generator().practiceDrillLetters();
    QStringList sorted(drillLetters.begin(), drillLetters.end());
    sorted.sort();
    setSessionDrillLetters(sorted);
    return PracticeSource{wordListProvider_,
                          learnEngine_,
                          keyEventService_->characterResolver(),
                          languageCode,
                          layoutId,
                          wordSetId,
                          extras,
                          smartDrill,
                          drillLetters,
                          random_};
}

SessionCoordinator::TextGenerator SessionCoordinator::makeLearnGenerator(const QString& languageCode,
                                                                         const QString& layoutId)
{
    return LearnSource{learnEngine_, wordListProvider_, keyEventService_->characterResolver(),
                       languageCode, layoutId,          learnEngine_->generationContext(),
                       random_};
}

void SessionCoordinator::setSessionDrillLetters(const QStringList& letters)
{
    SessionTracker session = learnEngine_->session();
    session.practiceDrillLetters = letters;
    learnEngine_->setSession(session);
}

}  // namespace tavlo
