/*
 * Fills the library menu and runs its three items. Opening derives a selection from the focused
 * window's view model, while both import items hand their service a callback that later receives
 * the new text's identifier. Either way the selection is prepared before the library window is
 * asked for.
 */
#include "app/MenuRules.h"
#include "app/views/MenuCommands.h"
#include "settings/LocalizedText.h"

#include <QAction>
#include <QMenu>

namespace tavlo {
namespace {

const QString kLibraryWindow = QStringLiteral("TavloCustomTextsWindow");

}  // namespace

// Always enabled, with or without a focused main window.
void MyTextsCommands::build()
{
    QMenu* m = menu_.get();
    addItem(
        m, "openLibrary", [this] { openLibrary(); }, QKeySequence(Qt::CTRL | Qt::Key_T));
    m->addSeparator();
    addItem(
        m, "addFromFile", [this] { addFromFile(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(
        m, "pasteText", [this] { pasteText(); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
}

void MyTextsCommands::refresh(const FocusedValues&)
{
    menu_->setTitle(localizedText(QStringLiteral("customtext.manager.title"), QStringLiteral("Library")));
    // Items are found by position, in the order build() adds them: 0 opens the library, 1 is the
    // separator, 2 adds from a file and 3 pastes. Adding or moving an item in build() means
    // changing these indices too.
    const QList<QAction*> items = menu_->actions();
    items.at(0)->setText(localizedText(QStringLiteral("toolbar.content.manageTexts"), QStringLiteral("Open Library…")));
    items.at(2)->setText(
        localizedText(QStringLiteral("customtext.manager.addFromFile"), QStringLiteral("Add From File…")));
    items.at(3)->setText(localizedText(QStringLiteral("customtext.manager.pasteText"), QStringLiteral("Paste Text")));
}

void MyTextsCommands::openLibrary()
{
    const MenuRules::LibraryRequest request = MenuRules::libraryRequest(FocusedValues::focused().appViewModel);
    services_.prepareSelection(request.textId, request.languageCode);
    services_.openWindow(kLibraryWindow);
}

ImportedTextHandler MyTextsCommands::importedHandler()
{
    // The builder, and so this group, lives for the process.
    return [this](const QString& textId) { showImportedText(textId); };
}

void MyTextsCommands::addFromFile()
{
    services_.addFromFile(importedHandler());
}

void MyTextsCommands::pasteText()
{
    services_.pasteText(importedHandler());
}

void MyTextsCommands::showImportedText(const QString& textId)
{
    services_.selectText(textId);
    // Comes before openWindow(), as in openLibrary(), so the selection is in place when the window
    // appears. Only the text is known here, hence no language code.
    services_.prepareSelection(textId, std::nullopt);
    services_.openWindow(kLibraryWindow);
}

}  // namespace tavlo
