// The learn word pool: the words of a language's sets that a stage may
// drill, gathered in a cascade from the smallest set.
#include "learn/LearnTextGenerator.h"

#include "model/Unicode.h"
#include "text/LearnWordRules.h"

#include <algorithm>

namespace tavlo {
namespace {

// A letter a stage introduces is served while fewer pool words hold it.
constexpr int kWordsPerGroupLetter = 8;
// The cascade giving this many words or fewer reads the language's other sets.
constexpr qsizetype kWidenAtOrBelow = 4;
const QString kQuotesType = QStringLiteral("quotes");

struct StagePlan {
    QStringList variants;
    qsizetype target = 0;
    qint64 maxLength = 0;  // 0: no limit
    bool refuseDoubledLetters = false;
};

StagePlan planFor(qint64 stageIndex)
{
    static const QStringList fromTop200{QStringLiteral("200"), QStringLiteral("1k"), QStringLiteral("5k"),
                                        QStringLiteral("10k"), QStringLiteral("50k")};
    static const QStringList fromTop1k = fromTop200.mid(1);
    const qint64 stage = std::max<qint64>(stageIndex, 0);
    return {stage <= 5 ? fromTop200 : fromTop1k,
            stage <= 3   ? 100
            : stage <= 6 ? 200
                         : 400,
            LearnTextGenerator::maxWordLengthByGroup(stage), stage < 5};
}

bool isQuotes(const WordSet& set)
{
    return set.type == kQuotesType;
}

class PoolBuilder {
public:
    PoolBuilder(const QString& language, const StagePlan& plan, const QSet<QString>& unlockedLetters,
                const QSet<QString>& groupLetters)
        : language_(language), plan_(plan), unlocked_(unlockedLetters), groupLetters_(groupLetters)
    {
    }

    const QStringList& pool() const { return pool_; }

    // The group letters still held by fewer than 8 accepted words.
    QSet<QString> starvedLetters() const
    {
        QSet<QString> starved;
        for (const QString& letter : groupLetters_) {
            if (letterCounts_.value(letter) < kWordsPerGroupLetter)
                starved.insert(letter);
        }
        return starved;
    }

    // Every word of the set through the acceptance test; with `starved`,
    // words holding none of those letters are only marked seen. Accepted
    // words count towards the group letters they hold when `countLetters`.
    void read(const WordSet& set, const std::optional<QSet<QString>>& starved, bool countLetters)
    {
        for (const QString& word : set.words) {
            const QString lower = text::nfc(word.toLower());
            // Seen already: refused either way, and the seen set stays as it is.
            if (seen_.contains(lower))
                continue;
            const QStringList characters = text::graphemes(lower);
            if (starved && !std::any_of(characters.begin(), characters.end(), [&](const QString& c) {
                    return starved->contains(c);
                })) {
                seen_.insert(lower);
                continue;
            }
            if (!accept(word, lower, characters) || !countLetters)
                continue;
            for (const QString& letter : groupLetters_) {
                if (characters.contains(letter))
                    ++letterCounts_[letter];
            }
        }
    }

private:
    bool accept(const QString& word, const QString& lower, const QStringList& characters)
    {
        // A refused word stays seen, so a later set or another spelling
        // cannot bring it back.
        seen_.insert(lower);
        // An empty entry would make an empty drill word.
        if (characters.isEmpty())
            return false;
        for (const QString& character : characters) {
            if (!unlocked_.contains(character))
                return false;
        }
        if (plan_.maxLength > 0 && text::graphemeCount(word) > plan_.maxLength)
            return false;
        if (plan_.refuseDoubledLetters && LearnWordRules::hasDoubledLetter(lower))
            return false;
        if (LearnWordRules::isRejected(lower, language_))
            return false;
        pool_.append(word);
        return true;
    }

    const QString& language_;
    const StagePlan& plan_;
    const QSet<QString>& unlocked_;
    const QSet<QString>& groupLetters_;
    QStringList pool_;
    QSet<QString> seen_;
    QHash<QString, int> letterCounts_;
};

}  // namespace

QStringList LearnTextGenerator::buildWordPool(const WordListProvider& provider, const QString& language,
                                              qint64 stageIndex, const QSet<QString>& unlockedLetters,
                                              const QSet<QString>& groupLetters)
{
    return buildWordPool(provider, *provider.snapshot(), language, stageIndex, unlockedLetters, groupLetters);
}

QStringList LearnTextGenerator::buildWordPool(const WordListProvider& provider, const WordListProvider::Snapshot& sets,
                                              const QString& language, qint64 stageIndex,
                                              const QSet<QString>& unlockedLetters, const QSet<QString>& groupLetters)
{
    const StagePlan plan = planFor(stageIndex);
    PoolBuilder builder(language, plan, unlockedLetters, groupLetters);

    QSet<QString> stageIds;
    for (const QString& variant : plan.variants) {
        const QString id = language + QLatin1Char('_') + variant;
        stageIds.insert(id);
        const auto listed = sets.byId.constFind(id);
        if (listed == sets.byId.cend() || isQuotes(*listed))
            continue;
        // The target is compared only here: a variant begun below it
        // contributes every acceptable word.
        std::optional<QSet<QString>> starved;
        if (builder.pool().size() >= plan.target) {
            if (groupLetters.isEmpty())
                break;
            starved = builder.starvedLetters();
            if (starved->isEmpty())
                break;
        }
        // The words are read only when the cascade gets this far.
        if (const std::optional<WordSet> set = provider.wordSet(id))
            builder.read(*set, starved, true);
    }

    if (builder.pool().size() <= kWidenAtOrBelow) {
        // The language's other sets, in identifier order so pools repeat.
        QStringList ids;
        for (auto it = sets.byId.cbegin(); it != sets.byId.cend(); ++it) {
            if (it->languageCode == language && !isQuotes(*it) && !stageIds.contains(it.key()))
                ids.append(it.key());
        }
        ids.sort();
        for (const QString& id : ids) {
            if (const std::optional<WordSet> set = provider.wordSet(id))
                builder.read(*set, std::nullopt, false);
            if (builder.pool().size() >= plan.target)
                break;
        }
    }
    return builder.pool();
}

}  // namespace tavlo
