#include "customtext/views/PlainTextEditor.h"

#include "ui/kit/UiFont.h"

#include <QMimeData>

namespace tavlo {

namespace {
constexpr int kEditorFontSize = 13;
constexpr int kSideInset = 18;
constexpr int kEdgeInset = 16;
}  // namespace

PlainTextEditor::PlainTextEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(UiFont::system(kEditorFontSize));
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The document margin gives the vertical inset; the viewport margins add
    // the rest of the side inset.
    document()->setDocumentMargin(kEdgeInset);
    setViewportMargins(kSideInset - kEdgeInset, 0, kSideInset - kEdgeInset, 0);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!replacing_ && onUserEdit)
            onUserEdit(toPlainText());
    });
}

void PlainTextEditor::setDocument(quint64 generation, const QString& text)
{
    if (applied_ == generation)
        return;
    applied_ = generation;
    replacing_ = true;
    // setPlainText also empties the undo history.
    setPlainText(text);
    replacing_ = false;
}

void PlainTextEditor::insertFromMimeData(const QMimeData* source)
{
    // Plain text only, whatever the clipboard offers.
    if (source && source->hasText())
        insertPlainText(source->text());
}

}  // namespace tavlo
