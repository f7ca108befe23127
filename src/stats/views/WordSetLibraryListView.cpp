/*
 * Shows a scrolling list with an "All Practice" row, the catalog's word sets and the user's custom
 * texts, each with its speed, accuracy and session count. View model signals, library changes and
 * the setters all lead to refresh(), which derives the row models anew. It rebuilds the widgets
 * only when the ids or their order changed and otherwise updates the existing rows in place. A
 * click goes back to the view model as a new selection, whose signal leads to refresh() again; a
 * row without statistics shakes instead.
 */
#include "stats/views/WordSetLibraryListView.h"

#include "customtext/CustomTextStore.h"
#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/ShakeHost.h"
#include "kit/StatsEmptyState.h"
#include "kit/SymbolIcons.h"
#include "kit/ThemePalette.h"
#include "kit/UiFont.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeStyle.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kLibraryListPad = 6;
// Used on both sides of a row, by the holder in rebuild() and in the row's sizeHint(). The two
// must agree for the hint to match the space a row gets.
constexpr int kLibraryRowInset = 4;
constexpr qreal kLibraryRowRadius = 6;
constexpr qreal kLibraryListRadius = 12;
constexpr int kLibraryTitlePixels = 12;
constexpr int kLibrarySmallPixels = 10;
constexpr qreal kLibraryDot = 7;
constexpr int kLibraryFadeMs = 150;

QFont libraryTitleFont(bool selected)
{
    return UiFont::system(kLibraryTitlePixels, selected ? QFont::DemiBold : QFont::Medium);
}

QFont libraryFiguresFont()
{
    return UiFont::system(kLibrarySmallPixels, QFont::Medium);
}

QFont libraryCountFont()
{
    return UiFont::monospaced(kLibrarySmallPixels, QFont::DemiBold);
}

QString libraryMiddleDot()
{
    return QStringLiteral("·");
}

// The 1 px line in rowActive, read at each paint.
class LibraryDividerLine final : public QWidget {
public:
    LibraryDividerLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::colors().rowActive); }
};

// The line with 6 above and below, across the whole list.
QWidget* libraryDivider()
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(new LibraryDividerLine);
    return holder;
}

// "CUSTOM TEXTS": 9 px semibold, 1 px apart, textUntyped at 55 %; a heading.
class LibraryHeaderText final : public QWidget, public AccessibleControl {
public:
    // The 4 extra pixels stay empty below the text; paintEvent() takes them off the rectangle
    // again.
    LibraryHeaderText() { setFixedHeight(int(std::ceil(QFontMetricsF(font()).height())) + 4); }

    // Hides QWidget::font(), so the height set in the constructor and the painting both use this
    // font and not the widget's own.
    static QFont font() { return UiFont::tracked(UiFont::system(9, QFont::DemiBold), 1); }
    QString text() const
    {
        return localized(QStringLiteral("toolbar.section.myTexts"), QStringLiteral("CUSTOM TEXTS"));
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text(); }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(kit::withAlpha(kit::colors().textUntyped, 0.55));
        painter.drawText(rect().adjusted(14, 0, -14, -4), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

}  // namespace

// The flag is fixed for the row's life and picks its source: the all-practice row is fed by
// setTotals(), the other rows by setModel().
LibraryRowControl::LibraryRowControl(bool allPractice, QWidget* parent)
    : KitControl(parent), allPractice_(allPractice), fade_(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fade_->setDuration(kLibraryFadeMs);
    fade_->setEasingCurve(easeInOutCurve());
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownSelection_ = value.toDouble();
        update();
    });
}

// Takes over the logical selection at once and lets only the fill and outline follow in a fade.
// Title weight and the other colours read selected_ and switch immediately.
void LibraryRowControl::setSelected(bool selected)
{
    const qreal target = selected ? 1 : 0;
    selected_ = selected;
    // The running check matters just after a fade has started: going from 0 to 1, the shown value
    // may still be 0 when the row is deselected again. It equals the target then, but the fade
    // must still be stopped.
    if (shownSelection_ == target && fade_->state() != QAbstractAnimation::Running)
        return;
    fade_->stop();
    // A row that is not visible takes its state without a fade. This covers rows rebuild() has
    // just made, so a rebuilt list appears with its selection already in place.
    if (AccessibilityPrefs::shared().reduceMotion() || !isVisible()) {
        shownSelection_ = target;
        update();
        return;
    }
    // Starts at what is on screen, not at the opposite end. Deselecting at 0.4 fades from 0.4 to 0
    // without a jump.
    fade_->setStartValue(shownSelection_);
    fade_->setEndValue(target);
    fade_->start();
}

void LibraryRowControl::setModel(WordSetRowModel model, SpeedUnit unit, QColor accent)
{
    model_ = std::move(model);
    // From here on the code reads model_, since the parameter has been moved from.
    setSelected(model_.isSelected);
    figures_ = libraryFigures(model_.aggregate, unit);
    // A row without an aggregate shows 0 sessions; colors() still tells it apart from an aggregate
    // that holds 0.
    count_ = model_.aggregate ? model_.aggregate->sessions : 0;
    accent_ = accent;
    setToolTip(libraryRowTooltip(model_));
    update();
}

// Leaves model_ untouched, as the title comes from titleText(). The row is not in the list's rows_
// either, so a lookup by id does not find it.
void LibraryRowControl::setTotals(bool selected, qint64 sessions, qint64 bestWpm, double avgAccuracy, SpeedUnit unit,
                                  QColor accent)
{
    setSelected(selected);
    count_ = sessions;
    figures_ = allPracticeFigures(bestWpm, avgAccuracy, unit);
    accent_ = accent;
    update();
}

QString LibraryRowControl::titleText() const
{
    return allPractice_
               ? localized(QStringLiteral("profile.wordSetLibrary.allPractice"), QStringLiteral("All Practice"))
               : model_.title;
}

// Must add up the same parts and gaps that paintEvent() steps through from right to left, because
// titleRect() ends the title by this width.
qreal LibraryRowControl::figuresTextWidth() const
{
    const QFontMetricsF fm(libraryFiguresFont());
    if (figures_.missing)
        return fm.horizontalAdvance(QStringLiteral("—"));
    return fm.horizontalAdvance(figures_.speed) + 4 + fm.horizontalAdvance(libraryMiddleDot()) + 4
           + fm.horizontalAdvance(figures_.accuracy);
}

// The title gets the space the figures really leave, not the fixed figures column. If the figures
// end at 180 and measure 60, they start at 120 and the title stops kMinGap before that. In a very
// narrow row the width is held at 0 rather than turning negative.
QRectF LibraryRowControl::titleRect() const
{
    const qreal left = kPadX + kMarkerWidth + kColumnGap;
    const qreal figuresRight = width() - kPadX - kCountWidth - kColumnGap;
    const qreal figuresLeft = figuresRight - figuresTextWidth();
    return QRectF(left, 0, std::max<qreal>(0, figuresLeft - kMinGap - left), height());
}

QString LibraryRowControl::shownTitle() const
{
    // The rect's width itself: a title that just fits is not cut for the
    // rounding of its measure.
    return QFontMetricsF(libraryTitleFont(selected_)).elidedText(titleText(), Qt::ElideRight, titleRect().width());
}

// Combines two states: marker, title and count colours come from the logical selection, fill and
// outline from the fade's position. Hover enters the unselected and the selected colours alike, so
// it also shows during a fade.
LibraryRowColors LibraryRowControl::colors() const
{
    LibraryRowState state;
    state.allPractice = allPractice_;
    // The all-practice row has no aggregate of its own, so its session count decides. For other
    // rows the presence of an aggregate is enough.
    state.hasStatistics = allPractice_ ? count_ > 0 : model_.aggregate.has_value();
    state.selected = selected_;
    state.hovered = isHovered();
    state.titleOpacity = allPractice_ ? 1 : model_.titleOpacity;
    const ThemeColors theme = kit::colors();
    LibraryRowColors c = libraryRowColors(state, theme, accent_);
    // Fill and outline follow the fade: from the unselected ground and no
    // outline to the selected ones.
    state.selected = false;
    const LibraryRowColors from = libraryRowColors(state, theme, accent_);
    state.selected = true;
    const LibraryRowColors to = libraryRowColors(state, theme, accent_);
    // At rest no mixing is needed. The end is chosen by shownSelection_ and not selected_: right
    // after a click selected_ is already true while the shown value is still 0, and the unselected
    // ground must stay until the fade moves.
    if (shownSelection_ <= 0 || shownSelection_ >= 1) {
        const LibraryRowColors& end = shownSelection_ >= 1 ? to : from;
        c.fill = end.fill;
        c.outline = end.outline;
        return c;
    }
    auto mix = [t = shownSelection_](const std::optional<QColor>& a, const std::optional<QColor>& b) {
        // A missing start colour becomes the target colour with alpha 0, so only the opacity grows
        // and no foreign hue shows on the way: halfway to an opaque target the alpha is 0.5. The
        // target is read unchecked, so the selected colours must have both a fill and an outline.
        const QColor start = a ? *a : QColor(b->red(), b->green(), b->blue(), 0);
        return QColor::fromRgbF(float(start.redF() + (b->redF() - start.redF()) * t),
                                float(start.greenF() + (b->greenF() - start.greenF()) * t),
                                float(start.blueF() + (b->blueF() - start.blueF()) * t),
                                float(start.alphaF() + (b->alphaF() - start.alphaF()) * t));
    };
    c.fill = mix(from.fill, to.fill);
    c.outline = mix(from.outline, to.outline);
    return c;
}

QSize LibraryRowControl::sizeHint() const
{
    // Measured with the selected weight for every row, so selecting a row cannot change its
    // height.
    const int text = int(std::ceil(QFontMetricsF(libraryTitleFont(true)).height()));
    return {WordSetLibraryListView::kWidth - 2 * kLibraryRowInset, text + 2 * kPadY};
}

QSize LibraryRowControl::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

// Reads the full title, not the cut one, then figures and count. An all-practice row without
// figures or sessions gives "All Practice, —, 0".
QString LibraryRowControl::accessibleText() const
{
    QStringList parts{titleText()};
    parts << (figures_.missing
                  ? QStringLiteral("—")
                  : figures_.speed + QLatin1Char(' ') + libraryMiddleDot() + QLatin1Char(' ') + figures_.accuracy);
    parts << QString::number(count_);
    return parts.join(QStringLiteral(", "));
}

void LibraryRowControl::enterEvent(QEnterEvent* event)
{
    KitControl::enterEvent(event);
    // The hover state changes the result of colors(), so entering and leaving both need a repaint.
    update();
}

void LibraryRowControl::leaveEvent(QEvent* event)
{
    KitControl::leaveEvent(event);
    update();
}

void LibraryRowControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors theme = kit::colors();
    const LibraryRowColors c = colors();
    // Half a pixel inwards, the 1 px outline covers whole pixels: its centre at 0.5 fills the
    // range from 0 to 1 and stays inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kLibraryRowRadius, kLibraryRowRadius);
    if (c.fill)
        painter.fillPath(shape, *c.fill);
    if (c.outline) {
        painter.setPen(QPen(*c.outline, 1));
        // The painter has no brush yet, so this draws the outline alone. Setting the marker's
        // brush earlier would fill the row over its ground.
        painter.drawPath(shape);
    }

    const qreal midY = height() / 2.0;
    const QPointF markerCentre(kPadX + kMarkerWidth / 2.0, midY);
    if (allPractice_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.marker);
        painter.drawEllipse(markerCentre, kLibraryDot / 2, kLibraryDot / 2);
    } else {
        SymbolIcons::draw(painter, markerCentre, model_.icon, 10, SymbolWeight::regular, c.marker);
    }

    const qreal right = width() - kPadX;
    const QRectF countRect(right - kCountWidth, 0, kCountWidth, height());
    const QRectF figuresRect(countRect.left() - kColumnGap - kFiguresWidth, 0, kFiguresWidth, height());
    // The same font shownTitle() measures with; a different weight here would make the cut title
    // miss its rectangle.
    painter.setFont(libraryTitleFont(selected_));
    painter.setPen(c.title);
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());

    const QFont figuresFont = libraryFiguresFont();
    const QFontMetricsF fm(figuresFont);
    painter.setFont(figuresFont);
    if (figures_.missing) {
        painter.setPen(theme.dashboardLabelFaint);
        painter.drawText(figuresRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("—"));
    } else {
        // Right to left: accuracy, dot, speed, 4 apart.
        qreal end = figuresRect.right();
        painter.setPen(accuracyBandColor(figures_.accuracyValue));
        painter.drawText(QRectF(figuresRect.left(), 0, end - figuresRect.left(), height()),
                         Qt::AlignRight | Qt::AlignVCenter, figures_.accuracy);
        // Each step moves the right edge past the text just drawn plus its gap. From 180, an
        // accuracy 24 wide puts the dot's edge at 152, and a dot 3 wide puts the speed's edge at
        // 145.
        end -= fm.horizontalAdvance(figures_.accuracy) + 4;
        painter.setPen(kit::withAlpha(theme.textUntyped, 0.5));
        painter.drawText(QRectF(figuresRect.left(), 0, end - figuresRect.left(), height()),
                         Qt::AlignRight | Qt::AlignVCenter, libraryMiddleDot());
        end -= fm.horizontalAdvance(libraryMiddleDot()) + 4;
        painter.setPen(theme.textUntyped);
        // Held at 0 so that wide accuracy text cannot give the rectangle a negative width.
        painter.drawText(QRectF(figuresRect.left(), 0, std::max<qreal>(0, end - figuresRect.left()), height()),
                         Qt::AlignRight | Qt::AlignVCenter, figures_.speed);
    }
    // Monospaced and right-aligned, so the digits line up from row to row.
    painter.setFont(libraryCountFont());
    painter.setPen(c.count);
    painter.drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(count_));
}

// A null `library` makes the list use the shared custom text store. The view model is held by
// reference and must outlive the list.
WordSetLibraryListView::WordSetLibraryListView(PracticeStatsTabViewModel& viewModel, QList<WordSet> catalog,
                                               SpeedUnit speedUnit, QColor accent, QWidget* parent,
                                               std::shared_ptr<CustomLibrarySource> library)
    : QWidget(parent),
      viewModel_(viewModel),
      catalog_(std::move(catalog)),
      speedUnit_(speedUnit),
      accent_(accent),
      library_(std::move(library))
{
    kit::ensureInstalled();
    setFixedWidth(kWidth);
    if (!library_) {
        auto store = std::make_shared<CustomTextStoreLibrary>(CustomTextStore::shared());
        // Connected only for the list's own store. Changes in a library passed in show up through
        // libraryChanged() or the next refresh() from another cause.
        connect(&store->store(), &CustomTextStore::entriesChanged, this, &WordSetLibraryListView::libraryChanged);
        library_ = std::move(store);
    }
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    kit::followTheme(scroll_->verticalScrollBar());
    // Viewport, content and scroll area are all left unfilled, so the rounded ground drawn by
    // paintEvent() shows behind the rows.
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, kLibraryListPad, 0, kLibraryListPad);
    column_->setSpacing(0);
    scroll_->setWidget(content);
    // setWidget fills the content with the base colour; the list paints its own ground.
    content->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    PracticeStatsTabViewModel* vm = &viewModel_;
    // The braced list compiles only while its signals share one member pointer type; a signal with
    // other parameters needs its own connect.
    for (auto signal :
         {&PracticeStatsTabViewModel::wordSetAggregatesChanged, &PracticeStatsTabViewModel::selectedWordSetIdChanged,
          &PracticeStatsTabViewModel::practiceLanguageFilterChanged,
          &PracticeStatsTabViewModel::totalPracticeSessionsChanged, &PracticeStatsTabViewModel::bestWpmChanged,
          &PracticeStatsTabViewModel::avgAccuracyChanged})
        connect(vm, signal, this, &WordSetLibraryListView::refresh);
    library_->loadInBackground();
    // Also makes the first build, so allPractice_ exists before any signal or setter arrives.
    refresh();
}

void WordSetLibraryListView::setCatalog(const QList<WordSet>& catalog)
{
    catalog_ = catalog;
    refresh();
}

void WordSetLibraryListView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    refresh();
}

void WordSetLibraryListView::libraryChanged()
{
    refresh();
}

// Searches by the model's id, which refresh() sets after rebuild(). A freshly made row cannot be
// found before that.
LibraryRowControl* WordSetLibraryListView::row(const QString& id) const
{
    for (LibraryRowControl* r : rows_)
        if (r->model().id == id)
            return r;
    return nullptr;
}

void WordSetLibraryListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asks again at each showing, so texts changed while the list was hidden can come in.
    library_->loadInBackground();
}

void WordSetLibraryListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kLibraryListRadius, kLibraryListRadius);
    painter.fillPath(shape, kit::withAlpha(kit::colors().keyLabel, 0.06));
}

// Derives all row models from the current state, then decides between new widgets and an update in
// place. A changed selection, unit or figure with the same ids keeps the widgets, so selection
// fades run on and the row whose click caused the change is not deleted during its own signal.
void WordSetLibraryListView::refresh()
{
    const WordSetAggregateMap& aggregates = viewModel_.wordSetAggregates();
    const std::optional<QString>& selected = viewModel_.selectedWordSetId();
    const bool unfiltered = !viewModel_.practiceLanguageFilter().has_value();
    QList<WordSetRowModel> wordRows;
    for (const WordSet& set : std::as_const(catalog_))
        wordRows << wordSetRow(set, aggregates, selected, unfiltered);
    QList<WordSetRowModel> customRows;
    for (const CustomLibraryEntry& entry : customLibraryEntries(*library_, aggregates))
        customRows << customTextRow(entry, aggregates, selected);

    QStringList wordIds;
    for (const WordSetRowModel& r : std::as_const(wordRows))
        wordIds << r.id;
    QStringList customIds;
    for (const WordSetRowModel& r : std::as_const(customRows))
        customIds << r.id;
    // Order counts: ids a, b turning into b, a cause a rebuild. The two groups are compared
    // separately because an id that changes group also moves across the divider and heading.
    // built_ forces the first build even when both groups are empty, as the empty lists would
    // otherwise compare equal.
    if (!built_ || wordIds != builtWordIds_ || customIds != builtCustomIds_) {
        builtWordIds_ = wordIds;
        builtCustomIds_ = customIds;
        rebuild(wordRows, customRows);
    }
    allPractice_->setTotals(!selected.has_value(), viewModel_.totalPracticeSessions(), viewModel_.bestWpm(),
                            viewModel_.avgAccuracy(), speedUnit_, accent_);
    // Word rows before custom rows, the order in which rebuild() fills rows_, so equal indexes
    // mean the same row.
    const QList<WordSetRowModel> all = wordRows + customRows;
    for (int i = 0; i < all.size() && i < rows_.size(); ++i)
        rows_[i]->setModel(all[i], speedUnit_, accent_);
}

// Makes the widgets without content. refresh() must follow with setTotals() and setModel(), which
// give the new rows their figures, titles and ids.
void WordSetLibraryListView::rebuild(const QList<WordSetRowModel>& wordRows, const QList<WordSetRowModel>& customRows)
{
    built_ = true;
    ++builds_;
    // Deleting a layout item does not delete its widget, so both go. Each holder takes its row,
    // shake host or line with it as children; the closing stretch has no widget, and deleting null
    // does nothing.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These point at widgets deleted above and are emptied before anything can read them.
    // allPractice_ is replaced a few lines below.
    rows_.clear();
    shakes_.clear();
    header_ = nullptr;
    empty_ = nullptr;
    dividers_ = 0;

    // Wraps a widget in a holder that keeps the rows off the list's edges. The layouts reparent
    // both, so the scroll area's content ends up owning them.
    auto inset = [](QWidget* w) {
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(kLibraryRowInset, 0, kLibraryRowInset, 0);
        layout->addWidget(w);
        return holder;
    };
    allPractice_ = new LibraryRowControl(true);
    // No selected id stands for all practice; refresh() selects this row in that case.
    connect(allPractice_, &LibraryRowControl::clicked, this, [this] { viewModel_.setSelectedWordSetId(std::nullopt); });
    column_->addWidget(inset(allPractice_));
    auto addRow = [&](const WordSetRowModel& model) {
        auto* row = new LibraryRowControl(false);
        auto* shake = new ShakeHost(row);
        // Copied for the lambda, because `model` refers to a list that is gone after this refresh.
        const QString id = model.id;
        connect(row, &LibraryRowControl::clicked, this, [this, id] { rowClicked(id); });
        rows_ << row;
        shakes_.insert(id, shake);
        column_->addWidget(inset(shake));
    };
    if (!wordRows.isEmpty()) {
        column_->addWidget(libraryDivider());
        ++dividers_;
    }
    for (const WordSetRowModel& model : wordRows)
        addRow(model);
    // Divider and heading come only with custom rows. With an empty catalog, this divider directly
    // follows the all-practice row.
    if (!customRows.isEmpty()) {
        column_->addWidget(libraryDivider());
        ++dividers_;
        header_ = new LibraryHeaderText;
        column_->addWidget(header_);
        for (const WordSetRowModel& model : customRows)
            addRow(model);
    }
    // The all-practice row stays above this message, so the list is never without a row.
    if (wordRows.isEmpty() && customRows.isEmpty()) {
        empty_ = new QWidget;
        auto* layout = new QHBoxLayout(empty_);
        layout->setContentsMargins(12, 24, 12, 24);
        layout->addWidget(new StatsEmptyState(
            symbol("tray"),
            localized(QStringLiteral("profile.wordSetLibrary.empty.title"), QStringLiteral("No word sets available")),
            localized(QStringLiteral("profile.wordSetLibrary.empty.message"),
                      QStringLiteral("Pick a language from the toolbar to load its word library.")),
            StatsEmptyState::Size::compact));
        column_->addWidget(empty_);
    }
    // Has to come last: it takes the spare height, so a short list stays at the top instead of
    // spreading its rows.
    column_->addStretch(1);
}

// Looks the row up at click time, so the decision uses its current model and not the one it was
// built with.
void WordSetLibraryListView::rowClicked(const QString& id)
{
    LibraryRowControl* clicked = row(id);
    if (!clicked)
        return;
    // Only a set with statistics can be selected. The row is not marked here; that follows from
    // the view model's signal through refresh().
    if (clicked->model().aggregate) {
        viewModel_.setSelectedWordSetId(id);
        return;
    }
    // The shake tells the user that the click was noticed but there is nothing to show; the
    // selection stays as it was.
    if (ShakeHost* shake = shakes_.value(id))
        shake->setTrigger(true);
}

}  // namespace tavlo
