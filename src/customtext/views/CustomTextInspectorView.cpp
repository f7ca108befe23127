/*
 * Shows the facts and settings of one stored text in a scrolling form and writes the user's
 * changes back to the store. Control runs in a loop: store signals call follow(), which reads the
 * entry afresh and fills, builds or removes the form, while the controls' handlers write to the
 * store and leave the redraw to those signals. Language, position and start mode changes are also
 * queued for the sync service. The warning about skipped text takes a slower path, through a key
 * that spots changes, a delayed request and an answer drawn when it arrives. The form and the
 * pointers to its widgets are set and cleared together.
 */
#include "customtext/views/CustomTextInspectorView.h"

#include "customtext/CustomTextInspectorRules.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextSaving.h"
#include "customtext/CustomTextStore.h"
#include "customtext/LibraryListing.h"
#include "kit/CardInfoButton.h"
#include "kit/GroupedForm.h"
#include "kit/LanguageDropdown.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "model/Language.h"
#include "platform/Background.h"
#include "platform/JobRunner.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "sync/CustomTextSyncService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {

namespace {

constexpr int kInspectorSectionTopPadding = 14;
constexpr int kInspectorCaptionSize = 10;
constexpr qreal kInspectorCaptionOpacity = 0.8;
// Finer than whole percents, so the bar can move between two values of the percentage label.
constexpr int kInspectorProgressSteps = 1000;

// Sets the opacity outright instead of multiplying it, so a second call with the same value
// changes nothing. The colour is the one the widget's palette has at the time of the call.
void fadeText(QWidget* widget, qreal opacity)
{
    QPalette palette = widget->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel* captionLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(UiFont::system(kInspectorCaptionSize));
    fadeText(label, kInspectorCaptionOpacity);
    return label;
}

// A header row: the title, a stretch, and a trailing widget, 14 px below
// what is above it.
QWidget* headerRow(const QString& title, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, kInspectorSectionTopPadding, 0, 0);
    layout->addWidget(GroupedForm::makeHeaderLabel(title, row));
    layout->addStretch(1);
    // The trailing widget arrives without a parent and belongs to the row from here on. The
    // percentage label and the info button therefore go when the form goes.
    trailing->setParent(row);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QIcon flagIcon(const QString& flag)
{
    // Rounded up so that a fractional width does not lose its right edge.
    const qreal width = std::ceil(LanguageFlag::width(flag));
    const qreal dpr = 2;
    // Two device pixels per logical one: a flag 24 wide gets a pixmap of 48 by 36 pixels. With the
    // ratio set below, the painter still works in logical units, 18 high.
    QPixmap pixmap(QSize(int(width * dpr), int(18 * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    LanguageFlag::draw(painter, QRectF(0, 0, width, 18), flag);
    return QIcon(pixmap);
}

}  // namespace

// The sync service and the report delay are chosen from services_, not from the moved-from
// parameter, so the class must declare services_ before sync_ and reportDelay_.
CustomTextInspectorView::CustomTextInspectorView(CustomTextManagerState& state, QString textId, Services services,
                                                 QWidget* parent)
    : QScrollArea(parent),
      store_(state.store()),
      textId_(std::move(textId)),
      services_(std::move(services)),
      sync_(services_.sync ? *services_.sync : CustomTextSyncService::shared()),
      reportDelay_(services_.scheduler ? *services_.scheduler : Scheduler::gui())
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Neither signal is examined for what changed: both lead to the same full refresh, which finds
    // out for itself whether the text still exists. The call to follow() at the end draws the
    // first state.
    connect(&store_, &CustomTextStore::entriesChanged, this, &CustomTextInspectorView::follow);
    connect(&store_, &CustomTextStore::activeProfileIdChanged, this, &CustomTextInspectorView::follow);
    follow();
}

CustomTextInspectorView::~CustomTextInspectorView() = default;

void CustomTextInspectorView::follow()
{
    const std::optional<CustomText> text = store_.entry(textId_);
    if (!text) {
        clearForm();
        return;
    }
    // Built when the text is first found and again after clearForm(). In between the same form is
    // refilled, so focus and scroll position survive a store change.
    if (!form_)
        buildForm();
    fillValues(*text);
    refreshSkippedReport();
}

void CustomTextInspectorView::clearForm()
{
    if (!form_)
        return;
    // The form may be what the click came from: it goes later.
    QWidget* old = takeWidget();
    // takeWidget() leaves the form without an owner, so it has to be deleted here. Hiding keeps it
    // off the screen until the event loop gets to that.
    old->hide();
    old->deleteLater();
    // The pointers into the old form are cleared together, because other methods test them to
    // learn whether there is a form and would otherwise reach deleted widgets.
    form_ = nullptr;
    language_ = nullptr;
    // Describes the items of the old box. Left set, it would make a new, empty box look filled
    // already, and fillLanguages() would add nothing to it.
    languageItemsFor_.clear();
    words_ = size_ = imported_ = percent_ = progressWords_ = nullptr;
    progress_ = nullptr;
    reset_ = nullptr;
    startModes_ = nullptr;
    removeHeadings_ = nullptr;
    info_ = nullptr;
    warning_ = nullptr;
    warningCount_ = warningExamples_ = nullptr;
}

// Creates the widgets and their connections without the text's values; fillValues() has to follow,
// as it does in follow(). It must not run while a form exists, since the pointers would be
// overwritten.
void CustomTextInspectorView::buildForm()
{
    form_ = new GroupedForm;
    form_->setObjectName(QStringLiteral("inspectorForm"));

    GroupedFormSection* info =
        form_->addSection(localized(QStringLiteral("customtext.inspector.info"), QStringLiteral("Text")));
    language_ = new QComboBox;
    language_->setObjectName(QStringLiteral("languageBox"));
    language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    language_->setAccessibleName(
        localized(QStringLiteral("customtext.inspector.language"), QStringLiteral("Language")));
    info->addRow(localized(QStringLiteral("customtext.inspector.language"), QStringLiteral("Language")), language_);
    words_ = new QLabel;
    info->addRow(localized(QStringLiteral("customtext.inspector.words"), QStringLiteral("Words")), words_);
    size_ = new QLabel;
    info->addRow(localized(QStringLiteral("customtext.inspector.size"), QStringLiteral("Size")), size_);
    imported_ = new QLabel;
    info->addRow(localized(QStringLiteral("customtext.inspector.imported"), QStringLiteral("Imported")), imported_);

    percent_ = new QLabel;
    percent_->setObjectName(QStringLiteral("readingPercent"));
    // Digits of one width: Qt 6.4 has no tabular-figure switch.
    percent_->setFont(UiFont::monospaced(13));
    GroupedFormSection* position = form_->addSection(headerRow(
        localized(QStringLiteral("customtext.inspector.position"), QStringLiteral("Reading Position")), percent_));
    auto* progressBlock = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressBlock);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    progress_ = new QProgressBar(progressBlock);
    progress_->setRange(0, kInspectorProgressSteps);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progressLayout->addWidget(progress_);
    auto* wordsRow = new QHBoxLayout;
    progressWords_ = captionLabel(progressBlock);
    reset_ = new QPushButton(
        localized(QStringLiteral("customtext.inspector.resetPosition"), QStringLiteral("Reset Position")),
        progressBlock);
    reset_->setObjectName(QStringLiteral("resetPosition"));
    reset_->setFont(UiFont::system(11));
    reset_->setAutoDefault(false);
    wordsRow->addWidget(progressWords_);
    wordsRow->addStretch(1);
    wordsRow->addWidget(reset_);
    progressLayout->addLayout(wordsRow);
    position->addRow(progressBlock);

    auto* modes = new QWidget;
    auto* modesLayout = new QVBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    modesLayout->setSpacing(4);
    modesLayout->addWidget(new QLabel(
        localized(QStringLiteral("customtext.inspector.startPosition"), QStringLiteral("Start position")), modes));
    // Exclusive by default, so checking one button unchecks the previous one. Its parent is the
    // block of buttons, so it goes with the form.
    startModes_ = new QButtonGroup(modes);
    const std::pair<CustomTextStartMode, QString> modeTitles[] = {
        {CustomTextStartMode::resume,
         localized(QStringLiteral("customtext.inspector.startResume"), QStringLiteral("Resume where I left off"))},
        {CustomTextStartMode::beginning,
         localized(QStringLiteral("customtext.inspector.startBeginning"), QStringLiteral("Always from the beginning"))},
        {CustomTextStartMode::random,
         localized(QStringLiteral("customtext.inspector.startRandom"), QStringLiteral("Random paragraph"))},
    };
    for (const auto& [mode, title] : modeTitles) {
        auto* button = new QRadioButton(title, modes);
        // The id is the mode's Case number. The click handler turns it back into a mode, and
        // fillValues() and startModeButton() find the button by it, so all of them must use the
        // same conversion.
        startModes_->addButton(button, int(CustomTextStartMode::Case(mode)));
        modesLayout->addWidget(button);
    }
    position->addRow(modes);

    info_ = new CardInfoButton(CardInfoContent::customTextCleanupInfo(), true);
    info_->setObjectName(QStringLiteral("cleanupInfo"));
    info_->setStandardWindowLook(true);
    GroupedFormSection* cleanup = form_->addSection(
        headerRow(localized(QStringLiteral("customtext.inspector.cleanup"), QStringLiteral("Cleanup")), info_));
    // A lone "&" would mark a mnemonic.
    removeHeadings_ = new QCheckBox(localized(QStringLiteral("customtext.inspector.removeHeadings"),
                                              QStringLiteral("Remove headings & page numbers"))
                                        .replace(u'&', QStringLiteral("&&")));
    removeHeadings_->setObjectName(QStringLiteral("removeHeadings"));
    cleanup->addRow(removeHeadings_);
    warning_ = new QWidget;
    warning_->setObjectName(QStringLiteral("skippedWarning"));
    auto* warningLayout = new QHBoxLayout(warning_);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(6);
    auto* icon = new QLabel(warning_);
    QColor iconColor = palette().color(QPalette::WindowText);
    iconColor.setAlphaF(kInspectorCaptionOpacity);
    icon->setPixmap(SymbolIcons::pixmap(symbol("exclamationmark.triangle"), 12, SymbolWeight::regular, iconColor,
                                        devicePixelRatioF()));
    warningLayout->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    warningCount_ = captionLabel(warning_);
    warningCount_->setWordWrap(true);
    warningExamples_ = captionLabel(warning_);
    warningExamples_->setWordWrap(true);
    lines->addWidget(warningCount_);
    lines->addWidget(warningExamples_);
    warningLayout->addLayout(lines, 1);
    cleanup->addRow(warning_);

    // Only the user's own actions write.
    connect(language_, &QComboBox::activated, this,
            [this](int index) { setLanguage(language_->itemData(index).toString()); });
    // The clicked and activated signals do not fire for setChecked() or setCurrentIndex(). Signals
    // such as toggled would, and would write back what fillValues() has just read.
    connect(reset_, &QPushButton::clicked, this, &CustomTextInspectorView::resetPosition);
    connect(startModes_, &QButtonGroup::idClicked, this,
            [this](int id) { setStartMode(CustomTextStartMode(CustomTextStartMode::Case(id))); });
    connect(removeHeadings_, &QCheckBox::clicked, this, &CustomTextInspectorView::setRemoveHeadings);

    // The scroll area takes ownership here; until now the form has had no parent.
    setWidget(form_);
    // A report kept from an earlier form is drawn at once; without one the warning row starts
    // hidden.
    showReport();
}

void CustomTextInspectorView::fillLanguages(const QString& shown)
{
    // Rebuilt only when "Unknown" comes or goes.
    const QString itemsFor = shown.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("known");
    // Going from one known language to another keeps the items and spares drawing the flags again,
    // while going from a known one to none rebuilds the list.
    if (languageItemsFor_ != itemsFor) {
        languageItemsFor_ = itemsFor;
        language_->clear();
        for (const LanguageMenuItem& item : languageMenuItems(shown)) {
            // A flagged title begins with the flag and one separator, and both are cut since the
            // flag is drawn as an icon. A flag made of two regional indicators takes 4 UTF-16
            // units, so the name starts at 5.
            if (item.flag.isEmpty())
                language_->addItem(item.title, item.code);
            else
                language_->addItem(flagIcon(item.flag), item.title.mid(item.flag.size() + 1), item.code);
        }
    }
    // findData() gives -1 for a code that is not in the list, which leaves the box with nothing
    // selected.
    language_->setCurrentIndex(language_->findData(shown));
}

void CustomTextInspectorView::fillValues(const CustomText& text)
{
    const QLocale locale;
    // Refilling the box moves its current index through interim values; nothing should react to
    // those. The block lasts until the method returns.
    const QSignalBlocker blockLanguage(language_);
    fillLanguages(shownLanguage(text.languageCode));
    words_->setText(locale.toString(text.wordCount));
    // Counted in powers of 1000 with one decimal: 1500 bytes read as 1.5 kB in an English locale.
    size_->setText(locale.formattedDataSize(text.byteSize, 1, QLocale::DataSizeSIFormat));
    // Converted to local time before the date is taken: 23:30 UTC is already the next day in a
    // zone two hours ahead.
    imported_->setText(locale.toString(text.createdAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy")));

    percent_->setText(QString::number(readingProgressPercent(text.cursorIndex, text.wordCount)) + u'%');
    // Rounds to the nearest step: a fraction of 0.3337 is 333.7 steps and becomes 334, where a
    // plain cast would give 333.
    progress_->setValue(int(std::lround(readingFraction(text.cursorIndex, text.wordCount) * kInspectorProgressSteps)));
    progressWords_->setText(localizedFormat(QStringLiteral("customtext.inspector.progressWords"),
                                            QStringLiteral("%@ of %@ words"),
                                            {locale.toString(text.cursorIndex), locale.toString(text.wordCount)}));
    // At word 0 there is no position to reset.
    reset_->setEnabled(text.cursorIndex != 0);
    {
        const QSignalBlocker blockModes(startModes_);
        // The button is used without a null check, so a mode added to CustomTextStartMode needs a
        // button in buildForm() as well.
        startModes_->button(int(CustomTextStartMode::Case(text.startMode())))->setChecked(true);
    }
    const QSignalBlocker blockSwitch(removeHeadings_);
    removeHeadings_->setChecked(text.cleanup.removeHeadings);
}

// Null when there is no form and also when the group holds no button for the mode.
QAbstractButton* CustomTextInspectorView::startModeButton(CustomTextStartMode mode) const
{
    return startModes_ ? startModes_->button(int(CustomTextStartMode::Case(mode))) : nullptr;
}

QStringList CustomTextInspectorView::warningLines() const
{
    // isHidden() reads the widget's own flag. isVisible() would also be false while a parent is
    // not on the screen, and the lines would seem to be missing.
    if (!warning_ || warning_->isHidden())
        return {};
    QStringList lines{warningCount_->text()};
    if (!warningExamples_->isHidden())
        lines << warningExamples_->text();
    return lines;
}

// An empty code, the "Unknown" item, is stored as no language at all. The queued call captures the
// id and the service but not the inspector, so closing the inspector before the next event-loop
// turn does not drop the upload.
void CustomTextInspectorView::setLanguage(const QString& code)
{
    store_.setLanguageCode(textId_, true, true, code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    // After the store's write and its index save; a service gone by then
    // is not reached.
    QMetaObject::invokeMethod(
        &sync_, [sync = &sync_, id = textId_] { sync->queueContentUpload(id); }, Qt::QueuedConnection);
}

void CustomTextInspectorView::resetPosition()
{
    // The store is written before the upload is queued, so the queued call runs with the new
    // position already in place.
    store_.resetCursor(textId_, false, true);
    QMetaObject::invokeMethod(
        &sync_, [sync = &sync_, id = textId_] { sync->queuePositionUpload(id); }, Qt::QueuedConnection);
}

void CustomTextInspectorView::setStartMode(CustomTextStartMode mode)
{
    // The start mode travels with the reading position, so this asks for a position upload and not
    // a content upload as setLanguage() does.
    store_.setStartMode(textId_, mode, false, true);
    QMetaObject::invokeMethod(
        &sync_, [sync = &sync_, id = textId_] { sync->queuePositionUpload(id); }, Qt::QueuedConnection);
}

// The click has already flipped the switch when this runs, while the stored option changes only if
// the cleaning succeeds. That is why a failure has to put the switch back.
void CustomTextInspectorView::setRemoveHeadings(bool on)
{
    const std::optional<CustomText> text = store_.entry(textId_);
    if (!text)
        return;
    // Starts from a copy of the stored options, so those without a switch here keep their values.
    CustomTextCleanupOptions options = text->cleanup;
    options.removeHeadings = on;
    // The whole text is read, cleaned and written off the GUI thread.
    const JobRunner& runner = services_.runner ? *services_.runner : JobRunner::shared();
    CustomTextSaving::of(store_).reclean(
        textId_, options, runner, [self = QPointer(this)](const std::optional<CustomTextStore::ImportResult>& failure) {
            if (!self || !failure)
                return;
            CustomTextManagerView::showImportError(*failure, {}, self->services_.desktop);
            // The stored options are unchanged: the switch shows them again.
            if (self->removeHeadings_) {
                // The form may have been taken down while the job ran, hence the null test above.
                // The entry is read again because the earlier copy may be out of date, and a text
                // that is gone leaves the switch off.
                const QSignalBlocker block(self->removeHeadings_);
                const std::optional<CustomText> now = self->store_.entry(self->textId_);
                self->removeHeadings_->setChecked(now && now->cleanup.removeHeadings);
            }
        });
}

void CustomTextInspectorView::refreshSkippedReport()
{
    const std::optional<CustomText> text = store_.entry(textId_);
    if (!text)
        return;
    const QString key = reportKey(*text);
    // follow() also runs when other texts change. An equal key ends the matter here and spares a
    // new report.
    if (key == reportKey_)
        return;
    // Stored when the request is scheduled and not when the answer arrives, so further store
    // changes with the same key during the delay do not schedule it again.
    reportKey_ = key;
    reportDelay_.schedule(kReportDelaySeconds, [self = QPointer(this), id = textId_] {
        if (!self)
            return;
        CustomTextActions::untypeableSummary(id, [self](std::optional<CustomTextActions::UntypeableSummary> report) {
            // The inspector may be gone by the time the report is back.
            if (!self)
                return;
            // Until this point the previous report stays on view. The new one is kept even if
            // there is no form just now; buildForm() shows it later.
            self->report_ = std::move(report);
            self->showReport();
        });
    });
}

void CustomTextInspectorView::showReport()
{
    if (!warning_)
        return;
    const QStringList lines = skippedWarningTexts(report_);
    // No lines hide the whole row, one line shows the count alone, and a second adds the examples.
    // value() gives an empty string past the end, so a short list needs no index check.
    warning_->setVisible(!lines.isEmpty());
    warningCount_->setText(lines.value(0));
    warningExamples_->setText(lines.value(1));
    warningExamples_->setVisible(lines.size() > 1);
}

}  // namespace tavlo
