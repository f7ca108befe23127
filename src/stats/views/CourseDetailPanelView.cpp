/*
 * Shows one stage of the Learn course, or a prompt when there is none to show, by feeding one
 * fixed set of child widgets from the view model. The constructor builds both pages once; after
 * that the model's change signals and the stage and language setters all end in refresh, which
 * picks the page, hands the stage to the children and reads the rest anew from the model. The
 * heatmap alone is made later, since it needs a keyboard layout to start with. A speed unit change
 * skips refresh and goes straight to the two cards that take a unit.
 */
#include "stats/views/CourseDetailPanelView.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "kit/ThemePalette.h"
#include "kit/UiFont.h"
#include "model/Curriculum.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/CourseDetailRules.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/FinalTestSummaryCard.h"
#include "stats/views/KeyboardHeatmapView.h"
#include "stats/views/StageDetailView.h"
#include "stats/views/StageProgressBlockView.h"
#include "stats/views/StatsCardFill.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <limits>

namespace tavlo {
namespace {

// "Select a stage to view details", centred in the whole panel.
class StagePromptPage final : public QWidget {
public:
    using QWidget::QWidget;

    // Looked up at each paint rather than stored, so the page holds no wording that could go
    // stale.
    static QString text()
    {
        return localized(QStringLiteral("profile.course.selectStagePrompt"),
                         QStringLiteral("Select a stage to view details"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(UiFont::system(13));
        painter.setPen(kit::colors().dashboardLabelDim);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The model's bundle holds ordered maps and the heatmap takes hashes, so the entries are copied
// over key by key. Serves both the stage's heat and the lifetime accuracy.
QHash<QString, double> stageHeatHash(const QMap<QString, double>& map)
{
    QHash<QString, double> hash;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

// The same copy for sample counts, which stay qint64 and never pass through double.
QHash<QString, qint64> stageCountHash(const QMap<QString, qint64>& map)
{
    QHash<QString, qint64> hash;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

// The colour is read from the palette at the time of the call and stored as a value, so a variant
// made under one theme keeps that theme's colour until the info is built again.
CardInfoContent::Variant masteryVariant(QString label, QString description)
{
    return {std::move(label), kit::withAlpha(kit::colors().textUntyped, 0.85), std::move(description), std::nullopt};
}

}  // namespace

// Builds the widget tree before connecting anything, since refresh reaches into the children. The
// signals report only later changes, so the closing refresh call is what fills the panel the first
// time.
CourseDetailPanelView::CourseDetailPanelView(ProfileViewModel& viewModel, std::optional<qint64> selectedStage,
                                             QString filteredLanguage, SpeedUnit speedUnit, int cardHeight,
                                             int headerHeight, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      stage_(selectedStage),
      language_(std::move(filteredLanguage)),
      speedUnit_(speedUnit)
{
    kit::ensureInstalled();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    prompt_ = new StagePromptPage;
    pages_->addWidget(prompt_);

    detail_ = new QWidget;
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    heatmapCard_ = new StatsCardFill(12, detail_);
    auto* heat = new QVBoxLayout(heatmapCard_);
    heat->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heatmapCard_);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    mastery_ = new QWidget(detail_);
    auto* masteryColumn = new QVBoxLayout(mastery_);
    masteryColumn->setContentsMargins(0, 0, 0, 0);
    masteryColumn->setSpacing(6);
    auto* header = new QWidget(mastery_);
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 0);
    headerRow->setSpacing(4);
    headerRow->addWidget(
        new StatsHeaderText(LocalizedKey{"profile.course.letterMastery.header", "LETTER MASTERY"}, 1.0, header), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    masteryInfo_ = new CardInfoButton(letterMasteryInfo(), true, nullptr, header);
    headerRow->addWidget(masteryInfo_, 0, Qt::AlignVCenter);
    masteryColumn->addWidget(header);
    auto* masteryCard = new StatsCardFill(12, mastery_);
    masteryCard->setMinimumHeight(cardHeight);
    auto* masteryStack = new QVBoxLayout(masteryCard);
    masteryStack->setContentsMargins(0, 6, 0, 0);
    masteryStack->setSpacing(2);
    // The header sits outside the scroll area, so it stays in place while the rows scroll beneath
    // it.
    masteryHeader_ = StageDetailView::columnHeader(masteryCard);
    masteryStack->addWidget(masteryHeader_);
    masteryScroll_ = new QScrollArea(masteryCard);
    masteryScroll_->setFrameShape(QFrame::NoFrame);
    // The table follows the viewport's width, so the horizontal bar can stay off.
    masteryScroll_->setWidgetResizable(true);
    masteryScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    masteryScroll_->viewport()->setAutoFillBackground(false);
    // Starts on empty inputs; refresh sets the real ones whenever a letter stage is shown.
    table_ = new StageDetailView(LetterMasteryInputs{});
    masteryScroll_->setWidget(table_);
    // setWidget turns the fill on; the rows lie on the card.
    table_->setAutoFillBackground(false);
    masteryScroll_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A shown scroll bar takes width from the rows; the header gives up the
    // same width so that its columns stay over theirs.
    masteryScroll_->verticalScrollBar()->installEventFilter(this);
    kit::followTheme(masteryScroll_->verticalScrollBar());
    masteryStack->addWidget(masteryScroll_, 1);
    masteryColumn->addWidget(masteryCard, 1);
    cards->addWidget(mastery_, 1);

    // This card and the mastery column have equal stretch, but refresh shows only one of them at a
    // time. A box layout gives a hidden widget no room, so the visible one takes all the width the
    // progress block leaves.
    finalCard_ = new FinalTestSummaryCard(viewModel_, speedUnit_, cardHeight, headerHeight, detail_);
    cards->addWidget(finalCard_, 1);
    // The 0 only fills the argument when no stage is chosen; refresh hands over the real stage in
    // the same call that brings up the detail page.
    block_ = new StageProgressBlockView(stage_.value_or(0), viewModel_, speedUnit_, cardHeight, headerHeight, detail_);
    cards->addWidget(block_, 0);
    column->addLayout(cards, 1);
    pages_->addWidget(detail_);

    LearnProgressTabViewModel& learn = viewModel_.learn();
    // One slot serves all four signals because refresh reads everything again and does not ask
    // what changed.
    connect(&viewModel_, &ProfileViewModel::learnProgressChanged, this, &CourseDetailPanelView::refresh);
    connect(&viewModel_, &ProfileViewModel::layoutDefinitionChanged, this, &CourseDetailPanelView::refresh);
    connect(&learn, &LearnProgressTabViewModel::learnLayoutFilterChanged, this, &CourseDetailPanelView::refresh);
    connect(&learn, &LearnProgressTabViewModel::filteredLearnStageStatsChanged, this, &CourseDetailPanelView::refresh);
    // The info holds finished strings and colours, so it is built again when the theme changes
    // and, below, when the localization does.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            [this] { masteryInfo_->setInfo(letterMasteryInfo()); });
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            [this] { masteryInfo_->setInfo(letterMasteryInfo()); });
    refresh();
}

CardInfoContent CourseDetailPanelView::letterMasteryInfo()
{
    CardInfoContent info;
    info.title = localized(QStringLiteral("profile.info.letterMastery.title"), QStringLiteral("Letter Mastery"));
    info.description =
        localized(QStringLiteral("profile.info.letterMastery.description"),
                  QStringLiteral("How well you type each key, gathered across all your Learn sessions."));
    info.variants = {
        masteryVariant(
            localized(QStringLiteral("profile.info.letterMastery.variant.accuracy.label"), QStringLiteral("ACCURACY")),
            localized(QStringLiteral("profile.info.letterMastery.variant.accuracy.description"),
                      QStringLiteral("how often you’ve hit this key correctly, all-time"))),
        masteryVariant(
            localized(QStringLiteral("profile.info.letterMastery.variant.speed.label"), QStringLiteral("SPEED")),
            localized(QStringLiteral("profile.info.letterMastery.variant.speed.description"),
                      QStringLiteral("average time between keystrokes, in milliseconds"))),
        masteryVariant(
            localized(QStringLiteral("profile.info.letterMastery.variant.typed.label"), QStringLiteral("TYPED")),
            localized(QStringLiteral("profile.info.letterMastery.variant.typed.description"),
                      QStringLiteral("how many times you’ve pressed this key"))),
        masteryVariant(
            localized(QStringLiteral("profile.info.letterMastery.variant.drills.label"), QStringLiteral("DRILLS")),
            localized(QStringLiteral("profile.info.letterMastery.variant.drills.description"),
                      QStringLiteral("Smart Drill sessions that targeted this key"))),
    };
    return info;
}

// An equal value returns early, so repeated calls cost no new read of the model. An empty stage
// leads to the prompt page.
void CourseDetailPanelView::setSelectedStage(std::optional<qint64> stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    refresh();
}

// The language decides how many letter groups there are, so a change can move the panel between
// prompt and detail page while the stage stays the same.
void CourseDetailPanelView::setFilteredLanguage(const QString& language)
{
    if (language == language_)
        return;
    language_ = language;
    refresh();
}

// No refresh is needed, as neither the heatmap nor the letter table is given a unit. The final
// test card is updated even while hidden, so it has the right unit when it comes back.
void CourseDetailPanelView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    finalCard_->setSpeedUnit(unit);
    block_->setSpeedUnit(unit);
}

bool CourseDetailPanelView::showsPrompt() const
{
    return pages_->currentWidget() == prompt_;
}

void CourseDetailPanelView::refresh()
{
    // An empty stage has to come back as prompt here, because stage_ is dereferenced below without
    // a further check.
    const CourseDetailContent content = courseDetailContent(stage_, Curriculum::letterGroups(language_).size());
    if (content == CourseDetailContent::prompt) {
        pages_->setCurrentWidget(prompt_);
        return;
    }
    const qint64 stage = *stage_;
    pages_->setCurrentWidget(detail_);
    refreshHeatmap(stage);
    const bool finalTest = content == CourseDetailContent::finalTest;
    mastery_->setVisible(!finalTest);
    finalCard_->setVisible(finalTest);
    block_->setStageIndex(stage);
    // The letter table is fed only while it is in use; during the final test it keeps its last
    // inputs, and the next letter stage replaces them whole.
    if (!finalTest)
        table_->setInputs(letterMasteryInputs(stage));
}

// Gathers a fresh set of inputs on each call. The layout is the learn filter's choice when one is
// set, else the default of the language.
LetterMasteryInputs CourseDetailPanelView::letterMasteryInputs(qint64 stage)
{
    LearnProgressTabViewModel& learn = viewModel_.learn();
    LetterMasteryInputs inputs;
    inputs.stageIndex = stage;
    inputs.learnProgress = viewModel_.learnProgress();
    inputs.language = language_;
    inputs.layoutId = learn.learnLayoutFilter().value_or(Curriculum::defaultLayoutId(language_));
    // Stage 10 leaves overrideLetters as it was made; stage 11 and those above fill it from
    // phaseCharacters.
    if (stage >= 11)
        inputs.overrideLetters = phaseCharacters(stage, language_);
    // The language alone picks the track's layout here too.
    inputs.drillCountsByLetter = learn.lifetimeDrillCounts(language_);
    return inputs;
}

// Needs masteryHeader_ to exist, which holds because the constructor makes the header before it
// installs the filter. The event goes on to the base class and is not consumed, so the scroll bar
// still handles it.
bool CourseDetailPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == masteryScroll_->verticalScrollBar()
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize))
        alignHeaderWithTable();
    return QWidget::eventFilter(watched, event);
}

// isVisibleTo asks whether the bar would show if the scroll area did, so the margin is right even
// while the panel itself is hidden. A shown bar 12 px wide gives a right margin of 12; a hidden
// one gives 0, which also undoes an earlier margin.
void CourseDetailPanelView::alignHeaderWithTable()
{
    const QScrollBar* bar = masteryScroll_->verticalScrollBar();
    masteryHeader_->setContentsMargins(0, 0, bar->isVisibleTo(masteryScroll_) ? bar->width() : 0, 0);
}

void CourseDetailPanelView::refreshHeatmap(qint64 stage)
{
    LearnProgressTabViewModel& learn = viewModel_.learn();
    std::optional<KeyboardLayoutDefinition> layout = learn.stageLayoutDefinition(stage, false, language_);
    if (!layout)
        layout = viewModel_.layoutDefinition();
    // With neither the stage's layout nor the window's, the card is hidden and the heatmap is left
    // alone: it may not exist yet, or it keeps its old values.
    heatmapCard_->setVisible(layout.has_value());
    if (!layout)
        return;
    // The language alone picks the track's layout for these.
    const LearnStageHeatBundle bundle = learn.stageHeatBundle(stage, language_);
    QSet<QString> focus = learn.stageFocusKeys(stage, language_);
    // The first layout found creates the heatmap; later calls update that same widget, which keeps
    // its own state.
    if (!heatmap_) {
        heatmap_ =
            new KeyboardHeatmapView(*layout, stageHeatHash(bundle.stageHeat), stageHeatHash(bundle.lifetimeAccuracy),
                                    stageCountHash(bundle.stageCounts), stageCountHash(bundle.lifetimeCounts),
                                    HeatmapMode::accuracy, std::move(focus), heatmapCard_);
        heatmapCard_->layout()->addWidget(heatmap_);
        // The card may already be on screen by now, and a child made after its parent was shown
        // does not appear with it, so it is shown here.
        heatmap_->show();
        return;
    }
    // These setters hand over the values the constructor call above takes, except the mode, which
    // is left as it is. A new input belongs in both branches, or it would go stale at the next
    // stage change.
    heatmap_->setKeyboardLayout(*layout);
    heatmap_->setHeatData(stageHeatHash(bundle.stageHeat));
    heatmap_->setGlobalHeatData(stageHeatHash(bundle.lifetimeAccuracy));
    heatmap_->setSampleCounts(stageCountHash(bundle.stageCounts));
    heatmap_->setGlobalSampleCounts(stageCountHash(bundle.lifetimeCounts));
    heatmap_->setFocusedKeys(std::move(focus));
}

}  // namespace tavlo
