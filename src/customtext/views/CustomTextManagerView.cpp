/*
 * Builds the window content for managing typing texts: an invitation while the library has no
 * visible texts, otherwise three columns with sidebar, editor and inspector. Picked, pasted and
 * dropped texts all go to the store, whose completion reports the new text's id or a failure. A
 * new id becomes the selection in the shared state object, and the view rebuilds its panes from
 * the signals of that state and the store, not from the import itself. Dialogs, alerts and the
 * clipboard are reached through a table of functions, so a caller can replace each of them.
 */
#include "customtext/views/CustomTextManagerView.h"

#include "customtext/CustomTextManagerState.h"
#include "customtext/views/CustomTextEditorView.h"
#include "customtext/views/CustomTextInspectorView.h"
#include "customtext/views/CustomTextSidebar.h"
#include "kit/BusySpinner.h"
#include "kit/ContentUnavailableView.h"
#include "kit/SymbolIcons.h"
#include "platform/Localized.h"
#include "sync/CustomTextSyncService.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavlo {
namespace {

using Desktop = CustomTextManagerView::Desktop;

// Takes dropped files for the content it holds and draws no highlight.
class FileDropArea final : public QWidget {
public:
    // The layout reparents the content, so the area owns it from here on. The callback gets every
    // dropped URL and returns whether it took up the drop.
    FileDropArea(QWidget* content, std::function<bool(const QList<QUrl>&)> drop, QWidget* parent = nullptr)
        : QWidget(parent), drop_(std::move(drop))
    {
        setAcceptDrops(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    // Qt sends move and drop events only to a widget that accepted the enter event. Having URLs is
    // enough at this stage; file endings are checked once the drop lands.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    // The callback's answer decides the outcome: a drop without one importable file is ignored, so
    // the drag source is not told that it was taken.
    void dropEvent(QDropEvent* event) override
    {
        if (drop_(event->mimeData()->urls()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    std::function<bool(const QList<QUrl>&)> drop_;
};

// A column of the split view: its width bounded, its first width preferred.
class Column final : public QWidget {
public:
    Column(int minimum, int preferred, int maximum, QWidget* parent = nullptr) : QWidget(parent), preferred_(preferred)
    {
        setMinimumWidth(minimum);
        setMaximumWidth(maximum);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The splitter reads this hint when it first shares out the width. A column made with 240, 270
    // and 320 starts around 270 and can then be dragged between 240 and 320. The height stays what
    // the layout asks for.
    QSize sizeHint() const override { return {preferred_, QWidget::sizeHint().height()}; }

private:
    int preferred_;
};

// The columns are parted by a 1-px line; the handle around it is wider so
// it can be taken with the pointer.
class ColumnDivider final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // With a handle 5 px wide, x is 2, so the line has two clear pixels on either side that
        // still take the pointer.
        const int x = width() / 2;
        // The text colour, faint: a dark line on light, a light one on dark.
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.15);
        painter.fillRect(QRect(x, 0, 1, height()), line);
    }
};

class ColumnSplitter final : public QSplitter {
public:
    ColumnSplitter() : QSplitter(Qt::Horizontal) { setHandleWidth(5); }

protected:
    // QSplitter calls this for each widget it is given, which is how the custom handle gets
    // between the columns without being installed by hand.
    QSplitterHandle* createHandle() override { return new ColumnDivider(orientation(), this); }
};

// Turns a handler for the new id into the completion the store expects: a result holding a text
// goes to the handler, anything else becomes an alert. The desktop functions are copied in, since
// the completion may run after the caller's reference is gone.
CustomTextStore::ImportCompletion completionFor(CustomTextManagerView::ImportedHandler onImported,
                                                const Desktop& desktop)
{
    return [onImported = std::move(onImported), desktop](const CustomTextStore::ImportResult& result) {
        if (const auto* text = std::get_if<CustomText>(&result)) {
            if (onImported)
                onImported(text->id);
            return;
        }
        CustomTextManagerView::showImportError(result, {}, desktop);
    };
}

// One file at a time, the next asked for only once the previous one is in:
// imports of one drop never overlap. Independent of the view, which may be
// rebuilt or closed meanwhile.
void importInTurn(CustomTextStore& store, QPointer<CustomTextManagerState> state, Desktop desktop, QStringList paths)
{
    if (paths.isEmpty())
        return;
    // Taking the path off before the callback copies the list is what moves the chain on. For
    // a.txt, b.md and c.rtf, the first call imports a.txt and its callback holds only b.md and
    // c.rtf.
    const QString path = paths.takeFirst();
    // The store is held by reference and must outlive the chain, while the state is watched
    // through a QPointer and may go.
    store.importFile(path, [&store, state, desktop, paths](const CustomTextStore::ImportResult& result) {
        const auto* text = std::get_if<CustomText>(&result);
        // A failure ends the whole chain: one alert is shown and the files still in the list are
        // not tried.
        if (!text) {
            CustomTextManagerView::showImportError(result, {}, desktop);
            return;
        }
        // Without the state there is nothing left to select in, so the remaining files are dropped
        // as well.
        if (!state)
            return;
        // Each import that succeeds moves the selection, so after a drop of three good files the
        // last one stays selected.
        state->setSelectedTextId(text->id);
        importInTurn(store, state, desktop, paths);
    });
}

QMessageBox::Icon iconFor(Desktop::Style style)
{
    return style == Desktop::Style::warning ? QMessageBox::Warning : QMessageBox::Information;
}

// Application-modal without a loop of its own: open() would make a box
// without parent window-modal, which blocks nothing.
// The box sits on the active window, window-modal; without one it keeps the
// whole app waiting instead. An alert just answered may still count as
// active: it is going, so the new one sits on the window it sat on.
QMessageBox* makeBox(Desktop::Style style, const QString& title, const QString& message)
{
    // For an alert opened while another is closing, the active window is the old box. The loop
    // climbs from it to its parent's window; a box without a parent ends the climb at null, which
    // leads to the application-modal case below.
    QWidget* window = QApplication::activeWindow();
    while (window && qobject_cast<QMessageBox*>(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    auto* box = new QMessageBox(iconFor(style), title, title, QMessageBox::NoButton, window);
    box->setInformativeText(message);
    // The box deletes itself when closed, so callers show it and must not keep the pointer beyond
    // that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

}  // namespace

// Each function here opens its dialog with show() and returns at once; the answer arrives later
// through the callback. Code after such a call must not assume that the user has answered.
Desktop Desktop::standard()
{
    Desktop desktop;
    desktop.chooseFile = [](std::function<void(std::optional<QString>)> chosen) {
        auto* dialog = new QFileDialog(
            nullptr, localized(QStringLiteral("customtext.import.panelMessage"),
                               QStringLiteral("Choose a plain-text, Markdown, RTF, or EPUB file to type")));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Linux has no content types: the name filter stands for them.
        dialog->setNameFilter(QStringLiteral("Texts (*.txt *.text *.md *.markdown *.rtf *.epub)"));
        // The finished signal comes for both accepting and cancelling, so the caller hears back in
        // either case, with no value when nothing was chosen. The dialog is also the context
        // object, which ties the callback's life to it.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
            const QStringList files = dialog->selectedFiles();
            chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.constFirst())
                                                                   : std::nullopt);
        });
        dialog->show();
        // Free-standing, it comes forward with the keys, as the command asked.
        dialog->raise();
        dialog->activateWindow();
    };
    desktop.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    desktop.showAlert = [](const Alert& alert, std::function<void()> dismissed) {
        QMessageBox* box = makeBox(alert.style, alert.title, alert.message);
        box->setStandardButtons(QMessageBox::Ok);
        QObject::connect(box, &QMessageBox::finished, box, [dismissed = std::move(dismissed)](int) {
            if (dismissed)
                dismissed();
        });
        box->show();
        box->activateWindow();
    };
    desktop.confirm = [](const Confirmation& confirmation, std::function<void(std::optional<int>)> answered) {
        QMessageBox* box = makeBox(confirmation.style, confirmation.title, confirmation.message);
        QList<QAbstractButton*> buttons;
        // The answer is a position in this list, so the buttons are collected in the order of the
        // confirmation's own. An index that matches no button, such as -1, leaves every one of
        // them with the accept role.
        for (qsizetype i = 0; i < confirmation.buttons.size(); ++i)
            buttons << box->addButton(confirmation.buttons[i], i == confirmation.destructiveButton
                                                                   ? QMessageBox::DestructiveRole
                                                                   : QMessageBox::AcceptRole);
        // Cancel is kept out of the collected list on purpose. Escape and closing the box count as
        // clicking it, so all three ways out end in the same empty answer.
        box->setEscapeButton(box->addButton(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                            QMessageBox::RejectRole));
        // An index outside the list sets no default button here and leaves the choice to Qt.
        if (confirmation.defaultButton >= 0 && confirmation.defaultButton < buttons.size())
            box->setDefaultButton(qobject_cast<QPushButton*>(buttons[confirmation.defaultButton]));
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered = std::move(answered)](int) {
            // With the buttons Delete and Keep, clicking Keep gives 1. Cancel is not found, gives
            // -1 and so becomes an empty answer.
            const qsizetype chosen = buttons.indexOf(box->clickedButton());
            if (answered)
                answered(chosen >= 0 ? std::optional<int>(int(chosen)) : std::nullopt);
        });
        box->show();
        box->activateWindow();
    };
    return desktop;
}

// Endings are in lower case and without the dot, so a suffix must be lowered before it is looked
// up. The file dialog's name filter spells out the same six and has to be changed along with this
// list.
const QStringList& CustomTextManagerView::importableExtensions()
{
    static const QStringList extensions = {QStringLiteral("txt"),      QStringLiteral("text"), QStringLiteral("md"),
                                           QStringLiteral("markdown"), QStringLiteral("rtf"),  QStringLiteral("epub")};
    return extensions;
}

void CustomTextManagerView::addFromFile(CustomTextStore& store, ImportedHandler onImported, const Desktop& desktop)
{
    if (!desktop.chooseFile)
        return;
    // The dialog outlives this call, so the handler and the desktop functions are carried by
    // value. The store is only referenced and must still exist when the user picks a file.
    desktop.chooseFile([&store, onImported = std::move(onImported), desktop](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        store.importFile(*path, completionFor(onImported, desktop));
    });
}

void CustomTextManagerView::pasteText(CustomTextStore& store, ImportedHandler onImported, const Desktop& desktop)
{
    // A missing clipboard function counts as an empty clipboard and leads to the same notice. Text
    // of nothing but spaces or line breaks does too.
    const QString text = desktop.clipboardText ? desktop.clipboardText() : QString();
    if (text.trimmed().isEmpty()) {
        if (desktop.showAlert)
            desktop.showAlert(
                {Desktop::Style::informational,
                 localized(QStringLiteral("customtext.import.emptyClipboard.title"),
                           QStringLiteral("Nothing to Paste")),
                 localized(QStringLiteral("customtext.import.emptyClipboard.message"),
                           QStringLiteral("Copy some text first — the clipboard has no text right now."))},
                {});
        return;
    }
    // The untrimmed text; the store makes the name unique.
    store.importText(CustomTextStore::pastedName(), text, completionFor(std::move(onImported), desktop));
}

// The dismissed callback is run even when there is no way to show an alert, so a caller that waits
// for it before going on is not left hanging.
void CustomTextManagerView::showImportError(const CustomTextStore::ImportResult& failure,
                                            std::function<void()> dismissed, const Desktop& desktop)
{
    if (!desktop.showAlert) {
        if (dismissed)
            dismissed();
        return;
    }
    desktop.showAlert(
        {Desktop::Style::warning, CustomTextStore::ImportError::title(), CustomTextStore::failureMessage(failure)},
        std::move(dismissed));
}

CustomTextManagerView::CustomTextManagerView(CustomTextManagerState& state, bool showInspector, Desktop desktop,
                                             QWidget* parent)
    : QWidget(parent), state_(state), store_(state.store()), desktop_(std::move(desktop)), showInspector_(showInspector)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    // The order fixes the page numbers that followLibrary() switches between: 0 for the
    // invitation, 1 for the columns.
    faces_->addWidget(makeEmptyFace());
    faces_->addWidget(makeSplitFace());
    layout->addWidget(faces_);

    // A large book takes a few seconds to prepare: the window shows that it
    // works until the import lands or fails.
    importing_ = new QWidget(this);
    importing_->setObjectName(QStringLiteral("importing"));
    auto* bar = new QHBoxLayout(importing_);
    bar->setContentsMargins(12, 6, 12, 6);
    bar->setSpacing(8);
    const QString importingText =
        localized(QStringLiteral("customtext.import.importing"), QStringLiteral("Importing…"));
    auto* spinner = new BusySpinner(14, importing_);
    spinner->setAccessibleName(importingText);
    bar->addWidget(spinner);
    bar->addWidget(new QLabel(importingText, importing_));
    bar->addStretch(1);
    layout->addWidget(importing_);
    // The signal only reports later changes, so an import already running when the view is made
    // has to be picked up here.
    importing_->setVisible(store_.importsUnderWay() > 0);
    connect(&store_, &CustomTextStore::importsUnderWayChanged, importing_,
            [this] { importing_->setVisible(store_.importsUnderWay() > 0); });
    // Visible texts change with the entries and with the active profile.
    connect(&store_, &CustomTextStore::entriesChanged, this, &CustomTextManagerView::followLibrary);
    connect(&store_, &CustomTextStore::activeProfileIdChanged, this, &CustomTextManagerView::followLibrary);
    connect(&state_, &CustomTextManagerState::selectedTextIdChanged, this, &CustomTextManagerView::followSelection);
    // Set before the first followLibrary() call, so that building the view does not count as a
    // change and emits no signal.
    emptyLibrary_ = store_.visibleEntries().isEmpty();
    followLibrary();
}

CustomTextManagerView::~CustomTextManagerView() = default;

CustomTextEditorView* CustomTextManagerView::editor() const
{
    return editor_;
}

CustomTextInspectorView* CustomTextManagerView::inspector() const
{
    return inspector_;
}

QWidget* CustomTextManagerView::makeEmptyFace()
{
    auto* invitation = new ContentUnavailableView(
        symbol("doc.badge.plus"),
        localized(QStringLiteral("customtext.manager.empty.title"), QStringLiteral("Type Your Own Texts")),
        localized(QStringLiteral("customtext.manager.empty.description"),
                  QStringLiteral("Drop a .txt, .md, .rtf, or .epub file here — an article, a book, your notes — and "
                                 "Tavlo will clean it up for typing.")));
    QPushButton* choose = invitation->addButton(
        localized(QStringLiteral("customtext.manager.empty.cta"), QStringLiteral("Choose a File…")), true);
    choose->setObjectName(QStringLiteral("chooseFile"));
    QPushButton* paste =
        invitation->addButton(localized(QStringLiteral("customtext.manager.pasteText"), QStringLiteral("Paste Text")));
    paste->setObjectName(QStringLiteral("pasteText"));
    // The handler holds the state through a QPointer and does not touch the view, because the
    // import may finish after either has gone. A text that arrives then is still in the store,
    // just not selected.
    connect(choose, &QPushButton::clicked, this, [this] {
        addFromFile(
            store_,
            [state = QPointer(&state_)](const QString& id) {
                if (state)
                    state->setSelectedTextId(id);
            },
            desktop_);
    });
    connect(paste, &QPushButton::clicked, this, [this] {
        pasteText(
            store_,
            [state = QPointer(&state_)](const QString& id) {
                if (state)
                    state->setSelectedTextId(id);
            },
            desktop_);
    });
    auto* face = new FileDropArea(invitation, [this](const QList<QUrl>& urls) { return handleDrop(urls); });
    face->setObjectName(QStringLiteral("emptyFace"));
    return face;
}

QWidget* CustomTextManagerView::makeSplitFace()
{
    splitter_ = new ColumnSplitter;
    splitter_->setObjectName(QStringLiteral("libraryColumns"));
    splitter_->setChildrenCollapsible(false);

    // The sidebar gets the upload as a callback taking a text id; the shared sync service only
    // queues it there.
    sidebar_ = new CustomTextSidebar(
        state_, desktop_, [](const QString& id) { CustomTextSyncService::shared().queuePositionUpload(id); });
    auto* sidebarColumn = new Column(200, 230, 320);
    sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    sidebarColumn->layout()->addWidget(
        new FileDropArea(sidebar_, [this](const QList<QUrl>& urls) { return handleDrop(urls); }));

    // The placeholder is the one page that stays in this stack. The editor joins it when a text is
    // first selected and leaves again when the selection ends.
    detail_ = new QStackedWidget;
    detail_->setObjectName(QStringLiteral("detailColumn"));
    auto* noSelection = new ContentUnavailableView(
        symbol("doc.text"),
        localized(QStringLiteral("customtext.manager.noSelection"), QStringLiteral("No Text Selected")),
        localized(QStringLiteral("customtext.manager.noSelectionHint"),
                  QStringLiteral("Choose a text in the sidebar, or drop a file here to import.")));
    placeholder_ = new FileDropArea(noSelection, [this](const QList<QUrl>& urls) { return handleDrop(urls); });
    placeholder_->setObjectName(QStringLiteral("noSelection"));
    detail_->addWidget(placeholder_);

    inspectorColumn_ = new Column(240, 270, 320);
    inspectorColumn_->setObjectName(QStringLiteral("inspectorColumn"));
    inspectorColumn_->setVisible(showInspector_);

    splitter_->addWidget(sidebarColumn);
    splitter_->addWidget(detail_);
    splitter_->addWidget(inspectorColumn_);
    // The detail column takes what the two others leave.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    for (int i = 0; i < splitter_->count(); ++i)
        splitter_->setCollapsible(i, false);
    return splitter_;
}

// Only the column's visibility changes. The inspector inside goes on following the selection while
// hidden, so it shows the right text as soon as the column returns.
void CustomTextManagerView::setShowInspector(bool show)
{
    if (showInspector_ == show)
        return;
    showInspector_ = show;
    inspectorColumn_->setVisible(show);
    Q_EMIT showInspectorChanged();
}

bool CustomTextManagerView::handleDrop(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // Anything not on this machine is skipped like a wrong ending.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // Only the part after the last dot counts, in any case: Notes.MD passes as md, while
        // book.epub.zip is skipped as zip.
        if (importableExtensions().contains(QFileInfo(path).suffix().toLower()))
            paths << path;
    }
    if (paths.isEmpty())
        return false;
    // Returning true means that at least one file was taken up, not that its import succeeded; a
    // failure is reported later by an alert. From book.epub and photo.png, only the first is
    // imported and the drop still counts as accepted.
    importInTurn(store_, &state_, desktop_, paths);
    return true;
}

void CustomTextManagerView::followLibrary()
{
    const bool empty = store_.visibleEntries().isEmpty();
    faces_->setCurrentIndex(empty ? 0 : 1);
    // The signal marks the step between empty and not empty. Going from one text to two switches
    // nothing and emits nothing.
    if (empty != emptyLibrary_) {
        emptyLibrary_ = empty;
        Q_EMIT isEmptyLibraryChanged();
    }
    // Needed even when the selected id has not changed: its entry may have been removed or, after
    // such a removal, come back, and the panes must match.
    followSelection();
}

void CustomTextManagerView::followSelection()
{
    const std::optional<QString> id = state_.selectedTextId();
    // An id whose entry the store no longer has is treated like no selection at all, so the panes
    // never stay open on a deleted text.
    const bool shown = id && store_.entry(*id);
    // Taken out now, deleted later: the change may come from inside them.
    const auto retire = [](QWidget* pane) {
        pane->hide();
        pane->setParent(nullptr);
        pane->deleteLater();
    };
    if (!shown) {
        // The placeholder comes to the front before the editor is taken out, so the stack does not
        // have to pick a page by itself.
        detail_->setCurrentWidget(placeholder_);
        if (editor_)
            retire(editor_);
        // The pointer is cleared at once although the widget still lives until the event loop
        // deletes it. Otherwise a later call would reuse or retire a pane that is already on its
        // way out.
        editor_ = nullptr;
        if (inspector_)
            retire(inspector_);
        inspector_ = nullptr;
        return;
    }
    // One editor, kept while the selection moves between texts.
    if (!editor_) {
        editor_ = new CustomTextEditorView(state_, *id, {desktop_});
        detail_->addWidget(editor_);
    } else if (editor_->textId() != *id) {
        // Reached only when the id differs, so library changes that leave the selection alone do
        // not load the same text into the editor again.
        editor_->setTextId(*id);
    }
    detail_->setCurrentWidget(editor_);
    // A new inspector for each text.
    if (!inspector_ || inspector_->textId() != *id) {
        if (inspector_)
            retire(inspector_);
        // Only the desktop functions are passed on. The scheduler, sync service and job runner
        // stay null, which makes the inspector use the app's own.
        inspector_ = new CustomTextInspectorView(state_, *id, {desktop_});
        inspectorColumn_->layout()->addWidget(inspector_);
    }
}

}  // namespace tavlo
