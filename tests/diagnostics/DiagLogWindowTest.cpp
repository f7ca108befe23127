// The live log's window: colours, layout, closing, copying and the report
// button, on a real window over a logger of the test's own.
#include "DiagTestSupport.h"
#include "support/SourcePaths.h"

#include "diagnostics/views/DiagnosticLogWindow.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Real windows on the test's scheduler, so "Copied!" times out on demand.
struct TestWindowMaker final : DiagnosticLogWindowMaker {
    explicit TestWindowMaker(Scheduler& s) : scheduler(s) {}
    DiagnosticLogView* makeLogWindow(DiagnosticLogger& logger, const QStringList& lines) override
    {
        auto* made = new DiagnosticLogWindow(logger, lines, scheduler);
        // Closing the window is what frees it. The QPointer below then turns null, which is how
        // the tests see that it is gone.
        made->setAttribute(Qt::WA_DeleteOnClose);
        made->bringToFront();
        window = made;
        return made;
    }
    Scheduler& scheduler;
    QPointer<DiagnosticLogWindow> window;
};

// Answering nullopt stands for a cancelled dialog, so the report button can be clicked without
// writing a file.
struct CountingChooser final : SaveLocationChooser {
    std::optional<QString> chooseSaveLocation(const QString&, const QString&) override
    {
        ++asked;
        return std::nullopt;
    }
    int asked = 0;
};

// Members stand in the order they need one another: the maker refers to the scheduler, and the
// logger, declared last, is given pointers to the maker and the chooser. Scheduler and logger
// share one manual clock, so log offsets do not depend on how long a test really takes.
struct WindowFixture : RecorderFixture {
    ManualScheduler scheduler{clock};
    TestWindowMaker maker{scheduler};
    CountingChooser chooser;
    std::unique_ptr<DiagnosticLogger> logger;

    WindowFixture()
    {
        make();
        DiagnosticLogger::Dependencies d;
        d.folder = [this] { return root.filePath(QStringLiteral("data")); };
        d.clock = &clock;
        d.recorder = recorder.get();
        d.systemHeader = [] { return QStringLiteral("========\nHEADER\n========\n"); };
        d.homePath = QStringLiteral("/home/alice");
        d.userName = QStringLiteral("alice");
        logger = std::make_unique<DiagnosticLogger>(d);
        logger->setWindowMaker(&maker);
        logger->setSaveLocationChooser(&chooser);
    }
    ~WindowFixture()
    {
        // The logger goes first, while the maker and chooser it points to still exist. Settling
        // afterwards deletes closed windows before the scheduler they were built with is
        // destroyed.
        logger.reset();
        settle();
    }

    DiagnosticLogWindow& start()
    {
        // The window is not built inside startLiveLog() but on a later turn of the event loop, so
        // events must run before maker.window is read. The reference returned is good only until
        // the window is closed and settle() runs.
        logger->startLiveLog();
        QCoreApplication::processEvents();
        EXPECT_TRUE(maker.window);
        return *maker.window;
    }
    // Runs posted work and deletes what was closed.
    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents() alone leaves DeferredDelete events waiting when no event loop is
        // running, so they are sent by name; nullptr means for every receiver.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Looks at the first fragment only. An empty line has no fragment and falls back to the block's
// own format. Without a foreground the result is an invalid QColor, equal to the default one that
// stands for plain in the colour test.
QColor foregroundOf(const QTextBlock& block)
{
    const QTextCharFormat format = block.charFormat();
    QTextBlock::iterator fragment = block.begin();
    const QTextCharFormat used = fragment.atEnd() ? format : fragment.fragment().charFormat();
    return used.hasProperty(QTextFormat::ForegroundBrush) ? used.foreground().color() : QColor();
}

}  // namespace

TEST(DiagLogWindow, EachLineTakesTheColourOfItsRule)
{
    WindowFixture f;
    QStringList lines = QString::fromUtf8(readAll(test::dataPath(QStringLiteral("log-lines.txt")))).split('\n');
    // The split leaves an empty string after the file's last line feed. If it stayed, the window
    // would get an extra blank line and the appended line would sit one place later than expected.
    lines.removeLast();
    DiagnosticLogWindow window(*f.logger, lines, f.scheduler);
    window.appendToLogView(QStringLiteral("[+5.000s] [DB] second save failed\n"));

    const QColor plain, green = DiagnosticLogWindow::colorOf(LogLineColor::green),
                        red = DiagnosticLogWindow::colorOf(LogLineColor::red),
                        orange = DiagnosticLogWindow::colorOf(LogLineColor::orange),
                        grey = DiagnosticLogWindow::colorOf(LogLineColor::grey),
                        cyan = DiagnosticLogWindow::colorOf(LogLineColor::cyan);
    // The last of the 18 entries is for the appended line: with 17 lines in the file, index 17 is
    // past lines.size() and the loop compares with the literal. It is red because it says
    // "failed".
    const QList<QColor> expected{cyan,  plain, cyan,  plain,  plain, plain, plain, plain, plain,
                                 green, red,   plain, orange, grey,  cyan,  plain, plain, red};
    QTextBlock block = window.textView()->document()->firstBlock();
    for (qsizetype i = 0; i < expected.size(); ++i, block = block.next()) {
        ASSERT_TRUE(block.isValid()) << i;
        SCOPED_TRACE(block.text().toStdString());
        EXPECT_EQ(block.text(), i < lines.size() ? lines[i] : QStringLiteral("[+5.000s] [DB] second save failed"));
        EXPECT_EQ(foregroundOf(block), expected[i]);
    }
    // The five colours differ from one another and are valid.
    QSet<QRgb> distinct;
    for (const QColor& c : {green, red, orange, grey, cyan}) {
        EXPECT_TRUE(c.isValid());
        distinct.insert(c.rgb());
    }
    EXPECT_EQ(distinct.size(), 5);
}

TEST(DiagLogWindow, TheWindowHasItsSizeFontAndBottomBar)
{
    WindowFixture f;
    DiagnosticLogWindow& window = f.start();
    EXPECT_EQ(window.size(), QSize(500, 550));
    EXPECT_EQ(window.minimumSize(), QSize(500, 300));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavlo Diagnostic Log (LIVE, anonymized)"));
    QPlainTextEdit* text = window.textView();
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(text->font().pixelSize(), 11);
    EXPECT_EQ(text->document()->documentMargin(), 8);
    // The header already ends in a line feed and joining the lines adds another, hence the blank
    // line before the today marker.
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("========\nHEADER\n========\n\n---------- today")));

    const auto inWindow = [&window](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    const QRect cancel = inWindow(window.cancelButton());
    const QRect copy = inWindow(window.copyButton());
    const QRect report = inWindow(window.reportButton());
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(window.copyButton()->text(), QStringLiteral("Copy Log"));
    EXPECT_EQ(window.reportButton()->text(), QStringLiteral("Report…"));
    // The bar is 44 high and its buttons start 8 below its top, so y is 550 - 44 + 8 = 514. Report
    // starts at 500 - 16 - 110 = 374, and Copy, one gap of 8 further left, at 374 - 8 - 110 = 256.
    EXPECT_EQ(cancel, QRect(16, 550 - 44 + 8, 80, 28));
    EXPECT_EQ(report, QRect(500 - 16 - 110, 550 - 44 + 8, 110, 28));
    EXPECT_EQ(copy, QRect(500 - 16 - 110 - 8 - 110, 550 - 44 + 8, 110, 28));
    // QRect::bottom() is the last row inside the rectangle, so text ending at 505 touches the bar
    // that begins at 506.
    EXPECT_EQ(inWindow(text).bottom(), 550 - 44 - 1);

    // Resized, the buttons keep to their edges.
    window.resize(700, 400);
    EXPECT_EQ(inWindow(window.reportButton()).topLeft(), QPoint(700 - 16 - 110, 400 - 44 + 8));
    EXPECT_EQ(inWindow(window.cancelButton()).topLeft(), QPoint(16, 400 - 44 + 8));
}

TEST(DiagLogWindow, CancelAndTheTitleBarCloseBothEndTheLiveLog)
{
    for (const bool titleBar : {false, true}) {
        SCOPED_TRACE(titleBar ? "title bar" : "cancel");
        WindowFixture f;
        QPointer<DiagnosticLogWindow> window = &f.start();
        if (titleBar)
            window->close();
        else
            QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        f.settle();
        EXPECT_FALSE(window);
        EXPECT_FALSE(f.logger->isActive());
        f.logger->log(QStringLiteral("after"));
        // The clock has not moved, so this is the exact form the line would have if the logger
        // still took it.
        EXPECT_FALSE(f.logger->logLines().contains(QStringLiteral("[+0.000s] after")));

        // Started again: a new window.
        QPointer<DiagnosticLogWindow> again = &f.start();
        EXPECT_TRUE(f.logger->isActive());
        EXPECT_TRUE(again->isVisible());
    }
}

TEST(DiagLogWindow, CopyPutsTheWholeMaskedLogOnTheClipboard)
{
    WindowFixture f;
    DiagnosticLogWindow& window = f.start();
    f.logger->log(QStringLiteral("opened /home/alice/a.txt"));
    // A logged line reaches the view through the event loop; without this turn the copy would miss
    // it.
    QCoreApplication::processEvents();
    // Text that reached the view unmasked is masked on the way out.
    window.appendToLogView(QStringLiteral("raw /home/alice/b.txt\n"));

    QPushButton* copy = window.copyButton();
    QTest::mouseClick(copy, Qt::LeftButton);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    const QString text = mime->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("========\nHEADER\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[+0.000s] opened /home/~user/a.txt\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("raw /home/~user/b.txt")));
    EXPECT_FALSE(text.contains(QStringLiteral("alice")));
    EXPECT_EQ(mime->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    EXPECT_EQ(mime->data(QStringLiteral("org.nspasteboard.TransientType")), QByteArrayLiteral("1"));
    EXPECT_EQ(mime->data(QStringLiteral("org.nspasteboard.ConcealedType")), QByteArrayLiteral("1"));

    // "Copied!" for 1.5 s; a second click meanwhile does not make it stay.
    EXPECT_EQ(copy->text(), QStringLiteral("Copied!"));
    // The first click alone would restore the label at 1.5 s. The second, at 1.0 s, moves that to
    // 2.5 s: at 2.4 s the label still reads "Copied!", and the last 0.1 s brings it back.
    f.scheduler.advance(1.0);
    QTest::mouseClick(copy, Qt::LeftButton);
    f.scheduler.advance(1.4);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied!"));
    f.scheduler.advance(0.1);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Log"));
    f.scheduler.advance(10);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Log"));
}

TEST(DiagLogWindow, CtrlCInTheTextCopiesTheWholeLogNotTheSelection)
{
    WindowFixture f;
    DiagnosticLogWindow& window = f.start();
    // Keyboard focus goes only to a widget in the active window, so the window is made active
    // before setFocus().
    QApplication::setActiveWindow(&window);
    QPlainTextEdit* text = window.textView();
    text->setFocus();
    ASSERT_TRUE(text->hasFocus());
    ASSERT_EQ(QApplication::focusWidget(), text);
    QTextCursor cursor(text->document());
    // Selects the first four characters, "====" of the header. The text widget's own copy would
    // put just those on the clipboard, so finding the whole log there shows that the key was
    // handled differently.
    cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 4);
    text->setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();

    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), text->toPlainText());
    EXPECT_EQ(mime->data(QStringLiteral("org.nspasteboard.ConcealedType")), QByteArrayLiteral("1"));
    // Only the button shows "Copied!".
    EXPECT_EQ(window.copyButton()->text(), QStringLiteral("Copy Log"));
}

TEST(DiagLogWindow, ReportAsksWhereToSave)
{
    WindowFixture f;
    DiagnosticLogWindow& window = f.start();
    QTest::mouseClick(window.reportButton(), Qt::LeftButton);
    EXPECT_EQ(f.chooser.asked, 1);
    // A cancelled save leaves the live log running.
    EXPECT_TRUE(f.logger->isActive());
}
