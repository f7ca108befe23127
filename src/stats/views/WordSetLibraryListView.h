#pragma once

#include "model/WordSet.h"
#include "settings/SpeedUnit.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace tavlo {

class PracticeStatsTabViewModel;

// The practice tab's list of what practice draws from: All Practice, the
// `catalog` of word sets and the custom texts, each with its figures; a
// click chooses the practice model's `selectedWordSetId`. The tab hands it
// a new catalog when the word sets or the language filter change. In the
// tab's content row it stretches to the row's height. For now an empty
// widget of no height. GUI thread.
class WordSetLibraryListView : public QWidget {
    Q_OBJECT
public:
    WordSetLibraryListView(PracticeStatsTabViewModel& viewModel, QList<WordSet> catalog, SpeedUnit speedUnit,
                           QColor accent, QWidget* parent = nullptr);

    PracticeStatsTabViewModel& viewModel() const { return viewModel_; }
    const QList<WordSet>& catalog() const { return catalog_; }
    void setCatalog(const QList<WordSet>& catalog);
    SpeedUnit speedUnit() const { return speedUnit_; }
    QColor accent() const { return accent_; }

private:
    PracticeStatsTabViewModel& viewModel_;
    QList<WordSet> catalog_;
    SpeedUnit speedUnit_;
    QColor accent_;
};

}  // namespace tavlo
