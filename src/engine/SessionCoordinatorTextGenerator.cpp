// The text source of a session: each piece of text comes from a generator
// made on the GUI thread from the settings in force at that moment. A
// generator holds copies of what it reads (and shares the provider and the
// reader, which guard themselves), so the engine's refills may run it on a
// worker thread; a setting changed meanwhile applies from the next piece.
#include "engine/SessionCoordinator.h"

#include "customtext/CustomTextReader.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyEventService.h"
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

// Words of a word set with the chosen extras, without what the layout
// cannot type.
struct PracticeSource {
    std::shared_ptr<WordListProvider> provider;
    std::shared_ptr<const CharacterResolver> resolver;
    QString languageCode;
    QString layoutId;
    QString wordSetId;
    WordListProvider::PracticeExtras extras;
    bool smartDrill = false;
    Random* random = nullptr;

    QString operator()() const
    {
        std::optional<QSet<QString>> typeable;
        if (resolver) {
            const auto& reverseMap = resolver->reverseMap();
            typeable.emplace();
            typeable->reserve(reverseMap.size());
            for (auto it = reverseMap.keyBegin(); it != reverseMap.keyEnd(); ++it)
                typeable->insert(*it);
        }
        const QString text = provider->practiceText(wordSetId, languageCode, extras, typeable, *random);
        // Smart Drill words are mixed in here once the coordinator owns the
        // learn engine, which draws them.
        const QString kept = resolver ? CharacterResolver::filterTypeableWords(text, resolver->reverseMap()) : text;
        DiagnosticRecorder::shared().recordTextGeneration(languageCode, layoutId, wordSetId, text, kept, smartDrill);
        return kept;
    }
};

}  // namespace

SessionCoordinator::TextGenerator SessionCoordinator::makeTextGenerator()
{
    const QString languageCode = appViewModel_->language().rawValue();
    const QString layoutId = appViewModel_->selectedLogicalLayoutId();
    if (appViewModel_->mode() == AppMode::learn) {
        // The learn course's drill text comes from the learn engine, which
        // is not part of the graph yet: nothing to type.
        return [] { return QString(); };
    }
    const QString wordSetId = appViewModel_->effectiveWordSetId();
    if (wordSetId.startsWith(QLatin1String("custom_")))
        return makeCustomTextGenerator(wordSetId, languageCode, layoutId);
    return makePracticeGenerator(wordSetId, languageCode, layoutId);
}

SessionCoordinator::TextGenerator SessionCoordinator::makeCustomTextGenerator(const QString& textId,
                                                                              const QString& languageCode,
                                                                              const QString& layoutId)
{
    // The learn engine's session is told that no letters are drilled here
    // once the engine is part of the graph.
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
    // The drill letters of Smart Drill come from the learn engine, and are
    // recorded in its session, once the engine is part of the graph.
    return PracticeSource{wordListProvider_,
                          keyEventService_->characterResolver(),
                          languageCode,
                          layoutId,
                          wordSetId,
                          extras,
                          appViewModel_->effectiveSmartDrillEnabled(),
                          random_};
}

}  // namespace tavlo
