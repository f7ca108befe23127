/*
 * Builds the settings section for syncing through a folder and keeps it in step with two services
 * and the stored settings. redraw() is where state becomes widgets; service signals, language
 * changes and the section's own switch and folder actions lead there. User actions go out through
 * the functions in BackupCloudActions, and one that is empty is skipped. Sessions go first when
 * sync is enabled or run, and the custom texts follow once the sessions' future finishes.
 * mayChangeSyncFolder() guards the folder and is asked when drawing, when the dialog opens and
 * when its answer arrives.
 */
#include "backup/views/BackupCloudSection.h"

#include "backup/RelativeDateText.h"
#include "backup/views/BackupPathLabel.h"
#include "backup/views/BackupSectionFrame.h"
#include "backup/views/BackupSymbolLabel.h"
#include "kit/BusySpinner.h"
#include "kit/GroupedForm.h"
#include "kit/SettingsHelpButton.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "model/SharedValues.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/Futures.h"
#include "settings/LocalizationManager.h"
#include "settings/SettingDeclarations.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

TAVLO_LOGGING_CATEGORY(lcBackupCloudSection, "com.tavlo.BackupCloudSection")

namespace tavlo {
namespace {

constexpr int kCloudSpinnerSize = 16;
constexpr int kCloudFolderRowSpacing = 6;

// The refusal used when sync came on while the folder dialog was open; the chosen path is then not
// passed on at all.
QString cloudFolderBusyText()
{
    return localized(QStringLiteral("settings.backup.cloud.folder.busy"),
                     QStringLiteral("Turn sync off before choosing another sync folder."));
}

// Gives the new row's layout back through `layout`, overwriting the pointer that was there.
// makeRows() reuses one variable for several pages, so a page's layout must be filled before the
// variable is passed again; the button row inside the error page needs a second variable for that
// reason.
QWidget* cloudRowWidget(QWidget* parent, QBoxLayout*& layout, bool vertical, int spacing)
{
    auto* row = new QWidget(parent);
    if (vertical)
        layout = new QVBoxLayout(row);
    else
        layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return row;
}

}  // namespace

// The lambdas hold the two services by reference, so both must outlive every copy of the actions,
// including copies held by a pending future or an open dialog. The folder container is held by
// shared pointer and lives as long as the function that uses it.
BackupCloudActions BackupCloudActions::of(CloudSyncService& sessions, CustomTextSyncService& texts,
                                          std::shared_ptr<cloud::FolderCloudContainer> folder)
{
    if (!folder)
        folder = cloud::FolderCloudContainer::shared();
    BackupCloudActions actions;
    actions.enable = [&sessions] { return sessions.enable(); };
    actions.disable = [&sessions] { sessions.disable(); };
    actions.syncNow = [&sessions] { return sessions.syncNow(); };
    actions.refreshUnsyncedCount = [&sessions] { sessions.refreshUnsyncedCount(); };
    actions.startTextBoot = [&texts] { texts.startBoot(); };
    actions.disableText = [&texts] { texts.disable(); };
    actions.syncTextNow = [&texts] { return texts.syncNow(); };
    actions.chooseSyncFolder = [folder](const QString& path) { return folder->chooseFolder(path); };
    return actions;
}

// `texts` may be null, and the section then follows the sessions alone. Widgets are built first,
// then the signals are connected, then everything is drawn once, because redraw() uses the widgets
// without checking that they exist. The services, settings and clock are kept by reference and
// must outlive the section.
BackupCloudSection::BackupCloudSection(CloudSyncService& sessions, CustomTextSyncService* texts,
                                       BackupCloudActions actions, UserDefaults& defaults, const Clock& clock,
                                       QWidget* parent, const QString& homeFolder)
    : QWidget(parent),
      sessions_(sessions),
      texts_(texts),
      actions_(std::move(actions)),
      defaults_(defaults),
      clock_(clock),
      homeFolder_(homeFolder)
{
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    // Created without text, like the labels and buttons in makeRows(). redraw() fills them in, so
    // a language change goes the same way as any other update.
    header_ = GroupedForm::makeHeaderLabel(QString(), header);
    headerLayout->addWidget(header_, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    headerLayout->addWidget(
        new SettingsHelpButton(
            LocalizedKey{"settings.backup.cloud.helpTitle", "Cloud Sync"},
            LocalizedKey{"settings.backup.cloud.helpMessage",
                         "Tavlo writes your sessions and custom texts into a sync folder and reads what your other "
                         "computers wrote there. Your own file-sync tool carries that folder between computers; "
                         "Tavlo itself sends nothing over the network."},
            header),
        0, Qt::AlignVCenter);
    // Filled in by makeBackupSectionFrame(); it must point to the inner section before makeRows()
    // dereferences it.
    GroupedFormSection* panel = nullptr;
    QWidget* frame = makeBackupSectionFrame(header, &panel, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    makeRows(*panel);
    // The section takes exactly the height of its size hint, which is why redraw() has to announce
    // a changed hint with updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // These signals all cause a full redraw that rereads the services and settings, so the order
    // in which they arrive does not affect the final picture.
    connect(&sessions_, &CloudSyncService::statusChanged, this, &BackupCloudSection::redraw);
    connect(&sessions_, &CloudSyncService::pendingInitialUploadsChanged, this, &BackupCloudSection::redraw);
    connect(&sessions_, &CloudSyncService::totalInitialUploadsChanged, this, &BackupCloudSection::redraw);
    connect(&sessions_, &CloudSyncService::unsyncedCountChanged, this, &BackupCloudSection::redraw);
    connect(&sessions_, &CloudSyncService::lastSyncDateChanged, this, &BackupCloudSection::redraw);
    // The switch follows a key nobody announces: the text service's status
    // changes are a moment when it may have moved.
    if (texts)
        connect(texts, &CustomTextSyncService::statusChanged, this, &BackupCloudSection::redraw);
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this,
            &BackupCloudSection::redraw);
    redraw();
}

// Builds the switch, the folder rows and the status row from top to bottom. The status row is a
// stack whose page index is cast to and from Row, in redraw() and row(), so each page must be
// added at the position of its Row value. Moving or inserting a page without changing Row would
// show the wrong one.
void BackupCloudSection::makeRows(GroupedFormSection& panel)
{
    QBoxLayout* layout = nullptr;
    // A row of its own: the panel's row padding applies to a container, not
    // to a check box drawn from its own edge.
    QWidget* switchRow = cloudRowWidget(&panel, layout, false, 0);
    switch_ = new QCheckBox(switchRow);
    // clicked, not toggled: a redraw that shows the stored value is no action.
    connect(switch_, &QCheckBox::clicked, this, &BackupCloudSection::switchSync);
    layout->addWidget(switch_);
    // Sync does not watch the folder: a user with two computers running
    // needs to know when it happens.
    switchNote_ = new QLabel(switchRow);
    switchNote_->setObjectName(QStringLiteral("syncWhenNote"));
    switchNote_->setForegroundRole(QPalette::PlaceholderText);
    switchNote_->setWordWrap(true);
    layout->addWidget(switchNote_, 1);
    panel.addRow(switchRow);

    makeFolderRow(panel);

    statusRow_ = new QWidget(&panel);
    auto* statusLayout = new QVBoxLayout(statusRow_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    rows_ = new BackupPageStack(statusRow_);
    statusLayout->addWidget(rows_);
    panel.addRow(statusRow_);

    // An empty page that keeps the later ones in line with Row's values. It is not seen, since
    // redraw() hides the whole status row when this page is chosen.
    rows_->addWidget(new QWidget(rows_));  // Row::none

    warning_ = new BackupSymbolLabel(rows_);
    warning_->setSymbol(symbol("exclamationmark.triangle.fill"), BackupSymbolLabel::Tint::warning);
    warning_->setSecondary(true);
    rows_->addWidget(warning_);

    QWidget* errorPage = cloudRowWidget(rows_, layout, true, 8);
    error_ = new BackupSymbolLabel(errorPage);
    error_->setSymbol(symbol("exclamationmark.triangle.fill"), BackupSymbolLabel::Tint::warning);
    layout->addWidget(error_);
    QBoxLayout* buttons = nullptr;
    QWidget* buttonRow = cloudRowWidget(errorPage, buttons, false, 6);
    retry_ = new QPushButton(buttonRow);
    // Retry takes the same path as turning the switch on, so the texts get another start as well
    // as the sessions; the error shown may have come from either.
    connect(retry_, &QPushButton::clicked, this, &BackupCloudSection::enableBoth);
    disableSync_ = new QPushButton(buttonRow);
    connect(disableSync_, &QPushButton::clicked, this, &BackupCloudSection::disableBoth);
    buttons->addWidget(retry_);
    buttons->addWidget(disableSync_);
    buttons->addStretch(1);
    layout->addWidget(buttonRow);
    rows_->addWidget(errorPage);

    QWidget* startingPage = cloudRowWidget(rows_, layout, false, 8);
    spinner_ = new BusySpinner(kCloudSpinnerSize, startingPage);
    starting_ = GroupedForm::makeSecondaryLabel(QString(), startingPage);
    starting_->setFont(UiFont::style(UiFont::Style::body));
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addWidget(starting_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    rows_->addWidget(startingPage);

    QWidget* uploadPage = cloudRowWidget(rows_, layout, true, 6);
    upload_ = GroupedForm::makeSecondaryLabel(QString(), uploadPage);
    upload_->setFont(UiFont::style(UiFont::Style::body));
    upload_->setWordWrap(true);
    uploadBar_ = new QProgressBar(uploadPage);
    uploadBar_->setTextVisible(false);
    uploadBar_->setMaximumHeight(6);
    layout->addWidget(upload_);
    layout->addWidget(uploadBar_);
    rows_->addWidget(uploadPage);

    QWidget* idlePage = cloudRowWidget(rows_, layout, false, 6);
    // Its symbol is not fixed like those of the warning and error labels: redraw() picks it by
    // whether sessions are waiting.
    idle_ = new BackupSymbolLabel(idlePage);
    syncNow_ = new QPushButton(idlePage);
    connect(syncNow_, &QPushButton::clicked, this, &BackupCloudSection::syncBoth);
    layout->addWidget(idle_, 1, Qt::AlignVCenter);
    layout->addWidget(syncNow_, 0, Qt::AlignVCenter);
    rows_->addWidget(idlePage);
}

void BackupCloudSection::makeFolderRow(GroupedFormSection& panel)
{
    // The folder: its label, the path (or "Not chosen") taking what width is
    // left, the button; as the local section's folder row.
    QBoxLayout* layout = nullptr;
    QWidget* folderRow = cloudRowWidget(&panel, layout, false, kCloudFolderRowSpacing);
    folderLabel_ = new QLabel(folderRow);
    folderLabel_->setFont(UiFont::style(UiFont::Style::body));
    layout->addWidget(folderLabel_);
    layout->addSpacing(12);
    // The path and the "Not chosen" label both stretch, and redraw() shows exactly one of them, so
    // the button stays at the end of the row either way.
    folderPath_ = new BackupPathLabel(folderRow);
    layout->addWidget(folderPath_, 1);
    noFolder_ = GroupedForm::makeSecondaryLabel(QString(), folderRow);
    noFolder_->setFont(UiFont::style(UiFont::Style::body));
    layout->addWidget(noFolder_, 1);
    folderButton_ = new QPushButton(folderRow);
    connect(folderButton_, &QPushButton::clicked, this, &BackupCloudSection::chooseSyncFolder);
    layout->addWidget(folderButton_);
    panel.addRow(folderRow);

    // A row of its own below the folder, shown only while refusalText_ holds a value.
    folderRefusal_ = new BackupSymbolLabel(&panel);
    folderRefusal_->setSymbol(symbol("exclamationmark.triangle.fill"), BackupSymbolLabel::Tint::warning);
    folderRefusal_->setVisible(false);
    panel.addRow(folderRefusal_);
}

// isHidden() tells whether redraw() hid the status row itself. isVisible() would also be false
// while the window is off screen, and this would then report Row::none for a row that is set.
BackupCloudSection::Row BackupCloudSection::row() const
{
    return statusRow_->isHidden() ? Row::none : static_cast<Row>(rows_->currentIndex());
}

// The stored setting decides, not the check box. A click flips the box at once, and the next
// redraw() sets it back to what is stored.
bool BackupCloudSection::storedSwitch() const
{
    return Setting::value(Setting::cloudSyncEnabled, defaults_);
}

FileDialogTexts BackupCloudSection::syncFolderDialogTexts()
{
    return {
        localized(QStringLiteral("settings.backup.cloud.folder.panel.title"), QStringLiteral("Choose a sync folder")),
        localized(QStringLiteral("settings.backup.cloud.folder.panel.message"),
                  QStringLiteral("Choose an empty folder inside one your file-sync tool mirrors, or the sync folder "
                                 "another computer has already filled.")),
        localized(QStringLiteral("settings.backup.cloud.folder.panel.prompt"), QStringLiteral("Choose"))};
}

// An unavailable service allows a change even with the switch on, since choosing a folder may be
// what it waits for. Otherwise the switch must be off and no connection in progress: off and
// disabled allows it, on and in error does not, and off but still enabling does not either.
bool BackupCloudSection::mayChangeSyncFolder(const CloudSyncService& sessions, UserDefaults& defaults)
{
    using Case = cloud::SyncStatus::Case;
    const cloud::SyncStatus status = sessions.status();
    if (status.is(Case::unavailable))
        return true;
    return !Setting::value(Setting::cloudSyncEnabled, defaults) && !status.is(Case::enabling);
}

// Sets everything from scratch on each call, so it can be called whenever something may have
// changed. The one thing remembered between calls is shownRow_, which lets it notice the moment
// the idle row appears.
void BackupCloudSection::redraw()
{
    using Case = cloud::SyncStatus::Case;
    header_->setText(localized(QStringLiteral("iCloud"), QStringLiteral("Cloud Sync")));
    switch_->setText(
        localized(QStringLiteral("settings.backup.cloud.syncThisMac"), QStringLiteral("Sync this computer")));
    retry_->setText(localized(QStringLiteral("common.retry"), QStringLiteral("Retry")));
    disableSync_->setText(
        localized(QStringLiteral("settings.backup.cloud.disableSync"), QStringLiteral("Disable Sync")));
    syncNow_->setText(localized(QStringLiteral("settings.backup.cloud.syncNow"), QStringLiteral("Sync Now")));
    folderLabel_->setText(
        localized(QStringLiteral("settings.backup.cloud.folder.label"), QStringLiteral("Sync folder")));
    noFolder_->setText(localized(QStringLiteral("settings.backup.cloud.folder.none"), QStringLiteral("Not chosen")));

    switchNote_->setText(localized(QStringLiteral("settings.backup.cloud.syncWhen"),
                                   QStringLiteral("Syncs at launch and on Sync Now.")));

    // A copy, because the texts' status may replace it. With the sessions idle and the texts in
    // error, the error row appears with the texts' message; a session status other than idle wins
    // over the texts.
    cloud::SyncStatus status = sessions_.status();
    // "Synced" is never shown while the texts' changes cannot go up.
    if (status.is(Case::idle) && texts_ && texts_->status().is(Case::error))
        status = texts_->status();
    const bool storedOn = storedSwitch();
    const QString folder = Setting::value(Setting::cloudSyncFolder, defaults_);
    switch_->setChecked(storedOn);
    // Without a folder there is nothing to sync with; a switch left on
    // can still be turned off.
    switch_->setEnabled(!status.is(Case::enabling) && (storedOn || !folder.isEmpty()));

    // A home folder passed to the constructor is used for the shortening; without one,
    // tildeAbbreviatedPath() falls back on its own default.
    folderPath_->setPath(folder.isEmpty()        ? QString()
                         : homeFolder_.isEmpty() ? tildeAbbreviatedPath(folder)
                                                 : tildeAbbreviatedPath(folder, homeFolder_));
    folderPath_->setVisible(!folder.isEmpty());
    noFolder_->setVisible(folder.isEmpty());
    folderButton_->setText(
        folder.isEmpty() ? localized(QStringLiteral("settings.backup.cloud.folder.choose"), QStringLiteral("Choose…"))
                         : localized(QStringLiteral("settings.backup.cloud.folder.change"), QStringLiteral("Change…")));
    // The button needs an action to call, no dialog already open and leave to change the folder.
    // chooseSyncFolder() tests the same again, because the state can move between a redraw and a
    // click.
    folderButton_->setEnabled(actions_.chooseSyncFolder && !pickingFolder_
                              && mayChangeSyncFolder(sessions_, defaults_));
    // A refusal stays through later redraws until the next pick resets it.
    folderRefusal_->setText(refusalText_.value_or(QString()));
    folderRefusal_->setVisible(refusalText_.has_value());

    // Stays none when the service is disabled and the stored switch is off, and the status row
    // then disappears.
    Row next = Row::none;
    switch (status.kind()) {
    case Case::unavailable:
        next = Row::unavailable;
        // The service's reason is written for anywhere in the app ("in
        // Settings"); here the folder row is right above.
        warning_->setText(folder.isEmpty() ? localized(QStringLiteral("settings.backup.cloud.chooseFolderHere"),
                                                       QStringLiteral("Choose a sync folder above to turn on sync."))
                                           : status.reason());
        break;
    case Case::error:
        next = Row::error;
        error_->setText(status.errorText());
        break;
    case Case::disabled:
        // The service still reports disabled although the stored switch is on, so the row says
        // that sync is starting.
        if (storedOn) {
            next = Row::starting;
            starting_->setText(
                localized(QStringLiteral("settings.backup.cloud.starting"), QStringLiteral("Starting cloud sync…")));
        }
        break;
    case Case::enabling:
        next = Row::starting;
        starting_->setText(localized(QStringLiteral("settings.backup.cloud.connecting"),
                                     QStringLiteral("Connecting to the sync folder…")));
        break;
    case Case::uploadingInitial: {
        next = Row::uploading;
        const qint64 total = sessions_.totalInitialUploads();
        // With 120 uploads in total and 30 pending, 90 are sent and the text reads 90 of 120.
        const qint64 sent = total - sessions_.pendingInitialUploads();
        upload_->setText(localizedFormat(QStringLiteral("settings.backup.cloud.uploadingProgress"),
                                         QStringLiteral("Uploading history to the sync folder: %lld of %lld"),
                                         {sent, total}));
        // A QProgressBar with the range 0 to 0 turns into a busy indicator, so with a total of
        // zero the bar is hidden and its range left alone.
        uploadBar_->setVisible(total >= 1);
        if (total >= 1) {
            // QProgressBar counts in int; scale a larger count down together.
            const qint64 scale = total > INT_MAX ? total / INT_MAX + 1 : 1;
            // For a total of 5,000,000,000 the scale is 2 + 1 = 3 and the maximum becomes
            // 1,666,666,666, which fits an int. Totals up to INT_MAX have scale 1 and go in
            // unchanged.
            uploadBar_->setRange(0, static_cast<int>(total / scale));
            // More pending uploads than the total would make `sent` negative; the bound keeps the
            // value within the bar's range. It is divided by the same scale as the maximum, so the
            // proportion holds.
            uploadBar_->setValue(static_cast<int>(qBound<qint64>(0, sent, total) / scale));
        }
        break;
    }
    case Case::idle: {
        next = Row::idle;
        // Without a last sync the label reads "Ready". The relative time is worked out here and
        // stands still until the next redraw.
        const std::optional<QDateTime> last = status.lastSync();
        idle_->setText(last ? localizedFormat(
                           QStringLiteral("settings.backup.cloud.syncedRelative"), QStringLiteral("Synced %@"),
                           {relativeDateText(*last, clock_.nowDate(), LocalizationManager::shared().currentLocale())})
                            : localized(QStringLiteral("settings.backup.cloud.ready"), QStringLiteral("Ready")));
        // Waiting sessions change the caption and the symbol but not the row: at zero the caption
        // is empty and the check mark shows, from one upwards the count and the arrows do.
        const qint64 waiting = sessions_.unsyncedCount();
        idle_->setCaption(waiting >= 1 ? localizedFormat(QStringLiteral("settings.backup.cloud.sessionsWaiting"),
                                                         QStringLiteral("%lld session%@ waiting to upload"),
                                                         {waiting, pluralSuffix(waiting)})
                                       : QString());
        if (waiting >= 1)
            idle_->setSymbol(symbol("arrow.triangle.2.circlepath"), BackupSymbolLabel::Tint::secondary);
        else
            idle_->setSymbol(symbol("checkmark.circle.fill"), BackupSymbolLabel::Tint::success);
        break;
    }
    }

    statusRow_->setVisible(next != Row::none);
    rows_->showPage(static_cast<int>(next));
    // The unsynced count is refreshed only on the way into the idle row. shownRow_ is updated
    // before that call, because a changed count signals straight back into redraw(); the nested
    // call then finds idle already shown and does not ask again.
    const bool enteringIdle = next == Row::idle && shownRow_ != Row::idle;
    shownRow_ = next;
    // The new page or a hidden row can change the size hint, and the fixed vertical policy follows
    // it only when the layout is told.
    updateGeometry();
    if (enteringIdle && actions_.refreshUnsyncedCount)
        actions_.refreshUnsyncedCount();
}

void BackupCloudSection::chooseSyncFolder()
{
    // A dialog source given with the actions wins over the installed one. With neither, a click
    // does nothing.
    FileDialogs* dialogs = actions_.dialogs ? actions_.dialogs : FileDialogs::installed();
    if (pickingFolder_ || !dialogs || !actions_.chooseSyncFolder || !mayChangeSyncFolder(sessions_, defaults_))
        return;
    // Set before redraw() so that the button is disabled while the dialog is up. Only
    // finishFolderPick() clears it, so the dialog has to call back on a cancel too, with no path;
    // otherwise the button would stay disabled.
    pickingFolder_ = true;
    refusalText_.reset();
    redraw();
    // The dialog starts in the current sync folder, or in the home directory when none is chosen.
    const QString current = Setting::value(Setting::cloudSyncFolder, defaults_);
    const FileDialogTexts texts = syncFolderDialogTexts();
    // The answer is judged by what runs when it arrives, not when the dialog
    // opened: the dialog does not block the switch.
    dialogs->chooseFolder(window(), texts, current.isEmpty() ? QDir::homePath() : current,
                          [self = QPointer<BackupCloudSection>(this), choose = actions_.chooseSyncFolder,
                           sessions = &sessions_, defaults = &defaults_](const std::optional<QString>& path) {
                              // The section may be gone by now. The folder is still chosen through
                              // the copied action, and only the display is skipped. The session
                              // service and the settings are held as plain pointers and must
                              // outlive the dialog.
                              std::optional<QString> refusal;
                              if (path) {
                                  // No value means that the folder was taken; a value is the text
                                  // to show the user. A cancelled dialog skips this and leaves no
                                  // refusal either.
                                  refusal =
                                      mayChangeSyncFolder(*sessions, *defaults) ? choose(*path) : cloudFolderBusyText();
                                  if (refusal)
                                      qCInfo(lcBackupCloudSection).noquote()
                                          << "The sync folder was refused:" << *refusal;
                              }
                              if (self)
                                  self->finishFolderPick(refusal);
                          });
}

// The redraw enables the button again where that is allowed, reads the stored folder for the path
// label and shows or hides the refusal.
void BackupCloudSection::finishFolderPick(const std::optional<QString>& refusal)
{
    pickingFolder_ = false;
    refusalText_ = refusal;
    redraw();
}

// `on` is the state the click has just given the box, not the stored setting, which is for the
// services to change.
void BackupCloudSection::switchSync(bool on)
{
    if (on)
        enableBoth();
    else
        disableBoth();
}

// Starts the sessions and, once their future finishes, the texts, provided that the switch is then
// stored as on and no later switch action has come in between.
void BackupCloudSection::enableBoth()
{
    // Makes the tokens of earlier calls stale. If the user clicks on, off and on again, the first
    // call's callback finds its token outdated and leaves the texts alone; the last call's
    // callback decides about them.
    const GenerationGuard::Token token = switchActions_.next();
    redraw();
    if (!actions_.enable)
        return;
    // What follows the sessions' pass is the session service's to carry: the
    // settings window may close before it returns.
    const QPointer<BackupCloudSection> self(this);
    // The callback can run after this section is gone, so it takes its own pointer to the settings
    // and a copy of the boot action, and reaches the section only through `self`.
    UserDefaults* defaults = &defaults_;
    cloud::whenFinished(actions_.enable(), &sessions_,
                        [self, token, defaults, boot = actions_.startTextBoot](const QFuture<void>&) {
                            // A later switch action in this window decides the texts itself.
                            const bool overtaken = self && !self->switchActions_.isCurrent(token);
                            // The setting is read again here because the sessions' pass may end
                            // with sync off, and the texts must not start then. With the section
                            // gone, `overtaken` is false and the setting alone decides.
                            if (!overtaken && Setting::value(Setting::cloudSyncEnabled, *defaults) && boot)
                                boot();
                            if (self)
                                self->redraw();
                        });
}

void BackupCloudSection::disableBoth()
{
    // The new token is not kept: taking it is enough to stop an enable still under way from
    // starting the texts after they were turned off here.
    switchActions_.next();
    if (actions_.disable)
        actions_.disable();
    // Called at once, without waiting for the sessions, unlike the start in enableBoth().
    if (actions_.disableText)
        actions_.disableText();
    redraw();
}

// Runs the sessions' pass first and the texts' after it. There is no redraw here; the services'
// signals bring the new state to the screen.
void BackupCloudSection::syncBoth()
{
    if (!actions_.syncNow)
        return;
    // The callback uses nothing of this section, so it does not depend on the window staying open.
    // It does not look at the future's outcome and drops the result of the texts' own pass.
    cloud::whenFinished(actions_.syncNow(), &sessions_, [syncTexts = actions_.syncTextNow](const QFuture<void>&) {
        if (syncTexts)
            syncTexts();
    });
}

}  // namespace tavlo
