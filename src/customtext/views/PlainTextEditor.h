#pragma once

#include <QMetaObject>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace tavlo {

// The editor's text view: plain text in the system font at 13 px, undo on,
// 18 px side and 16 px top and bottom insets. Its content is replaced from
// outside only when the document generation moves (setDocument, or
// showDocument with a document laid out elsewhere), which also clears the
// undo history; the user's own changes reach onUserEdit as the span they
// replaced, never the whole text, and never reset the cursor or the undo
// history. GUI thread.
class PlainTextEditor final : public QPlainTextEdit {
    Q_OBJECT
public:
    // One change by the user: `removed` characters at `position` gave way to
    // `added` (line breaks as "\n"), leaving `length` characters.
    struct Edit {
        qsizetype position = 0;
        qsizetype removed = 0;
        QString added;
        qsizetype length = 0;
    };

    explicit PlainTextEditor(QWidget* parent = nullptr);
    ~PlainTextEditor() override;

    // Shows `text` when `generation` differs from the one shown.
    void setDocument(quint64 generation, const QString& text);
    // Shows `document` (made by documentMaker, on any thread) when
    // `generation` differs from the one shown; it is kept while shown.
    void showDocument(quint64 generation, std::shared_ptr<QTextDocument> document);
    std::optional<quint64> appliedGeneration() const { return applied_; }
    // Makes a document of `text` with this view's font and insets; any
    // thread, the caller owns it.
    std::function<QTextDocument*(const QString& text)> documentMaker() const;

    std::function<void(const Edit& edit)> onUserEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    void watch();
    static void retire(std::shared_ptr<QTextDocument> document);

    std::optional<quint64> applied_;
    bool replacing_ = false;
    std::shared_ptr<QTextDocument> shown_;
    QMetaObject::Connection watched_;
};

}  // namespace tavlo
