#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "customtext/DraftText.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace tavlo {

// The text as the editor shows it: each paragraph separator becomes a blank
// line and any other paragraph marker goes.
QString displayForm(const QString& cleaned);
// The pieces between U+0020 characters that are not empty; line feeds do
// not part words here.
qint64 spaceWordCount(const QString& text);

// The state and rules of the library window's text editor, without its
// widgets: which text is loaded, the name and text drafts, the one-second
// save after the last edit, the immediate save, the rebuild from the raw
// file and the hand-over to the main window. Nothing that grows with the
// text runs on the GUI thread: the file read of a load (and, when asked, the
// laying out of its document), the cleaning, comparing and writing of every
// save and the rebuild run on the runner (the writes through the store's
// CustomTextSaving, in the order asked); the draft takes each edit in the
// piece it falls in, and a save takes a copy that shares the pieces. A load
// is a job of its own slot (a new load cancels it; the model going too) that
// reads once the text's saves are in; a save's result reaches the store even
// when the model is gone, and the editing lock is let go only once the
// text's saves are in. At quit the model stores what is typed. GUI thread.
class CustomTextEditorModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString textId READ textId NOTIFY textIdChanged)
    Q_PROPERTY(QString draft READ draft NOTIFY draftChanged)
    Q_PROPERTY(QString nameDraft READ nameDraft WRITE setNameDraft NOTIFY nameDraftChanged)
    Q_PROPERTY(std::optional<QString> loadedId READ loadedId NOTIFY loadedIdChanged)
    Q_PROPERTY(bool isDirty READ isDirty NOTIFY isDirtyChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isUnreadable READ isUnreadable NOTIFY isUnreadableChanged)
    Q_PROPERTY(quint64 docGeneration READ docGeneration NOTIFY docGenerationChanged)

public:
    static constexpr double kSaveDelaySeconds = 1.0;

    // What Save & Start Typing came to.
    struct StartOutcome {
        enum Kind { started, tooShort, saveFailed };
        Kind kind = started;
        qint64 words = 0;  // the count the too-short alert shows
    };
    using StartDone = std::function<void(const StartOutcome&)>;
    using RevertDone = std::function<void(const std::optional<CustomTextStore::ImportResult>& failure)>;
    // Lays a loaded text out into a document on the worker (the view's
    // text layout); none: no document is made.
    using DocumentMaker = std::function<QTextDocument*(const QString& display)>;

    // The store and scheduler must outlive the model.
    CustomTextEditorModel(CustomTextStore& store, Scheduler& scheduler, const JobRunner& runner,
                          QObject* parent = nullptr);
    ~CustomTextEditorModel() override;

    const QString& textId() const { return textId_; }
    // The whole draft, joined: as long as the text (tests, small texts).
    QString draft() const { return draft_.toString(); }
    const DraftText& draftText() const { return draft_; }
    const QString& nameDraft() const { return nameDraft_; }
    // The user typed this name. Until then the draft follows the stored
    // name, so a rename made elsewhere (the sidebar) is never written back.
    void setNameDraft(const QString& name);
    const std::optional<QString>& loadedId() const { return loadedId_; }
    // Edits not yet stored, including those whose save is under way.
    bool isDirty() const { return isDirty_; }
    bool isLoading() const { return isLoading_; }
    // The loaded text's file could not be read: editing stays off so the
    // file is never replaced by what little is typed.
    bool isUnreadable() const { return isUnreadable_; }
    quint64 docGeneration() const { return docGeneration_; }
    // Edits not stored, or a typed name draft that is neither blank nor the
    // stored name.
    bool hasUnsavedChanges() const;
    // Saves of the loaded text asked and not yet back.
    bool isSaving() const { return !savesInFlight_.isEmpty(); }

    // Loads from now on also lay their text out with `maker` off the GUI
    // thread; the view takes each document with takeDocument.
    void setDocumentMaker(DocumentMaker maker) { documentMaker_ = std::move(maker); }
    // The document of the load shown by docGeneration, once; none when none
    // was made (or it was taken).
    std::shared_ptr<QTextDocument> takeDocument();

    // The first id loads; a later different one settles the loaded text,
    // then loads the new one.
    void setTextId(const QString& id);
    // Reads the text afresh, once its saves under way are in; the draft is
    // empty and the editor read-only until the read is back.
    void load();
    // Settles the loaded text (name, pending save, editing lock) without
    // loading another; for the editor's end.
    void finishEditing();
    // Stores a name the user typed that is neither blank nor the current
    // name (the store makes it unique); otherwise the draft returns to the
    // name.
    void commitName(const QString& id);
    // The user changed the text to `text`: saved one second after the last
    // such change.
    void userEdited(const QString& text);
    // The user replaced `removed` characters at `position` by `added`, which
    // left `length` characters: the draft changes in place. False, changing
    // nothing, when that does not fit the draft; the caller then passes the
    // whole text to userEdited.
    bool userReplaced(qsizetype position, qsizetype removed, const QString& added, qsizetype length);
    // Cancels the delayed save and, when the draft is dirty and not already
    // being saved, starts its save now.
    void flushSave(const std::optional<QString>& id);
    // Rebuilds the text from its raw file with its own options, then loads
    // it; `done` gets the rebuild's failure, if any (the load happens either
    // way). The draft is dropped at once, never saved; the editor is
    // read-only meanwhile.
    void revertToOriginal(RevertDone done);
    // Saves; once the save is in, hands a text of at least 50 words to the
    // main window. `done` runs then, while the model lives.
    void saveAndStartTyping(StartDone done);

Q_SIGNALS:
    void textIdChanged();
    void draftChanged();
    void nameDraftChanged();
    void loadedIdChanged();
    void isDirtyChanged();
    void isLoadingChanged();
    void isUnreadableChanged();
    void docGenerationChanged();
    // Any input of hasUnsavedChanges may have changed.
    void hasUnsavedChangesChanged();

private:
    struct LoadResult;

    void startLoad();
    void settle();
    void settleBeforeProfileChange();
    void showName(const QString& name);
    void markEdited();
    void cancelDelayedSave();
    // The draft is the user's no more (a revert, a rebuild elsewhere): no
    // save of it is asked or kept on its way, and the editor is clean.
    void discardDraft();
    void startSave(const QString& id, bool delayed);
    void saveEnded(const QString& save, quint64 version, bool stored);
    void finishStart(const StartDone& done);
    void followEntries();
    void setDirty(bool dirty);
    void setLoading(bool loading);
    void setUnreadable(bool unreadable);
    void setLoadedId(const std::optional<QString>& id);
    void bumpDocGeneration();

    CustomTextStore& store_;
    JobRunner runner_;
    QString textId_;
    bool started_ = false;
    bool finished_ = false;
    DraftText draft_;
    QString nameDraft_;
    bool nameTyped_ = false;
    std::optional<QString> loadedId_;
    std::optional<CustomTextCleanupOptions> loadedCleanup_;
    bool isDirty_ = false;
    bool isLoading_ = false;
    bool isUnreadable_ = false;
    quint64 docGeneration_ = 0;
    ScheduledItem saveDelay_;
    DocumentMaker documentMaker_;
    std::shared_ptr<QTextDocument> document_;
    // Counts user edits: a save clears isDirty only for the draft it saved.
    quint64 editVersion_ = 0;
    // The saves of the loaded text under way: save → the version saved.
    QHash<QString, quint64> savesInFlight_;
    // The delayed save under way, which the next edit cancels.
    std::optional<QString> delayedSave_;
    std::vector<std::function<void()>> afterSaves_;
    // Last, so it goes first.
    Jobs jobs_;
};

}  // namespace tavlo
