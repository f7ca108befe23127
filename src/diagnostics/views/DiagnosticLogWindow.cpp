/*
 * Shows a running log in its own window and passes the user's button presses on to the logger. The
 * logger gets its windows from the maker installed at the end and adds text through
 * appendToLogView, which colours each line by its content and scrolls to the newest. The buttons
 * hold no logic of their own beyond the "Copied!" title. Closing is reported to the logger once,
 * through reportClosed; from then on logger_ is null and the buttons do nothing.
 */
#include "diagnostics/views/DiagnosticLogWindow.h"

#include "kit/WindowKeys.h"
#include "kit/WindowPlacement.h"
#include "platform/Localized.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kFontPixels = 11;
constexpr int kInset = 8;
constexpr int kButtonHeight = 28;
constexpr double kCopiedSeconds = 1.5;

QTextCharFormat formatFor(const QString& line)
{
    QTextCharFormat format;
    const QColor color = DiagnosticLogWindow::colorOf(DiagnosticLogger::logLineColor(line));
    // Plain lines carry no colour of their own and follow the palette.
    if (color.isValid())
        format.setForeground(color);
    return format;
}

class LogWindowMaker final : public DiagnosticLogWindowMaker {
public:
    DiagnosticLogView* makeLogWindow(DiagnosticLogger& logger, const QStringList& lines) override
    {
        auto* window = new DiagnosticLogWindow(logger, lines);
        // An accepted close deletes the window, so the returned pointer is good only until
        // windowWillClose has been called with it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        WindowPlacement::centreOnScreen(*window, WindowPlacement::anchor());
        window->bringToFront();
        return window;
    }
};

class FileDialogChooser final : public SaveLocationChooser {
public:
    std::optional<QString> chooseSaveLocation(const QString& proposedName, const QString& message) override
    {
        // The proposed name is completed to a path in the home folder, where the dialog therefore
        // starts.
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), message,
                                                          QDir::home().filePath(proposedName), QStringLiteral("*.txt"));
        // Qt answers a cancelled dialog with an empty path; nullopt keeps that convention away
        // from the caller.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

}  // namespace

QColor DiagnosticLogWindow::colorOf(LogLineColor color)
{
    // Each near a relative luminance of 0.2: about 3.6:1 or better against
    // white and against the dark palettes' bases alike.
    switch (color) {
    case LogLineColor::green:
        return QColor(0x2b, 0x93, 0x48);
    case LogLineColor::red:
        return QColor(0xe8, 0x45, 0x3c);
    case LogLineColor::orange:
        return QColor(0xc9, 0x6a, 0x0a);
    case LogLineColor::grey:
        return QColor(0x80, 0x80, 0x80);
    case LogLineColor::cyan:
        return QColor(0x0b, 0x8f, 0xa3);
    // Ends in the invalid colour below, which formatFor detects with isValid and leaves out of the
    // format.
    case LogLineColor::plain:
        break;
    }
    return {};
}

DiagnosticLogWindow::DiagnosticLogWindow(DiagnosticLogger& logger, const QStringList& lines, Scheduler& scheduler,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window), logger_(&logger), restoreCopyTitle_(scheduler)
{
    closeOnEscape(*this);
    setWindowTitle(localized(QStringLiteral("support.diagnostics.windowTitle"),
                             QStringLiteral("Tavlo Diagnostic Log (LIVE, anonymized)")));
    setMinimumSize(kWidth, kMinimumHeight);
    resize(kWidth, kHeight);

    textView_ = new QPlainTextEdit(this);
    textView_->setReadOnly(true);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kFontPixels);
    textView_->setFont(font);
    textView_->document()->setDocumentMargin(kInset);
    // The text view would otherwise handle Ctrl+C itself, before the window's copy action gets the
    // key.
    textView_->installEventFilter(this);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(kBarHeight);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 8);
    barLayout->setSpacing(8);
    cancelButton_ = new QPushButton(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), bar);
    cancelButton_->setFixedSize(80, kButtonHeight);
    copyButton_ =
        new QPushButton(localized(QStringLiteral("support.diagnostics.copyLog"), QStringLiteral("Copy Log")), bar);
    copyButton_->setFixedSize(110, kButtonHeight);
    reportButton_ =
        new QPushButton(localized(QStringLiteral("support.diagnostics.report"), QStringLiteral("Report…")), bar);
    reportButton_->setFixedSize(110, kButtonHeight);
    for (QPushButton* button : {cancelButton_, copyButton_, reportButton_})
        button->setAutoDefault(false);
    barLayout->addWidget(cancelButton_);
    barLayout->addStretch(1);
    barLayout->addWidget(copyButton_);
    barLayout->addWidget(reportButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(textView_, 1);
    layout->addWidget(bar);

    // Ctrl+C copies the whole log wherever the focus is; a focused text view
    // may claim it for its selection (see eventFilter).
    copyAction_ = new QAction(this);
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction_);
    // Closing clears logger_ while the widgets still exist, so each handler tests it before use.
    connect(copyAction_, &QAction::triggered, this, [this] {
        if (logger_)
            logger_->copyAllLog();
    });
    connect(copyButton_, &QPushButton::clicked, this, &DiagnosticLogWindow::copyFromButton);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (logger_)
            logger_->cancelWindow();
    });
    connect(reportButton_, &QPushButton::clicked, this, [this] {
        if (logger_)
            logger_->saveReport();
    });

    // Comes last because it writes to the text view and scrolls it, which must both be set up by
    // then.
    appendLines(lines);
}

// Covers a window destroyed without a close event. After an ordinary close logger_ is already null
// and nothing is reported twice.
DiagnosticLogWindow::~DiagnosticLogWindow()
{
    reportClosed();
}

// Writes the entries that exist when the window opens. Each gets a newline at its end, so text
// appended later starts on a line of its own.
void DiagnosticLogWindow::appendLines(const QStringList& entries)
{
    // A cursor on the document can write although the view is read-only; that setting holds back
    // only the user.
    QTextCursor cursor(textView_->document());
    cursor.movePosition(QTextCursor::End);
    // Groups the inserts into one change of the document instead of one for each entry.
    cursor.beginEditBlock();
    // An entry of several lines (the header) takes one colour as a whole.
    for (const QString& entry : entries)
        cursor.insertText(entry + QLatin1Char('\n'), formatFor(entry));
    cursor.endEditBlock();
    scrollToEnd();
}

// Takes raw text that may hold several lines or stop in the middle of one, and colours each line
// separately. "a\nb\n" splits into "a", "b" and "", and the empty last piece is dropped. "a\nb"
// ends with "b" written without a newline, so the next call continues on that same line.
void DiagnosticLogWindow::appendToLogView(const QString& text)
{
    QTextCursor cursor(textView_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        if (last && pieces[i].isEmpty())
            break;
        cursor.insertText(last ? pieces[i] : pieces[i] + QLatin1Char('\n'), formatFor(pieces[i]));
    }
    cursor.endEditBlock();
    scrollToEnd();
}

QString DiagnosticLogWindow::logViewText() const
{
    return textView_->toPlainText();
}

void DiagnosticLogWindow::bringToFront()
{
    show();
    raise();
    activateWindow();
}

void DiagnosticLogWindow::closeLogView()
{
    close();
}

// Jumps to the newest line even when the user had scrolled up to read. Both callers end their edit
// block first, so that the new lines can count in the bar's maximum.
void DiagnosticLogWindow::scrollToEnd()
{
    QScrollBar* bar = textView_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// The title changes only after a successful copy; when copyAllLog answers false the button stays
// as it was.
void DiagnosticLogWindow::copyFromButton()
{
    if (!logger_ || !logger_->copyAllLog())
        return;
    // A second click while "Copied!" shows keeps the title from before the
    // first, so the button never stays on "Copied!".
    if (!restoreCopyTitle_.isPending())
        copyTitleBeforeCopy_ = copyButton_->text();
    copyButton_->setText(localized(QStringLiteral("support.diagnostics.copied"), QStringLiteral("Copied!")));
    restoreCopyTitle_.schedule(kCopiedSeconds, [this] { copyButton_->setText(copyTitleBeforeCopy_); });
}

// Tells the logger at most once. logger_ is cleared before the call, so a second run, from the
// destructor or from inside windowWillClose, finds null and does nothing.
void DiagnosticLogWindow::reportClosed()
{
    if (DiagnosticLogger* logger = std::exchange(logger_, nullptr))
        logger->windowWillClose(this);
}

void DiagnosticLogWindow::closeEvent(QCloseEvent* event)
{
    // Reported first, while the window and its text are still there; WA_DeleteOnClose deletes the
    // window only after the close is accepted.
    reportClosed();
    event->accept();
}

// Qt offers Ctrl+C to the focused view twice: as ShortcutOverride, asking whether the view wants
// the key for itself, and as KeyPress if no shortcut took it. The view would claim the first and
// copy its selection, so both are caught here and lead to copyAction_.
bool DiagnosticLogWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, which is valid because both types arrive as a
    // QKeyEvent.
    if (watched == textView_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Left unaccepted, so the window's copy action takes the key.
            event->ignore();
        } else {
            copyAction_->trigger();
        }
        // Keeps the event from the text view in both cases.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Both helpers are static because the logger receives bare pointers, which must outlive its use of
// them. A second call installs the same two objects again.
void installDiagnosticLogWindows(DiagnosticLogger& logger)
{
    static LogWindowMaker maker;
    static FileDialogChooser chooser;
    logger.setWindowMaker(&maker);
    logger.setSaveLocationChooser(&chooser);
}

}  // namespace tavlo
