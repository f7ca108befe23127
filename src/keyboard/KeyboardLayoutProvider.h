#pragma once

#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "keyboard/PhysicalLayout.h"
#include "platform/Jobs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tavlo {

class InputSource;

using LogicalKeyboardLayouts = QList<LogicalKeyboardLayout>;
using LayoutDefinitionCache = QHash<QString, KeyboardLayoutDefinition>;

// Knows the logical layouts the app ships (the resource folder "Layouts",
// each layout as "<id>.json" or sealed "<id>.tvl") and turns a layout and a
// keyboard shape into the KeyboardLayoutDefinition the views draw.
//
// Created on the GUI thread (anywhere else stops the process) with the
// chosen layout, which it reads at once; loadAvailableLayouts() reads the
// whole folder in the background. Every public member belongs to the GUI
// thread. Failures are silent by design: a layout that cannot be had is
// simply not in the list, and lookups fall back to a plain keyboard.
class KeyboardLayoutProvider final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavlo::LogicalKeyboardLayouts availableLayouts READ availableLayouts NOTIFY availableLayoutsChanged)
    Q_PROPERTY(tavlo::LayoutDefinitionCache cache READ cache NOTIFY cacheChanged)
public:
    // Reads `initialLayoutId` with loadLayout(); the list holds it when it
    // loads and is empty otherwise. Registers the list's display names.
    explicit KeyboardLayoutProvider(const QString& initialLayoutId, QObject* parent = nullptr);

    // Starts reading every layout file in the background and returns. The
    // result replaces availableLayouts() as a whole (an empty or missing
    // folder empties it) and its names are registered again; a result that
    // arrives after the provider is gone is dropped. Calling it again starts
    // another load in place of one still under way.
    void loadAvailableLayouts();
    // Where loadAvailableLayouts reads; the shared pool, at the back of its
    // queue, until set.
    void setBackgroundRunner(WorkRunner runner) { jobs_.setRunner(JobRunner::of(std::move(runner))); }

    // After the full load: ordered by name in code-point order.
    const LogicalKeyboardLayouts& availableLayouts() const { return availableLayouts_; }
    // Resolved keyboards by "<id>_ansi" / "<id>_iso"; entries are only added,
    // never removed, not even when the list is replaced.
    const LayoutDefinitionCache& cache() const { return cache_; }

    // The available layouts whose language is `languageCode` and whose
    // compatiblePhysical holds the shape's raw value (both exact), in list order.
    LogicalKeyboardLayouts layoutsForLanguage(const QString& languageCode, PhysicalLayout physical) const;
    // The first available layout with exactly this id.
    std::optional<LogicalKeyboardLayout> logicalLayout(const QString& layoutId) const;
    // The cached keyboard, else the merge of the first layout with this id
    // (then cached), else fallbackDefinition() (not cached, so a later call
    // finds the layout once the full list has arrived). Never fails.
    KeyboardLayoutDefinition layoutDefinition(const QString& layoutId, PhysicalLayout physical);

    // One layout by id, synchronously: none for an id that is empty or holds
    // "/", "\\" or "..", for a missing file, and when the sealed file exists
    // but cannot be read or opened (the plain one is then not tried).
    static std::optional<LogicalKeyboardLayout> loadLayout(const QString& layoutId);
    // Every ".tvl" and ".json" file of the folder (exact-case extensions),
    // decoded in parallel; plain content above kMaxLayoutBytes, unreadable
    // and undecodable files are left out. Both forms of one layout give two
    // entries. Sorted by name, stable. Any thread.
    static LogicalKeyboardLayouts loadAllLayouts(const QString& folder);
    static constexpr qint64 kMaxLayoutBytes = 1'000'000;

    // Joins a shape with a layout: the shape's special labels, then the
    // layout's legend words (KeycapLegends::labels), then each key mapping in
    // order (a later mapping of a code wins; an absent or empty shifted shows
    // normal upper-cased, absent option labels show nothing). The id is the
    // layout's id plus "_iso" or "_ansi", the name the layout's name.
    static KeyboardLayoutDefinition makeDefinition(PhysicalLayout physical, const LogicalKeyboardLayout& layout);
    // "fallback_ansi" / "fallback_iso", named "QWERTY": the shape's rows with
    // the special labels only.
    static KeyboardLayoutDefinition fallbackDefinition(PhysicalLayout physical);

    // The logical layout a typing language starts with; "qwerty_en" for a
    // code that is no typing language.
    static QString defaultLayoutId(const QString& languageCode);

    // The shape of the desktop's keyboard, judged from its XKB model (see
    // physicalLayoutForXkb); none when the model does not tell.
    static std::optional<PhysicalLayout> detectPhysicalLayout();
    static std::optional<PhysicalLayout> detectPhysicalLayout(const InputSource& source);
    // pc102 and pc105 are ISO, pc101, pc104 and jp106 ANSI, a model ending in
    // "_iso" ISO, in "_ansi" or "_jis" ANSI (JIS is drawn as ANSI); anything
    // else none. pc105 with the layout "us" counts as ANSI: installers write
    // pc105 for every keyboard, and US keyboards are nearly always ANSI.
    static std::optional<PhysicalLayout> physicalLayoutForXkb(const QString& model, const QString& layout);

signals:
    void availableLayoutsChanged();
    void cacheChanged();

private:
    void setAvailableLayouts(LogicalKeyboardLayouts layouts);
    void registerDisplayNames() const;

    LogicalKeyboardLayouts availableLayouts_;
    LayoutDefinitionCache cache_;
    Jobs jobs_;
};

}  // namespace tavlo
