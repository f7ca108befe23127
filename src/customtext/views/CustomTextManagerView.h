#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

class CustomTextStore;

// The library window's two ways in that the Library menu uses: a file of
// the importable types, or the clipboard's text. The completion runs only
// after a successful import, with the new text's id; a failed import shows
// its alert, a cancelled choice nothing. GUI thread.
namespace CustomTextManagerView {

using ImportedHandler = std::function<void(const QString& textId)>;

// What the two ask of the desktop; tests put fakes in.
struct Desktop {
    // One file of the importable types; none when cancelled.
    std::function<std::optional<QString>()> chooseFile;
    std::function<QString()> clipboardText;
    std::function<void(const QString& title, const QString& message)> showInformation;
    std::function<void(const QString& title, const QString& message)> showWarning;

    // A file dialog, the clipboard and message boxes that open window-modal
    // over the active window (application-modal without one) and return at
    // once.
    static Desktop standard();
};

void addFromFile(CustomTextStore& store, ImportedHandler onImported, const Desktop& desktop = Desktop::standard());
void pasteText(CustomTextStore& store, ImportedHandler onImported, const Desktop& desktop = Desktop::standard());

}  // namespace CustomTextManagerView

}  // namespace tavlo
