#pragma once

// The toolbar's pure rules: which session layer shows and takes clicks,
// the badge's name, the offered durations and the custom texts listed.

#include "customtext/CustomText.h"
#include "model/AppMode.h"
#include "model/WordSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

// A layer is shown (else hidden, keeping its place) and takes the pointer
// (else it lets it pass).
struct LayerState {
    bool visible = false;
    bool clickable = false;
    bool operator==(const LayerState&) const = default;
};

struct SessionLayerState {
    LayerState timeRow;
    LayerState lessonSelector;
    LayerState badge;
    LayerState escHint;
    bool operator==(const SessionLayerState&) const = default;
};

SessionLayerState sessionLayerState(AppMode mode, bool isSessionActive, bool showSessionEscHint);

// The four pickers together, and the content picker on its own (only in
// practice).
struct PickerState {
    LayerState pickers;
    LayerState content;
    bool operator==(const PickerState&) const = default;
};
PickerState pickerState(AppMode mode, bool isSessionActive);

// The name of the content in force: a custom text's name from the store,
// else the loaded word set's display name; none gives no badge.
using TextNameLookup = std::function<std::optional<QString>(const QString& id)>;
std::optional<QString> badgeName(const QString& effectiveWordSetId, const TextNameLookup& textName,
                                 const QHash<QString, WordSet>& wordSetById);

// 15, 30, 60, 120, and 0 (no time limit) for a custom text.
QList<int> offeredDurations(const QString& selectedWordSetId);

// How many texts the section lists before the "more" row.
inline constexpr int kShownTexts = 5;

// The rows of the custom texts section out of the practice texts (library
// order): the language's (of `languageCode` or of none), all of them when
// expanded or five or fewer, else the five most recent, the selected text
// forced into the fifth place, in library order.
QList<CustomText> languageCustomTexts(const QList<CustomText>& practiceSources, const QString& languageCode);
QList<CustomText> visibleCustomTexts(const QList<CustomText>& practiceSources, const QString& languageCode,
                                     const QString& selectedId, bool expanded);

}  // namespace tavlo
