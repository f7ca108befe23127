/*
 * Builds the export window and binds it to a view model. Picks travel one way: a row emits a
 * position, the handler turns it into an option and sets it on the view model. State comes back
 * through change signals, each of which runs the sync methods for the widgets it affects. relabel
 * refreshes everything that depends on language or mode, apart from the error text. The summary
 * row at the top of the code decides on its own how much of its text fits the width.
 */
#include "backup/views/StatsExportView.h"

#include "backup/views/ExportHelpPopoverButton.h"
#include "backup/views/PickerRow.h"
#include "kit/BusySpinner.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"
#include "platform/views/WidgetAnnouncer.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavlo {

namespace {

// Lower bound handed to fitFont for shrinking the summary: 85 percent of the normal font size.
constexpr qreal kSummaryMinScale = 0.85;

// Widgets added to a layout that has no parent widget stay parentless until setLayout, which moves
// them into the box. That is why the rows can be created without a parent.
QGroupBox* exportBox(QWidget* parent, QLayout* content)
{
    auto* box = new QGroupBox(parent);
    box->setLayout(content);
    return box;
}

// Copies titles and labels but not ids. Order and count must stay the same, since a chosen
// position is later turned back into an id by idAt.
template <typename Option>
QList<PickerRow::Group> pickerGroups(const QList<StatsExportViewModel::Group>& groups)
{
    QList<PickerRow::Group> out;
    for (const auto& group : groups) {
        PickerRow::Group g{group.title, {}};
        for (const Option& option : group.items)
            g.labels << option.label;
        out << g;
    }
    return out;
}

QList<QList<StatsExportViewModel::Opt>> itemLists(const QList<StatsExportViewModel::Group>& groups)
{
    QList<QList<StatsExportViewModel::Opt>> lists;
    for (const auto& group : groups)
        lists << group.items;
    return lists;
}

// The reverse of the menu's numbering: whole groups are subtracted until the index falls inside
// one. With groups of two and three items, index 3 becomes 1 in the second group. An index past
// the end gives none; a negative one is not allowed.
std::optional<QString> idAt(const QList<StatsExportViewModel::Group>& groups, qsizetype index)
{
    for (const auto& group : groups) {
        if (index < group.items.size())
            return group.items.at(index).id;
        index -= group.items.size();
    }
    return std::nullopt;
}

// Wraps a flat list as one untitled group, so that flat and grouped pickers share the same
// conversions.
QList<StatsExportViewModel::Group> single(const QList<StatsExportViewModel::Opt>& options)
{
    return {StatsExportViewModel::Group{std::nullopt, options}};
}

}  // namespace

// ---- Summary row

StatsExportSummaryRow::StatsExportSummaryRow(QWidget* parent) : QWidget(parent)
{
    setFont(UiFont::style(UiFont::Style::body));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsExportSummaryRow::setTexts(const QString& label, const QString& summary)
{
    if (label_ == label && summary_ == summary)
        return;
    label_ = label;
    summary_ = summary;
    // Has to run before the repaint, which draws only what layoutTexts has decided.
    layoutTexts();
    updateGeometry();
    update();
}

// Uses the full texts, so the row reads the same when the label is hidden or the summary is cut.
QString StatsExportSummaryRow::accessibleText() const
{
    return label_ + QLatin1Char(' ') + summary_;
}

// The width at which label and summary both fit at full size, the same sum that layoutTexts tests
// against.
QSize StatsExportSummaryRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width =
        kSymbolSize + kSpacing + metrics.horizontalAdvance(label_) + kSpacing + metrics.horizontalAdvance(summary_);
    return QSize(width, std::max(metrics.height(), kSymbolSize + 4));
}

QSize StatsExportSummaryRow::minimumSizeHint() const
{
    // Smaller than the texts need on purpose: the layout may narrow the row, and layoutTexts then
    // adapts to it.
    return QSize(kSymbolSize + kSpacing + 40, sizeHint().height());
}

void StatsExportSummaryRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTexts();
}

// Picks one of three layouts. With 300 px of room, a 200 px summary and a label that takes 90 px
// with its spacing, both are shown, as 290 fits. If the label takes 120 px it is dropped and the
// summary keeps its full size. A summary of 320 px does not fit even alone and is passed to
// fitFont.
void StatsExportSummaryRow::layoutTexts()
{
    const QFontMetricsF metrics(font());
    const qreal room = width() - kSymbolSize - kSpacing;
    const qreal summaryWidth = metrics.horizontalAdvance(summary_);
    labelShown_ = metrics.horizontalAdvance(label_) + kSpacing + summaryWidth <= room;
    if (labelShown_ || summaryWidth <= room) {
        // Reset explicitly, as an earlier, narrower width may have left a smaller scale and a
        // shortened text.
        summaryScale_ = 1;
        shownSummary_ = summary_;
        return;
    }
    // A row narrower than the symbol and its spacing would give negative room, hence the floor at
    // zero.
    const UiFont::Fit fit = UiFont::fitFont(summary_, font(), std::max<qreal>(room, 0), kSummaryMinScale);
    summaryScale_ = fit.scale;
    shownSummary_ = fit.text;
}

void StatsExportSummaryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal midY = height() / 2.0;
    SymbolIcons::draw(painter, QPointF(kSymbolSize / 2.0, midY), symbol("square.and.arrow.up"), kSymbolSize,
                      SymbolWeight::regular, kit::colors().learnAccent);
    const int textLeft = kSymbolSize + kSpacing;
    painter.setFont(font());
    if (labelShown_) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
    QFont summaryFont = font();
    // The scaled size is rounded to whole pixels and kept at 1 or more, since setPixelSize rejects
    // anything lower. A 13 px font at scale 0.85 gives 11.05 and is drawn at 11.
    if (summaryScale_ < 1)
        summaryFont.setPixelSize(std::max(1, int(std::lround(font().pixelSize() * summaryScale_))));
    painter.setFont(summaryFont);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The same rectangle as the label's, aligned right instead of left; the two do not collide
    // because layoutTexts hides the label when there is no room for both.
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignRight | Qt::AlignVCenter,
                     shownSummary_);
}

// ---- View

StatsExportView::StatsExportView(StatsExportViewModel* viewModel, Announcer* announcer, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel)
{
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* filters = new QVBoxLayout;
    filters->setSpacing(kRowSpacing);
    filters->setContentsMargins(6, 3, 6, 3);
    languageRow_ = new PickerRow(
        LocalizedKey{"statsExport.row.language", "Language"},
        LocalizedKey{"statsExport.help.language.msg", "Export only the sessions typed in this language."});
    layoutRow_ = new PickerRow(
        LocalizedKey{"statsExport.row.layout", "Layout"},
        LocalizedKey{"statsExport.help.layout.msg", "Export only the sessions typed on this keyboard layout."});
    contentRow_ = new PickerRow(
        LocalizedKey{"statsExport.row.wordSet", "Word set"},
        LocalizedKey{"statsExport.help.wordSet.msg", "Export only the sessions of this word set or custom text."});
    periodRow_ = new PickerRow(
        LocalizedKey{"statsExport.row.period", "Period"},
        LocalizedKey{"statsExport.help.period.msg",
                     "Which days to include; 7 Days and 30 Days count the last days on which you typed."});
    for (PickerRow* row : {languageRow_, layoutRow_, contentRow_, periodRow_})
        filters->addWidget(row);
    column->addWidget(exportBox(this, filters));

    auto* formats = new QVBoxLayout;
    formats->setContentsMargins(6, 3, 6, 3);
    formatRow_ = new PickerRow(
        LocalizedKey{"statsExport.format.label", "Format"},
        LocalizedKey{"statsExport.help.format.msg",
                     "JSON keeps every figure in one structured document; CSV opens in a spreadsheet, one "
                     "row per key."});
    formats->addWidget(formatRow_);
    column->addWidget(exportBox(this, formats));

    auto* summaryLayout = new QHBoxLayout;
    summaryLayout->setContentsMargins(6, 6, 6, 6);
    summary_ = new StatsExportSummaryRow;
    summaryLayout->addWidget(summary_);
    column->addWidget(exportBox(this, summaryLayout));

    error_ = new QLabel(this);
    error_->setFont(UiFont::style(UiFont::Style::callout));
    error_->setWordWrap(true);
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor(0xE0, 0x32, 0x2C));
    error_->setPalette(red);
    error_->hide();
    column->addWidget(error_);

    // As the archive export says it: the reveal may find no file manager.
    savedTo_ = new QLabel(this);
    savedTo_->setObjectName(QStringLiteral("exportSavedTo"));
    savedTo_->setFont(UiFont::style(UiFont::Style::callout));
    savedTo_->setWordWrap(true);
    savedTo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    savedTo_->setForegroundRole(QPalette::PlaceholderText);
    savedTo_->hide();
    column->addWidget(savedTo_);

    auto* buttons = new QHBoxLayout;
    help_ = new ExportHelpPopoverButton(this);
    buttons->addWidget(help_);
    buttons->addStretch(1);
    cancel_ = new QPushButton(this);
    export_ = new QPushButton(this);
    // The spinner is a child of the button but in no layout, so syncExportButton positions it by
    // hand.
    spinner_ = new BusySpinner(16, export_);
    spinner_->hide();
    buttons->addWidget(cancel_);
    buttons->addWidget(export_);
    column->addLayout(buttons);

    // An announcer passed in is borrowed and must outlive the view's use of it. Otherwise the view
    // owns one attached to the error label, which therefore has to exist by now.
    if (announcer) {
        announcer_ = announcer;
    } else {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(error_);
        announcer_ = ownAnnouncer_.get();
    }

    connect(cancel_, &QPushButton::clicked, this, &StatsExportView::cancel);
    connect(export_, &QPushButton::clicked, this, &StatsExportView::exportIfEnabled);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &StatsExportView::cancel);
    // Return and the keypad's Enter are separate keys in Qt, so each needs its own shortcut.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &StatsExportView::exportIfEnabled);
    }

    StatsExportViewModel* vm = viewModel_;
    // The position refers to the menu as last filled, so the options read here must be in the
    // order syncPickers gave to the row. The same holds for the other rows.
    connect(languageRow_, &PickerRow::chosen, this, [this](qsizetype i) {
        if (viewModel_)
            viewModel_->setLanguage(idAt(single(viewModel_->languageOptions()), i));
    });
    connect(layoutRow_, &PickerRow::chosen, this, [this](qsizetype i) {
        if (viewModel_)
            viewModel_->setLayoutId(idAt(single(viewModel_->layoutOptions()), i));
    });
    connect(contentRow_, &PickerRow::chosen, this, [this](qsizetype i) {
        if (viewModel_)
            viewModel_->setContentId(idAt(viewModel_->contentOptions(), i));
    });
    // A position outside the list falls back to the period that covers everything.
    connect(periodRow_, &PickerRow::chosen, this, [this](qsizetype i) {
        if (viewModel_)
            viewModel_->setPeriod(StatsExportViewModel::periodOptions().value(i, ChartScopePeriod::all));
    });
    // syncPickers writes the labels JSON and CSV in that order by hand, so formatOptions has to
    // list the formats in the same order.
    connect(formatRow_, &PickerRow::chosen, this, [this](qsizetype i) {
        if (viewModel_)
            viewModel_->setFormat(StatsExportViewModel::formatOptions().value(i, StatsExportFormat::json));
    });

    // One slot serves all six signals and refills every row. That stays cheap, as a row whose
    // groups and selection are unchanged returns early.
    for (auto signal : {&StatsExportViewModel::languageChanged, &StatsExportViewModel::layoutIdChanged,
                        &StatsExportViewModel::contentIdChanged, &StatsExportViewModel::periodChanged,
                        &StatsExportViewModel::formatChanged, &StatsExportViewModel::optionsChanged}) {
        connect(vm, signal, this, &StatsExportView::syncPickers);
    }
    // The button depends on the sessions too: its accessible description explains an empty
    // selection.
    connect(vm, &StatsExportViewModel::filteredSessionsChanged, this, [this] {
        syncSummary();
        syncExportButton();
    });
    connect(vm, &StatsExportViewModel::isExportingChanged, this, &StatsExportView::syncExportButton);
    connect(vm, &StatsExportViewModel::errorMessageChanged, this, &StatsExportView::syncError);
    // The label is synced first because its text is what gets announced. The check keeps a cleared
    // result from announcing the old path, which the hidden label still holds.
    connect(vm, &StatsExportViewModel::lastExportChanged, this, [this] {
        syncSavedTo();
        if (viewModel_ && viewModel_->lastExport())
            announcer_->announce(savedTo_->text());
    });
    // Speech is tied to the failure itself; syncError only updates the label, so clearing a
    // message is silent.
    connect(vm, &StatsExportViewModel::exportFailed, this, [this] {
        if (viewModel_ && viewModel_->errorMessage())
            announcer_->announce(*viewModel_->errorMessage());
    });
    if (vm->model())
        connect(vm->model(), &StatsExportModel::modeChanged, this, &StatsExportView::relabel);
    // Options are refreshed before relabel, which copies their labels into the pickers through
    // syncPickers.
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this, [this] {
        if (viewModel_)
            viewModel_->refreshOptions();
        relabel();
    });
    // Fills in all texts and states for the first time. The error label is the one thing relabel
    // does not cover, so it is synced separately.
    relabel();
    syncError();
}

StatsExportView::~StatsExportView() = default;

// Joins the session count with the span of days. Two sessions on 3 and 5 May 2024 read in English
// as "2 sessions · 3 May 24 – 5 May 24"; if both fall on 3 May, the date appears once.
QString StatsExportView::summaryText(const QList<SessionStore::StatsSession>& sessions, const QLocale& locale,
                                     const Calendar& calendar)
{
    const QString count = localizedFormat(QStringLiteral("statsExport.scope.sessions"), QStringLiteral("%lld sessions"),
                                          {qint64(sessions.size())});
    // Without sessions there is no date range, and first() below needs at least one element.
    if (sessions.isEmpty())
        return count;
    QDateTime earliest = sessions.first().date;
    QDateTime latest = earliest;
    // Both ends are searched for, so the sessions may come in any order.
    for (const auto& s : sessions) {
        earliest = std::min(earliest, s.date);
        latest = std::max(latest, s.date);
    }
    const QString format = QStringLiteral("d MMM yy");
    // Dates are converted to the calendar's time zone before formatting, so the printed days are
    // that zone's days.
    auto text = [&](const QDateTime& date) { return locale.toString(date.toTimeZone(calendar.timeZone()), format); };
    QString range = text(earliest);
    if (calendar.dayOf(earliest) != calendar.dayOf(latest))
        range += QStringLiteral(" – ") + text(latest);
    return count + QStringLiteral(" · ") + range;
}

void StatsExportView::cancel()
{
    if (viewModel_)
        viewModel_->cancel();
}

void StatsExportView::exportIfEnabled()
{
    // The shortcuts reach this without passing through the button, so its disabled state does not
    // stop them and canExport is asked again.
    if (viewModel_ && viewModel_->canExport())
        viewModel_->exportStats();
}

void StatsExportView::relabel()
{
    // Without a view model or a model the row is titled as a word set.
    const bool learn = viewModel_ && viewModel_->model() && viewModel_->model()->mode() == StatsExportMode::learn;
    if (learn)
        contentRow_->setTitleKey(
            LocalizedKey{"statsExport.row.stage", "Stage"},
            LocalizedKey{"statsExport.help.stage.msg", "Export only the sessions of this learn stage."});
    else
        contentRow_->setTitleKey(
            LocalizedKey{"statsExport.row.wordSet", "Word set"},
            LocalizedKey{"statsExport.help.wordSet.msg", "Export only the sessions of this word set or custom text."});
    // The content row is left out, as setTitleKey above already looks its title up again even when
    // the keys are unchanged.
    for (PickerRow* row : {languageRow_, layoutRow_, periodRow_, formatRow_})
        row->relabel();
    syncSavedTo();
    spinner_->setAccessibleName(localizedText(QStringLiteral("statsExport.exporting"), QStringLiteral("Exporting…")));
    syncPickers();
    syncSummary();
    syncExportButton();
}

void StatsExportView::syncPickers()
{
    if (!viewModel_)
        return;
    const StatsExportViewModel& vm = *viewModel_;
    languageRow_->setGroups(
        pickerGroups<StatsExportViewModel::Opt>(single(vm.languageOptions())),
        PickerRow::selectedOption(QList<QList<StatsExportViewModel::Opt>>{vm.languageOptions()}, vm.language()));
    layoutRow_->setGroups(
        pickerGroups<StatsExportViewModel::Opt>(single(vm.layoutOptions())),
        PickerRow::selectedOption(QList<QList<StatsExportViewModel::Opt>>{vm.layoutOptions()}, vm.layoutId()));
    // The selection is a position over all groups: with groups of one and two options, the last
    // option is position 2. An id that is no longer offered selects the first option.
    contentRow_->setGroups(pickerGroups<StatsExportViewModel::Opt>(vm.contentOptions()),
                           PickerRow::selectedOption(itemLists(vm.contentOptions()), vm.contentId()));
    QStringList periods;
    for (const ChartScopePeriod period : StatsExportViewModel::periodOptions())
        periods << period.title();
    // indexOf gives -1 for a period that is not listed, which leaves the row without a value or a
    // checked item.
    periodRow_->setGroups({PickerRow::Group{std::nullopt, periods}},
                          StatsExportViewModel::periodOptions().indexOf(vm.period()));
    // The format labels are the formats' own names in every language.
    formatRow_->setGroups({PickerRow::Group{std::nullopt, {QStringLiteral("JSON"), QStringLiteral("CSV")}}},
                          StatsExportViewModel::formatOptions().indexOf(vm.format()));
}

void StatsExportView::syncSummary()
{
    if (!viewModel_)
        return;
    summary_->setTexts(localizedText(QStringLiteral("statsExport.summary.label"), QStringLiteral("Will export")),
                       summaryText(viewModel_->filteredSessions(), LocalizationManager::shared().currentLocale(),
                                   Calendar::current()));
}

void StatsExportView::syncExportButton()
{
    if (!viewModel_)
        return;
    const bool exporting = viewModel_->isExporting();
    const QString label = localizedText(QStringLiteral("statsExport.export"), QStringLiteral("Export…"));
    // The button keeps the label's width while the spinner stands in for it.
    export_->setText(label);
    // Measured while the label is set, before it is blanked below; otherwise the button would
    // shrink as the export starts.
    export_->setMinimumWidth(export_->sizeHint().width());
    if (exporting)
        export_->setText(QString());
    spinner_->setVisible(exporting);
    // Centred from the current sizes: a 90 px wide button and a 16 px spinner give x = 37.
    spinner_->move((export_->width() - spinner_->width()) / 2, (export_->height() - spinner_->height()) / 2);
    export_->setEnabled(viewModel_->canExport());
    // Set on every sync because the visible text is empty during an export, and assistive
    // technologies still need the name.
    export_->setAccessibleName(label);
    export_->setAccessibleDescription(viewModel_->filteredSessions().isEmpty()
                                          ? localizedText(QStringLiteral("statsExport.export.emptyHint"),
                                                          QStringLiteral("No sessions match the current filters."))
                                          : QString());
}

void StatsExportView::syncSavedTo()
{
    // Drives both the saved path and the caption of the cancel button, so the two change together.
    // The button's action stays cancel() in either case.
    const std::optional<QString> path = viewModel_ ? viewModel_->lastExport() : std::nullopt;
    savedTo_->setVisible(path.has_value());
    if (path)
        savedTo_->setText(localizedFormat(QStringLiteral("settings.backup.export.savedTo"),
                                          QStringLiteral("Exported to %@"), {*path}));
    // Once written, the window's other button only closes it.
    cancel_->setText(path ? localizedText(QStringLiteral("statsExport.close"), QStringLiteral("Close"))
                          : localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
}

void StatsExportView::syncError()
{
    const std::optional<QString> message = viewModel_ ? viewModel_->errorMessage() : std::nullopt;
    error_->setVisible(message.has_value());
    // Without a message the text is emptied too, so the hidden label keeps no old error.
    error_->setText(message.value_or(QString()));
}

}  // namespace tavlo
