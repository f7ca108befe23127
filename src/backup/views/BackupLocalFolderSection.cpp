/*
 * Shows the state of the local backup service and passes button presses back to it. The
 * constructor builds two pages with mostly empty widgets, one for no folder and one for a chosen
 * folder, and then redraw() fills them. Signals of the service and a change of the interface
 * language lead to the same redraw(), which reads the whole state afresh, so the order in which
 * signals arrive does not matter. Presses do not touch the widgets directly: they call the
 * service, and its signals bring the result back. Revealing the newest backup runs through a
 * callback that may outlive the section.
 */
#include "backup/views/BackupLocalFolderSection.h"

#include "backup/BackupService.h"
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
#include "platform/Localized.h"
#include "platform/RevealFile.h"
#include "platform/UrlOpener.h"
#include "settings/LocalizationManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kLocalSpinnerSize = 16;
constexpr int kLocalRowSpacing = 6;

// Makes an empty label in the body font. redraw() sets the text, so a language change reaches it
// too.
QLabel* bodyLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(UiFont::style(UiFont::Style::body));
    return label;
}

}  // namespace

BackupLocalFolderSection::BackupLocalFolderSection(BackupService& backup, const Clock& clock, QWidget* parent,
                                                   const QString& homeFolder)
    : QWidget(parent), backup_(backup), clock_(clock), homeFolder_(homeFolder)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new BackupPageStack(this);
    // The order matters: redraw() picks page 0 for no folder and page 1 for a chosen one.
    pages_->addWidget(makeUnconfiguredPage());
    pages_->addWidget(makeConfiguredPage());
    layout->addWidget(pages_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The four service signals share one slot because redraw() takes no argument and looks up what
    // it needs itself.
    connect(&backup_, &BackupService::backupFolderChanged, this, &BackupLocalFolderSection::redraw);
    connect(&backup_, &BackupService::lastBackupDateChanged, this, &BackupLocalFolderSection::redraw);
    connect(&backup_, &BackupService::lastBackupErrorChanged, this, &BackupLocalFolderSection::redraw);
    connect(&backup_, &BackupService::isWorkingChanged, this, &BackupLocalFolderSection::redraw);
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this,
            &BackupLocalFolderSection::redraw);
    // Has to come after both pages are made, since redraw() writes to widgets of both without
    // checking for null.
    redraw();
}

// Builds page 0. Its texts stay empty until the first redraw(). The frame gets this section as
// parent at first and moves into the page stack when it is added there.
QWidget* BackupLocalFolderSection::makeUnconfiguredPage()
{
    unconfiguredHeader_ = GroupedForm::makeHeaderLabel(QString());
    GroupedFormSection* panel = nullptr;
    QWidget* page = makeBackupSectionFrame(unconfiguredHeader_, &panel, this);

    description_ = GroupedForm::makeSecondaryLabel(QString(), panel);
    description_->setWordWrap(true);
    panel->addRow(description_);

    auto* row = new QWidget(panel);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    chooseFolder_ = new QPushButton(row);
    // The lambda drops the checked flag that clicked() carries. The page changes later, when the
    // service reports its new folder.
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { backup_.chooseFolder(); });
    rowLayout->addWidget(chooseFolder_);
    rowLayout->addStretch(1);
    panel->addRow(row);
    return page;
}

// Builds page 1 from top to bottom: header with help, folder row, last backup with schedule, error
// row and buttons. Values and button texts come from redraw(); the help texts are handed over here
// as keys with their English fallback.
QWidget* BackupLocalFolderSection::makeConfiguredPage()
{
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    configuredHeader_ = GroupedForm::makeHeaderLabel(QString(), header);
    headerLayout->addWidget(configuredHeader_, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    help_ = new SettingsHelpButton(
        LocalizedKey{"settings.backup.local.helpTitle", "Local Backups"},
        LocalizedKey{"settings.backup.local.helpMessage",
                     "Once a week Tavlo writes a complete copy of your history, learn progress and custom texts into "
                     "the “Tavlo” subfolder of the folder you chose, and keeps the four newest copies. Pick a folder "
                     "on another drive, or one your file-sync tool keeps, so the copies outlive this computer."},
        header);
    headerLayout->addWidget(help_, 0, Qt::AlignVCenter);
    GroupedFormSection* panel = nullptr;
    QWidget* page = makeBackupSectionFrame(header, &panel, this);

    // The folder: its label, the path taking what width is left, "Reveal".
    auto* folderRow = new QWidget(panel);
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(kLocalRowSpacing);
    folderLabel_ = bodyLabel(folderRow);
    folderLayout->addWidget(folderLabel_);
    folderLayout->addSpacing(12);
    folderPath_ = new BackupPathLabel(folderRow);
    // Stretch 1 gives the path the spare width; the label and the button beside it keep their own.
    folderLayout->addWidget(folderPath_, 1);
    reveal_ = new QPushButton(folderRow);
    connect(reveal_, &QPushButton::clicked, this, &BackupLocalFolderSection::reveal);
    folderLayout->addWidget(reveal_);
    panel->addRow(folderRow);

    // The last backup over the schedule line, both at the trailing edge.
    auto* lastColumn = new QWidget;
    auto* lastLayout = new QVBoxLayout(lastColumn);
    lastLayout->setContentsMargins(0, 0, 0, 0);
    lastLayout->setSpacing(2);
    lastBackup_ = bodyLabel(lastColumn);
    lastBackup_->setAlignment(Qt::AlignRight);
    schedule_ = new QLabel(lastColumn);
    schedule_->setFont(UiFont::style(UiFont::Style::caption));
    schedule_->setForegroundRole(QPalette::PlaceholderText);
    schedule_->setAlignment(Qt::AlignRight);
    lastLayout->addWidget(lastBackup_, 0, Qt::AlignRight);
    lastLayout->addWidget(schedule_, 0, Qt::AlignRight);
    // The row's title label is kept for two reasons: redraw() translates it, and reaches the row
    // widget through its parent.
    lastBackupTitle_ = panel->addRow(QString(), lastColumn);

    error_ = new BackupSymbolLabel(panel);
    error_->setSymbol(symbol("exclamationmark.triangle.fill"), BackupSymbolLabel::Tint::warning);
    panel->addRow(error_);

    auto* buttons = new QWidget(panel);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(kLocalRowSpacing);
    backUpNow_ = new QPushButton(buttons);
    connect(backUpNow_, &QPushButton::clicked, this, [this] { backup_.backUpNow(); });
    spinner_ = new BusySpinner(kLocalSpinnerSize, buttons);
    changeFolder_ = new QPushButton(buttons);
    connect(changeFolder_, &QPushButton::clicked, this, [this] { backup_.chooseFolder(); });
    disable_ = new QPushButton(buttons);
    // Signal to signal: the press changes nothing here. The tab that owns this section answers it
    // by setting a pending flag in the controller.
    connect(disable_, &QPushButton::clicked, this, &BackupLocalFolderSection::clearFolderRequested);
    buttonsLayout->addWidget(backUpNow_);
    buttonsLayout->addWidget(spinner_);
    buttonsLayout->addWidget(changeFolder_);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(disable_);
    panel->addRow(buttons);
    return page;
}

bool BackupLocalFolderSection::isConfigured() const
{
    return backup_.backupFolder().has_value();
}

// Rewrites the texts first and the values after. It holds no memory of what was shown before, so
// it can be called at any time once both pages exist.
void BackupLocalFolderSection::redraw()
{
    const QString header = localized(QStringLiteral("settings.backup.local.header"), QStringLiteral("Local Backups"));
    // Both headers are set, whichever page is showing, so the hidden page is already in the right
    // language when its turn comes.
    unconfiguredHeader_->setText(header);
    configuredHeader_->setText(header);
    description_->setText(localized(
        QStringLiteral("settings.backup.local.unconfigured.description"),
        QStringLiteral("Tavlo can save a weekly snapshot of your history to a folder of your choice (for example "
                       "~/Documents). It creates a “Tavlo” subfolder there to keep things tidy. Works offline, no "
                       "cloud needed.")));
    chooseFolder_->setText(
        localized(QStringLiteral("settings.backup.local.chooseFolder"), QStringLiteral("Choose Folder…")));
    folderLabel_->setText(localized(QStringLiteral("settings.backup.local.folder.label"), QStringLiteral("Folder")));
    reveal_->setText(localized(QStringLiteral("settings.backup.local.reveal"), QStringLiteral("Reveal")));
    lastBackupTitle_->setText(
        localized(QStringLiteral("settings.backup.local.lastBackup.label"), QStringLiteral("Last backup")));
    backUpNow_->setText(localized(QStringLiteral("settings.backup.local.backUpNow"), QStringLiteral("Back Up Now")));
    changeFolder_->setText(
        localized(QStringLiteral("settings.backup.local.changeFolder"), QStringLiteral("Change Folder…")));
    disable_->setText(localized(QStringLiteral("common.disable"), QStringLiteral("Disable")));

    const std::optional<QString>& folder = backup_.backupFolder();
    // Without a folder the rest is skipped: page 1 keeps its old values while hidden, and the next
    // redraw with a folder replaces them before returning to the event loop.
    pages_->showPage(folder ? 1 : 0);
    if (!folder)
        return;

    // The path shown is the folder the backups go into, not the one the user picked. With home
    // "/home/u", a target of "/home/u/Docs/Tavlo" reads "~/Docs/Tavlo".
    const QString target = backup_.backupTargetFolder();
    folderPath_->setPath(homeFolder_.isEmpty() ? tildeAbbreviatedPath(target)
                                               : tildeAbbreviatedPath(target, homeFolder_));
    // One reading of the clock serves both lines, so the last backup and the schedule are worked
    // out from the same moment.
    const QDateTime now = clock_.nowDate();
    const QLocale locale = LocalizationManager::shared().currentLocale();
    const std::optional<QDateTime>& last = backup_.lastBackupDate();
    lastBackup_->setText(lastBackupText(last, now, locale));
    schedule_->setText(backupScheduleText(last, now, locale));
    // Reads the two labels back, so it must follow their setText() calls. Texts "A" and "B" give
    // the row the accessible name "A, B".
    lastBackupTitle_->parentWidget()->setAccessibleName(lastBackup_->text() + QStringLiteral(", ") + schedule_->text());

    const std::optional<QString>& error = backup_.lastBackupError();
    error_->setText(error.value_or(QString()));
    // The row is hidden without an error, so an empty text leaves no lone warning symbol behind.
    error_->setVisible(error.has_value());

    // While a backup runs, a second one cannot be started here and the folder cannot be changed
    // under it.
    const bool working = backup_.isWorking();
    spinner_->setVisible(working);
    backUpNow_->setEnabled(!working);
    changeFolder_->setEnabled(!working);
    // The error row and wrapped texts can change the height, and the vertical policy is fixed to
    // the size hint, so the layout above has to ask for it again.
    updateGeometry();
}

void BackupLocalFolderSection::reveal()
{
    // The callback may run after the section is gone, for instance when the settings window was
    // closed. The guarded pointer turns null then.
    QPointer<BackupLocalFolderSection> self(this);
    backup_.latestBackupURL([self](const std::optional<QString>& package) {
        // This branch uses the package path alone, so the file is still revealed when the section
        // no longer exists.
        if (package) {
            RevealFile::reveal(*package);
            return;
        }
        if (!self)
            return;
        // The folder is read when the answer arrives, not when the button was pressed, as it may
        // have been cleared in between.
        const std::optional<QString>& folder = self->backup_.backupFolder();
        if (!folder)
            return;
        const QString target = self->backup_.backupTargetFolder();
        // The subfolder may not exist yet. For a chosen "/d" with no "/d/Tavlo", "/d" itself is
        // opened.
        UrlOpener::open(QUrl::fromLocalFile(QFileInfo(target).isDir() ? target : *folder));
    });
}

}  // namespace tavlo
