/*
 * Drives the export window from outside: its pickers, its summary and messages, its opening, reuse
 * and closing, its place on the screen and its language. Opening with a store first queues a read
 * of the history, and the window is built when the test completes that task; opening without a
 * store builds it at once. An export then runs from the button to the held save dialog, and the
 * answered path queues one more task. The window, its model, view and services are reached through
 * static calls and outlast a test, so the fixture installs its doubles at the start and removes
 * them at the end.
 */
#include "StatsExportTestSupport.h"
#include "support/TempHome.h"
#include "support/WindowFocus.h"

#include "backup/StatsExportSelection.h"
#include "backup/views/ExportHelpPopoverButton.h"
#include "backup/views/PickerRow.h"
#include "backup/views/StatsExportView.h"
#include "backup/views/StatsExportWindow.h"
#include "kit/BusySpinner.h"
#include "kit/SolidPopoverButton.h"
#include "platform/Announcer.h"
#include "platform/RevealFile.h"
#include "settings/LocalizationManager.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

using test::exportRow;
using test::tokyoTime;

// Word set ids with the prefix "custom_" are listed under "Custom Texts", apart from the built-in
// sets.
const QString kCustomText = QStringLiteral("custom_00000000-0000-0000-0000-0000000000c1");

// Twelve practice sessions from 3 January to 14 February 2025 (one a custom
// text) and two learn sessions.
StatsExportInputs windowInputs()
{
    StatsExportInputs inputs;
    // Eleven rows from 3 to 13 January, each put at the front, so the list ends up newest first.
    // The custom text of 14 February then goes before them.
    for (int i = 0; i < 11; ++i)
        inputs.practiceSessions.prepend(exportRow(tokyoTime(2025, 1, 3 + i), "en", "qwerty_en", "en_200"));
    inputs.practiceSessions.prepend(exportRow(tokyoTime(2025, 2, 14), "en", "qwerty_en", kCustomText));
    // The German test relies on these two: a count of 2 and 20 January as the first date.
    inputs.learnSessions = {exportRow(tokyoTime(2025, 2, 1), "en", "qwerty_en", "learn", 0),
                            exportRow(tokyoTime(2025, 1, 20), "en", "qwerty_en", "learn", 16)};
    return inputs;
}

// The window's services over test doubles; the window is closed and its
// references cleared at the end.
struct WindowFixture {
    test::TempHome home;
    // Fifteen days after the newest row, so the period "today" matches nothing.
    ManualClock clock{double(tokyoTime(2025, 3, 1).toSecsSinceEpoch())};
    UserDefaults defaults;
    test::HeldSaveDialog dialogs;
    // One queue serves both the history reads and the exports, so the indexes count them together:
    // after an opening with a store, the first export is task 1.
    test::HeldTasks tasks;
    RecordingAnnouncer announcer;
    // Empty unless a test sets it. The window then has nothing to be placed over.
    std::unique_ptr<QWindow> anchor;

    WindowFixture()
    {
        StatsExportWindow::Services services;
        services.viewModel.dialogs = &dialogs;
        services.viewModel.defaults = &defaults;
        services.viewModel.clock = &clock;
        services.viewModel.runner = &tasks.runner;
        services.runner = &tasks.runner;
        services.announcer = &announcer;
        StatsExportWindow::setServices(services);
        // Looks at the anchor each time it is asked, so a test can set it before one opening and
        // remove it before the next.
        StatsExportWindow::setPlacementAnchor([this] { return anchor.get(); });
    }
    ~WindowFixture()
    {
        // The order matters: the window and everything waiting for deferred deletion must go while
        // the doubles still exist. Only then are the services and the anchor function, which point
        // into this fixture, cleared.
        StatsExportWindow::closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StatsExportWindow::setServices({});
        StatsExportWindow::setPlacementAnchor({});
    }

    // Opens without a store: the window is built at once from the inputs.
    QWidget* open(const StatsExportInputs& inputs = windowInputs())
    {
        StatsExportWindow::open(inputs, nullptr, nullptr);
        return StatsExportWindow::window();
    }
};

// Puts the state of each entry into its text: "[" before a disabled one, such as a group title,
// and a tick after the checked one.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out << (action->isEnabled() ? QString() : QStringLiteral("[")) + action->text()
                   + (action->isChecked() ? QStringLiteral(" ✓") : QString());
    return out;
}

}  // namespace

TEST(PickerRow, MenuGroupsSelectionChoiceAndAccessibility)
{
    using Opt = StatsExportViewModel::Opt;
    // Options are numbered through all groups without the titles: "All Practice" is 0, "Top 200"
    // is 1 and "My Text" is 2. In the menu the title takes a place too, so "My Text" is action 3
    // there.
    const QList<QList<Opt>> options = {{Opt{std::nullopt, "All Practice"}, Opt{"en_200", "Top 200"}},
                                       {Opt{kCustomText, "My Text"}}};
    // The all-inclusive entry for no value and for a value no option has.
    EXPECT_EQ(PickerRow::selectedOption(options, std::nullopt), 0);
    EXPECT_EQ(PickerRow::selectedOption(options, QStringLiteral("gone")), 0);
    EXPECT_EQ(PickerRow::selectedOption(options, kCustomText), 2);

    QWidget host;
    PickerRow row(
        LocalizedKey{"statsExport.row.wordSet", "Word set"},
        LocalizedKey{"statsExport.help.wordSet.msg", "Export only the sessions of this word set or custom text."},
        &host);
    // The last argument is an option number, so 2 ticks "My Text" and not the title, which is the
    // menu's action 2.
    row.setGroups({{std::nullopt, {"All Practice", "Top 200"}}, {QStringLiteral("Custom Texts"), {"My Text"}}}, 2);
    EXPECT_EQ(menuTexts(row.menu()), (QStringList{"All Practice", "Top 200", "[Custom Texts", "My Text ✓"}));
    EXPECT_TRUE(row.menu()->actions().at(2)->font().bold());
    QList<qsizetype> chosen;
    QObject::connect(&row, &PickerRow::chosen, [&](qsizetype i) { chosen << i; });
    // The signal carries the option number. Action 1 stands before the title, so both ways of
    // counting give 1 here.
    row.menu()->actions().at(1)->trigger();
    EXPECT_EQ(chosen, QList<qsizetype>{1});

    host.resize(400, 40);
    // The host has to be shown: in a hidden one the title would be invisible to accessibility
    // anyway, and the check below would prove nothing about the row.
    host.show();
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(row.menuButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Word set"));
    EXPECT_EQ(button->text(QAccessible::Value), QStringLiteral("My Text"));
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(row.titleLabel());
    ASSERT_TRUE(title);
    // The button already carries the title as its name, so a screen reader would otherwise meet
    // the same words twice.
    EXPECT_TRUE(title->state().invisible);

    // The faint fill only between enter and leave.
    const QImage idle = row.menuButton()->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row.menuButton(), &enter);
    EXPECT_TRUE(row.menuButton()->isHovered());
    EXPECT_NE(row.menuButton()->grab().toImage(), idle);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row.menuButton(), &leave);
    EXPECT_FALSE(row.menuButton()->isHovered());
    EXPECT_EQ(row.menuButton()->grab().toImage(), idle);
}

TEST(StatsExportView, SummaryTextCountsAndDates)
{
    // The language and the calendar are passed in, so the result does not depend on the language
    // the app is set to.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const Calendar calendar = Calendar::current();
    const QList<SessionStore::StatsSession> twelve = windowInputs().practiceSessions;
    EXPECT_EQ(StatsExportView::summaryText(twelve, english, calendar),
              QStringLiteral("12 sessions · 3 Jan 25 – 14 Feb 25"));
    // Ten past midnight and ten to midnight are one day in Tokyo, so one date is shown and no
    // range. Counted in UTC the first would fall on 13 February, and a range would appear.
    const QList<SessionStore::StatsSession> oneDay = {exportRow(tokyoTime(2025, 2, 14, 0, 10), "en", "q", "en_200"),
                                                      exportRow(tokyoTime(2025, 2, 14, 23, 50), "en", "q", "en_200")};
    EXPECT_EQ(StatsExportView::summaryText(oneDay, english, calendar), QStringLiteral("2 sessions · 14 Feb 25"));
    // Without sessions there is no date to show, so the separator goes as well.
    EXPECT_EQ(StatsExportView::summaryText({}, english, calendar), QStringLiteral("0 sessions"));
}

TEST(StatsExportView, EmptyChoiceDisablesExportReturnDoesNothingEscapeCancels)
{
    WindowFixture f;
    StatsExportInputs inputs = windowInputs();
    inputs.initialPeriod = ChartScopePeriod::today;  // nothing typed today
    QWidget* window = f.open(inputs);
    ASSERT_TRUE(window);
    // The key presses below are meant for the window, which needs the focus for them.
    test::focusWindow(*window);
    StatsExportView* view = StatsExportWindow::view();
    EXPECT_EQ(view->summaryRow()->summary(), QStringLiteral("0 sessions"));
    EXPECT_FALSE(view->exportButton()->isEnabled());
    // The description says why the button is off, and the name stays the same. Once something
    // matches, the description is empty again.
    EXPECT_EQ(view->exportButton()->accessibleDescription(), QStringLiteral("No sessions match the current filters."));
    EXPECT_EQ(view->exportButton()->accessibleName(), QStringLiteral("Export…"));
    // Return must not get past the disabled button, so no dialog may have been asked for.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(f.dialogs.requests.empty());

    view->periodRow()->choose(3);  // All Time
    EXPECT_TRUE(view->exportButton()->isEnabled());
    EXPECT_EQ(view->exportButton()->accessibleDescription(), QString());
    // The Enter key of the number pad, where the press above used the main Return key. Exactly one
    // request must come of it.
    QTest::keyClick(window, Qt::Key_Enter);
    EXPECT_EQ(f.dialogs.requests.size(), 1u);
    // An answer without a path stands for a dismissed dialog.
    f.dialogs.answer(std::nullopt);

    QTest::keyClick(window, Qt::Key_Escape);
    // The closed window is deleted later by an event. Sending those events now lets the next line
    // see the result without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StatsExportWindow::window(), nullptr);
}

TEST(StatsExportView, PickersWriteTheirChoiceAndHelpFitsItsWidth)
{
    WindowFixture f;
    ASSERT_TRUE(f.open());
    StatsExportView* view = StatsExportWindow::view();
    StatsExportViewModel* vm = view->viewModel();
    // The custom text sits in its own titled group, after the built-in sets.
    const QStringList content = menuTexts(view->contentRow()->menu());
    // The entry for everything, the one built-in set, the title and the custom text. The eleven
    // January rows share one word set and give one entry.
    ASSERT_EQ(content.size(), 4);
    EXPECT_EQ(content.at(2), QStringLiteral("[Custom Texts"));
    // Action 3 counts the title at place 2. The calls of choose further down take option numbers,
    // which leave titles out.
    view->contentRow()->menu()->actions().at(3)->trigger();
    EXPECT_EQ(vm->contentId(), kCustomText);
    // The summary follows the picker at once: only the row of 14 February has the custom text.
    EXPECT_EQ(view->summaryRow()->summary(), QStringLiteral("1 sessions · 14 Feb 25"));
    view->formatRow()->choose(1);
    EXPECT_EQ(vm->format(), StatsExportFormat::csv);
    // Option 0 restricts nothing, so the view model holds no value and not the text "All
    // Practice".
    view->contentRow()->choose(0);
    EXPECT_EQ(vm->contentId(), std::nullopt);

    // Builds the content of the popover without opening it. The widget belongs to the test, and
    // the pointer deletes it.
    std::unique_ptr<QWidget> help(view->helpButton()->makeContent());
    const QList<QLabel*> labels = help->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 4);
    QStringList texts;
    for (QLabel* label : labels) {
        // The limit is checked for each label, so a text that does not wrap fails here together
        // with its own words.
        EXPECT_LE(label->width(), ExportHelpPopoverButton::kTextWidth) << label->text().toStdString();
        texts << label->text();
    }
    EXPECT_EQ(texts.at(0), QStringLiteral("Why export?"));
    EXPECT_EQ(texts.at(2), QStringLiteral("What's in the file"));
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(labels.at(0));
    ASSERT_TRUE(heading);
    // A screen reader can tell the heading from the paragraphs only by this role, since a large
    // font means nothing to it.
    EXPECT_EQ(heading->role(), QAccessible::Heading);
}

TEST(StatsExportWindow, InitialModeFollowsTheRememberedModeAndTheLists)
{
    // The same row serves both lists, because the rule asks only whether a mode has sessions.
    const auto row = exportRow(tokyoTime(2025, 1, 1), "en", "qwerty_en", "en_200");
    StatsExportInputs both;
    both.practiceSessions = {row};
    both.learnSessions = {row};
    StatsExportInputs learnOnly;
    learnOnly.learnSessions = {row};
    StatsExportInputs practiceOnly;
    practiceOnly.practiceSessions = {row};
    using M = StatsExportMode;
    struct Case {
        const char* name;
        StatsExportInputs inputs;
        M inputMode;
        std::optional<QString> remembered;
        M expected;
    };
    // A remembered mode wins if it is known and has sessions; after it comes the inputs' mode
    // under the same condition. With only learn sessions, a request for practice turns into learn.
    // With no sessions at all the result is practice, even though the inputs ask for learn.
    const Case cases[] = {
        {"remembered learn", both, M::practice, "learn", M::learn},
        {"remembered learn without learn sessions", practiceOnly, M::practice, "learn", M::practice},
        {"remembered other: the inputs' mode", both, M::learn, "other", M::learn},
        {"practice requested, only learn sessions", learnOnly, M::practice, std::nullopt, M::learn},
        {"nothing at all", StatsExportInputs{}, M::learn, std::nullopt, M::practice},
    };
    // A copy, because the requested mode still has to be written into the case's inputs.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.inputs.initialMode = c.inputMode;
        EXPECT_EQ(StatsExportWindow::initialMode(c.inputs, c.remembered), c.expected);
    }

    // The same rule seen through the real window: practice is requested, learn is shown, and the
    // segment without sessions cannot be chosen.
    WindowFixture f;
    StatsExportInputs inputs = learnOnly;
    inputs.initialMode = M::practice;
    ASSERT_TRUE(f.open(inputs));
    EXPECT_EQ(StatsExportWindow::model()->mode(), M::learn);
    EXPECT_TRUE(StatsExportWindow::segment(M::learn)->isChecked());
    EXPECT_TRUE(StatsExportWindow::segment(M::learn)->isEnabled());
    EXPECT_FALSE(StatsExportWindow::segment(M::practice)->isEnabled());
}

TEST(StatsExportWindow, OpenReadsTheWholeHistoryFirst)
{
    WindowFixture f;
    // The store's statistics query stops at 2 rows while four sessions are saved, so a window with
    // three practice sessions must have got them from the full read.
    test::ExportStore store(2);
    // The oldest session and the only one for learn. The inputs below know nothing of it, so an
    // enabled learn segment also proves that the read was used.
    store.save(tokyoTime(2024, 5, 1), "learn", "en", "qwerty_en", 3);
    for (int day = 1; day <= 3; ++day)
        store.save(tokyoTime(2025, 2, day), "en_200");
    // What the statistics window holds: the newest two, practice only.
    StatsExportInputs inputs;
    inputs.practiceSessions = {exportRow(tokyoTime(2025, 2, 3), "en", "qwerty_en", "en_200"),
                               exportRow(tokyoTime(2025, 2, 2), "en", "qwerty_en", "en_200")};
    StatsExportWindow::open(inputs, store.store, nullptr);
    // Nothing is shown before the history is known; until then only the reading flag tells that an
    // opening is under way.
    EXPECT_EQ(StatsExportWindow::window(), nullptr);
    EXPECT_TRUE(StatsExportWindow::isReading());
    StatsExportWindow::open(inputs, store.store, nullptr);
    ASSERT_EQ(f.tasks.size(), 1u) << "a second open while the read runs does nothing";
    f.tasks.complete(0);
    ASSERT_TRUE(StatsExportWindow::window());
    EXPECT_TRUE(StatsExportWindow::segment(StatsExportMode::learn)->isEnabled());
    // Three sessions where the inputs had two: the lists that were read replace those of the
    // inputs.
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->inputs().practiceSessions.size(), 3);
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->inputs().learnSessions.size(), 1);
    // A window that is still open would be reused, and the opening below would start no read.
    StatsExportWindow::closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A failed read opens the window with the inputs' own lists.
    store.failReads = true;
    StatsExportWindow::open(inputs, store.store, nullptr);
    // The second read is task 1, as the queue keeps counting after the first one.
    f.tasks.complete(1);
    ASSERT_TRUE(StatsExportWindow::window());
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->inputs().practiceSessions, inputs.practiceSessions);
    // The inputs' own lists have no learn session, and after a failed read nothing adds one.
    EXPECT_FALSE(StatsExportWindow::segment(StatsExportMode::learn)->isEnabled());
}

TEST(StatsExportWindow, ReuseCloseAndReopenFromTheRememberedSelection)
{
    WindowFixture f;
    QWidget* window = f.open();
    ASSERT_TRUE(window);
    // The native window behind the widget has to exist already, since it is checked for the same
    // name.
    ASSERT_TRUE(window->windowHandle());
    EXPECT_EQ(window->objectName(), QStringLiteral("TavloStatsExportWindow"));
    EXPECT_EQ(window->windowHandle()->objectName(), QStringLiteral("TavloStatsExportWindow"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo — Export Stats"));
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Mode and stage are changed by hand, so a window that was rebuilt or refilled by the next
    // opening would show it by losing them.
    StatsExportWindow::segment(StatsExportMode::learn)->click();
    EXPECT_EQ(StatsExportWindow::model()->mode(), StatsExportMode::learn);
    StatsExportWindow::view()->viewModel()->setContentId(QStringLiteral("16"));
    // Other inputs change nothing of the open window.
    StatsExportInputs other;
    other.practiceSessions = {exportRow(tokyoTime(2025, 1, 1), "de", "qwertz_de", "de_200")};
    StatsExportWindow::open(other, nullptr, nullptr);
    EXPECT_EQ(StatsExportWindow::window(), window);
    EXPECT_EQ(StatsExportWindow::model()->mode(), StatsExportMode::learn);
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->contentId(), QStringLiteral("16"));

    // The pointer turns null when the widget is deleted, which tells a real deletion from a window
    // that is only hidden.
    QPointer<QWidget> closed = window;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closed);
    EXPECT_EQ(StatsExportWindow::window(), nullptr);
    EXPECT_EQ(StatsExportWindow::model(), nullptr);
    EXPECT_EQ(StatsExportWindow::view(), nullptr);
    // Both calls may come when no window is open and must then do nothing.
    StatsExportWindow::refit();  // nothing to fit
    StatsExportWindow::relocalize();

    // Anew from the remembered selection, not from the closed window.
    StatsExportSelection::save({"practice", std::nullopt, std::nullopt, std::nullopt, "week", "csv"}, f.defaults);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(StatsExportWindow::model()->mode(), StatsExportMode::practice);
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->contentId(), std::nullopt);
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->format(), StatsExportFormat::csv);
}

TEST(StatsExportWindow, ASuccessfulExportSaysWhereItWrote)
{
    WindowFixture f;
    QStringList revealed;
    // The handler writes into a local list, so the earlier one is put back before the test ends.
    const RevealFile::Handler previous = RevealFile::setHandler([&](const QString& path) { revealed << path; });
    test::ExportStore store;
    store.save(tokyoTime(2025, 2, 1), "en_200");
    StatsExportWindow::open(windowInputs(), store.store, nullptr);
    // Completes the history read; only now do the window and its view exist.
    f.tasks.complete(0);
    QWidget* window = StatsExportWindow::window();
    ASSERT_TRUE(window);
    StatsExportView* view = StatsExportWindow::view();
    // Asks whether the label itself is hidden within the window, whether or not the window is on
    // the screen.
    EXPECT_FALSE(view->savedToLabel()->isVisibleTo(window));

    view->exportButton()->click();
    const QString path = f.home.file(QStringLiteral("stats.json"));
    f.dialogs.answer(path);
    // The export is task 1, after the read. The path is revealed only when it has been completed.
    f.tasks.complete(1);
    EXPECT_EQ(revealed, QStringList{path});
    // No file manager may answer the reveal: the window stays and says it.
    EXPECT_EQ(StatsExportWindow::window(), window);
    EXPECT_TRUE(view->savedToLabel()->isVisibleTo(window));
    EXPECT_EQ(view->savedToLabel()->text(), QStringLiteral("Exported to ") + path);
    // A screen reader user gets the same sentence as the label shows, and gets it once.
    EXPECT_EQ(f.announcer.announcements, QStringList{view->savedToLabel()->text()});
    // With the file written there is nothing left to cancel, so the button changes its word and
    // stays.
    EXPECT_EQ(view->cancelButton()->text(), QStringLiteral("Close"));
    RevealFile::setHandler(previous);
}

TEST(StatsExportWindow, SizePlacementAndAFailedExport)
{
    WindowFixture f;
    // Set before the opening, because the place is checked as soon as the window is built.
    f.anchor = std::make_unique<QWindow>();
    // On the test's 800 × 800 screen, which holds the window centred on it.
    f.anchor->setGeometry(40, 60, 720, 680);
    test::ExportStore store;
    for (int day = 1; day <= 3; ++day)
        store.save(tokyoTime(2025, 2, day), "en_200");
    StatsExportWindow::open(windowInputs(), store.store, nullptr);
    f.tasks.complete(0);
    QWidget* window = StatsExportWindow::window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 450);
    EXPECT_GE(StatsExportWindow::view()->height(), 300);
    EXPECT_EQ(window->frameGeometry().center(), f.anchor->frameGeometry().center());
    // Height and picker text are kept from before the failure, to show later that the message adds
    // a line and changes no choice.
    const int height = window->height();
    const QString contentBefore = StatsExportWindow::view()->contentRow()->menuButton()->valueText();

    StatsExportView* view = StatsExportWindow::view();
    view->exportButton()->click();
    // The folder "missing" is never created, so the file cannot be written there.
    f.dialogs.answer(f.home.file(QStringLiteral("missing/stats.json")));
    // Between the answer and the end of the task the export is running: the spinner turns, a
    // second press is impossible and the cancel button still works.
    EXPECT_TRUE(view->busySpinner()->isVisibleTo(view->exportButton()));
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_TRUE(view->cancelButton()->isEnabled());
    f.tasks.complete(1);
    EXPECT_TRUE(view->errorLabel()->isVisibleTo(window));
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Couldn't export the file. Please try a different location."));
    // Only the height makes room for the message; the width stays at 450.
    EXPECT_GT(window->height(), height);
    EXPECT_EQ(window->width(), 450);
    EXPECT_EQ(f.announcer.announcements, QStringList{view->errorLabel()->text()});
    EXPECT_EQ(view->contentRow()->menuButton()->valueText(), contentBefore);

    view->exportButton()->click();  // the next press clears the line
    EXPECT_FALSE(view->errorLabel()->isVisibleTo(window));
    // The old height must come back exactly, so the space of the message goes with it.
    EXPECT_EQ(window->height(), height);
    f.dialogs.answer(std::nullopt);
    // The window must be gone before the anchor changes, since a second opening would only reuse
    // it where it stands.
    StatsExportWindow::closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Without an anchor: the screen's centre.
    f.anchor.reset();
    window = f.open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST(StatsExportWindow, GermanRelabelsWindowAndView)
{
    WindowFixture f;
    QWidget* window = f.open();
    ASSERT_TRUE(window);
    // In learn mode the content row lists stages, and the German words for the row and the final
    // test are checked below.
    StatsExportWindow::segment(StatsExportMode::learn)->click();
    // The language is changed while the window is open, so every text checked below must have been
    // replaced in place.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    StatsExportView* view = StatsExportWindow::view();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo — Statistik exportieren"));
    EXPECT_EQ(StatsExportWindow::segment(StatsExportMode::learn)->text(), QStringLiteral("Lernen"));
    EXPECT_EQ(StatsExportWindow::segment(StatsExportMode::practice)->text(), QStringLiteral("Üben"));
    EXPECT_EQ(view->contentRow()->titleLabel()->text(), QStringLiteral("Stufe"));
    EXPECT_EQ(view->cancelButton()->text(), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(menuTexts(view->contentRow()->menu()).contains(QStringLiteral("Abschlusstest")));
    // Only the beginning is compared: two learn sessions, the first on 20 January.
    EXPECT_TRUE(view->summaryRow()->summary().startsWith(QStringLiteral("2 Sitzungen · 20 Jan.")))
        << view->summaryRow()->summary().toStdString();
    // German texts can need another height. The window must equal the bar with the mode segments
    // plus the view, with no gap and nothing cut off.
    EXPECT_EQ(window->height(),
              StatsExportWindow::segment(StatsExportMode::learn)->parentWidget()->sizeHint().height() + view->height());
    // The manager is shared by all tests, so the choice is taken back. The title returning to
    // English shows that the window follows this change as well.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo — Export Stats"));
}

}  // namespace tavlo
