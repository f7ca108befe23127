/*
 * Assembles the Learn tab: overview, chart, course list with a detail panel, and session history,
 * or an empty state when there is nothing to show. followContent decides between the two and
 * builds the sections the first time there is content; until then their pointers are null, which
 * is why the handlers test them. User choices such as the stage or chart period go into the view
 * model, and its signals bring them back to the widgets. The detail column takes its height from
 * the course list, through an event filter and a deferred measurement.
 */
#include "stats/views/LearnProgressTab.h"

#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "model/Curriculum.h"
#include "platform/Localized.h"
#include "stats/LearnCourseRules.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/CourseDetailPanelView.h"
#include "stats/views/CourseRowParts.h"
#include "stats/views/CourseStageRowView.h"
#include "stats/views/FinalTestRowView.h"
#include "stats/views/HeatmapSectionHeader.h"
#include "stats/views/LearnOverviewSectionView.h"
#include "stats/views/LearnProgressTilesColumn.h"
#include "stats/views/LearnSessionHistoryView.h"
#include "stats/views/StatsCardFill.h"
#include "stats/views/StatsTabShell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kLearnChartPaddingBelow = 8;
constexpr int kCourseSectionSpacing = 8;
constexpr int kCourseListPaddingY = 6;
// Used twice, above and below the divider.
constexpr int kCourseDividerPadding = 6;

// The 1 px rowActive line between the stages and GRADUATE.
class CourseListDivider final : public QWidget {
public:
    // Mouse events pass through the line to the card beneath it, so it does not interrupt hovering
    // over the list.
    CourseListDivider()
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kit::colors().rowActive);
    }
};

// Text, font and colours are handed over as functions rather than values, so the parts can ask for
// them again after a theme or language change.
QWidget* graduateHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(6);
    row->addWidget(new CourseRowSymbol(
        symbol("graduationcap"), 10, false, [] { return kit::colors().learnAccent; }, 0));
    row->addWidget(new CourseRowText(
        [] { return localized(QStringLiteral("profile.learn.graduate.header"), QStringLiteral("GRADUATE")); },
        [] { return UiFont::tracked(UiFont::system(10, QFont::DemiBold), 1); },
        [] { return kit::colors().textUntyped; }));
    row->addStretch(1);
    return header;
}

// Shared by the row models and the heat header's visibility, so both work from the same number of
// letter groups.
qint64 letterGroupCount(const QString& language)
{
    return Curriculum::letterGroups(language).size();
}

}  // namespace

// Connects everything first and calls followContent last. The handlers can therefore run before
// any section exists, and each checks its own widget.
LearnProgressTab::LearnProgressTab(ProfileViewModel& viewModel, SessionStore& sessionStore, OnViewSession onViewSession,
                                   SpeedUnit speedUnit, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      sessionStore_(sessionStore),
      onViewSession_(std::move(onViewSession)),
      speedUnit_(speedUnit),
      hover_(new StatsHoverState(this)),
      shell_(new StatsTabShell(
          QStringLiteral("graduationcap"),
          localized(QStringLiteral("profile.learn.empty.title"), QStringLiteral("No learn sessions yet")),
          localized(QStringLiteral("profile.learn.empty.message"),
                    QStringLiteral("Switch to Learn mode to start your journey.")),
          this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    LearnProgressTabViewModel& learn = viewModel_.learn();
    connect(shell_, &StatsTabShell::contentShown, this, &LearnProgressTab::contentCameOnScreen);
    // Progress and the session total are the two inputs of the empty-state decision, so a change
    // in either one repeats it.
    connect(&viewModel_, &ProfileViewModel::learnProgressChanged, this, &LearnProgressTab::followContent);
    connect(&learn, &LearnProgressTabViewModel::totalLearnSessionsChanged, this, &LearnProgressTab::followContent);
    for (auto signal :
         {&LearnProgressTabViewModel::filteredLearnStageStatsChanged,
          &LearnProgressTabViewModel::selectedLanguageProgressChanged,
          &LearnProgressTabViewModel::learnLanguageFilterChanged, &LearnProgressTabViewModel::finalTestStatusChanged})
        connect(&learn, signal, this, [this] {
            refreshRows();
            refreshHeatHeader();
        });
    // Sole route by which a new stage reaches the detail panel, whether the user picked it or
    // selectDefaultStageIfNone set it.
    connect(&viewModel_, &ProfileViewModel::learnSelectedStageChanged, this, [this] {
        refreshHeatHeader();
        if (detailPanel_)
            detailPanel_->setSelectedStage(viewModel_.learnSelectedStage());
    });
    // The same signal also refreshes the rows and heat header above; this handler passes the
    // language on to the panel.
    connect(&learn, &LearnProgressTabViewModel::learnLanguageFilterChanged, this, [this] {
        if (detailPanel_)
            detailPanel_->setFilteredLanguage(learnFilteredLanguage(viewModel_.learn().learnLanguageFilter()));
    });
    connect(&viewModel_, &ProfileViewModel::layoutDefinitionChanged, this, &LearnProgressTab::refreshHeatHeader);
    // The model announces its series before the entries; the section takes
    // both each time.
    const auto handOnChart = [this] {
        if (chart_)
            chart_->setEntries(viewModel_.learn().filteredLearnChartEntries(),
                               viewModel_.learn().filteredLearnChartData());
    };
    connect(&learn, &LearnProgressTabViewModel::filteredLearnChartDataChanged, this, handOnChart);
    connect(&learn, &LearnProgressTabViewModel::filteredLearnChartEntriesChanged, this, handOnChart);
    // Completes the path of a picked period: the chart reports it, the model stores it, and the
    // signal updates chart and tiles together.
    connect(&viewModel_, &ProfileViewModel::learnChartPeriodChanged, this, [this] {
        if (chart_)
            chart_->setPeriod(viewModel_.learnChartPeriod());
        if (tiles_)
            tiles_->setPeriod(viewModel_.learnChartPeriod());
    });
    // Scrolling can bring the course section into view while no stage is selected, so each move
    // checks for that.
    connect(shell_->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LearnProgressTab::courseMaybeInView);
    // Builds the sections straight away if the model already has content.
    followContent();
}

LearnProgressTab::~LearnProgressTab()
{
    // These connections lead from the model to shell_, which lives until the QWidget destructor
    // deletes its children. Cutting them here stops scroll requests while the tab is being torn
    // down.
    dropReactions();
}

void LearnProgressTab::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    // Stored before the check below, so sections that are built later start with the right unit.
    speedUnit_ = unit;
    // buildSections creates all sections in one go, so overview_ stands for the rest and the calls
    // below need no checks of their own.
    if (!overview_)
        return;
    overview_->setSpeedUnit(unit);
    chart_->setSpeedUnit(unit);
    tiles_->setSpeedUnit(unit);
    for (CourseStageRowView* row : rows_)
        row->setSpeedUnit(unit);
    finalRow_->setSpeedUnit(unit);
    history_->setSpeedUnit(unit);
    detailPanel_->setSpeedUnit(unit);
}

// Safe to call repeatedly: sections are built once and kept. If the content later becomes empty
// they stay in the shell, still updated by the model, and are shown again when content returns.
void LearnProgressTab::followContent()
{
    const bool empty =
        learnTabShowsEmptyState(viewModel_.learnProgress().has_value(), viewModel_.learn().totalLearnSessions());
    // Has to come before showContent, so that the sections exist when contentShown leads to
    // selecting a stage.
    if (!empty && !overview_)
        buildSections();
    // While the empty state shows, requests to scroll to the top are not acted on.
    if (empty)
        dropReactions();
    shell_->showContent(!empty);
}

void LearnProgressTab::buildSections()
{
    overview_ = new LearnOverviewSectionView(viewModel_, speedUnit_);
    shell_->addSection(overview_);

    // Created before the chart, which takes this column as an argument; it starts with empty
    // figures.
    tiles_ = new LearnProgressTilesColumn(ChartScopeStats{}, viewModel_.learnChartPeriod(), kBlockGap, speedUnit_);
    chart_ = new ChartProgressSectionView(viewModel_.learn().filteredLearnChartEntries(),
                                          viewModel_.learn().filteredLearnChartData(), kBlockGap, speedUnit_,
                                          viewModel_.learnChartPeriod(), kRightColumnWidth, tiles_,
                                          {&viewModel_.clock(), [vm = &viewModel_] { return vm->calendar(); }});
    // The pick goes to the model alone; the widgets change when learnChartPeriodChanged comes
    // back, so they cannot disagree with the stored period.
    connect(chart_, &ChartProgressSectionView::periodPicked, this,
            [this](ChartScopePeriod picked) { viewModel_.setLearnChartPeriod(picked); });
    // A wrapper whose bottom margin adds space below the chart without changing the gaps between
    // the other sections.
    auto* chartBlock = new QWidget;
    auto* padded = new QVBoxLayout(chartBlock);
    padded->setContentsMargins(0, 0, 0, kLearnChartPaddingBelow);
    padded->addWidget(chart_);
    shell_->addSection(chartBlock);

    course_ = buildCourseSection();
    shell_->addSection(course_);

    history_ = new LearnSessionHistoryView(viewModel_, sessionStore_, onViewSession_, speedUnit_);
    shell_->addSection(history_);
    // The final test row was created with placeholder inputs, and the heat header's visibility is
    // not yet decided; these two calls settle both.
    refreshRows();
    refreshHeatHeader();
}

// Stacks a header line on a body line. Both use the same list width and the same gap, so the heat
// header starts exactly above the detail panel.
QWidget* LearnProgressTab::buildCourseSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCourseSectionSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(kBlockGap);
    auto* title = new StatsHeaderText(LocalizedKey{"profile.learn.courseProgress.header", "COURSE PROGRESS"}, 1.0);
    title->setFixedWidth(kCourseListWidth);
    header->addWidget(title, 0, Qt::AlignTop);
    heatHeader_ = new HeatmapSectionHeader;
    header->addWidget(heatHeader_, 1, Qt::AlignTop);
    column->addLayout(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(kBlockGap);
    list_ = buildCourseList();
    body->addWidget(list_, 0, Qt::AlignTop);
    const QString language = learnFilteredLanguage(viewModel_.learn().learnLanguageFilter());
    detailPanel_ = new CourseDetailPanelView(viewModel_, viewModel_.learnSelectedStage(), language, speedUnit_,
                                             kDetailCardHeight, kDetailHeaderHeight);
    // Same widget under a second pointer: detailPanel_ receives stages, languages and units, while
    // detail_ is used for sizing.
    detail_ = detailPanel_;
    body->addWidget(detail_, 1, Qt::AlignTop);
    column->addLayout(body);
    // Installed once list_ and detail_ are both set, since a resize of the list ends in
    // takeListHeight, which uses both.
    list_->installEventFilter(this);
    return section;
}

QWidget* LearnProgressTab::buildCourseList()
{
    auto* list = new StatsCardFill(12);
    list->setFixedWidth(kCourseListWidth);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, kCourseListPaddingY, 0, kCourseListPaddingY);
    stack->setSpacing(0);
    const QString language = learnFilteredLanguage(viewModel_.learn().learnLanguageFilter());
    const auto& learn = viewModel_.learn();
    const QList<CourseStageRowModel> models = courseStageRowModels(
        language, letterGroupCount(language), learn.filteredLearnStageStats(), learn.selectedLanguageProgress());
    // The number of rows is fixed by rows_, and models.at(i) needs a model for each, so
    // courseStageRowModels must return at least that many. refreshRows relies on the same rule.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        rows_[i] = new CourseStageRowView(models.at(i), viewModel_, *hover_, speedUnit_);
        stack->addWidget(rows_[i]);
    }
    stack->addSpacing(kCourseDividerPadding);
    stack->addWidget(new CourseListDivider);
    stack->addSpacing(kCourseDividerPadding);
    stack->addWidget(graduateHeader());
    // Placeholder inputs; refreshRows supplies the real ones before buildSections ends.
    finalRow_ = new FinalTestRowView(std::nullopt, std::nullopt, FinalTestTier::none, viewModel_, *hover_, speedUnit_);
    stack->addWidget(finalRow_);
    return list;
}

void LearnProgressTab::refreshRows()
{
    // The final test row is the last one created in the list, so once it exists the stage rows do
    // too.
    if (!finalRow_)
        return;
    // Recomputes all models from the current filter and hands them to the existing rows. No
    // widgets are created or removed, so the list keeps its structure when the language changes.
    const LearnProgressTabViewModel& learn = viewModel_.learn();
    const QString language = learnFilteredLanguage(learn.learnLanguageFilter());
    const OptionalLanguageProgress progress = learn.selectedLanguageProgress();
    const LearnProgressTabViewModel::StageStatsMap stats = learn.filteredLearnStageStats();
    const QList<CourseStageRowModel> models =
        courseStageRowModels(language, letterGroupCount(language), stats, progress);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        rows_[i]->setModel(models.at(i));

    const std::optional<GraduationState> state = progress ? progress->graduation : std::nullopt;
    // The final test's figures sit in the same map as the stages, under their own index. Without
    // an entry the row gets nullopt, which keeps "no figures" apart from figures that are zero.
    const auto live = stats.constFind(FinalTestRowView::kMissionIndex);
    finalRow_->setInputs(
        state, live != stats.cend() ? std::optional(*live) : std::nullopt,
        finalTestTier(learn.finalTestStatus(), state ? std::optional(state->finalTest) : std::nullopt));
}

// Visibility depends on the selected stage, the language's letter groups and whether a layout is
// known, so a signal for any of the three leads here.
void LearnProgressTab::refreshHeatHeader()
{
    if (!heatHeader_)
        return;
    const QString language = learnFilteredLanguage(viewModel_.learn().learnLanguageFilter());
    heatHeader_->setVisible(stageHeatHeaderVisible(viewModel_.learnSelectedStage(), letterGroupCount(language),
                                                   viewModel_.layoutDefinition().has_value()));
}

// Leaves an existing choice alone, so showing the tab again does not undo what the user picked.
void LearnProgressTab::selectDefaultStageIfNone()
{
    if (viewModel_.learnSelectedStage())
        return;
    viewModel_.setLearnSelectedStage(defaultLearnStage(viewModel_.learn().selectedLanguageProgress()));
}

void LearnProgressTab::courseMaybeInView()
{
    // Once a stage is selected, later scroll moves return here without any geometry work.
    if (!course_ || viewModel_.learnSelectedStage() || !shell_->isContentShown())
        return;
    QWidget* viewport = shell_->scrollArea()->viewport();
    // The course section's rectangle in viewport coordinates, which shift as the content scrolls.
    // In a viewport 600 high, a top at 700 is out of view; scrolling 150 further puts it at 550,
    // and the rectangles intersect.
    const QRect inViewport(course_->mapTo(viewport, QPoint(0, 0)), course_->size());
    if (inViewport.intersects(viewport->rect()))
        selectDefaultStageIfNone();
}

bool LearnProgressTab::eventFilter(QObject* watched, QEvent* event)
{
    // Measured after the layout pass that resized the list, so the detail
    // column never changes inside it.
    if (watched == list_ && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &LearnProgressTab::takeListHeight);
    // The resize is observed, not consumed, so the list still handles it itself.
    return QWidget::eventFilter(watched, event);
}

// Gives the detail column the height of the list. Both are top-aligned in their row, so the list
// does not stretch when the detail column grows.
void LearnProgressTab::takeListHeight()
{
    if (!list_)
        return;
    const qreal height = list_->height();
    // Differences within the tolerance are ignored, which avoids setting the height again, and
    // another layout pass, for a negligible change.
    if (std::abs(height - listHeight_) <= kHeightTolerance)
        return;
    listHeight_ = height;
    detail_->setFixedHeight(static_cast<int>(std::round(listHeight_)));
}

void LearnProgressTab::contentCameOnScreen()
{
    // Content can come on screen many times. Dropping the old connection first keeps them from
    // piling up, which would run scrollToTop several times per request.
    dropReactions();
    reactions_ << connect(&viewModel_, &ProfileViewModel::scrollToTopRequestChanged, shell_,
                          &StatsTabShell::scrollToTop);
    // Covers the moment of showing; courseMaybeInView does the same during scrolling if the
    // selection is empty by then.
    selectDefaultStageIfNone();
}

// Cuts the stored connections by their handles, leaving the permanent ones from the constructor in
// place. The list is emptied afterwards, so a second call does nothing.
void LearnProgressTab::dropReactions()
{
    for (const QMetaObject::Connection& c : std::as_const(reactions_))
        disconnect(c);
    reactions_.clear();
}

}  // namespace tavlo
