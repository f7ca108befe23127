#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tavlo {

class CustomTextManagerState;

// The editor of the selected text. One is kept while the selection moves
// from text to text (setTextId). For now it shows the text's name. GUI
// thread.
class CustomTextEditorView final : public QWidget {
    Q_OBJECT
public:
    CustomTextEditorView(CustomTextManagerState& state, QString textId, QWidget* parent = nullptr);

    const QString& textId() const { return textId_; }
    void setTextId(const QString& textId);

private:
    void showName();

    CustomTextManagerState& state_;
    QString textId_;
    QLabel* name_;
};

}  // namespace tavlo
