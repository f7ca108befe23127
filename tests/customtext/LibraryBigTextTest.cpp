// The work on a big text runs off the GUI thread: saves in the order asked,
// a save at the editor's end done before the text is let go, results taken
// only while their owners live, keystrokes that copy nothing whole.
#include "LibraryEditsFixture.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/views/PlainTextEditor.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

class LibraryBigTextOffGui : public EditsFixture {};

TEST_F(LibraryBigTextOffGui, SavesWriteOffTheGuiThreadInTheOrderAsked)
{
    CustomTextEditorModel& editor = open(kHarbour);
    const QString id = editor.textId();
    const QString before = cleanedFile(id);
    const size_t loads = held.size();
    editor.userEdited(editor.draft() + QStringLiteral(" first"));
    editor.flushSave(id);
    editor.userEdited(editor.draft() + QStringLiteral(" second"));
    editor.flushSave(id);
    // Nothing is cleaned nor written on the GUI thread, and the later save
    // waits for the earlier one: it can never be overwritten by it.
    EXPECT_EQ(cleanedFile(id), before);
    ASSERT_EQ(held.size(), loads + 1);
    EXPECT_TRUE(editor.isDirty());
    held.complete(loads);
    EXPECT_TRUE(cleanedFile(id).endsWith(QStringLiteral(" first")));
    ASSERT_EQ(held.size(), loads + 2);
    held.complete(loads + 1);
    runJobs();
    EXPECT_TRUE(cleanedFile(id).endsWith(QStringLiteral("first second")));
    EXPECT_EQ(store().cleanedText(id), cleanedFile(id));
    EXPECT_EQ(store().entry(id)->wordCount, CustomTextCleaner::tokenize(cleanedFile(id)).size());
    EXPECT_FALSE(editor.isDirty());
}

TEST_F(LibraryBigTextOffGui, ASaveAskedAtTheEndIsDoneBeforeTheTextIsLetGo)
{
    enum class End { close, profileSwitch };
    for (const End end : {End::close, End::profileSwitch}) {
        SCOPED_TRACE(end == End::close ? "close" : "profile switch");
        const QString profile = store().activeProfileId();
        hooks.calls.clear();
        CustomTextEditorModel& editor = open(kGarden);
        const QString id = editor.textId();
        const QString before = cleanedFile(id);
        const QString ending = end == End::close ? QStringLiteral(" at close") : QStringLiteral(" at switch");
        editor.userEdited(editor.draft() + ending);
        if (end == End::profileSwitch)
            store().setActiveProfileId(QStringLiteral("second"));
        closeModel();
        // Still held for the editor while its save runs.
        EXPECT_EQ(store().editingLockId(), id);
        EXPECT_EQ(cleanedFile(id), before);
        runJobs();
        EXPECT_TRUE(cleanedFile(id).endsWith(ending));
        EXPECT_EQ(store().editingLockId(), std::nullopt);
        EXPECT_EQ(contentUploads(id), 1);
        store().setActiveProfileId(profile);
    }
}

TEST_F(LibraryBigTextOffGui, ResultsApplyOnlyWhileTheirOwnersLive)
{
    // A load whose editor is gone fills nothing.
    CustomTextEditorModel& editor = open(kHarbour);
    editor.setTextId(idOf(kMarket));
    closeModel();
    runJobs();
    EXPECT_EQ(store().cachedCleanedText(idOf(kMarket)), std::nullopt);

    // A save whose editor is gone still lands in the store; one whose store
    // is gone touches nothing of it.
    CustomTextEditorModel& second = open(kHarbour);
    const QString id = second.textId();
    second.userEdited(QStringLiteral("only a few words"));
    second.flushSave(id);
    closeModel();
    runJobs();
    EXPECT_EQ(cleanedFile(id), QStringLiteral("only a few words"));
    EXPECT_EQ(store().entry(id)->wordCount, 4);
    EXPECT_EQ(events, QStringList{QStringLiteral("textDeleted ") + id});

    CustomTextEditorModel& third = open(kMarket);
    third.userEdited(third.draft() + QStringLiteral(" orphaned"));
    third.flushSave(third.textId());
    closeModel();
    destroyStore();
    runJobs();
    SUCCEED();  // the sanitizers watch for a store touched after its end
}

TEST_F(LibraryBigTextOffGui, AKeystrokeDoesNotCopyTheText)
{
    CustomTextEditorView& view = openView(kGarden);
    view.textView()->setFocus();
    QTextCursor cursor = view.textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    view.textView()->setTextCursor(cursor);
    QTest::keyClicks(view.textView(), QStringLiteral(" a"));
    // A small text is one piece: the whole draft.
    ASSERT_EQ(view.model().draftText().pieces().size(), 1);
    const QChar* buffer = view.model().draftText().pieces().constFirst().constData();
    QTest::keyClicks(view.textView(), QStringLiteral("b"));
    cursor.setPosition(1);
    view.textView()->setTextCursor(cursor);
    QTest::keyClick(view.textView(), Qt::Key_Delete);
    EXPECT_EQ(view.model().draftText().pieces().constFirst().constData(), buffer);
    EXPECT_EQ(view.model().draft(), view.textView()->toPlainText());
    EXPECT_TRUE(view.model().draft().endsWith(QStringLiteral(" ab")));
}

TEST_F(LibraryBigTextOffGui, AKeystrokeWhileASaveRunsCopiesOnlyItsPiece)
{
    // Longer than one piece of the draft.
    const QString name = QStringLiteral("Keeper's Log");
    store().commitImport(
        CustomTextStore::prepareTextImport(name, QStringLiteral("The keeper trims the wick at dusk. ").repeated(2000)));
    CustomTextEditorView& view = openView(name);
    const QString id = view.textId();
    PlainTextEditor* editor = view.textView();
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral(" a"));
    const size_t jobs = held.size();
    view.save();
    ASSERT_EQ(held.size(), jobs + 1);
    // The held save shares the draft; the next key copies only the last piece.
    const QList<QString> before = view.model().draftText().pieces();
    ASSERT_GT(before.size(), 2);
    QTest::keyClicks(editor, QStringLiteral("b"));
    const QList<QString>& after = view.model().draftText().pieces();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i + 1 < after.size(); ++i)
        EXPECT_EQ(after[i].constData(), before[i].constData()) << "piece " << i;
    EXPECT_NE(after.last().constData(), before.last().constData());
    runJobs();
    // The save holds the text as it was asked, the key after it waits.
    EXPECT_TRUE(cleanedFile(id).endsWith(QStringLiteral("dusk. a")));
    EXPECT_TRUE(view.model().isDirty());
    EXPECT_EQ(view.model().draft(), editor->toPlainText());
}

TEST_F(LibraryBigTextOffGui, RevertRebuildsOffTheGuiThread)
{
    CustomTextEditorView& view = openView(kHarbour);
    const QString id = view.textId();
    const QString original = cleanedFile(id);
    view.textView()->selectAll();
    QTest::keyClicks(view.textView(), QStringLiteral("by hand"));
    view.save();
    runJobs();
    ASSERT_EQ(cleanedFile(id), QStringLiteral("by hand"));
    desktop.confirmations = {0};
    view.revertButton()->click();
    EXPECT_EQ(cleanedFile(id), QStringLiteral("by hand"));
    runJobs();
    EXPECT_EQ(cleanedFile(id), original);
    EXPECT_EQ(view.textView()->toPlainText(), displayForm(original));
}

}  // namespace
}  // namespace tavlo::test
