// Revert to Original throws the draft away: whatever way the editor then
// lets go of the text while the rebuild is still on its way (the window
// closed, another text chosen, a profile switch, the quit), the rebuilt text
// is what stays, never the draft the user discarded.
#include "LibraryEditsFixture.h"

#include "platform/Jobs.h"

#include <QThreadPool>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kDiscarded = QStringLiteral("seven words typed before the revert");

class RevertDropsTheDraft : public EditsFixture {
protected:
    // The text's words as the library holds them: the file and its entry.
    struct Kept {
        QString file;
        qint64 words = 0;
    };
    Kept kept(const QString& id)
    {
        const std::optional<CustomText> entry = store().entryIncludingDeleted(id);
        return {cleanedFile(id), entry ? entry->wordCount : -1};
    }
};

TEST_F(RevertDropsTheDraft, EachWayOfLettingGoKeepsTheRebuiltText)
{
    enum class LetGo { close, otherText, editorEnd, profileSwitch, saveAsked };
    const std::pair<const char*, LetGo> cases[] = {
        {"the window closed", LetGo::close},
        {"another text chosen", LetGo::otherText},
        {"the editor's end", LetGo::editorEnd},
        {"a profile switch", LetGo::profileSwitch},
        {"a save asked right after", LetGo::saveAsked},
    };
    const QString id = idOf(kLighthouse);
    // The rebuild's result: the text as its raw file cleans, as imported.
    const Kept rebuilt = kept(id);
    ASSERT_GT(rebuilt.words, 100);
    for (const auto& [name, letGo] : cases) {
        SCOPED_TRACE(name);
        store().setActiveProfileId(QStringLiteral("default"));
        // Each case starts from the rebuilt text.
        store().reclean(id, store().entry(id)->cleanup);
        runJobs();
        events.clear();

        CustomTextEditorModel& editor = open(kLighthouse);
        editor.userEdited(kDiscarded);
        editor.revertToOriginal({});
        EXPECT_FALSE(editor.isDirty()) << "the discarded draft still counts as unsaved";
        switch (letGo) {
        case LetGo::close:
            closeModel();
            break;
        case LetGo::otherText:
            editor.setTextId(idOf(kGarden));
            break;
        case LetGo::editorEnd:
            editor.finishEditing();
            break;
        case LetGo::profileSwitch:
            store().setActiveProfileId(QStringLiteral("second"));
            break;
        case LetGo::saveAsked:
            editor.flushSave(editor.textId());
            break;
        }
        runJobs();
        scheduler.advance(CustomTextEditorModel::kSaveDelaySeconds * 2);
        runJobs();

        const Kept now = kept(id);
        EXPECT_EQ(now.words, rebuilt.words);
        EXPECT_EQ(now.file.left(80), rebuilt.file.left(80));
        EXPECT_FALSE(now.file.contains(kDiscarded));
        EXPECT_EQ(events, QStringList()) << "the text was taken away from practice";
        closeModel();
        runJobs();
    }
}

// A typed edit after the revert's rebuild is in is the user's again, and
// saved as any edit is.
TEST_F(RevertDropsTheDraft, AnEditAfterTheRebuildIsSaved)
{
    const QString id = idOf(kLighthouse);
    CustomTextEditorModel& editor = open(kLighthouse);
    editor.userEdited(kDiscarded);
    editor.revertToOriginal({});
    runJobs();
    ASSERT_FALSE(editor.isLoading());
    editor.userEdited(editor.draft() + QStringLiteral(" coda"));
    EXPECT_TRUE(editor.isDirty());
    closeModel();
    runJobs();
    EXPECT_TRUE(cleanedFile(id).endsWith(QStringLiteral(" coda")));
    EXPECT_FALSE(cleanedFile(id).contains(kDiscarded));
}

// The quit: the rebuild runs on the pool and ends while the quit waits; the
// editor's quit step stores what is typed, and nothing is typed after a
// revert.
TEST_F(RevertDropsTheDraft, TheQuitKeepsTheRebuiltText)
{
    const QString id = idOf(kLighthouse);
    const Kept rebuilt = kept(id);
    auto editor = std::make_unique<CustomTextEditorModel>(store(), scheduler, JobRunner::shared());
    editor->setTextId(id);
    settle();  // the load
    ASSERT_FALSE(editor->isLoading());
    editor->userEdited(kDiscarded);
    editor->revertToOriginal({});

    EXPECT_TRUE(Jobs::finishAllForQuit(600'000));
    QThreadPool::globalInstance()->waitForDone();

    const Kept now = kept(id);
    EXPECT_EQ(now.words, rebuilt.words);
    EXPECT_FALSE(now.file.contains(kDiscarded));
    EXPECT_EQ(events, QStringList());
    editor.reset();
}

}  // namespace
}  // namespace tavlo::test
