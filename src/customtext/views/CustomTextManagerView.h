#pragma once

#include "customtext/CustomTextStore.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QSplitter;
class QStackedWidget;

namespace tavlo {

class ContentUnavailableView;
class CustomTextEditorView;
class CustomTextInspectorView;
class CustomTextManagerState;
class CustomTextSidebar;

// The library window's content. With no visible text it invites an import
// (a file or the clipboard); otherwise it shows the sidebar, the detail
// column (the editor of the selected text, or "No Text Selected") and,
// while showInspector is true, the inspector of the selected text. The
// invitation, the sidebar column and the "No Text Selected" placeholder
// take dropped files (handleDrop); the editor does not.
//
// It also holds the three ways in that the Library menu and the panes
// share: addFromFile, pasteText and the import alert. Every dialog, alert
// and the clipboard go through one Desktop, handed down to the panes.
// GUI thread.
class CustomTextManagerView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool showInspector READ showInspector WRITE setShowInspector NOTIFY showInspectorChanged)
    Q_PROPERTY(bool isEmptyLibrary READ isEmptyLibrary NOTIFY isEmptyLibraryChanged)

public:
    // Receives the id of the text an import added.
    using ImportedHandler = std::function<void(const QString& textId)>;

    // What the library window asks of the desktop; tests put fakes in. Each
    // answer comes later, on the GUI thread, never inside the call.
    struct Desktop {
        enum class Style { informational, warning };
        struct Alert {
            Style style = Style::informational;
            QString title;
            QString message;
        };
        // The buttons in order; the platform adds Cancel, which answers none
        // (as Escape does).
        struct Confirmation {
            Style style = Style::informational;
            QString title;
            QString message;
            QStringList buttons;
            int defaultButton = 0;       // -1: none
            int destructiveButton = -1;  // -1: none
        };

        // One file of the importable kinds; none when cancelled.
        std::function<void(std::function<void(std::optional<QString> path)> chosen)> chooseFile;
        std::function<QString()> clipboardText;
        // One button; `dismissed` runs once it is gone.
        std::function<void(const Alert& alert, std::function<void()> dismissed)> showAlert;
        std::function<void(const Confirmation& confirmation, std::function<void(std::optional<int> button)> answered)>
            confirm;

        // A file dialog without parent, the clipboard, and application-modal
        // message boxes, none of which waits in a loop of its own.
        static Desktop standard();
    };

    // File-name endings a drop takes, compared in lower case.
    static const QStringList& importableExtensions();

    // Asks for a file and imports it; `onImported` runs after a successful
    // import only. A failure shows the import alert; a cancel does nothing.
    static void addFromFile(CustomTextStore& store, ImportedHandler onImported,
                            const Desktop& desktop = Desktop::standard());
    // Imports the clipboard's text, untrimmed, under the pasted-text name.
    // Blank text shows "Nothing to Paste" and imports nothing.
    static void pasteText(CustomTextStore& store, ImportedHandler onImported,
                          const Desktop& desktop = Desktop::standard());
    // The import alert: a warning titled "Couldn't Import This Text" with
    // the failure's message; `dismissed` runs once it is gone.
    static void showImportError(const CustomTextStore::ImportResult& failure, std::function<void()> dismissed,
                                const Desktop& desktop = Desktop::standard());

    CustomTextManagerView(CustomTextManagerState& state, bool showInspector, Desktop desktop = Desktop::standard(),
                          QWidget* parent = nullptr);
    ~CustomTextManagerView() override;

    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);
    // The store has no visible text: the invitation shows.
    bool isEmptyLibrary() const { return emptyLibrary_; }
    const Desktop& desktop() const { return desktop_; }

    // Imports the dropped files of the importable kinds one after another,
    // selecting each; the first failure shows its alert and ends the chain.
    // False, doing nothing, when no file is of those kinds.
    bool handleDrop(const QList<QUrl>& urls);

    // The panes as they are now (tests).
    CustomTextSidebar* sidebar() const { return sidebar_; }
    CustomTextEditorView* editor() const;
    CustomTextInspectorView* inspector() const;
    QSplitter* splitter() const { return splitter_; }
    // The bar that shows while an import is under way.
    QWidget* importingBar() const { return importing_; }

Q_SIGNALS:
    void showInspectorChanged();
    void isEmptyLibraryChanged();

private:
    QWidget* makeEmptyFace();
    QWidget* makeSplitFace();
    void followLibrary();
    void followSelection();
    void selectImported(const QString& id);

    CustomTextManagerState& state_;
    CustomTextStore& store_;
    Desktop desktop_;
    bool showInspector_;
    bool emptyLibrary_ = false;

    QStackedWidget* faces_ = nullptr;
    QWidget* importing_ = nullptr;
    QSplitter* splitter_ = nullptr;
    CustomTextSidebar* sidebar_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPointer<CustomTextEditorView> editor_;
    QWidget* inspectorColumn_ = nullptr;
    QPointer<CustomTextInspectorView> inspector_;
};

}  // namespace tavlo
