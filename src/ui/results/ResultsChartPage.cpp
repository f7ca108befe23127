/*
 * Builds a page with the results chart on top and free space below, and gives the chart its result
 * again when the speed unit changes.
 */
#include "ui/results/ResultsChartPage.h"

#include "engine/SessionCoordinator.h"
#include "ui/main/ScreenFactories.h"
#include "ui/results/ResultsChartSection.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kMaxWidth = 1000;
constexpr int kTopMargin = 40;

}  // namespace

QWidget* makeResultsChartPage(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, kTopMargin, 0, 0);
    auto* row = new QHBoxLayout;
    AppViewModel* settings = coordinator.appViewModel();
    auto* section = new ResultsChartSection(inputs.result, settings->speedUnit(), 1, page, {.tooltipHost = page});
    section->setMaximumWidth(kMaxWidth);
    row->addWidget(section);
    column->addLayout(row);
    column->addStretch(1);
    // `section` is the context object, so the connection ends with it. The result is captured by
    // value because `inputs` is a reference that need not outlive this call.
    QObject::connect(settings, &AppViewModel::speedUnitChanged, section,
                     [section, settings, result = inputs.result] { section->setResult(result, settings->speedUnit()); });
    return page;
}

}  // namespace tavlo
