#pragma once

#include "backup/StatsExportViewModel.h"
#include "kit/KitAccessibility.h"
#include "platform/Calendar.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tavlo {

class Announcer;
class BusySpinner;
class ExportHelpPopoverButton;
class PickerRow;

// The summary line: the export symbol, "Will export", then the count and
// the date range. Short of room the label goes first, then the summary
// shrinks to 85 %, and only then is it cut. One element for assistive
// technologies. GUI thread.
class StatsExportSummaryRow final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kSymbolSize = 14;

    explicit StatsExportSummaryRow(QWidget* parent = nullptr);
    void setTexts(const QString& label, const QString& summary);
    const QString& summary() const { return summary_; }
    // What the last paint showed (tests).
    bool labelShown() const { return labelShown_; }
    qreal summaryScale() const { return summaryScale_; }
    QString shownSummary() const { return shownSummary_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTexts();

    QString label_;
    QString summary_;
    bool labelShown_ = true;
    qreal summaryScale_ = 1;
    QString shownSummary_;
};

// The statistics export window's content: the four filter pickers, the
// format picker, the summary of what an export would write, the error line
// of a failed export, and the help, Cancel and Export buttons. It shows a
// StatsExportViewModel and writes every choice back into it. Escape runs
// Cancel; Return and Enter run Export while it is enabled. GUI thread.
class StatsExportView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 450;
    static constexpr int kPadding = 16;
    static constexpr int kSpacing = 20;
    static constexpr int kRowSpacing = 14;

    // `announcer`: none is a WidgetAnnouncer on the error line.
    StatsExportView(StatsExportViewModel* viewModel, Announcer* announcer = nullptr, QWidget* parent = nullptr);
    ~StatsExportView() override;

    StatsExportViewModel* viewModel() const { return viewModel_; }

    // "12 sessions · 3 Jan 25 – 14 Feb 25": the count, then the range of
    // the dates in "d MMM yy" (one date when all fall on one day).
    static QString summaryText(const QList<SessionStore::StatsSession>& sessions, const QLocale& locale,
                               const Calendar& calendar);

    PickerRow* languageRow() const { return languageRow_; }
    PickerRow* layoutRow() const { return layoutRow_; }
    PickerRow* contentRow() const { return contentRow_; }
    PickerRow* periodRow() const { return periodRow_; }
    PickerRow* formatRow() const { return formatRow_; }
    StatsExportSummaryRow* summaryRow() const { return summary_; }
    QLabel* errorLabel() const { return error_; }
    // "Exported to <path>" once an export succeeded.
    QLabel* savedToLabel() const { return savedTo_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* exportButton() const { return export_; }
    BusySpinner* busySpinner() const { return spinner_; }
    ExportHelpPopoverButton* helpButton() const { return help_; }

    // Cancel and Export as their keys run them.
    void cancel();
    void exportIfEnabled();

private:
    void relabel();
    void syncPickers();
    void syncSummary();
    void syncExportButton();
    void syncError();
    void syncSavedTo();

    QPointer<StatsExportViewModel> viewModel_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    Announcer* announcer_;
    PickerRow* languageRow_;
    PickerRow* layoutRow_;
    PickerRow* contentRow_;
    PickerRow* periodRow_;
    PickerRow* formatRow_;
    StatsExportSummaryRow* summary_;
    QLabel* error_;
    QLabel* savedTo_;
    ExportHelpPopoverButton* help_;
    QPushButton* cancel_;
    QPushButton* export_;
    BusySpinner* spinner_;
};

}  // namespace tavlo
