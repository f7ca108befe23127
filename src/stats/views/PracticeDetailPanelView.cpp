/*
 * Lays out the detail panel for the selected word set and keeps it up to date. The constructor
 * builds the children, apart from the heatmap, then connects the signals and calls refresh(). From
 * then on each signal leads to a refresh method that reads the current state from the models or
 * the store and writes it into the existing children. refreshHeatmap() creates the heatmap when a
 * layout is first available and reuses it afterwards. Signals carry no data into the panel, so
 * their order does not matter.
 */
#include "stats/views/PracticeDetailPanelView.h"

#include "customtext/CustomTextStore.h"
#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "kit/ThemePalette.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/PracticeDetailValues.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/KeyboardHeatmapView.h"
#include "stats/views/PracticeReadingProgressCard.h"
#include "stats/views/PracticeTopTypoKeysView.h"
#include "stats/views/StatsCardFill.h"
#include "stats/views/StatsFigureCell.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace tavlo {
namespace {

constexpr int kMissingLayoutPadding = 24;
constexpr int kPanelHeaderLeading = 4;
constexpr int kPanelCardSpacing = 6;
constexpr int kSnapshotTileSpacing = 8;
constexpr int kTypoHeaderAbove = 6;
constexpr int kTypoHeaderBelow = 2;

// The one line shown in place of the heatmap without a layout; looked up
// and coloured at each paint.
class MissingLayoutLine final : public QWidget {
public:
    using QWidget::QWidget;

    static QString text()
    {
        return localized(QStringLiteral("profile.practice.heatmap.missingLayout"),
                         QStringLiteral("Select a keyboard layout to see the heatmap."));
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(UiFont::system(12));
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }
    // A minimum width of zero lets the panel become narrower than the sentence, which paintEvent()
    // then shortens with an ellipsis. The height stays fixed at one line.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(UiFont::system(12));
        painter.setPen(kit::colors().dashboardLabelDim);
        // Measures with the painter's own font, set above, so the shortened text is fitted to the
        // font that draws it.
        painter.drawText(rect(), Qt::AlignCenter,
                         QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, width()));
    }
};

// The aggregates keep their letters in ordered maps, while the heatmap is given hashes. The order
// is lost here, and reserving the size first avoids rehashing during the copy.
QHash<QString, double> practiceHeatHash(const QMap<QString, double>& map)
{
    QHash<QString, double> hash;
    hash.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

QHash<QString, qint64> practiceCountHash(const QMap<QString, qint64>& map)
{
    QHash<QString, qint64> hash;
    hash.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

// Returns a row without a parent: the caller has to add it to a layout, whose widget then owns it.
// The title and the optional trailing widget become children of the row when they join its layout,
// so they may be created without a parent too.
QWidget* panelHeaderRow(int height, QWidget* title, QWidget* trailing)
{
    auto* row = new QWidget;
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kPanelHeaderLeading, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// The colour and texts are fixed at the time of the call. Content built from this does not follow
// the theme or the language by itself and has to be built again when either changes.
CardInfoContent::Variant typoKeysVariant(QString label, QString description)
{
    return {std::move(label), kit::withAlpha(kit::colors().textUntyped, 0.85), std::move(description), std::nullopt};
}

}  // namespace

PracticeDetailPanelView::PracticeDetailPanelView(ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight,
                                                 int headerHeight, QColor accent, CustomTextStore* store,
                                                 QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      speedUnit_(speedUnit),
      cardHeight_(cardHeight),
      headerHeight_(headerHeight),
      accent_(accent),
      store_(store ? *store : CustomTextStore::shared())
{
    kit::ensureInstalled();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnSpacing);

    // This card and the heatmap card share one place in the column; refreshHeatmap() shows exactly
    // one of them.
    missingLayout_ = new StatsCardFill(12, this);
    auto* missing = new QHBoxLayout(missingLayout_);
    missing->setContentsMargins(0, kMissingLayoutPadding, 0, kMissingLayoutPadding);
    missing->addWidget(new MissingLayoutLine(missingLayout_));
    column->addWidget(missingLayout_);

    heatmapCard_ = new StatsCardFill(12, this);
    // The layout stays empty until refreshHeatmap() has a keyboard layout to build the heatmap
    // from.
    auto* heat = new QVBoxLayout(heatmapCard_);
    heat->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heatmapCard_);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(kColumnSpacing);

    snapshot_ = new QWidget(this);
    snapshot_->setFixedWidth(kSnapshotWidth);
    auto* snapshotColumn = new QVBoxLayout(snapshot_);
    snapshotColumn->setContentsMargins(0, 0, 0, 0);
    snapshotColumn->setSpacing(kPanelCardSpacing);
    snapshotColumn->addWidget(panelHeaderRow(
        headerHeight_, new StatsHeaderText(LocalizedKey{"profile.practice.snapshot.header", "SNAPSHOT"}, 1.0),
        nullptr));
    auto* grid = new QWidget(snapshot_);
    // The tiles divide this fixed area evenly. With a width of 220 and a gap of 8, each tile gets
    // (220 - 8) / 2 = 106.
    grid->setFixedSize(kSnapshotWidth, cardHeight_);
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kSnapshotTileSpacing);
    // Sets the places on screen: best speed and sessions above, average accuracy and time
    // practiced below. The cells are stored by their enum value, so tiles can be moved here
    // without touching refreshSnapshot(), but each of the four must appear, as that method uses
    // them without a null check.
    for (const auto& pair : {std::array{bestSpeed, sessions}, std::array{averageAccuracy, timePracticed}}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(kSnapshotTileSpacing);
        for (const Cell c : pair) {
            cells_[c] = new StatsFigureCell(c == bestSpeed ? std::optional<QColor>(accent_) : std::nullopt, grid);
            row->addWidget(cells_[c], 1);
        }
        rows->addLayout(row, 1);
    }
    snapshotColumn->addWidget(grid);
    cards->addWidget(snapshot_, 0, Qt::AlignTop);

    auto* typo = new QWidget(this);
    auto* typoColumn = new QVBoxLayout(typo);
    typoColumn->setContentsMargins(0, 0, 0, 0);
    typoColumn->setSpacing(kPanelCardSpacing);
    // Created without a parent; the header row takes it over below. The pointer is kept so that
    // the information can be replaced later.
    typoInfo_ = new CardInfoButton(topTypoKeysInfo(), true);
    typoColumn->addWidget(panelHeaderRow(
        headerHeight_,
        new StatsHeaderText(LocalizedKey{"profile.practice.topTypoKeys.header", "TOP 10 TYPO KEYS"}, 1.0), typoInfo_));
    typoCard_ = new StatsCardFill(12, typo);
    typoCard_->setFixedHeight(cardHeight_);
    auto* typoCard = new QVBoxLayout(typoCard_);
    typoCard->setContentsMargins(0, kTypoHeaderAbove, 0, 0);
    typoCard->setSpacing(kTypoHeaderBelow);
    typoCard->addWidget(PracticeTopTypoKeysView::columnHeader(typoCard_));
    typoScroll_ = new QScrollArea(typoCard_);
    typoScroll_->setFrameShape(QFrame::NoFrame);
    // Makes the list follow the width of the viewport, which matters because the horizontal scroll
    // bar is switched off.
    typoScroll_->setWidgetResizable(true);
    typoScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    typoScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    kit::followTheme(typoScroll_->verticalScrollBar());
    // The viewport would otherwise paint its own background over the card's fill.
    typoScroll_->viewport()->setAutoFillBackground(false);
    typoKeys_ = new PracticeTopTypoKeysView(viewModel_.practice().selectedWordSetAggregate().topTypoKeys);
    typoScroll_->setWidget(typoKeys_);
    // After setWidget, which turns the content's own fill on: the card shows through.
    typoKeys_->setAutoFillBackground(false);
    typoScroll_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    typoCard->addWidget(typoScroll_, 1);
    typoColumn->addWidget(typoCard_);
    // The snapshot column has a fixed width, so this stretch gives the remaining width to the typo
    // keys.
    cards->addWidget(typo, 1, Qt::AlignTop);
    column->addLayout(cards);

    readingCard_ = new PracticeReadingProgressCard(accent_, this);
    column->addWidget(readingCard_);
    // Takes up the spare height, so the cards stay at the top and do not spread out when the
    // reading card is hidden.
    column->addStretch(1);

    PracticeStatsTabViewModel& practice = viewModel_.practice();
    // A single change may emit more than one of these signals, and refresh() then runs for each.
    // Every run reads the whole state again, so the last one leaves the panel current.
    for (auto signal : {&PracticeStatsTabViewModel::selectedWordSetIdChanged,
                        &PracticeStatsTabViewModel::selectedWordSetAggregateChanged,
                        &PracticeStatsTabViewModel::allPracticeAggregateChanged})
        connect(&practice, signal, this, &PracticeDetailPanelView::refresh);
    // The layout affects the heatmap alone, and the store's entries the reading card alone, so
    // these two connections skip the rest of the work.
    connect(&viewModel_, &ProfileViewModel::layoutDefinitionChanged, this, &PracticeDetailPanelView::refreshHeatmap);
    connect(&store_, &CustomTextStore::entriesChanged, this, &PracticeDetailPanelView::refreshReading);
    // The information card holds a colour taken from the palette when it was built, so a new theme
    // needs new content. Passing the panel as context ends the connection when the panel is
    // destroyed, which protects the captured pointer.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            [this] { typoInfo_->setInfo(topTypoKeysInfo()); });
    // A new language reaches the information card through new content, and the tile labels, the
    // accessible name and the reading progress through refresh(), which looks them up again.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this, [this] {
        typoInfo_->setInfo(topTypoKeysInfo());
        refresh();
    });
    // Has to come last: the refresh methods use the tiles, the typo list and the reading card
    // without checking that they exist.
    refresh();
}

CardInfoContent PracticeDetailPanelView::topTypoKeysInfo()
{
    CardInfoContent info;
    info.title = localized(QStringLiteral("profile.info.topTypoKeys.title"), QStringLiteral("Top 10 Typo Keys"));
    info.description = localized(
        QStringLiteral("profile.info.topTypoKeys.description"),
        QStringLiteral("Your ten weakest keys in the selected word set, sorted by accuracy from worst to best. When "
                       "two keys tie, the one with more typos comes first."));
    info.variants = {
        typoKeysVariant(
            localized(QStringLiteral("profile.info.topTypoKeys.variant.typed.label"), QStringLiteral("TYPED")),
            localized(QStringLiteral("profile.info.topTypoKeys.variant.typed.description"),
                      QStringLiteral("how many times you pressed this key"))),
        typoKeysVariant(
            localized(QStringLiteral("profile.info.topTypoKeys.variant.accuracy.label"), QStringLiteral("ACCURACY")),
            localized(QStringLiteral("profile.info.topTypoKeys.variant.accuracy.description"),
                      QStringLiteral("how often you’ve hit this key correctly within the word set, all-time"))),
        typoKeysVariant(
            localized(QStringLiteral("profile.info.topTypoKeys.variant.typos.label"), QStringLiteral("TYPOS")),
            localized(QStringLiteral("profile.info.topTypoKeys.variant.typos.description"),
                      QStringLiteral("number of typos recorded on this key"))),
    };
    return info;
}

void PracticeDetailPanelView::refresh()
{
    refreshHeatmap();
    refreshSnapshot();
    refreshReading();
}

void PracticeDetailPanelView::refreshHeatmap()
{
    const OptionalLayoutDefinition& layout = viewModel_.layoutDefinition();
    missingLayout_->setVisible(!layout.has_value());
    heatmapCard_->setVisible(layout.has_value());
    // An existing heatmap keeps its old data while hidden. The next call with a layout replaces
    // all of it.
    if (!layout)
        return;

    const PracticeStatsTabViewModel& practice = viewModel_.practice();
    // Which characters need shift depends on the layout, so the set is worked out on each refresh.
    // The same set goes into both accuracy maps, which keeps the selection and the comparison
    // alike; the sample counts are passed on without a shift entry.
    const QSet<QString> shifted = viewModel_.learn().shiftRequiredCharacters(*layout);
    const PracticeWordSetAggregate selected = practice.selectedWordSetAggregate();
    // The comparison follows the selection itself: a selection without an
    // aggregate shows the all-practice figures twice.
    const bool compare = practice.selectedWordSetId().has_value();
    // Left empty without a selection. Handing the empty values to the heatmap further down removes
    // the comparison of an earlier selection.
    std::optional<QHash<QString, double>> globalHeat;
    std::optional<QHash<QString, qint64>> globalCounts;
    if (compare) {
        const PracticeWordSetAggregate all = practice.allPracticeAggregate();
        globalHeat = practiceHeatHash(withShiftEntry(all.accuracyByLetter, shifted));
        globalCounts = practiceCountHash(all.sampleCountsByLetter);
    }
    QHash<QString, double> heat = practiceHeatHash(withShiftEntry(selected.accuracyByLetter, shifted));
    QHash<QString, qint64> counts = practiceCountHash(selected.sampleCountsByLetter);

    // The heatmap's constructor takes a layout, so it cannot be made before one exists. It
    // receives the data directly, which is why this branch returns before the setters.
    if (!heatmap_) {
        heatmap_ = new KeyboardHeatmapView(*layout, std::move(heat), std::move(globalHeat), std::move(counts),
                                           std::move(globalCounts), HeatmapMode::accuracy, {}, heatmapCard_);
        heatmapCard_->layout()->addWidget(heatmap_);
        // Shown explicitly, as the card may already be on screen when the first layout arrives.
        heatmap_->show();
        return;
    }
    // Together these calls replace everything the constructor was given except the mode and the
    // empty argument after it, so nothing of the former selection or layout remains.
    heatmap_->setKeyboardLayout(*layout);
    heatmap_->setHeatData(std::move(heat));
    heatmap_->setGlobalHeatData(std::move(globalHeat));
    heatmap_->setSampleCounts(std::move(counts));
    heatmap_->setGlobalSampleCounts(std::move(globalCounts));
}

void PracticeDetailPanelView::refreshSnapshot()
{
    // Read once, so the tiles, the typo list and the accessible name all describe the same
    // aggregate.
    const PracticeWordSetAggregate selected = viewModel_.practice().selectedWordSetAggregate();
    const SnapshotValues values = snapshotValues(selected, speedUnit_);
    cells_[bestSpeed]->setValue(values.bestSpeed);
    // This label comes with the computed values, while the other three are looked up here. All are
    // set on every refresh, which is how a change of language reaches them.
    cells_[bestSpeed]->setLabel(values.bestSpeedLabel);
    cells_[sessions]->setValue(values.sessions);
    cells_[sessions]->setLabel(
        localized(QStringLiteral("profile.snapshot.sessions.label"), QStringLiteral("SESSIONS")));
    cells_[averageAccuracy]->setValue(values.averageAccuracy);
    cells_[averageAccuracy]->setLabel(
        localized(QStringLiteral("profile.snapshot.avgAccuracy.label"), QStringLiteral("AVG ACCURACY")));
    cells_[timePracticed]->setValue(values.timePracticed);
    cells_[timePracticed]->setLabel(
        localized(QStringLiteral("profile.snapshot.timePracticed.label"), QStringLiteral("TIME PRACTICED")));
    typoKeys_->setEntries(selected.topTypoKeys);
    // With the fallback format, a set displayed as "Animals" is announced as "Animals snapshot".
    snapshot_->setAccessibleName(localizedFormat(QStringLiteral("profile.a11y.snapshot"), QStringLiteral("%@ snapshot"),
                                                 {selected.displayName}));
}

void PracticeDetailPanelView::refreshReading()
{
    const std::optional<QString>& id = viewModel_.practice().selectedWordSetId();
    std::optional<CustomText> text;
    // Only ids with this prefix are looked up in the store. No selection, an id without the prefix
    // and a custom id with no entry in the store all leave the text empty, which hides the card.
    if (id && id->startsWith(QLatin1String("custom_")))
        text = store_.entry(*id);
    readingCard_->setVisible(text.has_value());
    // A hidden card keeps its last progress; it is set anew whenever the card is shown from here.
    if (text) {
        readingCard_->setProgress(
            readingProgress(text->wordCount, text->cursorIndex, LocalizationManager::shared().currentLocale()));
    }
}

}  // namespace tavlo
