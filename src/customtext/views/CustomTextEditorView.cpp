/*
 * Builds the editor pane for one text and ties it to a CustomTextEditorModel, which holds the
 * draft, the name draft and the loading state. What the user types goes from the widgets into the
 * model; the model's signals come back and refresh the document, the overlay and the buttons from
 * its current values. Save, start and revert are handed to the model, and answers that may come
 * later are guarded by a QPointer because the view can be gone by then. The constructor connects
 * first, sets the text id afterwards and then fills the widgets once by hand.
 */
#include "customtext/views/CustomTextEditorView.h"

#include "customtext/CustomTextEditorModel.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "customtext/views/PlainTextEditor.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/JobRunner.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/Scheduler.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tavlo {

namespace {

constexpr int kEditorNameSize = 17;  // the title-2 size

// A plain HLine is painted in the WindowText colour, so fading that colour gives a soft line that
// follows the palette in force when the divider is made.
QFrame* editorDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.15);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

}  // namespace

CustomTextEditorView::CustomTextEditorView(CustomTextManagerState& state, QString textId, Services services,
                                           QWidget* parent)
    : QWidget(parent), state_(state), services_(std::move(services))
{
    // A null pointer in the services picks the app's shared instance. Read from services_, since
    // the parameter has been moved from.
    Scheduler& scheduler = services_.scheduler ? *services_.scheduler : Scheduler::gui();
    const JobRunner& runner = services_.runner ? *services_.runner : JobRunner::shared();
    // As a child of the view the model is deleted by the base class destructor, after the body of
    // this class's destructor, which still uses it.
    model_ = new CustomTextEditorModel(state_.store(), scheduler, runner, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(23, 10, 12, 10);
    headerLayout->setSpacing(12);
    name_ = new QLineEdit(header);
    name_->setObjectName(QStringLiteral("textNameField"));
    name_->setFrame(false);
    name_->setFont(UiFont::system(kEditorNameSize, QFont::DemiBold));
    name_->setPlaceholderText(localized(QStringLiteral("customtext.defaultName"), QStringLiteral("Untitled Text")));
    name_->setAccessibleName(localized(QStringLiteral("customtext.editor.nameA11y"), QStringLiteral("Text name")));
    QPalette namePalette = name_->palette();
    namePalette.setColor(QPalette::Base, Qt::transparent);
    name_->setPalette(namePalette);
    headerLayout->addWidget(name_, 1);
    layout->addWidget(header);
    layout->addWidget(editorDivider(this));

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    // The editor, the busy bar and the notice share one grid cell. Siblings stack in the order
    // they are created, so the editor has to come first to lie beneath the other two.
    text_ = new PlainTextEditor(body);
    text_->setObjectName(QStringLiteral("textEditor"));
    grid->addWidget(text_, 0, 0);
    busy_ = new QProgressBar(body);
    // A range of 0 to 0 makes the bar show activity without a percentage; no value is set on it.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(48, 6);
    grid->addWidget(busy_, 0, 0, Qt::AlignCenter);
    notice_ =
        new QLabel(localized(QStringLiteral("customtext.editor.unreadable"),
                             QStringLiteral("This text can't be read, so editing is off to keep its file as it is.")),
                   body);
    notice_->setObjectName(QStringLiteral("unreadableNotice"));
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setMaximumWidth(360);
    notice_->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(notice_, 0, 0, Qt::AlignCenter);
    layout->addWidget(body, 1);
    layout->addWidget(editorDivider(this));

    auto* footer = new QWidget(this);
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Window);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(10, 10, 10, 10);
    footerLayout->setSpacing(10);
    const QColor iconColor = palette().color(QPalette::ButtonText);
    revert_ = new QPushButton(
        SymbolIcons::icon(symbol("arrow.counterclockwise"), SymbolWeight::regular, iconColor),
        localized(QStringLiteral("customtext.editor.reclean"), QStringLiteral("Revert to Original…")), footer);
    revert_->setObjectName(QStringLiteral("revertToOriginal"));
    revert_->setToolTip(localized(QStringLiteral("customtext.editor.recleanHelp"),
                                  QStringLiteral("Rebuild the text from the originally imported file, discarding "
                                                 "manual edits")));
    // In a dialog an autoDefault button takes over as the default while it has focus. Turned off
    // here and on Save, so Start Typing keeps that role.
    revert_->setAutoDefault(false);
    save_ = new QPushButton(localized(QStringLiteral("customtext.editor.save"), QStringLiteral("Save")), footer);
    save_->setObjectName(QStringLiteral("save"));
    save_->setAutoDefault(false);
    start_ = new QPushButton(
        SymbolIcons::icon(symbol("keyboard"), SymbolWeight::regular, iconColor),
        // A lone "&" would mark a mnemonic.
        localized(QStringLiteral("customtext.editor.startTyping"), QStringLiteral("Save & Start Typing"))
            .replace(u'&', QStringLiteral("&&")),
        footer);
    start_->setObjectName(QStringLiteral("startTyping"));
    start_->setDefault(true);
    footerLayout->addWidget(revert_);
    footerLayout->addStretch(1);
    footerLayout->addWidget(save_);
    footerLayout->addWidget(start_);
    layout->addWidget(footer);

    // Keys of this editor alone: the main window has its own.
    const auto shortcut = [this](const QKeySequence& keys, void (CustomTextEditorView::*action)()) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &CustomTextEditorView::save);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &CustomTextEditorView::saveAndStartTyping);
    // Qt reports the keypad's Enter as a different key from Return, so it needs a shortcut of its
    // own.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), &CustomTextEditorView::saveAndStartTyping);

    connect(revert_, &QPushButton::clicked, this, &CustomTextEditorView::revertToOriginal);
    connect(save_, &QPushButton::clicked, this, &CustomTextEditorView::save);
    connect(start_, &QPushButton::clicked, this, &CustomTextEditorView::saveAndStartTyping);
    // textEdited, unlike textChanged, stays quiet when setText() is called, so a name coming from
    // the model is not sent back as the user's edit.
    connect(name_, &QLineEdit::textEdited, model_, &CustomTextEditorModel::setNameDraft);
    // Return stores the name without saving the text. The id is read when the key is pressed,
    // since the view moves from text to text.
    connect(name_, &QLineEdit::returnPressed, this, [this] { model_->commitName(model_->textId()); });
    connect(model_, &CustomTextEditorModel::nameDraftChanged, this, [this] {
        // setText() puts the cursor at the end. Without the comparison, a draft echoed back while
        // the user types in the middle of the name would throw the cursor out of place.
        if (name_->text() != model_->nameDraft())
            name_->setText(model_->nameDraft());
    });
    // The model normally gets the changed span alone, which spares a copy of the whole text on
    // each keystroke. When it returns false, the full text is sent in place of the span.
    text_->onUserEdit = [this](const PlainTextEditor::Edit& edit) {
        // A span that does not fit the draft (never seen) costs one copy.
        if (!model_->userReplaced(edit.position, edit.removed, edit.added, edit.length))
            model_->userEdited(text_->toPlainText());
    };
    // A loaded text is laid out off the GUI thread.
    model_->setDocumentMaker(text_->documentMaker());
    connect(model_, &CustomTextEditorModel::docGenerationChanged, this, &CustomTextEditorView::showDocument);
    connect(model_, &CustomTextEditorModel::isLoadingChanged, this, &CustomTextEditorView::updateOverlay);
    connect(model_, &CustomTextEditorModel::isUnreadableChanged, this, &CustomTextEditorView::updateOverlay);
    connect(model_, &CustomTextEditorModel::hasUnsavedChangesChanged, this, &CustomTextEditorView::updateButtons);
    // Whether Revert shows depends on the store's entry for the open text, so a new id needs a
    // fresh look even if the unsaved flag keeps its value.
    connect(model_, &CustomTextEditorModel::textIdChanged, this, &CustomTextEditorView::updateButtons);

    // Comes after the connections, so that signals from the first load reach the widgets, and
    // after the document maker is set, so that this load can use it. The direct calls below cover
    // starting values for which no change signal need come, such as an unsaved flag that is still
    // false.
    model_->setTextId(std::move(textId));
    name_->setText(model_->nameDraft());
    showDocument();
    updateOverlay();
    updateButtons();
}

CustomTextEditorView::~CustomTextEditorView()
{
    // The text widget is a child and outlives this body, while the callback reaches the model
    // through this view. It is detached before the model settles, so no edit can arrive during or
    // after that.
    text_->onUserEdit = nullptr;
    // Has to happen in the body, while the model and its connections to this view are still whole.
    model_->finishEditing();
}

const QString& CustomTextEditorView::textId() const
{
    return model_->textId();
}

// Refreshes nothing itself: the widgets follow through the model's signals connected in the
// constructor.
void CustomTextEditorView::setTextId(const QString& textId)
{
    model_->setTextId(textId);
}

void CustomTextEditorView::showDocument()
{
    // A ready document saves laying the text out on the GUI thread. When the model has none to
    // hand over, the draft is set as a plain string under the same generation.
    if (std::shared_ptr<QTextDocument> document = model_->takeDocument())
        text_->showDocument(model_->docGeneration(), std::move(document));
    else
        text_->setDocument(model_->docGeneration(), model_->draft());
}

void CustomTextEditorView::updateOverlay()
{
    const bool loading = model_->isLoading();
    const bool unreadable = model_->isUnreadable();
    // Locked in both states: keys typed during a load would go into a text about to be replaced,
    // and an unreadable text must keep its file. With both flags set the bar shows and the notice
    // waits for the load to end.
    text_->setReadOnly(loading || unreadable);
    busy_->setVisible(loading);
    notice_->setVisible(unreadable && !loading);
}

void CustomTextEditorView::updateButtons()
{
    const std::optional<CustomText> text = state_.store().entry(model_->textId());
    // A missing entry or a byteSize of 0 hides the button. Save, by contrast, is disabled and
    // keeps its place in the footer.
    revert_->setVisible(text && text->byteSize > 0);
    save_->setEnabled(model_->hasUnsavedChanges());
}

// The name and the text are stored by separate calls, so a new name is kept even if the text has
// not changed. Ctrl+S comes here while the Save button is disabled too, so both calls must cope
// with having nothing to write.
void CustomTextEditorView::save()
{
    model_->commitName(model_->textId());
    model_->flushSave(model_->textId());
}

void CustomTextEditorView::saveAndStartTyping()
{
    // Answered once the save is in, while the editor lives.
    model_->saveAndStartTyping([view = QPointer(this)](const CustomTextEditorModel::StartOutcome& outcome) {
        if (view)
            view->showStartOutcome(outcome);
    });
}

void CustomTextEditorView::showStartOutcome(const CustomTextEditorModel::StartOutcome& outcome)
{
    using Desktop = CustomTextManagerView::Desktop;
    switch (outcome.kind) {
    case CustomTextEditorModel::StartOutcome::started:
        // Closes the top-level window around the editor, not just the editor. Closing may end this
        // view, so no member is touched afterwards.
        window()->close();
        return;
    case CustomTextEditorModel::StartOutcome::tooShort:
        // An empty showAlert is allowed and leaves the outcome silent. The two numbers fill the
        // placeholders in order, the minimum first and then the count so far.
        if (services_.desktop.showAlert)
            services_.desktop.showAlert(
                {Desktop::Style::informational,
                 localized(QStringLiteral("customtext.editor.tooShort.title"),
                           QStringLiteral("Add a Little More Text")),
                 localizedFormat(QStringLiteral("customtext.editor.tooShort.message"),
                                 QStringLiteral("A text needs at least %lld words to fill a typing session — this one "
                                                "has %lld so far. It will appear under LIBRARY in the toolbar once "
                                                "it's long enough."),
                                 {CustomTextStore::kMinimumWords, outcome.words})},
                {});
        return;
    // The window stays open, so the draft is still there for another try.
    case CustomTextEditorModel::StartOutcome::saveFailed:
        if (services_.desktop.showAlert)
            services_.desktop.showAlert(
                {Desktop::Style::warning,
                 localized(QStringLiteral("customtext.editor.saveFailed.title"),
                           QStringLiteral("Couldn't Save This Text")),
                 localized(QStringLiteral("customtext.editor.saveFailed.message"),
                           QStringLiteral("Your changes are still in the editor. Check that the library folder can be "
                                          "written, then try again."))},
                {});
        return;
    }
}

// Asks first and rebuilds after. Without a confirm handler nothing happens, as manual edits must
// not be discarded unasked.
void CustomTextEditorView::revertToOriginal()
{
    using Desktop = CustomTextManagerView::Desktop;
    if (!state_.store().entry(model_->textId()) || !services_.desktop.confirm)
        return;
    Desktop::Confirmation confirmation;
    confirmation.title = localized(QStringLiteral("customtext.reclean.title"), QStringLiteral("Revert to Original?"));
    confirmation.message = localized(QStringLiteral("customtext.reclean.message"),
                                     QStringLiteral("The text is rebuilt from the originally imported file. Manual "
                                                    "edits are discarded."));
    confirmation.buttons = {localized(QStringLiteral("customtext.reclean.confirm"), QStringLiteral("Revert"))};
    // An index into the buttons above. The answer uses the same index, so 0 stands for Revert.
    confirmation.defaultButton = 0;
    // Copied before asking, so the answer can be compared with the text open by then.
    const QString id = model_->textId();
    // An answer without a value also compares unequal to 0 and counts as a refusal.
    services_.desktop.confirm(confirmation, [view = QPointer(this), id](std::optional<int> button) {
        // Answered for another text, or after the editor went: nothing.
        if (!view || button != 0 || view->model_->textId() != id)
            return;
        // The rebuild reports through a second callback, which needs its own check because the
        // view may go between the two.
        view->model_->revertToOriginal([view](const std::optional<CustomTextStore::ImportResult>& failure) {
            if (view && failure)
                CustomTextManagerView::showImportError(*failure, {}, view->services_.desktop);
        });
    });
}

}  // namespace tavlo
