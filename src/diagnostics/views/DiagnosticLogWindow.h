#pragma once

#include "diagnostics/DiagnosticLogger.h"
#include "platform/Scheduler.h"

#include <QColor>
#include <QWidget>

class QAction;
class QPlainTextEdit;
class QPushButton;

namespace tavlo {

// The live log's window: the lines in a read-only monospaced text view, one
// colour per line, and Cancel, Copy Log and Report… below. Built once per
// start of the live log and only appended to; closing it (Cancel or the
// title bar) ends the live log. It follows the desktop's palette, not the
// app's theme.
class DiagnosticLogWindow final : public QWidget, public DiagnosticLogView {
    Q_OBJECT
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 550;
    static constexpr int kMinimumHeight = 300;
    static constexpr int kBarHeight = 44;

    DiagnosticLogWindow(DiagnosticLogger& logger, const QStringList& lines, Scheduler& scheduler = Scheduler::gui(),
                        QWidget* parent = nullptr);
    ~DiagnosticLogWindow() override;

    void appendToLogView(const QString& text) override;
    QString logViewText() const override;
    void bringToFront() override;
    void closeLogView() override;

    // Fixed colours, readable on light and dark palettes; plain lines take
    // the palette's text colour (an invalid colour here).
    static QColor colorOf(LogLineColor color);

    QPlainTextEdit* textView() const { return textView_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* reportButton() const { return reportButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendLines(const QStringList& entries);
    void scrollToEnd();
    void copyFromButton();
    void reportClosed();

    DiagnosticLogger* logger_;
    QPlainTextEdit* textView_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    QAction* copyAction_ = nullptr;
    ScheduledItem restoreCopyTitle_;
    QString copyTitleBeforeCopy_;
};

// Installs the log window and the file dialog of the report on the logger;
// the app calls it once at start.
void installDiagnosticLogWindows(DiagnosticLogger& logger = DiagnosticLogger::shared());

}  // namespace tavlo
