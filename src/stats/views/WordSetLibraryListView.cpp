#include "stats/views/WordSetLibraryListView.h"

namespace tavlo {

WordSetLibraryListView::WordSetLibraryListView(PracticeStatsTabViewModel& viewModel, QList<WordSet> catalog,
                                               SpeedUnit speedUnit, QColor accent, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), catalog_(std::move(catalog)), speedUnit_(speedUnit), accent_(accent)
{
    setFixedHeight(0);
}

void WordSetLibraryListView::setCatalog(const QList<WordSet>& catalog)
{
    catalog_ = catalog;
}

}  // namespace tavlo
