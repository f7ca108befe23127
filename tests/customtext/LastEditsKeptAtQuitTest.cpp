// Words typed into the library editor just before the app quits are kept,
// whatever the pool is doing: no worker takes a job here (a backup or an
// import holds every thread of a small machine), and the quit stores the
// text and its count itself. The next launch reads what was typed.
#include "LibraryEditsFixture.h"

#include "customtext/CustomTextCleaner.h"
#include "platform/Jobs.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kLastWords = QStringLiteral(" And these are the last words typed before the quit.");

class LastEditsKeptAtQuit : public EditsFixture {};

TEST_F(LastEditsKeptAtQuit, TheWordsTypedLastAreStoredAndCounted)
{
    enum class Before { nothing, delayedSaveAsked, delayedSaveThenMoreTyped };
    const std::pair<const char*, Before> cases[] = {
        {"typed just before the quit", Before::nothing},
        {"the delayed save asked, and no worker took it", Before::delayedSaveAsked},
        {"the delayed save asked, then more typed", Before::delayedSaveThenMoreTyped},
    };
    for (const auto& [name, before] : cases) {
        SCOPED_TRACE(name);
        const QString id = idOf(kLighthouse);
        CustomTextEditorModel& editor = open(kLighthouse);
        const QString loaded = editor.draft();
        ASSERT_FALSE(loaded.isEmpty());
        QString typed = loaded + kLastWords;
        editor.userEdited(before == Before::delayedSaveThenMoreTyped ? loaded + QStringLiteral(" Almost.") : typed);
        if (before != Before::nothing) {
            scheduler.advance(CustomTextEditorModel::kSaveDelaySeconds * 2);
            ASSERT_TRUE(editor.isDirty()) << "the delayed save was taken by nobody";
        }
        if (before == Before::delayedSaveThenMoreTyped)
            editor.userEdited(typed);
        const qsizetype uploadsBefore = contentUploads(id);

        Jobs::finishAllForQuit(0);

        EXPECT_TRUE(cleanedFile(id).endsWith(kLastWords.trimmed())) << "the last words are lost";
        const qint64 words = CustomTextCleaner::tokenize(cleanedFile(id)).size();
        EXPECT_EQ(store().entry(id)->wordCount, words) << "the count is not the stored text's";
        EXPECT_FALSE(editor.isDirty());
        EXPECT_GT(contentUploads(id), uploadsBefore) << "the other computers are never told";

        // What the pool still held runs after the quit: it writes nothing
        // more, and the next launch reads the words typed.
        closeModel();
        runJobs();
        destroyStore();
        store().loadIfNeeded();
        EXPECT_TRUE(cleanedFile(id).endsWith(kLastWords.trimmed()));
        EXPECT_EQ(store().entry(id)->wordCount, words);

        // The next case starts from the imported text.
        store().reclean(id, store().entry(id)->cleanup);
        runJobs();
        settle();
    }
}

// Revert to Original asked just before the quit, the pool busy: the draft
// saved before is not what the next launch reads.
TEST_F(LastEditsKeptAtQuit, ARevertAskedJustBeforeTheQuitIsKept)
{
    const QString id = idOf(kLighthouse);
    const QString imported = cleanedFile(id);
    CustomTextEditorModel& editor = open(kLighthouse);
    editor.userEdited(editor.draft() + kLastWords);
    editor.flushSave(id);
    runJobs();
    ASSERT_TRUE(cleanedFile(id).endsWith(kLastWords.trimmed())) << "the draft is saved";

    editor.revertToOriginal({});
    Jobs::finishAllForQuit(0);

    EXPECT_EQ(cleanedFile(id), imported) << "the draft the user threw away is what stays";
    EXPECT_EQ(store().entry(id)->wordCount, qint64(CustomTextCleaner::tokenize(imported).size()));
}

}  // namespace
}  // namespace tavlo::test
