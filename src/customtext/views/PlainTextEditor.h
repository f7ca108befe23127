#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <optional>

namespace tavlo {

// The editor's text view: plain text in the system font at 13 px, undo on,
// 18 px side and 16 px top and bottom insets. Its content is replaced from
// outside only when the document generation moves (setDocument), which also
// clears the undo history; the user's own changes reach onUserEdit with the
// whole new text and never reset the cursor or the undo history. GUI thread.
class PlainTextEditor final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextEditor(QWidget* parent = nullptr);

    // Shows `text` when `generation` differs from the one shown.
    void setDocument(quint64 generation, const QString& text);
    std::optional<quint64> appliedGeneration() const { return applied_; }

    std::function<void(const QString& text)> onUserEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::optional<quint64> applied_;
    bool replacing_ = false;
};

}  // namespace tavlo
