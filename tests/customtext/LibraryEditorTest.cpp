// The library window's text editor: its model (loads, the delayed and the
// immediate save, names, revert, Save & Start Typing) and its view (the
// bridge to the text view, buttons and keys).
#include "LibraryFixture.h"
#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextEditorModel.h"
#include "customtext/views/CustomTextEditorView.h"
#include "customtext/views/PlainTextEditor.h"
#include "support/HeldTasks.h"
#include "support/LogCapture.h"
#include "support/WindowFocus.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {
namespace {

// Shared ground of the model tests and the view tests. Nothing delayed happens by itself here: the
// scheduler's clock moves when a test advances it, and a background job runs when a test completes
// it in `held`. A test can therefore stop between an edit, the end of its delay, the job and the
// job's result, and change something there. What the main window would be told is written to
// `events` instead.
class LibraryEditorFixture : public LibraryFixture {
protected:
    LibraryEditorFixture()
    {
        // These handlers are static and capture this fixture, so the destructor has to take them
        // back; a later call would otherwise reach a fixture that is gone. Names are looked up
        // when the event comes, and a text the store no longer has reads as "?".
        CustomTextActions::setSelectText([this](const QString& id) { events << "selectText " + nameOf(id); });
        CustomTextActions::setTextDeleted([this](const QString& id) { events << "textDeleted " + nameOf(id); });
    }
    ~LibraryEditorFixture() override
    {
        CustomTextActions::setSelectText({});
        CustomTextActions::setTextDeleted({});
    }

    QString nameOf(const QString& id) { return store().textName(id).value_or(QStringLiteral("?")); }
    // Reads the file on disk, not the store's cache, so it shows what was really written. A file
    // that cannot be opened gives an empty string. The text is looked up by its present name, so a
    // renamed one needs the new name.
    QString cleanedFile(const QString& name)
    {
        QFile file(*store().textFilePath(idOf(name), CustomTextStore::TextFile::cleaned));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Counts from the start of the test, or from the last time the hooks were cleared, so a second
    // save of the same text is expected to give 2.
    int contentUploads(const QString& name)
    {
        // Requests reach the hooks a turn after the store's write.
        QCoreApplication::sendPostedEvents();
        return int(hooks.requests().count(QStringLiteral("content ") + idOf(name)));
    }
    // words(49) is one word short of the 50 a text needs to be typed, words(50) just enough.
    static QString words(int count, const QString& word = QStringLiteral("word"))
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << word;
        return list.join(u' ');
    }
    // Runs every held job not yet run and delivers what they hand back.
    void runJobs() { held.completeAll(); }

    // Takes the place of the worker pool. Jobs are numbered in the order they were asked for, so
    // size() read before an action is the index of the first job that action starts.
    HeldTasks held;
    QStringList events;
};

class LibraryEditorModel : public LibraryEditorFixture {
protected:
    ~LibraryEditorModel() override { model_.reset(); }

    // One model serves the whole test: opened() called for a second text moves this same model to
    // it, as the window does, and does not make another.
    CustomTextEditorModel& model()
    {
        if (!model_)
            model_ = std::make_unique<CustomTextEditorModel>(store(), scheduler, held.runner);
        return *model_;
    }
    // The model with `name` loaded.
    CustomTextEditorModel& opened(const QString& name)
    {
        model().setTextId(idOf(name));
        // The load is a held job too; until it runs, the draft is not the text's.
        runJobs();
        EXPECT_FALSE(model().isLoading());
        return model();
    }
    void closeModel() { model_.reset(); }

private:
    // Null until model() makes it and again after closeModel(), which is how a test ends the
    // editor early.
    std::unique_ptr<CustomTextEditorModel> model_;
};

TEST_F(LibraryEditorModel, SavesOneSecondAfterTheLastEdit)
{
    CustomTextEditorModel& editor = opened(kHarbour);
    const size_t jobsAfterLoad = held.size();
    QString text = editor.draft();
    for (int i = 0; i < 6; ++i) {
        text += QStringLiteral(" more");
        editor.userEdited(text);
        scheduler.advance(0.5);
    }
    EXPECT_EQ(held.size(), jobsAfterLoad);
    EXPECT_TRUE(editor.isDirty());
    // The edits fell at 0, 0.5, 1, 1.5, 2 and 2.5 seconds and the clock stood at 3, half a second
    // after the last one. This step reaches 3.5, the full second, and the six edits become one
    // job.
    scheduler.advance(0.5);
    ASSERT_EQ(held.size(), jobsAfterLoad + 1);
    EXPECT_EQ(held.priority(jobsAfterLoad), TaskPriority::userInitiated);
    runJobs();
    EXPECT_FALSE(editor.isDirty());
    EXPECT_EQ(contentUploads(kHarbour), 1);
    EXPECT_TRUE(cleanedFile(kHarbour).endsWith(QStringLiteral("more more more more more more")));

    // An edit while the cleaning runs cancels that save.
    editor.userEdited(text + QStringLiteral(" again"));
    // The delay ends and the cleaning job is held, so the next edit comes while that job is still
    // under way.
    scheduler.advance(1);
    editor.userEdited(text + QStringLiteral(" and again"));
    runJobs();
    // The job ran, but its result was dropped because the draft had moved on. The text stays dirty
    // until the newer edit's own delay ends.
    EXPECT_EQ(contentUploads(kHarbour), 1);
    EXPECT_TRUE(editor.isDirty());
    scheduler.advance(1);
    runJobs();
    EXPECT_EQ(contentUploads(kHarbour), 2);
    EXPECT_TRUE(cleanedFile(kHarbour).endsWith(QStringLiteral("and again")));
}

TEST_F(LibraryEditorModel, SwitchingAndFlushingSaveAtOnce)
{
    CustomTextEditorModel& editor = opened(kHarbour);
    editor.userEdited(editor.draft() + QStringLiteral(" switched"));
    editor.setTextId(idOf(kGarden));
    EXPECT_TRUE(editor.isLoading());
    // The lock moves to the new text at once, although the old one's save has not run yet.
    EXPECT_EQ(store().editingLockId(), idOf(kGarden));
    runJobs();
    // Harbour is written under its own id.
    EXPECT_TRUE(cleanedFile(kHarbour).endsWith(QStringLiteral("switched")));
    EXPECT_FALSE(editor.draft().contains(QStringLiteral("switched")));
    // Twice the save delay: a delayed save left over from before the switch would show up here, as
    // a second upload of Harbour or a first one of Garden.
    scheduler.advance(2);
    EXPECT_EQ(contentUploads(kHarbour), 1);
    EXPECT_EQ(contentUploads(kGarden), 0);

    editor.userEdited(editor.draft() + QStringLiteral(" flushed"));
    editor.flushSave(editor.textId());
    runJobs();
    EXPECT_FALSE(editor.isDirty());
    EXPECT_TRUE(cleanedFile(kGarden).endsWith(QStringLiteral("flushed")));
    const size_t jobs = held.size();
    scheduler.advance(2);
    EXPECT_EQ(held.size(), jobs);  // the pending save is gone
    EXPECT_EQ(contentUploads(kGarden), 1);
}

TEST_F(LibraryEditorModel, ATextOpenedAgainWhileItsSaveRunsShowsWhatWasSaved)
{
    CustomTextEditorModel& editor = opened(kHarbour);
    // The index of the next job: Harbour's save will be `save` and Garden's load `save + 1`.
    const size_t save = held.size();
    editor.userEdited(editor.draft() + QStringLiteral(" first"));
    editor.setTextId(idOf(kGarden));  // Harbour's save starts, then Garden's load
    // Garden's load finishes first, which leaves Harbour's save the one thing still running when
    // Harbour is opened again.
    held.complete(save + 1);
    editor.setTextId(idOf(kHarbour));
    // Harbour is read back only once its save is in the store.
    EXPECT_EQ(held.size(), save + 2);
    EXPECT_TRUE(editor.isLoading());
    // With the save in the store the waiting load can start, and runJobs() then brings it in.
    // Loaded any earlier, the draft would lack the first edit, and the next save would write the
    // file without it.
    held.complete(save);
    runJobs();
    EXPECT_FALSE(editor.isLoading());
    EXPECT_TRUE(editor.draft().contains(QStringLiteral(" first")));

    // The next edit keeps the first one.
    editor.userEdited(editor.draft() + QStringLiteral(" second"));
    editor.flushSave(editor.textId());
    runJobs();
    EXPECT_TRUE(cleanedFile(kHarbour).endsWith(QStringLiteral("first second")));
}

TEST_F(LibraryEditorModel, SaveChecks)
{
    CustomTextEditorModel& editor = opened(kHarbour);
    const QString path = *store().textFilePath(idOf(kHarbour), CustomTextStore::TextFile::cleaned);

    // A draft that cleans to the stored text writes nothing.
    const QDateTime modified = QFileInfo(path).lastModified();
    // White space at the end is lost in cleaning, so the draft differs from the stored text and
    // its cleaned form does not.
    editor.userEdited(editor.draft() + QStringLiteral("   \n"));
    scheduler.advance(1);
    runJobs();
    EXPECT_FALSE(editor.isDirty());
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(contentUploads(kHarbour), 0);

    // A rebuild with other options while the cleaning runs: the save is
    // dropped, and the editor shows the rebuilt text.
    editor.userEdited(editor.draft() + QStringLiteral(" stale"));
    scheduler.advance(1);
    CustomTextCleanupOptions options = store().entry(idOf(kHarbour))->cleanup;
    // Turned over rather than set, so the options differ from the stored ones whatever those were.
    options.removeHeadings = !options.removeHeadings;
    // Asked while the save's cleaning is held: the words of that save were cleaned with options
    // that no longer apply.
    store().reclean(idOf(kHarbour), options);
    runJobs();
    EXPECT_FALSE(cleanedFile(kHarbour).contains(QStringLiteral("stale")));
    EXPECT_FALSE(editor.draft().contains(QStringLiteral("stale")));
    EXPECT_EQ(editor.draft(), displayForm(cleanedFile(kHarbour)));

    // Under 50 words: written, then the main window is told.
    editor.userEdited(words(49));
    scheduler.advance(1);
    runJobs();
    EXPECT_EQ(store().entry(idOf(kHarbour))->wordCount, 49);
    EXPECT_EQ(events, QStringList{QStringLiteral("textDeleted Harbour Notes")});

    // A failed write keeps the draft dirty and logs, without the text.
    LogCapture log;
    QFile::remove(path);
    // A directory standing at the file's path makes the write fail whatever the user's rights are,
    // which taking away write permission would not do for an administrator.
    ASSERT_TRUE(QDir().mkpath(path));
    // One telling word repeated, so that the log line can be searched for any of the text.
    editor.userEdited(words(60, QStringLiteral("secret")));
    editor.flushSave(editor.textId());
    runJobs();
    EXPECT_TRUE(editor.isDirty());
    const auto lines = log.lines(QStringLiteral("com.tavlo.CustomTextEditor"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().type, QtCriticalMsg);
    EXPECT_FALSE(lines.first().message.contains(QStringLiteral("secret")));
}

TEST_F(LibraryEditorModel, EntryGoneDuringTheDelayClearsTheFlag)
{
    CustomTextEditorModel& editor = opened(kMarket);
    editor.userEdited(editor.draft() + QStringLiteral(" gone"));
    store().deleteText(idOf(kMarket));
    // No job is run after this: with the entry gone there is nothing to save, and the flag falls
    // as the delay ends.
    scheduler.advance(1);
    EXPECT_FALSE(editor.isDirty());
}

TEST_F(LibraryEditorModel, NamesAndUnsavedChanges)
{
    CustomTextEditorModel& editor = opened(kHarbour);
    EXPECT_FALSE(editor.hasUnsavedChanges());
    struct Case {
        const char* draft;
        QString stored;
        bool unsaved;  // before the commit
    };
    // A blank name or the same one is no change. Spaces around a name are cut off, and a name
    // another text already has gets a number: "Der Markt" is taken, so "Der Markt 2" is stored.
    const QList<Case> cases = {
        {"   ", kHarbour, false},
        {"Harbour Notes", kHarbour, false},
        {" Port Log ", QStringLiteral("Port Log"), true},
        {"Der Markt", QStringLiteral("Der Markt 2"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draft);
        // Each case starts from the same stored name, whatever the case before made of it.
        store().rename(editor.textId(), kHarbour);
        editor.setNameDraft(QString::fromUtf8(c.draft));
        EXPECT_EQ(editor.hasUnsavedChanges(), c.unsaved);
        editor.commitName(editor.textId());
        EXPECT_EQ(store().entry(editor.textId())->name, c.stored);
        // The field takes over the name as stored, not as typed, so nothing is left unsaved after
        // the commit.
        EXPECT_EQ(editor.nameDraft(), c.stored);
        EXPECT_FALSE(editor.hasUnsavedChanges());
    }
    editor.userEdited(editor.draft() + QStringLiteral(" x"));
    EXPECT_TRUE(editor.hasUnsavedChanges());
}

TEST_F(LibraryEditorModel, SaveAndStartTyping)
{
    CustomTextEditorModel& editor = opened(kMarket);
    // Answered once the save is in.
    const auto start = [&] {
        // Empty until the callback runs, which tells a missing answer from a default one. The
        // callback writes to this local, so the jobs have to run before the lambda returns.
        std::optional<CustomTextEditorModel::StartOutcome> outcome;
        editor.saveAndStartTyping([&](const CustomTextEditorModel::StartOutcome& o) { outcome = o; });
        runJobs();
        EXPECT_TRUE(outcome);
        return outcome.value_or(CustomTextEditorModel::StartOutcome{});
    };
    editor.userEdited(words(49));
    CustomTextEditorModel::StartOutcome outcome = start();
    EXPECT_EQ(outcome.kind, CustomTextEditorModel::StartOutcome::tooShort);
    EXPECT_EQ(outcome.words, 49);

    editor.userEdited(words(50));
    outcome = start();
    EXPECT_EQ(outcome.kind, CustomTextEditorModel::StartOutcome::started);
    // The first event comes from the save of 49 words: the main window is told the text is gone
    // for it, though the store still has it. The second is the hand-over at 50 words.
    EXPECT_EQ(events, (QStringList{QStringLiteral("textDeleted Der Markt"), QStringLiteral("selectText Der Markt")}));

    // A failed write: no hand-over.
    events.clear();
    const QString path = *store().textFilePath(idOf(kMarket), CustomTextStore::TextFile::cleaned);
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    // With 70 words the length is no obstacle, so only the failed write can stop the start.
    editor.userEdited(words(70, QStringLiteral("kept")));
    outcome = start();
    EXPECT_EQ(outcome.kind, CustomTextEditorModel::StartOutcome::saveFailed);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(editor.isDirty());

    // A deleted entry counts 0.
    store().deleteText(editor.textId());
    // The draft is still dirty from the failed write, yet the answer is tooShort with 0 words and
    // not saveFailed.
    outcome = start();
    EXPECT_EQ(outcome.kind, CustomTextEditorModel::StartOutcome::tooShort);
    EXPECT_EQ(outcome.words, 0);
}

TEST_F(LibraryEditorModel, RevertRebuildsOrReportsThenReloads)
{
    CustomTextEditorModel& editor = opened(kShortDraft);
    editor.userEdited(editor.draft() + QStringLiteral(" edited"));
    // Two layers: the outer optional says whether the callback came, the inner one holds the
    // failure and is empty when the revert worked.
    std::optional<std::optional<CustomTextStore::ImportResult>> answer;
    editor.revertToOriginal([&](const auto& failure) { answer = failure; });
    EXPECT_TRUE(editor.isLoading());  // read-only while it rebuilds
    runJobs();
    ASSERT_TRUE(answer);
    const auto failure = *answer;
    ASSERT_TRUE(failure);
    EXPECT_EQ(CustomTextStore::failureMessage(*failure),
              CustomTextStore::failureMessage(CustomTextStore::ImportError::emptyAfterCleaning()));
    EXPECT_FALSE(editor.isLoading());
    EXPECT_FALSE(editor.isDirty());
    // A failed revert also gives up the unsaved edit: the editor goes back to the stored text.
    EXPECT_FALSE(editor.draft().contains(QStringLiteral("edited")));

    // The same model as `editor`, now moved to another text.
    CustomTextEditorModel& other = opened(kHarbour);
    other.userEdited(QStringLiteral("replaced by hand"));
    other.flushSave(other.textId());
    runJobs();
    // Cleared, so that the first revert's answer cannot pass for the second one's.
    answer.reset();
    other.revertToOriginal([&](const auto& failure) { answer = failure; });
    runJobs();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(other.draft(), displayForm(cleanedFile(kHarbour)));
    EXPECT_FALSE(other.draft().contains(QStringLiteral("replaced by hand")));
}

TEST_F(LibraryEditorModel, LoadsAndTheEditingLock)
{
    CustomTextEditorModel& editor = model();
    editor.setTextId(idOf(kHarbour));
    EXPECT_EQ(store().editingLockId(), idOf(kHarbour));
    EXPECT_TRUE(editor.isLoading());
    EXPECT_EQ(editor.nameDraft(), kHarbour);
    editor.setTextId(idOf(kGarden));
    // This test uses model() and not opened(), so the jobs count from 0: Harbour's load is 0 and
    // Garden's is 1.
    ASSERT_EQ(held.size(), 2u);
    // The second read comes back first, then the slow first one.
    held.complete(1);
    held.complete(0);
    EXPECT_EQ(editor.draft(), displayForm(cleanedFile(kGarden)));
    EXPECT_FALSE(editor.isLoading());
    // The cache holds the cleaned form as read, not the display form.
    EXPECT_EQ(store().cachedCleanedText(idOf(kGarden)), cleanedFile(kGarden));
    EXPECT_TRUE(cleanedFile(kGarden).contains(CustomTextCleaner::paragraphSeparator));
    // The late result for Harbour is dropped whole: it reaches neither the draft nor the cache.
    EXPECT_EQ(store().cachedCleanedText(idOf(kHarbour)), std::nullopt);

    closeModel();
    EXPECT_EQ(store().editingLockId(), std::nullopt);
}

TEST_F(LibraryEditorModel, AnUnreadableFileIsNeverCachedNorWritten)
{
    CustomTextEditorModel& editor = opened(kBroken);
    EXPECT_TRUE(editor.isUnreadable());
    EXPECT_EQ(editor.draft(), QString());
    EXPECT_EQ(store().cachedCleanedText(idOf(kBroken)), std::nullopt);
    // The raw bytes, since the file's content does not read as text; they are compared at the end
    // to prove nothing was written.
    const QByteArray before = [&] {
        QFile file(*store().textFilePath(idOf(kBroken), CustomTextStore::TextFile::cleaned));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Both ways to a save are tried, the delay and the flush. The draft of an unreadable text is
    // empty, so writing it would destroy bytes that are still on disk.
    editor.userEdited(QStringLiteral("a few words"));
    scheduler.advance(2);
    editor.flushSave(editor.textId());
    runJobs();
    EXPECT_FALSE(editor.isDirty());
    EXPECT_FALSE(editor.hasUnsavedChanges());
    QFile file(*store().textFilePath(idOf(kBroken), CustomTextStore::TextFile::cleaned));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The name still works.
    editor.setNameDraft(QStringLiteral("Mended"));
    editor.commitName(editor.textId());
    EXPECT_EQ(store().entry(idOf(QStringLiteral("Mended")))->id, editor.textId());
}

TEST_F(LibraryEditorModel, AnInspectorRebuildReloadsTheOpenText)
{
    CustomTextEditorModel& editor = opened(kLighthouse);
    const QString before = editor.draft();
    CustomTextCleanupOptions options = store().entry(idOf(kLighthouse))->cleanup;
    // A limit of 60 words makes the rebuilt text differ from the loaded one and gives a length
    // that can be checked.
    options.maxWords = 60;
    store().reclean(idOf(kLighthouse), options);
    EXPECT_TRUE(editor.isLoading());
    runJobs();
    EXPECT_NE(editor.draft(), before);
    // spaceWordCount() parts words at spaces and not at line breaks, so simplified() first turns
    // the breaks between paragraphs into single spaces. Without it the words on both sides of a
    // break would count as one.
    EXPECT_EQ(spaceWordCount(editor.draft().simplified()), 60);
}

TEST(LibraryEditorDisplayForm, RoundTripsThroughTheCleaner)
{
    const QString sep = CustomTextCleaner::paragraphSeparator;
    struct Case {
        QString cleaned;
        QString display;
    };
    // A separator is shown as a blank line. A zero-width space on its own leaves nothing behind,
    // and a text with neither is unchanged.
    const QList<Case> cases = {
        {QStringLiteral("One two.") + sep + QStringLiteral("Three four."), QStringLiteral("One two.\n\nThree four.")},
        {QStringLiteral("lone\u200Bmarker"), QStringLiteral("lonemarker")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        EXPECT_EQ(displayForm(c.cleaned), c.display);
    }
    const QString cleaned = QStringLiteral("One two.") + sep + QStringLiteral("Three four.");
    // The way back: saving a text that was only shown must give the same cleaned form, or opening
    // and saving would alter it.
    EXPECT_EQ(CustomTextCleaner::clean(displayForm(cleaned), {}), cleaned);
    // One line break joins lines; a blank line parts paragraphs.
    EXPECT_EQ(CustomTextCleaner::clean(QStringLiteral("a b\nc\n\nd"), {}), QStringLiteral("a b c") + sep + "d");
    // The words are "a" and "b\nc": spaces in a row part words once, and a line break does not
    // part them.
    EXPECT_EQ(spaceWordCount(QStringLiteral(" a  b\nc ")), 2);
}

class LibraryEditorView : public LibraryEditorFixture {
protected:
    ~LibraryEditorView() override { delete window_; }

    CustomTextEditorView& open(const QString& name)
    {
        window_ = new QWidget;
        // Closing destroys the window and the view in it, which is what the hand-over to the main
        // window is checked by.
        window_->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window_);
        view_ = new CustomTextEditorView(state(), idOf(name), {desktop.desktop(), &scheduler, &held.runner});
        layout->addWidget(view_);
        window_->resize(700, 500);
        window_->show();
        // Brings in the first load, so a test starts with the text shown and editable.
        runJobs();
        return *view_;
    }

    // Turns null when the window deletes itself on closing, so the destructor does not delete it a
    // second time.
    QPointer<QWidget> window_;
    // Belongs to the window through its layout, and must not be used once the window has gone.
    CustomTextEditorView* view_ = nullptr;
};

TEST_F(LibraryEditorView, ShowsTheTextAndFollowsItsChanges)
{
    CustomTextEditorView& view = open(kGarden);
    EXPECT_EQ(view.nameField()->text(), kGarden);
    EXPECT_EQ(view.textView()->toPlainText(), displayForm(cleanedFile(kGarden)));
    EXPECT_TRUE(view.textView()->toPlainText().contains(QStringLiteral("\n\n")));
    EXPECT_FALSE(view.textView()->isReadOnly());
    EXPECT_FALSE(view.busyIndicator()->isVisible());
    EXPECT_TRUE(view.revertButton()->isVisible());
    EXPECT_FALSE(view.saveButton()->isEnabled());

    // The user's typing reaches the model without resetting the view.
    view.textView()->setFocus();
    QTextCursor cursor = view.textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    view.textView()->setTextCursor(cursor);
    QTest::keyClicks(view.textView(), QStringLiteral(" Ende"));
    QTest::keyClick(view.textView(), Qt::Key_Return);
    // The line break is in the draft at once; cleaning removes it on saving, so the file checked
    // further down ends with the word.
    EXPECT_TRUE(view.model().draft().endsWith(QStringLiteral(" Ende\n")));
    // Resetting the view's text from the model would have emptied the undo history.
    EXPECT_TRUE(view.textView()->document()->isUndoAvailable());
    EXPECT_TRUE(view.saveButton()->isEnabled());
    EXPECT_TRUE(events.isEmpty());  // Return is a line break

    view.save();
    runJobs();
    EXPECT_FALSE(view.saveButton()->isEnabled());
    EXPECT_TRUE(cleanedFile(kGarden).endsWith(QStringLiteral(" Ende")));

    // A blank name is no change; another name is.
    view.nameField()->setText(QStringLiteral("  "));
    // setText() does not emit textEdited, which stands for the user's own typing, so the signal is
    // sent by hand.
    Q_EMIT view.nameField()->textEdited(view.nameField()->text());
    EXPECT_FALSE(view.saveButton()->isEnabled());
    view.nameField()->setText(QStringLiteral("Der Garten"));
    Q_EMIT view.nameField()->textEdited(view.nameField()->text());
    EXPECT_TRUE(view.saveButton()->isEnabled());
    // Return in the name field stores the name by itself, without a save of the text.
    Q_EMIT view.nameField()->returnPressed();
    EXPECT_EQ(store().entry(view.textId())->name, QStringLiteral("Der Garten"));
}

TEST_F(LibraryEditorView, RevertAsksThenEmptiesTheUndoHistory)
{
    CustomTextEditorView& view = open(kHarbour);
    const QString original = view.textView()->toPlainText();
    view.textView()->selectAll();
    QTest::keyClicks(view.textView(), QStringLiteral("by hand"));
    view.save();
    runJobs();
    ASSERT_EQ(cleanedFile(kHarbour), QStringLiteral("by hand"));

    // Nothing chosen: the question was dismissed, and the text must stay as it is. The 0 further
    // down picks the first button, Revert.
    desktop.confirmations = {std::nullopt};
    view.revertButton()->click();
    EXPECT_EQ(desktop.calls.last(), QStringLiteral("confirm: Revert to Original? | Revert"));
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("by hand"));

    desktop.confirmations = {0};
    view.revertButton()->click();
    EXPECT_TRUE(view.textView()->isReadOnly());  // loading
    runJobs();
    EXPECT_EQ(view.textView()->toPlainText(), original);
    // Undo must not lead back to the text that was just thrown away.
    EXPECT_FALSE(view.textView()->document()->isUndoAvailable());
    EXPECT_TRUE(desktop.alerts().isEmpty());
}

TEST_F(LibraryEditorView, RevertOfAShortRawFileAlertsThenReloads)
{
    CustomTextEditorView& view = open(kShortDraft);
    desktop.confirmations = {0};
    view.revertButton()->click();
    runJobs();
    ASSERT_EQ(desktop.alerts().size(), 1);
    EXPECT_TRUE(desktop.alerts().first().contains(
        CustomTextStore::failureMessage(CustomTextStore::ImportError::emptyAfterCleaning())));
    // The alert is followed by a reload of the stored text; this runs it should it still be held.
    runJobs();
    EXPECT_FALSE(view.textView()->toPlainText().isEmpty());
}

TEST_F(LibraryEditorView, AnEmptyTextHasNoRevertAndAnUnreadableOneIsReadOnly)
{
    CustomTextEditorView& view = open(kUntitled);
    EXPECT_FALSE(view.revertButton()->isVisible());
    // The same view moves from an empty text to an unreadable one, so the button and the notice
    // have to follow the text.
    view.setTextId(idOf(kBroken));
    runJobs();
    EXPECT_TRUE(view.revertButton()->isVisible());
    EXPECT_TRUE(view.textView()->isReadOnly());
    EXPECT_TRUE(view.unreadableNotice()->isVisible());
    EXPECT_TRUE(view.textView()->toPlainText().isEmpty());
    EXPECT_FALSE(view.saveButton()->isEnabled());
}

TEST_F(LibraryEditorView, StartTypingKeysAndAlerts)
{
    CustomTextEditorView& view = open(kMarket);
    // The keys below include a shortcut, which needs the window to be active.
    focusWindow(*window_);
    view.textView()->selectAll();
    QTest::keyClicks(view.textView(), words(49));
    // Control makes the difference: Return alone is a line break in the text.
    QTest::keyClick(view.textView(), Qt::Key_Return, Qt::ControlModifier);
    runJobs();
    ASSERT_EQ(desktop.alerts().size(), 1);
    EXPECT_TRUE(desktop.alerts().first().contains(QStringLiteral("at least 50 words")));
    EXPECT_TRUE(desktop.alerts().first().contains(QStringLiteral("has 49 so far")));
    EXPECT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible());

    // Typed after the 49 words, this makes 50, the least that can be started.
    QTest::keyClicks(view.textView(), QStringLiteral(" word"));
    QTest::keyClick(view.textView(), Qt::Key_Return, Qt::ControlModifier);
    runJobs();
    // Filtered, because the save of 49 words has already recorded its textDeleted.
    EXPECT_EQ(events.filter(QStringLiteral("selectText")), QStringList{QStringLiteral("selectText Der Markt")});
    // Delivers the deletion the closing window asked for. From here on `view` refers to an object
    // that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window_);
    EXPECT_EQ(store().editingLockId(), std::nullopt);
}

TEST_F(LibraryEditorView, AFailedSaveStopsTheHandOver)
{
    CustomTextEditorView& view = open(kMarket);
    const QString path = *store().textFilePath(idOf(kMarket), CustomTextStore::TextFile::cleaned);
    QFile::remove(path);
    // The directory in the file's place makes the save fail; the 60 words typed next are long
    // enough, so the alert can only be about the save.
    ASSERT_TRUE(QDir().mkpath(path));
    view.textView()->selectAll();
    QTest::keyClicks(view.textView(), words(60));
    view.startButton()->click();
    runJobs();
    ASSERT_EQ(desktop.alerts().size(), 1);
    EXPECT_TRUE(desktop.alerts().first().startsWith(QStringLiteral("alert warning: Couldn't Save This Text")));
    EXPECT_TRUE(events.filter(QStringLiteral("selectText")).isEmpty());
    // The window stays open with the typed words, which are nowhere on disk.
    EXPECT_TRUE(window_ && window_->isVisible());
}

}  // namespace
}  // namespace tavlo::test
