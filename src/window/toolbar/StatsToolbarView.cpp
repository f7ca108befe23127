/*
 * Builds the statistics part of the toolbar: a bar of dropdown buttons for tab, filters, period
 * and year, and an action row with the close hint and the Export button. When the model emits
 * `changed`, both read it again, and the bar compares a Shape, the facts that decide which buttons
 * exist, to choose between new labels and new buttons. Picks travel back through the choose
 * functions, which can set off `changed`, and so a rebuild, while the click is still running.
 * Callbacks therefore hold the model and the bar in QPointers, and replaced buttons are deleted
 * later.
 */
#include "window/toolbar/StatsToolbarView.h"

#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/KeyboardHintButton.h"
#include "kit/KitStyle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "window/toolbar/StatsToolbarModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

QColor variantColor()
{
    // Read from the theme on each call, so a card built after a theme change takes the new colour.
    return kit::withAlpha(kit::colors().textUntyped, 0.85);
}

// Leaves the card's variants untouched; the callers that need a list of them fill it in
// afterwards.
CardInfoContent plainCard(QString title, QString description)
{
    CardInfoContent card;
    card.title = std::move(title);
    card.description = std::move(description);
    return card;
}

// Out of the layout and the tree at once; deleted once a click inside it
// (a pick that changed what the bar shows) has returned.
void retire(QWidget* widget)
{
    // Null is accepted because rebuild passes in buttons that the previous shape may not have had.
    if (!widget)
        return;
    widget->hide();
    // Losing its parent also takes the widget out of the parent's layout, so a new button can be
    // added in the same pass without the old one holding its place until the deferred delete.
    widget->setParent(nullptr);
    widget->deleteLater();
}

PopoverMenuItem* addRow(QVBoxLayout* stack, QWidget* panel, const QString& title, const QString& name,
                        std::function<void()> onTap)
{
    auto* row = new PopoverMenuItem(title, std::move(onTap), panel);
    row->setObjectName(name);
    // Rows start without an icon; a caller that wants one, as the tab panel does, sets it on the
    // returned row.
    row->setIcon(std::nullopt);
    stack->addWidget(row);
    return row;
}

}  // namespace

// ---- bar

StatsToolbarBar::StatsToolbarBar(StatsToolbarModel& model, const KeyboardLayoutProvider* layouts, QWidget* parent)
    : QWidget(parent), model_(&model), layouts_(layouts)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    // The two signals need different handling. A model change goes through refresh, which keeps
    // the buttons if it can. A language change leaves the Shape as it was, and relabel never
    // touches the tab button, so only a full rebuild brings its text up to date.
    connect(&model, &StatsToolbarModel::changed, this, &StatsToolbarBar::refresh);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &StatsToolbarBar::rebuild);
    rebuild();
}

StatsToolbarBar::~StatsToolbarBar() = default;

DropdownButton* StatsToolbarBar::languageButton() const
{
    // Null while the current tab has no filters, since the dropdown that owns the button exists
    // only with them.
    return language_ ? language_->button() : nullptr;
}

DropdownButton* StatsToolbarBar::layoutButton() const
{
    return layout_ ? layout_->button() : nullptr;
}

QString StatsToolbarBar::tabIcon(ProfileTab tab)
{
    switch (tab) {
    case ProfileTab::allHistory:
        return symbol("chart.xyaxis.line");
    case ProfileTab::learnProgress:
        return symbol("graduationcap");
    case ProfileTab::practiceStats:
        return symbol("figure.run");
    }
    // Reached only by a value outside the three cases, which then gets an empty icon name.
    return {};
}

// The icons come from tabIcon, which also serves the tab button and the rows of its panel, so the
// card can't show a different symbol for the same tab.
CardInfoContent StatsToolbarBar::statsInfo()
{
    CardInfoContent card = plainCard(localized(QStringLiteral("toolbar.info.stats.title"), QStringLiteral("Stats")),
                                     localized(QStringLiteral("toolbar.info.stats.description"),
                                               QString::fromUtf8("Three views into your typing history.")));
    const QColor color = variantColor();
    card.variants = {
        {localized(QStringLiteral("toolbar.info.stats.trends.label"), QStringLiteral("Trends")), color,
         localized(QStringLiteral("toolbar.info.stats.trends.description"),
                   QStringLiteral("your skill score, progress, and stability over a chosen time range, plus a "
                                  "calendar and full session history")),
         tabIcon(ProfileTab::allHistory)},
        {localized(QStringLiteral("toolbar.info.stats.learn.label"), QStringLiteral("Learn")), color,
         localized(QStringLiteral("toolbar.info.stats.learn.description"),
                   QString::fromUtf8("all-time progress for one language and layout — current stage, best typing "
                                     "speed, stars, and time logged")),
         tabIcon(ProfileTab::learnProgress)},
        {localized(QStringLiteral("toolbar.info.stats.practice.label"), QStringLiteral("Practice")), color,
         localized(QStringLiteral("toolbar.info.stats.practice.description"),
                   QStringLiteral("your free-typing personal bests and how accurate each key is across your "
                                  "Practice sessions")),
         tabIcon(ProfileTab::practiceStats)},
    };
    return card;
}

CardInfoContent StatsToolbarBar::periodInfo()
{
    CardInfoContent card =
        plainCard(localized(QStringLiteral("toolbar.info.period.title"), QStringLiteral("Period")),
                  localized(QStringLiteral("toolbar.info.period.description"),
                            QString::fromUtf8("Sets the time range for the Trends section, the typing-speed "
                                              "chart, and the Progress tiles. Your streaks, "
                                              "activity calendar, and session history stay the same.")));
    const QColor color = variantColor();
    // Fixes the colour and the missing icon in one place, so the four periods below differ only in
    // their texts.
    const auto variant = [&color](QString label, QString description) {
        return CardInfoContent::Variant{std::move(label), color, std::move(description), std::nullopt};
    };
    card.variants = {
        variant(localized(QStringLiteral("toolbar.info.period.day.label"), QStringLiteral("1 Day")),
                localized(QStringLiteral("toolbar.info.period.day.description"),
                          QString::fromUtf8("today only — what you did this session"))),
        variant(localized(QStringLiteral("toolbar.info.period.week.label"), QStringLiteral("7 Days")),
                localized(QStringLiteral("toolbar.info.period.week.description"),
                          QString::fromUtf8("the last week — your short-term trend"))),
        variant(localized(QStringLiteral("toolbar.info.period.month.label"), QStringLiteral("30 Days")),
                localized(QStringLiteral("toolbar.info.period.month.description"),
                          QString::fromUtf8("the default — a typical month-to-month view"))),
        variant(localized(QStringLiteral("toolbar.info.period.year.label"), QStringLiteral("365 Days")),
                localized(QStringLiteral("toolbar.info.period.year.description"),
                          QString::fromUtf8("a full year — your long-term improvement"))),
    };
    return card;
}

CardInfoContent StatsToolbarBar::languageInfo(ProfileTab tab)
{
    // Any tab other than Learn gets the Practice text. That is enough because the filter dropdowns
    // are built only when the Learn or the Practice filters are wanted.
    if (tab == ProfileTab::learnProgress)
        return plainCard(localized(QStringLiteral("toolbar.info.learnLanguage.title"), QStringLiteral("Language")),
                         localized(QStringLiteral("toolbar.info.learnLanguage.description"),
                                   QString::fromUtf8("Each language has its own Learn track, with its own "
                                                     "stages, progress, and personal "
                                                     "bests. Switching here changes which language the cards, "
                                                     "chart, and stage list show."
                                                     "\n\nOnly languages you’ve actually practiced in Learn mode "
                                                     "appear here. Languages you "
                                                     "haven’t started stay hidden until you practice in them.")));
    return plainCard(
        localized(QStringLiteral("toolbar.info.practiceLanguage.title"), QStringLiteral("Language")),
        localized(QStringLiteral("toolbar.info.practiceLanguage.description"),
                  QString::fromUtf8("Show your Practice stats for a single language. The heatmap, personal "
                                    "bests, chart, and "
                                    "session history all update to show just that language’s sessions.")));
}

CardInfoContent StatsToolbarBar::layoutInfo(ProfileTab tab)
{
    if (tab == ProfileTab::learnProgress)
        return plainCard(localized(QStringLiteral("toolbar.info.learnLayout.title"), QStringLiteral("Layout")),
                         localized(QStringLiteral("toolbar.info.learnLayout.description"),
                                   QString::fromUtf8("Each language and layout pairing is its own track. The "
                                                     "same Russian alphabet typed on "
                                                     "ЙЦУКЕН and on a phonetic layout count as separate "
                                                     "progress, because the finger habits "
                                                     "are different.\n\nThis list shows only the layouts you’ve "
                                                     "used for the chosen language.")));
    return plainCard(localized(QStringLiteral("toolbar.info.practiceLayout.title"), QStringLiteral("Layout")),
                     localized(QStringLiteral("toolbar.info.practiceLayout.description"),
                               QString::fromUtf8("Show your Practice stats for one keyboard layout in the "
                                                 "chosen language. This helps when you "
                                                 "switch between layouts like QWERTY and Colemak in the same "
                                                 "language and want each one’s "
                                                 "numbers on their own.")));
}

// Collects what decides which buttons exist and what their lists hold. The picked filters, period
// and year are left out on purpose: they change only labels and checkmarks, and with them in here
// each pick would replace the buttons.
StatsToolbarBar::Shape StatsToolbarBar::currentShape() const
{
    Shape shape;
    // Without a model the default Shape comes back, and rebuild then leaves the bar empty.
    if (!model_)
        return shape;
    const StatsToolbarModel& m = *model_;
    shape.tab = m.selectedTab();
    shape.years = m.availableCalendarYears();
    shape.controls = statsBarControls(shape.tab, m.hasProfileModel(), int(shape.years.size()));
    // The language and layout lists are read only for the tab that shows them, so a change in the
    // Practice lists while Learn is shown leaves the Shape equal and costs no rebuild.
    if (shape.controls.learnFilters) {
        shape.languages = m.learnAvailableLanguages();
        shape.layouts = m.learnAvailableLayouts();
    } else if (shape.controls.practiceFilters) {
        shape.languages = m.practiceAvailableLanguages();
        shape.layouts = m.practiceAvailableLayouts();
    }
    return shape;
}

void StatsToolbarBar::refresh()
{
    // A period going from month to year with the same tab and lists gives an equal Shape, so the
    // buttons stay and get new labels. A language added to the shown list gives a different one,
    // and the buttons are made anew.
    if (currentShape() == shape_)
        relabel();
    else
        rebuild();
}

void StatsToolbarBar::rebuild()
{
    // The filter buttons are fetched through their dropdowns, so they have to be retired before
    // the resets below; after those the accessors return null.
    retire(tab_);
    retire(languageButton());
    retire(layoutButton());
    retire(period_);
    retire(year_);
    // Cleared before the early return, so with the model gone relabel and the accessors find null
    // and not a button waiting for deletion.
    tab_ = period_ = year_ = nullptr;
    language_.reset();
    layout_.reset();
    // Stored before any button is made, because languageInputs and layoutInputs read their lists
    // and the Learn or Practice choice from shape_.
    shape_ = currentShape();
    if (!model_)
        return;

    // Wraps a panel-building method into the callback a dropdown button takes. The callback may be
    // run long after this call, so it holds the bar weakly and gives no panel once the bar is
    // gone.
    const auto panel = [this](QWidget* (StatsToolbarBar::*build)(const std::function<void()>&)) {
        QPointer<StatsToolbarBar> self = this;
        return [self, build](std::function<void()> close) -> QWidget* {
            return self ? (self.data()->*build)(close) : nullptr;
        };
    };
    // Buttons stand in the row in the order of these calls: tab, language, layout, period, year.
    // The explicit show matters on a rebuild, since a child created under a parent that is already
    // visible starts out hidden.
    const auto add = [this](DropdownButton* button, const char* name) {
        button->setObjectName(QString::fromLatin1(name));
        row_->addWidget(button, 0, Qt::AlignVCenter);
        button->show();
    };
    tab_ = new DropdownButton(tabIcon(shape_.tab), shape_.tab.toolbarLabel(), ArrowEdge::bottom, false, std::nullopt,
                              panel(&StatsToolbarBar::buildTabPanel), this);
    add(tab_, "statsTab");
    if (shape_.controls.learnFilters || shape_.controls.practiceFilters) {
        // Learn is tested first here, as in currentShape and the input builders, so the object
        // names, the lists and the filters agree on the tab they belong to.
        const bool learn = shape_.controls.learnFilters;
        language_ = std::make_unique<ProfileFilterDropdown<QString>>(languageInputs(), this);
        add(language_->button(), learn ? "learnLanguage" : "practiceLanguage");
        layout_ = std::make_unique<ProfileFilterDropdown<QString>>(layoutInputs(), this);
        add(layout_->button(), learn ? "learnLayout" : "practiceLayout");
    }
    if (shape_.controls.periodButton) {
        period_ = new DropdownButton(symbol("clock"), model_->period().title(), ArrowEdge::bottom, false, std::nullopt,
                                     panel(&StatsToolbarBar::buildPeriodPanel), this);
        add(period_, "statsPeriod");
    }
    if (shape_.controls.yearButton) {
        year_ = new DropdownButton(symbol("calendar"), yearLabel(model_->calendarYear()), ArrowEdge::bottom, false,
                                   std::nullopt, panel(&StatsToolbarBar::buildYearPanel), this);
        add(year_, "statsYear");
    }
}

void StatsToolbarBar::relabel()
{
    if (!model_)
        return;
    // The tab button is left out because its text depends on the tab alone, and the tab is part of
    // the Shape: a change of it goes to rebuild. A null pointer below means the current Shape has
    // no such button.
    if (language_)
        language_->setInputs(languageInputs());
    if (layout_)
        layout_->setInputs(layoutInputs());
    if (period_)
        period_->setLabel(model_->period().title());
    if (year_)
        year_->setLabel(yearLabel(model_->calendarYear()));
}

// Needs a live model and an up-to-date shape_. Both callers, rebuild and relabel, return early
// without a model.
ProfileFilterDropdown<QString>::Inputs StatsToolbarBar::languageInputs() const
{
    const bool learn = shape_.controls.learnFilters;
    const std::optional<QString> filter = learn ? model_->learnLanguageFilter() : model_->practiceLanguageFilter();
    ProfileFilterDropdown<QString>::Inputs inputs;
    inputs.icon = symbol("map");
    inputs.label = filter ? languageName(*filter)
                          : localized(QStringLiteral("toolbar.filter.languageDefault"), QStringLiteral("Language"));
    inputs.headerTitle = localized(QStringLiteral("toolbar.section.language"), QStringLiteral("LANGUAGE"));
    inputs.headerInfo = languageInfo(shape_.tab);
    inputs.items = shape_.languages;
    // Holds a copy of the filter as it was when the inputs were made. With "de" picked, "de" gives
    // true and "en" false; with no filter each code gives false. A later pick shows only because
    // relabel hands over new inputs.
    inputs.isSelected = [filter](const QString& code) { return filter && *filter == code; };
    inputs.title = [](const QString& code) { return languageName(code); };
    inputs.leadingText = [](const QString& code) { return languageFlag(code); };
    QPointer<StatsToolbarModel> model = model_;
    // The tab is captured along with the model, so a pick goes to the filter its list was built
    // for, even if the selected tab has changed by then.
    inputs.onSelect = [model, learn](const QString& code) {
        if (!model)
            return;
        if (learn)
            chooseLearnLanguage(*model, code);
        else
            choosePracticeLanguage(*model, code);
    };
    return inputs;
}

ProfileFilterDropdown<QString>::Inputs StatsToolbarBar::layoutInputs() const
{
    const bool learn = shape_.controls.learnFilters;
    const std::optional<QString> filter = learn ? model_->learnLayoutFilter() : model_->practiceLayoutFilter();
    // Copied into a local so that the title callback captures the provider and not the bar. It is
    // a plain pointer, so the provider has to live as long as the dropdown can ask for titles.
    const KeyboardLayoutProvider* layouts = layouts_;
    ProfileFilterDropdown<QString>::Inputs inputs;
    inputs.icon = symbol("keyboard");
    inputs.label = filter ? layoutName(*filter, layouts)
                          : localized(QStringLiteral("toolbar.filter.layoutDefault"), QStringLiteral("Layout"));
    inputs.headerTitle = localized(QStringLiteral("toolbar.section.layout"), QStringLiteral("LAYOUT"));
    inputs.headerInfo = layoutInfo(shape_.tab);
    inputs.items = shape_.layouts;
    inputs.isSelected = [filter](const QString& id) { return filter && *filter == id; };
    inputs.title = [layouts](const QString& id) { return layoutName(id, layouts); };
    QPointer<StatsToolbarModel> model = model_;
    // Same routing as for languages, but these choose functions also start the recompute or
    // reload, since setting a layout filter alone doesn't.
    inputs.onSelect = [model, learn](const QString& id) {
        if (!model)
            return;
        if (learn)
            chooseLearnLayout(*model, id);
        else
            choosePracticeLayout(*model, id);
    };
    return inputs;
}

QWidget* StatsToolbarBar::buildTabPanel(const std::function<void()>& close)
{
    QVBoxLayout* stack = nullptr;
    QWidget* panel = panelColumn(nullptr, &stack);
    auto* header = new DropdownSectionHeader(
        localized(QStringLiteral("toolbar.section.stats"), QStringLiteral("STATS")), false, panel);
    header->setInfo(statsInfo());
    stack->addWidget(header);
    // Read once while the panel is built: the checkmark shows the tab selected at that moment and
    // isn't moved by this code while the panel is open.
    const ProfileTab shown = model_ ? model_->selectedTab() : ProfileTab(ProfileTab::allHistory);
    QPointer<StatsToolbarModel> model = model_;
    for (ProfileTab tab : ProfileTab::allCases()) {
        // `close` arrives as a reference and is copied into the callback, which runs after this
        // method has returned. The pick comes before the close and may rebuild the bar, retiring
        // the button this panel belongs to; the deferred delete in retire keeps that button alive
        // until the click is over.
        PopoverMenuItem* row = addRow(stack, panel, tab.title(), tab.rawValue(), [model, tab, close] {
            if (model)
                chooseStatsTab(*model, tab);
            if (close)
                close();
        });
        // Has to follow addRow, which clears the icon.
        row->setIcon(tabIcon(tab));
        row->setChecked(tab == shown);
    }
    return panel;
}

QWidget* StatsToolbarBar::buildPeriodPanel(const std::function<void()>& close)
{
    QVBoxLayout* stack = nullptr;
    QWidget* panel = panelColumn(nullptr, &stack);
    auto* header = new DropdownSectionHeader(
        localized(QStringLiteral("toolbar.section.period"), QStringLiteral("PERIOD")), false, panel);
    header->setInfo(periodInfo());
    stack->addWidget(header);
    const bool hasModel = model_ != nullptr;
    // Day is only a filler for a missing model. The hasModel test at the checkmark keeps it from
    // showing as picked.
    const TrendsPeriod current = hasModel ? model_->period() : TrendsPeriod(TrendsPeriod::day);
    QPointer<StatsToolbarModel> model = model_;
    for (TrendsPeriod period : TrendsPeriod::allCases()) {
        PopoverMenuItem* row = addRow(stack, panel, period.title(), period.rawValue(), [model, period, close] {
            if (model)
                chooseTrendsPeriod(*model, period);
            if (close)
                close();
        });
        row->setChecked(hasModel && current == period);
    }
    return panel;
}

QWidget* StatsToolbarBar::buildYearPanel(const std::function<void()>& close)
{
    QVBoxLayout* stack = nullptr;
    QWidget* panel = panelColumn(nullptr, &stack);
    // Gives an empty panel and not null when the model is gone; null is kept for the case where
    // the bar itself no longer exists.
    if (!model_)
        return panel;
    QPointer<StatsToolbarModel> model = model_;
    for (const YearRow& year : yearRows(model_->availableCalendarYears(), model_->calendarYear())) {
        // The year is copied into the callback by value, because the row it comes from lives only
        // as long as this loop. The object name is the plain number, so 2024 is found as "2024"
        // whatever its translated title says.
        PopoverMenuItem* row =
            addRow(stack, panel, year.title, QString::number(year.year), [model, value = year.year, close] {
                if (model)
                    chooseCalendarYear(*model, value);
                if (close)
                    close();
            });
        row->setChecked(year.checked);
    }
    return panel;
}

// ---- export button

StatsExportButton::StatsExportButton(std::function<void()> action, QWidget* parent) : HoverFillButton(parent)
{
    setObjectName(QStringLiteral("statsExport"));
    // Fixed in both directions, so the layout gives the button its sizeHint and doesn't stretch
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button can be reached with Tab, but a click on it leaves the keyboard focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    relabel();
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty action is allowed; the click then does nothing.
        if (action)
            action();
    });
}

void StatsExportButton::relabel()
{
    setText(localized(QStringLiteral("toolbar.stats.export.label"), QStringLiteral("Export")));
    setToolTip(localized(QStringLiteral("toolbar.stats.export.tooltip"),
                         QString::fromUtf8("Export these stats to a JSON or CSV file — every session with a full "
                                           "per-key breakdown for the current filters. For keeping a training log "
                                           "or analyzing progress in another tool.")));
    // sizeHint measures the text, so a translation of another length needs the layout to ask for
    // the size again.
    updateGeometry();
    update();
}

// Adds up the parts paintEvent draws. If the icon box were 20, the gap 6, the text 41.3 and the
// padding 10 a side, the width would be 20 + 6 + 41.3 + 20 = 87.3, rounded up to 88 so that the
// text isn't cut. The height takes the taller of icon box and text line.
QSize StatsExportButton::sizeHint() const
{
    const QFontMetricsF metrics(UiFont::controlLabel());
    const qreal icon = std::ceil(kIconSize * SymbolIcons::kMargin);
    const qreal width = icon + kSpacing + metrics.horizontalAdvance(text()) + 2 * kPaddingX;
    const qreal height = std::max(icon, metrics.height()) + 2 * kPaddingY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void StatsExportButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = kit::colors();
    // Painted first, so that the icon and the text lie on top of the fill.
    paintHoverFill(painter);
    // Must stay the same sum as in sizeHint. If only one of them changes, the text starts in the
    // wrong place or runs past the right edge.
    const qreal icon = std::ceil(kIconSize * SymbolIcons::kMargin);
    const qreal midY = height() / 2.0;
    SymbolIcons::draw(painter, QPointF(kPaddingX + icon / 2, midY), symbol("square.and.arrow.up"), kIconSize,
                      SymbolWeight::regular, colors.menuIconInactive);
    painter.setFont(UiFont::controlLabel());
    painter.setPen(colors.textUntyped);
    const qreal x = kPaddingX + icon + kSpacing;
    // The rectangle reaches to the button's right edge, padding included, so a small difference in
    // measured text width doesn't clip the last letter.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- actions

StatsToolbarActions::StatsToolbarActions(StatsToolbarModel& model, std::function<void()> onExportStats, QWidget* parent)
    : QWidget(parent), model_(&model), onExportStats_(std::move(onExportStats))
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    // The hint's callback lives as long as the hint, which may be longer than the model; a press
    // after the model is gone does nothing.
    QPointer<StatsToolbarModel> weak = &model;
    returnHint_ = new KeyboardHintButton(
        symbol("return"), localized(QStringLiteral("toolbar.hint.returnKeyLabel"), QStringLiteral("Enter")),
        localized(QStringLiteral("toolbar.hint.closeProfile"), QStringLiteral("close")), 1,
        [weak] {
            if (weak)
                weak->setShowProfile(false);
        },
        this);
    returnHint_->setObjectName(QStringLiteral("returnHint"));
    row_->addWidget(returnHint_, 0, Qt::AlignVCenter);
    connect(&model, &StatsToolbarModel::changed, this, &StatsToolbarActions::refresh);
    // The texts are replaced in place and the widgets stay. The Export button is asked for first
    // because it exists only while refresh wants it.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this, [this] {
        returnHint_->setTexts(localized(QStringLiteral("toolbar.hint.returnKeyLabel"), QStringLiteral("Enter")),
                              localized(QStringLiteral("toolbar.hint.closeProfile"), QStringLiteral("close")));
        if (export_)
            export_->relabel();
    });
    // `changed` reports only later changes, so the first state of the Export button is set here.
    refresh();
}

// Keeps the row in one of two states: the hint alone, or Export, gap, hint. The fixed positions 0
// and 1 below rely on nothing else being put in front of the hint.
void StatsToolbarActions::refresh()
{
    const bool wanted =
        model_ && statsActionControls(model_->hasProfileModel(), model_->isModeTabSelected()).exportButton;
    // `changed` also comes for picks that don't concern this button, such as a new year. Leaving
    // here keeps the existing button and stops a second one from being inserted.
    if (wanted == (export_ != nullptr))
        return;
    if (wanted) {
        // The button gets a copy of the action and the original stays here, since the button may
        // be removed and made again many times.
        export_ = new StatsExportButton(onExportStats_, this);
        row_->insertWidget(0, export_, 0, Qt::AlignVCenter);
        row_->insertSpacing(1, kExportGap);
        export_->show();
        return;
    }
    // takeAt hands over the spacer, so it has to be deleted here. It goes before the button
    // because position 1 is the gap only while the button still holds position 0.
    delete row_->takeAt(1);  // the gap
    row_->removeWidget(export_);
    retire(export_);
    // The null is what the next refresh reads as "no button"; the widget itself is still waiting
    // for its deferred delete.
    export_ = nullptr;
}

}  // namespace tavlo
