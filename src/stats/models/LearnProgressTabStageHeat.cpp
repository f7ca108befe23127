// The key heat of one course stage for the Learn tab's detail panel,
// memoised in the caches of LearnProgressTabViewModel.
#include "stats/models/LearnProgressTabViewModel.h"

#include "keyboard/ShiftOnlyCharacters.h"
#include "model/Curriculum.h"
#include "stats/HeatRamp.h"
#include "stats/models/ProfileLoader.h"

namespace tavlo {
namespace {

// Key of the caches held per language and layout: "en" and "us" give "en|us".
QString trackKey(const QString& language, const QString& layout)
{
    return language + QLatin1Char('|') + layout;
}

}  // namespace

// The heat and accuracy keys carry neither the session rows, the learn progress nor the physical
// layout, so a change of any of these shows only after this call. The bundles hold copies of the
// other results and have to go together with them.
void LearnProgressTabViewModel::invalidateStageHeatCaches()
{
    // The Shift sets depend on a definition alone and stay.
    stageHeatDataCache_.clear();
    stageSampleCountsCache_.clear();
    stageFocusKeysCache_.clear();
    lifetimeAccuracyCache_.clear();
    lifetimeDrillCountsCache_.clear();
    stageHeatBundleCache_.clear();
}

// An explicit layout wins, then the tab's layout filter, then the language's default. A resolved
// layout passed in again comes back unchanged, which lets stageHeatBundle hand its own on to the
// other methods.
QString LearnProgressTabViewModel::resolveLayout(const QString& language, const std::optional<QString>& layout) const
{
    if (layout)
        return *layout;
    return learnLayoutFilter_.value_or(Curriculum::defaultLayoutId(language));
}

void LearnProgressTabViewModel::computeStageHeat(qint64 stage, const QString& language,
                                                 const std::optional<QString>& layout)
{
    const StageHeatDataKey key{stage, language, resolveLayout(language, layout)};
    // Both caches are filled and cleared together, so finding the key in one answers for the
    // other.
    if (stageHeatDataCache_.contains(key))
        return;
    const StatsSessionList stageSessions = filteredLearnSessions_.filtered([&](const SessionStore::StatsSession& s) {
        return s.learnGroupIndex == stage && s.language == language && s.layoutId == key.layout;
    });
    // Share of correct keystrokes and keystrokes, per character typed.
    auto [heat, counts] = ProfileLoader::letterStats(stageSessions);
    // Added before the maps are stored, so cached results already include the Shift entry.
    addShiftEntry(heat, counts, key.layout);
    stageHeatDataCache_.insert(key, heat);
    stageSampleCountsCache_.insert(key, counts);
}

QMap<QString, double> LearnProgressTabViewModel::stageHeatData(qint64 stage, const QString& language,
                                                               const std::optional<QString>& layout)
{
    computeStageHeat(stage, language, layout);
    // Resolves to the same key that computeStageHeat has just filled or found.
    return stageHeatDataCache_.value({stage, language, resolveLayout(language, layout)});
}

QMap<QString, qint64> LearnProgressTabViewModel::stageSampleCounts(qint64 stage, const QString& language,
                                                                   const std::optional<QString>& layout)
{
    computeStageHeat(stage, language, layout);
    return stageSampleCountsCache_.value({stage, language, resolveLayout(language, layout)});
}

// Accuracy and keystroke totals over the whole track, taken from the stored learn progress rather
// than from the filtered sessions that stage heat uses.
LearnProgressTabViewModel::LifetimeAccuracy
LearnProgressTabViewModel::lifetimeAccuracy(const QString& language, const std::optional<QString>& layout)
{
    const QString resolved = resolveLayout(language, layout);
    const QString key = trackKey(language, resolved);
    const auto cached = lifetimeAccuracyCache_.constFind(key);
    if (cached != lifetimeAccuracyCache_.cend())
        return *cached;
    LifetimeAccuracy result;
    // Without learn progress both maps start empty, and that result is cached too, until the
    // caches are invalidated.
    if (learnProgress_) {
        const QMap<QString, LetterMastery> letters = learnProgress_->trackProgress(language, resolved).letterStats;
        for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
            const LetterMastery& m = it.value();
            // A character never typed stays absent instead of showing as 0 accuracy, and the
            // division below never meets a zero total.
            if (m.total <= 0)
                continue;
            // The result is a share, not a percentage: 45 correct of 50 gives 0.9.
            result.accuracy.insert(it.key(),
                                   static_cast<double>(m.correct) / static_cast<double>(m.total) * 100.0 / 100.0);
            result.counts.insert(it.key(), m.total);
        }
    }
    addShiftEntry(result.accuracy, result.counts, resolved);
    lifetimeAccuracyCache_.insert(key, result);
    return result;
}

// Counts how often each letter was drilled, over the filtered learn sessions of one language and
// layout, whatever their stage. A letter listed once in each of three sessions gets 3; a letter
// never drilled has no entry.
QMap<QString, qint64> LearnProgressTabViewModel::lifetimeDrillCounts(const QString& language,
                                                                     const std::optional<QString>& layout)
{
    const QString resolved = resolveLayout(language, layout);
    const QString key = trackKey(language, resolved);
    const auto cached = lifetimeDrillCountsCache_.constFind(key);
    if (cached != lifetimeDrillCountsCache_.cend())
        return *cached;
    QMap<QString, qint64> counts;
    for (const SessionStore::StatsSession& s : std::as_const(filteredLearnSessions_)) {
        if (s.language != language || s.layoutId != resolved)
            continue;
        for (const QString& letter : s.drilledLetters)
            ++counts[letter];
    }
    lifetimeDrillCountsCache_.insert(key, counts);
    return counts;
}

// Depends on the stage and language alone, so no layout is resolved here.
QSet<QString> LearnProgressTabViewModel::stageFocusKeys(qint64 stage, const QString& language)
{
    const StageFocusKeysKey key{stage, language};
    const auto cached = stageFocusKeysCache_.constFind(key);
    if (cached != stageFocusKeysCache_.cend())
        return *cached;
    const QSet<QString> keys = Curriculum::stageCharacters(stage, language);
    stageFocusKeysCache_.insert(key, keys);
    return keys;
}

QSet<QString> LearnProgressTabViewModel::shiftRequiredCharacters(const KeyboardLayoutDefinition& definition)
{
    // Keyed by the shape as well: ANSI and ISO print different keys.
    const std::pair<QString, PhysicalLayout> key{definition.id(), definition.physicalLayout()};
    const auto cached = shiftRequiredCache_.constFind(key);
    if (cached != shiftRequiredCache_.cend())
        return *cached;
    const QSet<QString> shifted = shiftOnlyCharacters(definition);
    // This set outlives invalidateStageHeatCaches, so an id and shape must keep meaning the same
    // keys for as long as the view model lives.
    shiftRequiredCache_.insert(key, shifted);
    return shifted;
}

// Changes both maps in place, so callers run it before they cache them. Without a layout provider
// the maps stay as they are.
void LearnProgressTabViewModel::addShiftEntry(QMap<QString, double>& values, QMap<QString, qint64>& counts,
                                              const QString& layoutId)
{
    if (!layoutProvider_)
        return;
    addShiftHeatEntry(values, counts,
                      shiftRequiredCharacters(layoutProvider_->layoutDefinition(layoutId, physicalLayout_)));
}

// Picks the keyboard to draw for a stage: the one last used for it, else the layout filter's, else
// the current definition. With skipSessionLayout the search starts at the filter, and without a
// provider only the current definition is left.
std::optional<KeyboardLayoutDefinition>
LearnProgressTabViewModel::stageLayoutDefinition(qint64 stage, bool skipSessionLayout,
                                                 const std::optional<QString>& language)
{
    if (!layoutProvider_)
        return layoutDefinition_;
    if (!skipSessionLayout) {
        // All learn sessions, newest first: the stage's last keyboard.
        for (const SessionStore::StatsSession& s : std::as_const(learnSessions_)) {
            // The rows run newest first, so the first match is the latest session. No language
            // given means a session in any language matches.
            if (s.learnGroupIndex == stage && (!language || s.language == *language))
                return layoutProvider_->layoutDefinition(s.layoutId, physicalLayout_);
        }
    }
    if (learnLayoutFilter_)
        return layoutProvider_->layoutDefinition(*learnLayoutFilter_, physicalLayout_);
    return layoutDefinition_;
}

LearnStageHeatBundle LearnProgressTabViewModel::stageHeatBundle(qint64 stage, const QString& language,
                                                                const std::optional<QString>& layout)
{
    const QString resolved = resolveLayout(language, layout);
    // Stage 3 of "en" on "us" gives "3|en|us".
    const QString key = QString::number(stage) + QLatin1Char('|') + trackKey(language, resolved);
    const auto cached = stageHeatBundleCache_.constFind(key);
    if (cached != stageHeatBundleCache_.cend())
        return *cached;
    const LifetimeAccuracy lifetime = lifetimeAccuracy(language, resolved);
    // Braced initialisers run left to right: stageHeatData computes both stage maps, and
    // stageSampleCounts then finds its own in the cache. Passing the resolved layout keeps all
    // four maps on one keyboard.
    LearnStageHeatBundle bundle{stageHeatData(stage, language, resolved), stageSampleCounts(stage, language, resolved),
                                lifetime.accuracy, lifetime.counts};
    stageHeatBundleCache_.insert(key, bundle);
    return bundle;
}

}  // namespace tavlo
