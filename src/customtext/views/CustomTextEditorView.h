#pragma once

#include "customtext/CustomTextEditorModel.h"
#include "customtext/views/CustomTextManagerView.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavlo {

class CustomTextManagerState;
class PlainTextEditor;
class Scheduler;
class JobRunner;

// What the editor works with; the defaults are the app's.
struct CustomTextEditorServices {
    CustomTextManagerView::Desktop desktop = CustomTextManagerView::Desktop::standard();
    Scheduler* scheduler = nullptr;     // none: Scheduler::gui()
    const JobRunner* runner = nullptr;  // none: JobRunner::shared()
};

// The editor of the selected text: its name in the header, the text as
// plain text, and the footer with Revert to Original…, Save and Save & Start
// Typing. One is kept while the selection moves from text to text
// (setTextId); its end settles the open text (name, pending save, editing
// lock). Ctrl+S saves and Ctrl+Return starts typing, within the editor
// only. GUI thread.
class CustomTextEditorView final : public QWidget {
    Q_OBJECT
public:
    using Services = CustomTextEditorServices;

    CustomTextEditorView(CustomTextManagerState& state, QString textId, Services services = {},
                         QWidget* parent = nullptr);
    ~CustomTextEditorView() override;

    const QString& textId() const;
    void setTextId(const QString& textId);

    CustomTextEditorModel& model() const { return *model_; }
    QLineEdit* nameField() const { return name_; }
    PlainTextEditor* textView() const { return text_; }
    QLabel* unreadableNotice() const { return notice_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QPushButton* revertButton() const { return revert_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* startButton() const { return start_; }

    // The footer's actions (also the keys').
    void save();
    void saveAndStartTyping();
    void revertToOriginal();

private:
    void showDocument();
    void showStartOutcome(const CustomTextEditorModel::StartOutcome& outcome);
    void updateButtons();
    void updateOverlay();

    CustomTextManagerState& state_;
    Services services_;
    CustomTextEditorModel* model_ = nullptr;
    QLineEdit* name_ = nullptr;
    PlainTextEditor* text_ = nullptr;
    QLabel* notice_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QPushButton* revert_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* start_ = nullptr;
};

}  // namespace tavlo
