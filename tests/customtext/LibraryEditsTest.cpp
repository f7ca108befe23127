// What the user does in the library editor survives what happens meanwhile:
// a rename in the sidebar, a profile switch, the editor's end.
#include "LibraryEditsFixture.h"
#include "customtext/CustomTextCleaner.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

class LibraryEditsSurvive : public EditsFixture {};

TEST_F(LibraryEditsSurvive, ARenameInTheSidebarIsNotUndoneByTheEditor)
{
    const QString renamed = QStringLiteral("Renamed in the Sidebar");
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "choosing another text");
        CustomTextEditorModel& editor = open(kHarbour);
        const QString id = editor.textId();
        store().rename(id, renamed);
        // An untouched name follows the store.
        EXPECT_EQ(editor.nameDraft(), renamed);
        EXPECT_FALSE(editor.hasUnsavedChanges());
        if (closing)
            closeModel();
        else
            editor.setTextId(idOf(kGarden));
        runJobs();
        EXPECT_EQ(store().textName(id), renamed);
        store().rename(id, kHarbour);
    }

    // A name the user typed is still stored when the editor moves on.
    CustomTextEditorModel& editor = open(kHarbour);
    const QString id = editor.textId();
    editor.setNameDraft(QStringLiteral("Typed Here"));
    store().rename(idOf(kMarket), QStringLiteral("Market Elsewhere"));
    EXPECT_EQ(editor.nameDraft(), QStringLiteral("Typed Here"));
    editor.setTextId(idOf(kGarden));
    runJobs();
    EXPECT_EQ(store().textName(id), QStringLiteral("Typed Here"));
    EXPECT_EQ(editor.nameDraft(), kGarden);
}

TEST_F(LibraryEditsSurvive, AProfileSwitchKeepsATypedNameAndAPendingEdit)
{
    const QString profile = store().activeProfileId();
    CustomTextEditorModel& editor = open(kHarbour);
    const QString id = editor.textId();
    editor.setNameDraft(QStringLiteral("Typed Without Return"));
    editor.userEdited(editor.draft() + QStringLiteral(" still within the second"));
    store().setActiveProfileId(QStringLiteral("second"));
    // The window lets the editor go: its text is not visible any more.
    closeModel();
    scheduler.advance(2);
    runJobs();

    EXPECT_EQ(store().textName(id), QStringLiteral("Typed Without Return"));
    EXPECT_TRUE(cleanedFile(id).endsWith(QStringLiteral("still within the second")));
    EXPECT_EQ(store().cachedCleanedText(id).value_or(cleanedFile(id)), cleanedFile(id));
    EXPECT_EQ(store().editingLockId(), std::nullopt);
    store().setActiveProfileId(profile);
    EXPECT_EQ(store().entry(id)->wordCount, CustomTextCleaner::tokenize(cleanedFile(id)).size());
}

}  // namespace
}  // namespace tavlo::test
