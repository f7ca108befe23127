/*
 * Decides what the toolbar shows, as functions that depend on nothing but their arguments and
 * touch no widget. The session and picker rules turn the mode and the session flags into pairs of
 * visible and clickable. The others find the badge's name, the durations and the custom texts to
 * list. An id that starts with "custom_" means a custom text both to badgeName and to
 * offeredDurations, so the prefix must change in both together.
 */
#include "window/toolbar/ToolbarRules.h"

#include <QSet>
#include <algorithm>
#include <numeric>

namespace tavlo {

SessionLayerState sessionLayerState(AppMode mode, bool isSessionActive, bool showSessionEscHint)
{
    const bool practice = mode == AppMode::practice;
    SessionLayerState state;
    state.timeRow.visible = practice && !isSessionActive;
    state.timeRow.clickable = state.timeRow.visible;
    state.lessonSelector.visible = !practice && !showSessionEscHint;
    // This ignores the hint: during an active lesson without it, the selector stays visible but
    // lets clicks pass.
    state.lessonSelector.clickable = !practice && !isSessionActive;
    state.badge.visible = practice && isSessionActive && !showSessionEscHint;
    state.badge.clickable = false;
    state.escHint.visible = showSessionEscHint;
    state.escHint.clickable = showSessionEscHint;
    return state;
}

PickerState pickerState(AppMode mode, bool isSessionActive)
{
    PickerState state;
    state.pickers = {!isSessionActive, !isSessionActive};
    const bool content = mode == AppMode::practice && !isSessionActive;
    state.content = {content, content};
    return state;
}

std::optional<QString> badgeName(const QString& effectiveWordSetId, const TextNameLookup& textName,
                                 const QHash<QString, WordSet>& wordSetById)
{
    // A custom id that the lookup does not know still gets a try in the word set table below.
    if (effectiveWordSetId.startsWith(QLatin1String("custom_")) && textName) {
        if (std::optional<QString> name = textName(effectiveWordSetId))
            return name;
    }
    const auto set = wordSetById.constFind(effectiveWordSetId);
    if (set == wordSetById.constEnd())
        return std::nullopt;
    return set->displayName();
}

QList<int> offeredDurations(const QString& selectedWordSetId)
{
    QList<int> durations = {15, 30, 60, 120};
    if (selectedWordSetId.startsWith(QLatin1String("custom_")))
        durations.append(0);
    return durations;
}

QList<CustomText> languageCustomTexts(const QList<CustomText>& practiceSources, const QString& languageCode)
{
    QList<CustomText> texts;
    for (const CustomText& text : practiceSources)
        if (!text.languageCode || *text.languageCode == languageCode)
            texts.append(text);
    return texts;
}

QList<CustomText> visibleCustomTexts(const QList<CustomText>& practiceSources, const QString& languageCode,
                                     const QString& selectedId, bool expanded)
{
    const QList<CustomText> texts = languageCustomTexts(practiceSources, languageCode);
    if (expanded || texts.size() <= kShownTexts)
        return texts;
    // Sorting indexes instead of texts lets the library order be restored at the end. If the five
    // most recent are 6, 2, 4, 0, 5 and the selected text is 1, the 5 gives way and the rows are
    // 0, 1, 2, 4, 6.
    QList<qsizetype> ranked(texts.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    // A never-used text is the most distant past; later dates first.
    std::stable_sort(ranked.begin(), ranked.end(), [&texts](qsizetype a, qsizetype b) {
        const CustomText& x = texts[a];
        const CustomText& y = texts[b];
        if (x.lastUsedAt != y.lastUsedAt) {
            // Just one of the two is missing here, since the dates differ; the used text goes
            // first. Two unused texts compare by creation date.
            if (!x.lastUsedAt || !y.lastUsedAt)
                return x.lastUsedAt.has_value();
            return *x.lastUsedAt > *y.lastUsedAt;
        }
        return x.createdAt > y.createdAt;
    });
    ranked.resize(kShownTexts);
    const auto selected =
        std::find_if(texts.begin(), texts.end(), [&selectedId](const CustomText& t) { return t.id == selectedId; });
    // A selected text of another language is not in this list and is not forced in.
    if (selected != texts.end()) {
        const qsizetype index = selected - texts.begin();
        if (!ranked.contains(index))
            ranked.last() = index;
    }
    std::sort(ranked.begin(), ranked.end());
    QList<CustomText> shown;
    for (qsizetype index : ranked)
        shown.append(texts[index]);
    return shown;
}

}  // namespace tavlo
