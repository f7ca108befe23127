// The library window's content: the invitation of an empty library, the
// three columns and what the detail and inspector columns show, the
// inspector's toggle and the places that take dropped files.
#include "LibraryFixture.h"
#include "customtext/views/CustomTextEditorView.h"
#include "customtext/views/CustomTextInspectorView.h"
#include "customtext/views/CustomTextManagerWindow.h"
#include "customtext/views/CustomTextSidebar.h"
#include "kit/ContentUnavailableView.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class LibraryContentPane : public LibraryFixture {
protected:
    // The window goes before the base fixture, whose state it was built on. A test that never
    // asked for the window leaves a null pointer here, which delete accepts.
    ~LibraryContentPane() override { delete window_; }

    CustomTextManagerWindow& window()
    {
        if (!window_) {
            window_ = new CustomTextManagerWindow(state(), desktop.desktop());
            // Closing must not free the window: window_ is a plain pointer, and the destructor
            // deletes it.
            window_->setAttribute(Qt::WA_DeleteOnClose, false);
            window_->show();
            // Lets the events of showing and laying out run, so that visibility and widths can be
            // read as soon as this returns.
            QCoreApplication::processEvents();
        }
        return *window_;
    }
    CustomTextManagerView& content() { return *window().content(); }
    // Finds a widget at any depth by its object name. The result is null when no widget has both
    // that name and type T; left at QWidget, T matches a widget of whatever class.
    template <typename T = QWidget>
    T* part(const char* name)
    {
        return window().findChild<T*>(QString::fromLatin1(name));
    }
    // What the detail column shows: "editor <name>" or "placeholder".
    QString detail()
    {
        auto* stack = part<QStackedWidget>("detailColumn");
        if (stack->currentWidget() == part("noSelection"))
            return QStringLiteral("placeholder");
        const CustomTextEditorView* editor = content().editor();
        // An answer that equals no expected one: a stack that shows something other than the
        // current editor fails the comparison instead of passing for an editor.
        if (!editor || stack->currentWidget() != editor)
            return QStringLiteral("?");
        const auto text = store().entry(editor->textId());
        return QStringLiteral("editor ") + (text ? text->name : QStringLiteral("(gone)"));
    }
    QString inspected()
    {
        const CustomTextInspectorView* inspector = content().inspector();
        return inspector ? store().entry(inspector->textId())->name : QStringLiteral("none");
    }
    // Every text deleted, as the sidebar would.
    void emptyLibrary()
    {
        for (const CustomText& text : store().visibleEntries())
            store().deleteText(text.id);
    }
    // One word repeated, so the length is known: 60 gives 60 words in 480 bytes. The imported text
    // is named after the file without its suffix, "First.txt" becoming "First".
    QString textFile(const QString& name, int words)
    {
        const QString path = files_.filePath(name);
        writeBytes(path, QStringLiteral("lantern ").repeated(words).toUtf8());
        return path;
    }
    // Sends a drag of `urls` (of plain text when none) onto `target`, then
    // its drop; whether each was taken.
    static std::pair<bool, bool> drop(QWidget* target, const QList<QUrl>& urls)
    {
        QMimeData mime;
        if (urls.isEmpty())
            mime.setText(QStringLiteral("just words"));
        else
            mime.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so a true answer can only come from a handler that accepted the event.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        dropped.setAccepted(false);
        // Both events point at the local mime data, which works because sendEvent() returns only
        // after the event has been handled.
        QCoreApplication::sendEvent(target, &dropped);
        return {enter.isAccepted(), dropped.isAccepted()};
    }

private:
    QTemporaryDir files_;
    // Owned here; null until window() is first called.
    CustomTextManagerWindow* window_ = nullptr;
};

}  // namespace

TEST_F(LibraryContentPane, AnEmptyLibraryInvitesWithoutAToolbarAndItsFirstImportOpensTheColumns)
{
    // Emptied before content() makes the window, so the window opens on the invitation rather than
    // switching to it.
    emptyLibrary();
    EXPECT_TRUE(content().isEmptyLibrary());
    EXPECT_TRUE(part("emptyFace")->isVisible());
    EXPECT_FALSE(window().toolbar()->isVisible());
    auto* invitation = part("emptyFace")->findChild<ContentUnavailableView*>();
    ASSERT_NE(invitation, nullptr);
    EXPECT_EQ(invitation->symbolName(), QStringLiteral("doc.badge.plus"));
    EXPECT_EQ(invitation->title(), QStringLiteral("Type Your Own Texts"));
    EXPECT_EQ(invitation->description(),
              QStringLiteral("Drop a .txt, .md, .rtf, or .epub file here — an article, a book, your notes — and "
                             "Tavlo will clean it up for typing."));
    auto* choose = part<QPushButton>("chooseFile");
    auto* paste = part<QPushButton>("pasteText");
    ASSERT_TRUE(choose && paste);
    EXPECT_EQ(choose->text(), QStringLiteral("Choose a File…"));
    EXPECT_EQ(paste->text(), QStringLiteral("Paste Text"));

    desktop.files.push_back(textFile(QStringLiteral("First.txt"), 60));
    choose->click();
    settle();
    EXPECT_FALSE(content().isEmptyLibrary());
    EXPECT_TRUE(part("libraryColumns")->isVisible());
    EXPECT_TRUE(window().toolbar()->isVisible());
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("First")));
    EXPECT_EQ(detail(), QStringLiteral("editor First"));
    EXPECT_EQ(inspected(), QStringLiteral("First"));

    // Emptied again, the invitation comes back; its paste button selects
    // its text too.
    emptyLibrary();
    EXPECT_TRUE(part("emptyFace")->isVisible());
    EXPECT_FALSE(window().toolbar()->isVisible());
    desktop.clipboard = QStringLiteral("lantern ").repeated(60);
    part<QPushButton>("pasteText")->click();
    settle();
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("Pasted Text")));
    EXPECT_EQ(detail(), QStringLiteral("editor Pasted Text"));
    // The last text's deletion brings the invitation back within the call: no events are run
    // between it and the checks.
    store().deleteText(idOf(QStringLiteral("Pasted Text")));
    EXPECT_TRUE(content().isEmptyLibrary());
    EXPECT_TRUE(part("emptyFace")->isVisible());
    EXPECT_FALSE(window().toolbar()->isVisible());
}

TEST_F(LibraryContentPane, TheDetailShowsTheEditorOfAVisibleSelectionElseThePlaceholder)
{
    state().setSelectedTextId(idOf(kLighthouse));
    EXPECT_EQ(detail(), QStringLiteral("editor ") + kLighthouse);
    EXPECT_EQ(inspected(), kLighthouse);
    // One editor moves from text to text; each text gets its own inspector.
    const QPointer<CustomTextEditorView> editor = content().editor();
    // A QPointer turns null when its object is deleted, which is how a kept editor is told from a
    // replaced inspector.
    const QPointer<CustomTextInspectorView> inspector = content().inspector();
    state().setSelectedTextId(idOf(kGarden));
    // Objects let go with deleteLater() die when their DeferredDelete event is delivered, which
    // processEvents() would not do here. Sending it by hand makes the null checks below
    // meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(content().editor(), editor.data());
    EXPECT_EQ(detail(), QStringLiteral("editor ") + kGarden);
    EXPECT_TRUE(inspector.isNull());
    EXPECT_EQ(inspected(), kGarden);

    struct Case {
        const char* name;
        std::function<void()> change;
        QString detail;
        QString inspected;
    };
    // The cases run in this order on one window, each starting from what the one before left: the
    // first deletes the open text, so the second opens a text from the placeholder. Moving a case
    // changes what it tests.
    const Case cases[] = {
        {"the selected text deleted", [&] { store().deleteText(idOf(kGarden)); }, "placeholder", "none"},
        {"a text chosen again", [&] { state().setSelectedTextId(idOf(kMarket)); }, "editor " + kMarket, kMarket},
        {"several rows without a primary",
         [&] {
             // The primary is cleared before the rows are set; otherwise the text chosen in the
             // case before would still be the one to show.
             state().setSelectedTextId(std::nullopt);
             state().setSelectedTextIds({idOf(kMarket), idOf(kLoose)});
         },
         "placeholder", "none"},
        {"an id no text has", [&] { state().setSelectedTextId(QStringLiteral("custom_gone")); }, "placeholder", "none"},
        {"back to a text", [&] { state().setSelectedTextId(idOf(kLoose)); }, "editor " + kLoose, kLoose},
        {"another profile", [&] { store().setActiveProfileId(QStringLiteral("other")); }, "placeholder", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the change, to see whether that editor outlives it. For the id no text has,
        // the case before already ended on the placeholder, so there is no editor left to lose.
        const QPointer<CustomTextEditorView> before = content().editor();
        c.change();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(detail(), c.detail);
        EXPECT_EQ(inspected(), c.inspected);
        // The editor goes with the placeholder.
        if (c.detail == QStringLiteral("placeholder")) {
            EXPECT_TRUE(before.isNull());
        }
    }
    // Another profile's empty library is the invitation.
    EXPECT_TRUE(content().isEmptyLibrary());
}

TEST_F(LibraryContentPane, TheToggleHidesAndShowsTheInspector)
{
    state().setSelectedTextId(idOf(kLighthouse));
    QAction* toggle = window().inspectorToggle();
    EXPECT_TRUE(window().toolbar()->actions().contains(toggle));
    EXPECT_EQ(toggle->text(), QStringLiteral("Show or hide the options panel"));
    EXPECT_EQ(toggle->toolTip(), toggle->text());
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(part("inspectorColumn")->isVisible());
    // Measured with the inspector open: once it is hidden, the detail column must be wider than
    // this, having taken the room set free.
    const int detailWidth = part("detailColumn")->width();

    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window().showInspector());
    EXPECT_FALSE(part("inspectorColumn")->isVisible());
    EXPECT_GT(part("detailColumn")->width(), detailWidth);
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window().showInspector());
    EXPECT_TRUE(part("inspectorColumn")->isVisible());
    EXPECT_EQ(inspected(), kLighthouse);
    // The window's choice reaches the toggle too.
    window().setShowInspector(false);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(part("inspectorColumn")->isVisible());
}

TEST_F(LibraryContentPane, TheColumnsKeepTheirWidthsWithinTheirLimits)
{
    state().setSelectedTextId(idOf(kLighthouse));
    auto* columns = part<QSplitter>("libraryColumns");
    QWidget* sidebar = part("sidebarColumn");
    QWidget* inspector = part("inspectorColumn");
    EXPECT_EQ(sidebar->width(), 230);
    EXPECT_EQ(inspector->width(), 270);
    for (int i = 0; i < columns->count(); ++i)
        EXPECT_FALSE(columns->isCollapsible(i));

    // Asks for no width at all for the outer columns. As they cannot collapse, each stops at its
    // minimum, 200 for the sidebar and 240 for the inspector, instead of vanishing.
    columns->setSizes({0, 5000, 0});
    EXPECT_EQ(sidebar->width(), 200);
    EXPECT_EQ(inspector->width(), 240);
    // Room for both at their widest (the placeholder keeps the detail
    // column wide enough for its text).
    window().resize(1400, window().height());
    QCoreApplication::processEvents();
    // The other end: 800 asked for each outer column gives 320. In a window 1400 wide that leaves
    // the detail column about 760, less the splitter's handles.
    columns->setSizes({800, 10, 800});
    EXPECT_EQ(sidebar->width(), 320);
    EXPECT_EQ(inspector->width(), 320);
    // A wider window widens the detail column only.
    columns->setSizes({230, 400, 270});
    // With the outer columns still at 230 and 270 afterwards, the 300 added pixels can only have
    // gone to the detail column.
    window().resize(window().width() + 300, window().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar->width(), 230);
    EXPECT_EQ(inspector->width(), 270);
}

TEST_F(LibraryContentPane, TheInvitationTheSidebarAndThePlaceholderTakeDroppedFilesAndTheEditorDoesNot)
{
    const QList<QUrl> notes = {QUrl::fromLocalFile(textFile(QStringLiteral("Dropped Notes.txt"), 60))};
    // On the placeholder: imported and selected.
    state().setSelectedTextId(std::nullopt);
    ASSERT_EQ(detail(), QStringLiteral("placeholder"));
    EXPECT_EQ(drop(part("noSelection"), notes), std::make_pair(true, true));
    // The drop has already answered; the import has to finish before its text can be looked up and
    // found selected.
    settle();
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("Dropped Notes")));
    EXPECT_EQ(detail(), QStringLiteral("editor Dropped Notes"));

    // On the sidebar column (the drop goes up from the sidebar to the first
    // widget that takes drops); a drag without files is not taken, nor a
    // drop of nothing importable.
    QWidget* sidebarDrop = content().sidebar();
    while (sidebarDrop && !sidebarDrop->acceptDrops())
        sidebarDrop = sidebarDrop->parentWidget();
    ASSERT_NE(sidebarDrop, nullptr);
    EXPECT_TRUE(part("sidebarColumn")->isAncestorOf(sidebarDrop));
    EXPECT_EQ(drop(sidebarDrop, {QUrl::fromLocalFile(textFile(QStringLiteral("Side.md"), 60))}),
              std::make_pair(true, true));
    settle();
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("Side")));
    // With no URLs, drop() sends plain text instead.
    EXPECT_EQ(drop(sidebarDrop, {}), std::make_pair(false, false));
    // The drag is taken because it carries a file, and the drop is refused for what the file is.
    // Its content is the same plain words as in the other files, so it is the name that turns it
    // down.
    EXPECT_EQ(drop(sidebarDrop, {QUrl::fromLocalFile(textFile(QStringLiteral("photo.jpg"), 60))}),
              std::make_pair(true, false));

    // Neither the editor nor anything around it takes a drop.
    for (QWidget* w = content().editor(); w; w = w->parentWidget())
        EXPECT_FALSE(w->acceptDrops()) << w->metaObject()->className();

    // On the invitation.
    emptyLibrary();
    ASSERT_TRUE(content().isEmptyLibrary());
    EXPECT_EQ(drop(part("emptyFace"), {QUrl::fromLocalFile(textFile(QStringLiteral("Fresh.txt"), 60))}),
              std::make_pair(true, true));
    settle();
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("Fresh")));
    EXPECT_FALSE(content().isEmptyLibrary());
    // The desktop was asked for nothing and showed nothing in all these drops, the refused photo
    // included.
    EXPECT_TRUE(desktop.calls.isEmpty());
}
