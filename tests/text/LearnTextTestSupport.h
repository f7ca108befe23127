#pragma once

#include "keyboard/CharacterResolver.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "learn/LearnGenerationContext.h"
#include "learn/LearnStateValues.h"
#include "model/Unicode.h"
#include "model/WordSet.h"
#include "text/WordListProvider.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavlo::test {

// The learn engine's live state, set field by field, recording each stored
// track. Keep `language` equal to the language the test asks text for, as
// the engine does.
struct FakeLearnEngineState final : LearnStateValues {
    QStringList progressChanges;  // the track key of each setLanguageProgress, in order

    void setLanguageProgress(const QString& trackKey, const LanguageLearnProgress& track) override
    {
        LearnStateValues::setLanguageProgress(trackKey, track);
        progressChanges.append(trackKey);
    }
};

// The grapheme clusters of `text` as a set.
inline QSet<QString> characters(const QString& text)
{
    const QStringList list = text::graphemes(text);
    return QSet<QString>(list.begin(), list.end());
}

// The words of a text joined by single spaces.
inline QStringList wordsOf(const QString& text)
{
    return text.split(QLatin1Char(' '));
}

inline WordSet wordSet(const QString& code, const QString& variant, QStringList words,
                       std::optional<QString> type = std::nullopt)
{
    return WordSet{QStringLiteral("Fixture"), code, variant, std::move(words), std::move(type)};
}

// A provider holding exactly `sets` (nothing read from the resources).
inline std::unique_ptr<WordListProvider> providerWith(QList<WordSet> sets)
{
    auto provider = std::make_unique<WordListProvider>(QStringLiteral("none"));
    provider->setAllWordSets(std::move(sets));
    return provider;
}

// Words of `length` characters alternating consonants and vowels, starting
// with either: real-looking drill words that no rule refuses for being
// all vowels, all consonants or doubled.
inline QStringList alternatingWords(const QString& consonants, const QString& vowels, qsizetype length)
{
    QStringList words;
    for (const bool consonantFirst : {true, false}) {
        QStringList partial{QString()};
        for (qsizetype i = 0; i < length; ++i) {
            const QString& pick = (i % 2 == 0) == consonantFirst ? consonants : vowels;
            QStringList longer;
            for (const QString& prefix : partial) {
                for (const QChar c : pick)
                    longer.append(prefix + c);
            }
            partial = longer;
        }
        words += partial;
    }
    return words;
}

// The first `count` alternating words of fromLength … toLength characters,
// shortest first.
inline QStringList alternatingWords(const QString& consonants, const QString& vowels, qsizetype count,
                                    qsizetype fromLength, qsizetype toLength)
{
    QStringList words;
    for (qsizetype length = fromLength; length <= toLength && words.size() < count; ++length)
        words += alternatingWords(consonants, vowels, length);
    return words.mid(0, count);
}

// A resolver whose layout types exactly `typed` (one key per character) and
// the characters every layout has (space, no-break spaces, line feed).
inline CharacterResolver resolverFor(const QString& typed)
{
    LogicalKeyboardLayout layout;
    layout.id = QStringLiteral("fixture");
    quint16 keyCode = 0;
    for (const QString& character : text::graphemes(typed)) {
        while (keyCode == CharacterResolver::kSpaceKeyCode || keyCode == CharacterResolver::kReturnKeyCode)
            ++keyCode;
        LogicalKeyboardLayout::KeyMapping mapping;
        mapping.keyCode = keyCode++;
        mapping.normal = character;
        mapping.shifted = character;
        layout.keys.append(mapping);
    }
    return CharacterResolver(layout);
}

inline LearnGenerationContext letterContext(qint64 group, QSet<QString> unlocked, QSet<QString> weak = {},
                                            QSet<QString> watch = {})
{
    LearnGenerationContext context;
    context.groupIndex = group;
    context.unlockedLetters = std::move(unlocked);
    context.weakLetters = std::move(weak);
    context.watchLetters = std::move(watch);
    return context;
}

}  // namespace tavlo::test
