#include "customtext/views/CustomTextManagerView.h"

#include "customtext/CustomTextStore.h"
#include "platform/Localized.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>

namespace tavlo::CustomTextManagerView {
namespace {

// Opens over the active window and returns at once: run from an import's
// completion, a nested event loop (exec) would let another completion run
// inside this one. The box goes when answered.
void showMessage(QMessageBox::Icon icon, const QString& title, const QString& message)
{
    // An alert just answered may still count as active: it is going, so the
    // new one sits on the window it sat on.
    QWidget* window = QApplication::activeWindow();
    while (window && qobject_cast<QMessageBox*>(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    auto* box = new QMessageBox(icon, title, title, QMessageBox::Ok, window);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        box->open();  // window-modal
        return;
    }
    // Without a window to sit on, it keeps the whole app waiting instead.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

CustomTextStore::ImportCompletion completionFor(ImportedHandler onImported, const Desktop& desktop)
{
    return [onImported = std::move(onImported), warn = desktop.showWarning](const CustomTextStore::ImportResult& result) {
        if (const auto* text = std::get_if<CustomText>(&result)) {
            if (onImported)
                onImported(text->id);
            return;
        }
        if (warn)
            warn(CustomTextStore::ImportError::title(), CustomTextStore::failureMessage(result));
    };
}

}  // namespace

Desktop Desktop::standard()
{
    Desktop desktop;
    desktop.chooseFile = []() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            nullptr,
            localized(QStringLiteral("customtext.import.panelMessage"),
                      QStringLiteral("Choose a plain-text, Markdown, RTF, or EPUB file to type")),
            QString(), QStringLiteral("Texts (*.txt *.text *.md *.markdown *.rtf *.epub)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    desktop.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    desktop.showInformation = [](const QString& title, const QString& message) {
        showMessage(QMessageBox::Information, title, message);
    };
    desktop.showWarning = [](const QString& title, const QString& message) {
        showMessage(QMessageBox::Warning, title, message);
    };
    return desktop;
}

void addFromFile(CustomTextStore& store, ImportedHandler onImported, const Desktop& desktop)
{
    const std::optional<QString> path = desktop.chooseFile ? desktop.chooseFile() : std::nullopt;
    if (!path || path->isEmpty())
        return;
    store.importFile(*path, completionFor(std::move(onImported), desktop));
}

void pasteText(CustomTextStore& store, ImportedHandler onImported, const Desktop& desktop)
{
    const QString text = desktop.clipboardText ? desktop.clipboardText() : QString();
    if (text.trimmed().isEmpty()) {
        if (desktop.showInformation)
            desktop.showInformation(
                localized(QStringLiteral("customtext.import.emptyClipboard.title"), QStringLiteral("Nothing to Paste")),
                localized(QStringLiteral("customtext.import.emptyClipboard.message"),
                          QStringLiteral("Copy some text first — the clipboard has no text right now.")));
        return;
    }
    // The untrimmed text; the store makes the name unique.
    store.importText(localized(QStringLiteral("customtext.pastedName"), QStringLiteral("Pasted Text")), text,
                     completionFor(std::move(onImported), desktop));
}

}  // namespace tavlo::CustomTextManagerView
