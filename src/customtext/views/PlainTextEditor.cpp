#include "customtext/views/PlainTextEditor.h"

#include "kit/UiFont.h"
#include "platform/ReleaseOffGui.h"

#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>

namespace tavlo {

namespace {
constexpr int kEditorFontSize = 13;
constexpr int kSideInset = 18;
constexpr int kEdgeInset = 16;

// As toPlainText gives the text: block and line separators as line feeds,
// no-break spaces as spaces.
void plainForm(QString& text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0xfdd0:
        case 0xfdd1:
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = u'\n';
            break;
        case QChar::Nbsp:
            c = u' ';
            break;
        default:
            break;
        }
    }
}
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
    watch();
}

PlainTextEditor::~PlainTextEditor()
{
    // The text control still points at the shown document until the base
    // class goes; it must not outlive that here.
    disconnect(watched_);
    if (shown_) {
        QPlainTextEdit::setDocument(nullptr);
        retire(std::exchange(shown_, nullptr));
    }
}

void PlainTextEditor::retire(std::shared_ptr<QTextDocument> document)
{
    // Freeing a big document takes as long as laying it out: not on the GUI
    // thread. Without a thread of its own it may go on any.
    if (!document || document.use_count() > 1 || document->thread() != QThread::currentThread())
        return;
    document->moveToThread(nullptr);
    releaseOffGui(std::move(document));
}

void PlainTextEditor::watch()
{
    disconnect(watched_);
    // The changed span alone: copying the whole text per keystroke would
    // cost as much as the text is long.
    watched_ = connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (replacing_ || !onUserEdit)
            return;
        QTextDocument* doc = document();
        const qsizetype length = doc->characterCount() - 1;
        // A change may count the closing separator, which the text lacks.
        const qsizetype over = std::max<qsizetype>(0, qsizetype(position) + added - length);
        Edit edit{position, std::max<qsizetype>(0, removed - over), QString(), length};
        const qsizetype count = added - over;
        if (count > 0) {
            QTextCursor span(doc);
            span.setPosition(position);
            span.setPosition(position + int(count), QTextCursor::KeepAnchor);
            edit.added = span.selectedText();
            plainForm(edit.added);
        }
        onUserEdit(edit);
    });
}

void PlainTextEditor::setDocument(quint64 generation, const QString& text)
{
    if (applied_ == generation)
        return;
    applied_ = generation;
    replacing_ = true;
    if (shown_) {
        // A fresh document rather than clearing the shown one in place.
        QPlainTextEdit::setDocument(nullptr);
        document()->setDocumentMargin(kEdgeInset);
        retire(std::exchange(shown_, nullptr));
        watch();
    }
    // setPlainText also empties the undo history.
    setPlainText(text);
    replacing_ = false;
}

void PlainTextEditor::showDocument(quint64 generation, std::shared_ptr<QTextDocument> document)
{
    if (applied_ == generation || !document)
        return;
    applied_ = generation;
    replacing_ = true;
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    QPlainTextEdit::setDocument(document.get());
    // The one shown before goes only now that the control has let go of it.
    std::swap(shown_, document);
    retire(std::move(document));
    replacing_ = false;
    watch();
}

std::function<QTextDocument*(const QString&)> PlainTextEditor::documentMaker() const
{
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    return [font = font(), option](const QString& text) {
        auto* document = new QTextDocument;
        document->setDefaultFont(font);
        document->setDocumentMargin(kEdgeInset);
        // The view's wrapping: setDocument changes only what differs, and a
        // change is a pass over every block on the GUI thread.
        document->setDefaultTextOption(option);
        document->setUndoRedoEnabled(true);
        document->setPlainText(text);
        // setDocument resets every block's line layout, making each one it
        // lacks: they are made here instead (laid out only when shown). The
        // document layout itself is set on the GUI thread: one set here broke
        // font shaping there.
        for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
            block.layout();
        return document;
    };
}

void PlainTextEditor::insertFromMimeData(const QMimeData* source)
{
    // Plain text only, whatever the clipboard offers.
    if (source && source->hasText())
        insertPlainText(source->text());
}

}  // namespace tavlo
