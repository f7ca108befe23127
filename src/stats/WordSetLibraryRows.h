#pragma once

#include "customtext/CustomText.h"
#include "model/WordSet.h"
#include "settings/SpeedUnit.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

class CustomTextStore;
struct ThemeColors;

// What the word-set list reads of the custom-text library. The app's store
// answers through `CustomTextStoreLibrary`; tests fake it.
class CustomLibrarySource {
public:
    virtual ~CustomLibrarySource() = default;
    // The active profile's visible texts long enough to practise, in
    // library order.
    virtual QList<CustomText> practiceSources() const = 0;
    // The name of any text the index knows (deleted, other profiles).
    virtual std::optional<QString> textName(const QString& id) const = 0;
    // Starts the first load in the background; nothing once loaded.
    virtual void loadInBackground() {}
};

class CustomTextStoreLibrary final : public CustomLibrarySource {
public:
    explicit CustomTextStoreLibrary(CustomTextStore& store) : store_(store) {}
    QList<CustomText> practiceSources() const override;
    std::optional<QString> textName(const QString& id) const override;
    void loadInBackground() override;
    CustomTextStore& store() const { return store_; }

private:
    CustomTextStore& store_;
};

// A custom text of the list: a live practice source, or (dimmed) one that
// still has statistics but is no longer one.
struct CustomLibraryEntry {
    QString id;
    QString name;
    bool isDeleted = false;
    friend bool operator==(const CustomLibraryEntry&, const CustomLibraryEntry&) = default;
};

// The live sources in library order, then every "custom_" key of the
// aggregates that is not live, by name in code-point order (stable).
QList<CustomLibraryEntry> customLibraryEntries(const CustomLibrarySource& library,
                                               const WordSetAggregateMap& aggregates);

// One word-set or custom-text row as the list shows it.
struct WordSetRowModel {
    QString id;
    QString icon;
    QString title;
    std::optional<QString> hoverTitle;
    double titleOpacity = 1;
    std::optional<PracticeWordSetAggregate> aggregate;
    bool isSelected = false;
};

// "film", "book.closed", "exclamationmark.triangle" or "list.bullet".
QString wordSetIcon(const QString& variant);
// `unfiltered`: no language filter, so every language's sets are listed and
// the row names its language in its tooltip.
WordSetRowModel wordSetRow(const WordSet& set, const WordSetAggregateMap& aggregates,
                           const std::optional<QString>& selectedId, bool unfiltered);
WordSetRowModel customTextRow(const CustomLibraryEntry& entry, const WordSetAggregateMap& aggregates,
                              const std::optional<QString>& selectedId);
// The hover title and, without statistics, the locked help, as escaped rich
// text joined by a line break; empty when both are missing.
QString libraryRowTooltip(const WordSetRowModel& row);

// The figures column: best speed, a middle dot, accuracy; or "—" alone.
struct LibraryFigureTexts {
    bool missing = true;
    QString speed;
    QString accuracy;  // with "%"
    double accuracyValue = 0;
    friend bool operator==(const LibraryFigureTexts&, const LibraryFigureTexts&) = default;
};
LibraryFigureTexts libraryFigures(const std::optional<PracticeWordSetAggregate>& aggregate, SpeedUnit unit);
// All Practice: "—" while the best is under 1.
LibraryFigureTexts allPracticeFigures(qint64 bestWpm, double avgAccuracy, SpeedUnit unit);

// The colours of one row in one state.
struct LibraryRowState {
    bool allPractice = false;
    bool hasStatistics = false;  // an aggregate, or All Practice with sessions
    bool selected = false;
    bool hovered = false;
    double titleOpacity = 1;
};
struct LibraryRowColors {
    std::optional<QColor> fill;
    std::optional<QColor> outline;
    QColor marker;  // the icon, or All Practice's dot
    QColor title;
    QColor count;
    friend bool operator==(const LibraryRowColors&, const LibraryRowColors&) = default;
};
LibraryRowColors libraryRowColors(const LibraryRowState& state, const ThemeColors& colors, const QColor& accent);

}  // namespace tavlo
