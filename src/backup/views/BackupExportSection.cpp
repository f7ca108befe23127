/*
 * Builds the export and restore part of the backup tab: a header with a help button, a row of two
 * buttons, a line naming the last exported file and a busy row for a running restore. Clicks go
 * straight to the controller, and its change signals come back to two lambdas that read its state
 * again. Both lambdas also run once during construction, so a section built after an export or
 * during a restore starts out right. The button and header texts are looked up once, at
 * construction.
 */
#include "backup/views/BackupExportSection.h"

#include "backup/BackupTabController.h"
#include "backup/views/BackupSectionFrame.h"
#include "kit/BusySpinner.h"
#include "kit/GroupedForm.h"
#include "kit/SettingsHelpButton.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlo {

BackupExportSection::BackupExportSection(BackupTabController& controller, QWidget* parent) : QWidget(parent)
{
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(
        GroupedForm::makeHeaderLabel(
            localized(QStringLiteral("settings.backup.export.header"), QStringLiteral("Export & Restore")), header),
        0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    headerLayout->addWidget(
        new SettingsHelpButton(
            LocalizedKey{"settings.backup.export.helpTitle", "Export & Restore"},
            LocalizedKey{"settings.backup.export.helpMessage",
                         "Export writes your whole library (history, learn progress and custom texts) into one "
                         ".tavloarchive folder. Restoring one replaces your history and learn progress with the "
                         "archive's and merges its custom texts into yours; your current database is kept beside "
                         "the restored one."},
            header),
        0, Qt::AlignVCenter);
    // The call fills `panel`, so it has to come before anything is parented to it. The header is
    // made without a parent because the frame adopts it.
    GroupedFormSection* panel = nullptr;
    QWidget* frame = makeBackupSectionFrame(header, &panel, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    auto* row = new QWidget(panel);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    export_ = new QPushButton(
        localized(QStringLiteral("settings.backup.export.exportButton"), QStringLiteral("Export…")), row);
    restore_ = new QPushButton(
        localized(QStringLiteral("settings.backup.export.restoreButton"), QStringLiteral("Restore from Archive…")),
        row);
    rowLayout->addWidget(export_);
    rowLayout->addWidget(restore_);
    rowLayout->addStretch(1);
    panel->addRow(row);

    // The reveal may find no file manager: the tab says where the file is.
    savedTo_ = new QLabel(panel);
    savedTo_->setObjectName(QStringLiteral("exportSavedTo"));
    savedTo_->setWordWrap(true);
    // Lets the user select the path with the mouse and copy it.
    savedTo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    savedTo_->setForegroundRole(QPalette::PlaceholderText);
    panel->addRow(savedTo_);
    // Without a path the line is hidden and its old text stays unseen. With "/d/a.tavloarchive"
    // the English fallback reads "Exported to /d/a.tavloarchive".
    auto showSavedTo = [this, &controller] {
        const std::optional<QString>& path = controller.lastExport();
        savedTo_->setVisible(path.has_value());
        if (path)
            savedTo_->setText(localizedFormat(QStringLiteral("settings.backup.export.savedTo"),
                                              QStringLiteral("Exported to %@"), {*path}));
    };
    showSavedTo();
    // The label is the context object, so the connection ends with it and the lambda cannot reach
    // a deleted label.
    connect(&controller, &BackupTabController::lastExportChanged, savedTo_, showSavedTo);

    // A large archive takes a while to check and install.
    restoring_ = new QWidget(panel);
    restoring_->setObjectName(QStringLiteral("restoring"));
    auto* restoringLayout = new QHBoxLayout(restoring_);
    restoringLayout->setContentsMargins(0, 0, 0, 0);
    restoringLayout->setSpacing(6);
    const QString restoringText =
        localized(QStringLiteral("settings.backup.restore.restoring"), QStringLiteral("Restoring…"));
    auto* spinner = new BusySpinner(14, restoring_);
    spinner->setAccessibleName(restoringText);
    restoringLayout->addWidget(spinner);
    auto* restoringLabel = new QLabel(restoringText, restoring_);
    restoringLabel->setForegroundRole(QPalette::PlaceholderText);
    restoringLayout->addWidget(restoringLabel);
    restoringLayout->addStretch(1);
    panel->addRow(restoring_);
    // One flag drives three widgets: the busy row shows while both buttons are off, so neither an
    // export nor a second restore can be started from here during a restore.
    auto showRestoring = [this, &controller] {
        restoring_->setVisible(controller.isRestoring());
        export_->setEnabled(!controller.isRestoring());
        restore_->setEnabled(!controller.isRestoring());
    };
    showRestoring();
    connect(&controller, &BackupTabController::isRestoringChanged, restoring_, showRestoring);
    // The fixed vertical policy holds the section at its size hint, so spare height in the tab
    // does not stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(export_, &QPushButton::clicked, &controller, &BackupTabController::exportArchive);
    connect(restore_, &QPushButton::clicked, &controller, &BackupTabController::pickArchiveForRestore);
}

}  // namespace tavlo
