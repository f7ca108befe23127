/*
 * Shows and edits the filters of a session history. The bar stacks two pages, the mode and
 * language menus and the date chip, and refresh() picks one by whether the filter store holds a
 * day. Choices go to the view model or its store, and the store's change signals lead back to
 * refresh(), so the labels are always read from the store and never set by a click. The store can
 * be absent or replaced: connectStore() follows it, and click handlers ask the view model for the
 * current one.
 */
#include "stats/views/HistoryFilterBar.h"

#include "kit/FilterMenuButton.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"
#include "stats/SessionFormatters.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/views/FilterToggleItems.h"
#include "stats/views/StatsToolbarRules.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kClearSymbolSize = 12;
constexpr int kChipGap = 6;
constexpr int kMenuGap = 12;
constexpr int kHeaderLineHeight = 24;

QFont dayFont()
{
    return UiFont::system(11, QFont::Medium);
}

QFont countFont()
{
    return UiFont::system(11);
}

}  // namespace

HistoryClearButton::HistoryClearButton(const QString& accessibleName, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
{
    kit::ensureInstalled();
    setCursor(Qt::PointingHandCursor);
    // The button can be reached with the Tab key, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleName);
    setToolTip(toolTip);
}

// A square with room for the margin around the symbol, rounded up so that its edge is not cut.
QSize HistoryClearButton::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(kClearSymbolSize * SymbolIcons::kMargin));
    return {side, side};
}

void HistoryClearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolIcons::draw(painter, QRectF(rect()).center(), symbol("xmark.circle.fill"), kClearSymbolSize,
                      SymbolWeight::regular, kit::colors().dashboardLabelDim);
}

HistoryDateChip::HistoryDateChip(AllHistoryTabViewModel& history, QWidget* parent)
    : QWidget(parent),
      history_(history),
      clear_(new HistoryClearButton(
          localized(QStringLiteral("profile.filter.date.clear.a11y"), QStringLiteral("Clear date filter")), QString(),
          this))
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kChipGap);
    // The layout holds just the button, pushed to the right end by the stretch; the day and the
    // count are painted by paintEvent() in the space to its left.
    row->addSpacing(0);
    row->addStretch(1);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // The store is looked up at the click, since it may have changed since construction. The
        // day is removed before the reload, so that the reload runs without it.
        if (SessionFilterStore* store = history_.filter())
            store->setDateFilter(std::nullopt);
        history_.reloadHistory();
    });
}

QString HistoryDateChip::dayText() const
{
    const SessionFilterStore* store = history_.filter();
    if (!store || !store->dateFilter())
        return {};
    return sessionDateFormatter().string(*store->dateFilter());
}

QString HistoryDateChip::countText() const
{
    const SessionFilterStore* store = history_.filter();
    const qint64 count = store ? store->sessions().size() : 0;
    return localizedFormat(QStringLiteral("profile.filter.date.sessionCount"), QStringLiteral("· %lld session%@"),
                           {count, pluralSuffix(count)});
}

// Must add up the same pieces as paintEvent(): the day, one gap and the count, each measured in
// its own font.
qreal HistoryDateChip::textWidth() const
{
    return QFontMetricsF(dayFont()).horizontalAdvance(dayText()) + kChipGap
           + QFontMetricsF(countFont()).horizontalAdvance(countText());
}

// Text, gap and button side by side: a text width of 120.4 counts as 121, plus 6 and the button's
// width. The result changes with the day and the count, so whoever changes these has to call
// updateGeometry(), as the bar does.
QSize HistoryDateChip::sizeHint() const
{
    const QSize button = clear_->sizeHint();
    const qreal height = std::max<qreal>(button.height(), QFontMetricsF(dayFont()).height());
    return QSize(static_cast<int>(std::ceil(textWidth())) + kChipGap + button.width(),
                 static_cast<int>(std::ceil(height)));
}

void HistoryDateChip::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QString day = dayText();
    const QRectF area(0, 0, width(), height());
    painter.setFont(dayFont());
    painter.setPen(colors.dashboardPrimary);
    // TextDontClip lets the text draw in full even if the chip is for a moment narrower than its
    // new text.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, day);
    const qreal x = QFontMetricsF(dayFont()).horizontalAdvance(day) + kChipGap;
    painter.setFont(countFont());
    painter.setPen(colors.dashboardLabel);
    painter.drawText(area.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, countText());
}

// The menus are initialised before the buttons that take them, which relies on the order of the
// members in the class. Widgets created here without a parent get one when they are added to a
// layout.
HistoryFilterBar::HistoryFilterBar(AllHistoryTabViewModel& history, QWidget* parent)
    : QWidget(parent),
      history_(history),
      stack_(new QStackedLayout),
      menus_(new QWidget),
      modeMenu_(new QMenu(this)),
      languageMenu_(new QMenu(this)),
      modeButton_(new FilterMenuButton(QString(), modeMenu_)),
      languageButton_(new FilterMenuButton(QString(), languageMenu_)),
      dateChip_(new HistoryDateChip(history))
{
    kit::ensureInstalled();
    setMinimumHeight(kHeaderLineHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menuRow = new QHBoxLayout(menus_);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->setSpacing(kMenuGap);
    menuRow->addWidget(modeButton_, 0, Qt::AlignVCenter);
    menuRow->addWidget(languageButton_, 0, Qt::AlignVCenter);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stack joins the outer layout before it gets its pages, so each page becomes a child of
    // this bar as it is added.
    outer->addLayout(stack_);
    stack_->addWidget(menus_);
    stack_->addWidget(dateChip_);
    // Items show the state at the moment the menu opens.
    connect(modeMenu_, &QMenu::aboutToShow, this, &HistoryFilterBar::rebuildModeMenu);
    connect(languageMenu_, &QMenu::aboutToShow, this, &HistoryFilterBar::rebuildLanguageMenu);
    connect(&history_, &AllHistoryTabViewModel::filterChanged, this, &HistoryFilterBar::connectStore);
    // Sets the first state; the signal above covers later changes.
    connectStore();
}

// Moves the bar to the view model's current store. The old connections are cut first: otherwise a
// replaced store that still lives would go on triggering refreshes, and a repeated call with the
// same store would connect it twice. Without a store the bar falls back to the menus with their
// "All" labels.
void HistoryFilterBar::connectStore()
{
    for (const auto& connection : std::as_const(storeConnections_))
        disconnect(connection);
    storeConnections_.clear();
    store_ = history_.filter();
    if (store_) {
        // The three signals share one list, so they need the same parameter types; a signal with
        // others has to be connected on its own.
        for (auto signal : {&SessionFilterStore::modeFilterChanged, &SessionFilterStore::languageFilterChanged,
                            &SessionFilterStore::dateFilterChanged})
            storeConnections_ << connect(store_, signal, this, &HistoryFilterBar::refresh);
        // The chip counts the rows loaded so far.
        storeConnections_ << connect(store_, &PagedHistoryStore::sessionsChanged, dateChip_, [this] {
            // The count's width can change, for example from 9 to 10 rows, so the layout has to
            // ask for the size again before the repaint.
            dateChip_->updateGeometry();
            dateChip_->update();
        });
    }
    refresh();
}

bool HistoryFilterBar::showsDateChip() const
{
    return stack_->currentWidget() == dateChip_;
}

QString HistoryFilterBar::modeLabel() const
{
    if (!store_ || !store_->modeFilter())
        return localized(QStringLiteral("profile.filter.mode.all"), QStringLiteral("Mode: All"));
    return localizedFormat(QStringLiteral("profile.filter.mode.selected"), QStringLiteral("Mode: %@"),
                           {store_->modeFilter()->title()});
}

QString HistoryFilterBar::languageLabel() const
{
    if (!store_ || !store_->languageFilter())
        return localized(QStringLiteral("profile.filter.lang.all"), QStringLiteral("Lang: All"));
    return localizedFormat(QStringLiteral("profile.filter.lang.selected"), QStringLiteral("Lang: %@"),
                           {languageName(*store_->languageFilter())});
}

// Brings the page, both labels and the chip in line with the store. It only reads the filters, so
// running it more than once for a change does no harm.
void HistoryFilterBar::refresh()
{
    const bool day = store_ && store_->dateFilter().has_value();
    stack_->setCurrentWidget(day ? static_cast<QWidget*>(dateChip_) : menus_);
    modeButton_->setLabel(modeLabel());
    languageButton_->setLabel(languageLabel());
    dateChip_->updateGeometry();
    dateChip_->update();
    // QStackedLayout takes the largest size hint of its pages, hidden ones included, so a new
    // label or day can change the bar's size whichever page is showing.
    updateGeometry();
}

void HistoryFilterBar::rebuildModeMenu()
{
    modeMenu_->clear();
    // The filter as a plain number (-1: none): GCC 12 at -O3 takes a compared
    // optional here for one read before it was set.
    const std::optional<SessionModeFilter> filter = store_ ? store_->modeFilter() : std::nullopt;
    // This works as long as no Case has the value -1 or another negative one, since All is checked
    // for mode < 0.
    const int mode = filter ? int(SessionModeFilter::Case(*filter)) : -1;
    // Choosing the checked item applies it again; only All removes a filter.
    addToggleItem(*modeMenu_, localized(QStringLiteral("profile.filter.option.all"), QStringLiteral("All")), mode < 0,
                  [this] { history_.applyModeFilter(std::nullopt); });
    addToggleItem(*modeMenu_, localized(QStringLiteral("profile.filter.mode.learn"), QStringLiteral("Learn")),
                  mode == SessionModeFilter::learn, [this] { history_.applyModeFilter(SessionModeFilter::learn); });
    addToggleItem(*modeMenu_, localized(QStringLiteral("profile.filter.mode.practice"), QStringLiteral("Practice")),
                  mode == SessionModeFilter::practice,
                  [this] { history_.applyModeFilter(SessionModeFilter::practice); });
}

// Without a store the menu stays empty, as the languages come from it. If the filtered language is
// not among the available ones, no item is checked.
void HistoryFilterBar::rebuildLanguageMenu()
{
    languageMenu_->clear();
    if (!store_)
        return;
    const std::optional<QString> current = store_->languageFilter();
    addToggleItem(*languageMenu_, localized(QStringLiteral("profile.filter.option.all"), QStringLiteral("All")),
                  !current, [this] {
                      if (SessionFilterStore* store = history_.filter())
                          store->setLanguageFilter(std::nullopt);
                      history_.reloadHistory();
                  });
    for (const QString& code : store_->availableLanguages()) {
        // The code is captured by value because the action runs long after the loop's reference is
        // gone. An unset filter equals no code, so then only All is checked.
        addToggleItem(*languageMenu_, languageName(code), current == code, [this, code] {
            if (SessionFilterStore* store = history_.filter())
                store->setLanguageFilter(code);
            history_.reloadHistory();
        });
    }
}

}  // namespace tavlo
