#pragma once

#include <QString>
#include <QWidget>

namespace tavlo {

class CustomTextManagerState;

// The options of one text beside the editor; made anew for each text. For
// now an empty column. GUI thread.
class CustomTextInspectorView final : public QWidget {
    Q_OBJECT
public:
    CustomTextInspectorView(CustomTextManagerState& state, QString textId, QWidget* parent = nullptr);

    const QString& textId() const { return textId_; }

private:
    CustomTextManagerState& state_;
    QString textId_;
};

}  // namespace tavlo
