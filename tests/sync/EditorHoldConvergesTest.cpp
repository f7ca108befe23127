// The library editor holds back what is fetched for its text: while it shows
// the text, and after it moved on until that text's save is in. A copy held
// back is judged once the editor lets go and is never the base of this
// computer's own save; every computer, and one that joins later, ends with
// the change the rules choose.
#include "TextSyncHomes.h"

#include "support/HeldTasks.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kHoldA = QStringLiteral("2a2a2a2a-0000-4000-8000-0000000000f1");
const QString kHoldB = QStringLiteral("2b2b2b2b-0000-4000-8000-0000000000f2");
const QString kHoldC = QStringLiteral("2c2c2c2c-0000-4000-8000-0000000000f3");

QString sixtyOf(const QString& word)
{
    return QString(word + u' ').repeated(60).trimmed();
}

// A and B share "Draft" (harbour…) and "Other" (meadow…); B's library
// editor runs its loads and saves on held jobs.
struct EditorHold {
    EditorHold() { std::tie(text, other) = startWithDraftAndOther(a, b); }

    // B's library shows `id`, its text read.
    CustomTextEditorModel& showOnB(const QString& id)
    {
        CustomTextEditorModel& editor = b.show(id);
        held.completeAll();
        settleHomes();
        return editor;
    }
    // B's library shows `id` while the save of the text it leaves is held:
    // only the read runs.
    void showOnBWhileSaving(const QString& id)
    {
        b.show(id);
        held.complete(held.size() - 1);
        settleHomes();
    }
    // B types the text anew in its editor.
    void typeOnB(const QString& word) { b.editor->userEdited(sixtyOf(word)); }
    void syncBoth() { test::syncBoth(a, b); }
    // Both computers and one that joins now hold `expected` for the text.
    void expectEverywhere(const QString& expected)
    {
        syncBoth();
        syncBoth();
        EXPECT_EQ(a.state(text.id), expected) << "A";
        EXPECT_EQ(b.state(text.id), expected) << "B";
        TextHome c(clock, home.path(), kHoldC);
        deliver(a, c);
        deliver(b, c);
        c.joinFolder();
        EXPECT_EQ(c.state(text.id), expected) << "a third computer that joins";
        EXPECT_EQ(c.state(other.id), QStringLiteral("Other | meadow"));
    }

    TempHome home;
    ManualClock clock{1'700'000'000.0};
    HeldTasks held;
    TextHome a{clock, home.path(), kHoldA};
    TextHome b{clock, home.path(), kHoldB, held.runner};
    CustomText text;
    CustomText other;
};

TEST(EditorHoldConverges, AnEditSavedAsTheLibraryMovesOnWinsOverACopyFetchedMeanwhileFromBeforeIt)
{
    struct Case {
        const char* name;
        // B leaves the text, its save held; the fetch comes next.
        std::function<void(EditorHold&)> moveOn;
        // After the fetch, before the save is in.
        std::function<void(EditorHold&)> beforeSave;
        // Once the save is in: the library lets go of the text.
        std::function<void(EditorHold&)> afterSave;
    };
    const auto nothing = [](EditorHold&) {};
    const auto selectOther = [](EditorHold& w) { w.showOnBWhileSaving(w.other.id); };
    const Case cases[] = {
        {"another text is selected", selectOther, nothing, nothing},
        {"the library window closes", [](EditorHold& w) { w.b.closeLibrary(); }, nothing, nothing},
        {"another text, then the text again before its save is in", selectOther,
         [](EditorHold& w) { w.b.show(w.text.id); },
         [](EditorHold& w) {
             // Its read waited for the save.
             w.held.completeAll();
             EXPECT_EQ(w.b.editor->draft(), sixtyOf(QStringLiteral("tide")));
             w.showOnB(w.other.id);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHold w;
        // A renames the text; its files reach B's copy.
        w.a.store->rename(w.text.id, QStringLiteral("Renamed on A"));
        w.a.letTheKickSend();
        deliver(w.a, w.b);
        w.clock.advance(5);

        w.showOnB(w.text.id);
        w.typeOnB(QStringLiteral("tide"));
        const size_t saveJob = w.held.size();
        c.moveOn(w);
        ASSERT_GT(w.held.size(), saveJob) << "the save is under way";
        w.b.syncNow();
        c.beforeSave(w);
        // The copy from before the edit is not taken in over it.
        EXPECT_EQ(w.b.state(w.text.id), QStringLiteral("Draft | harbour"));

        w.held.complete(saveJob);
        settleHomes();
        c.afterSave(w);
        // A's rename and B's edit of the words crossed: both stay.
        EXPECT_EQ(w.b.state(w.text.id), QStringLiteral("Renamed on A | tide"));
        EXPECT_TRUE(w.b.service->pendingInboundContent().isEmpty());
        w.expectEverywhere(QStringLiteral("Renamed on A | tide"));
    }
}

TEST(EditorHoldConverges, ACopyHeldForTheEditorIsJudgedOnceLetGoAndIsNeverTheBaseOfItsSave)
{
    struct Case {
        const char* name;
        std::function<void(EditorHold&)> editOnA;
        bool aIsLater;
        QString expected;
    };
    // A rename and an edit of the words ordered apart: either way both stay.
    const Case cases[] = {
        {"A renames after B's edit",
         [](EditorHold& w) { w.a.store->rename(w.text.id, QStringLiteral("Renamed on A")); }, true,
         QStringLiteral("Renamed on A | tide")},
        {"A renames before B's edit",
         [](EditorHold& w) { w.a.store->rename(w.text.id, QStringLiteral("Renamed on A")); }, false,
         QStringLiteral("Renamed on A | tide")},
        {"A deletes after B's edit", [](EditorHold& w) { w.a.store->deleteText(w.text.id); }, true,
         QStringLiteral("deleted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHold w;
        w.showOnB(w.text.id);
        const auto editOnB = [&] {
            // Saved a second later; its send waits for the kick.
            w.typeOnB(QStringLiteral("tide"));
            w.b.scheduler.advance(CustomTextEditorModel::kSaveDelaySeconds);
            w.held.completeAll();
            settleHomes();
        };
        if (c.aIsLater) {
            editOnB();
            w.clock.advance(5);
            c.editOnA(w);
        } else {
            c.editOnA(w);
            w.clock.advance(5);
            editOnB();
        }
        w.a.letTheKickSend();
        deliver(w.a, w.b);
        // Sync Now before B's kick: the fetch comes first, then B's send.
        w.b.syncNow();
        w.syncBoth();
        if (c.expected != QStringLiteral("deleted")) {
            EXPECT_EQ(w.b.state(w.text.id), QStringLiteral("Draft | tide")) << "held while shown";
        }

        // Let go: B takes what was settled, and its editor shows it.
        w.showOnB(w.other.id);
        EXPECT_EQ(w.b.state(w.text.id), c.expected);
        EXPECT_TRUE(w.b.service->pendingInboundContent().isEmpty());
        w.expectEverywhere(c.expected);
        if (c.expected == QStringLiteral("deleted"))
            continue;
        CustomTextEditorModel& editor = w.showOnB(w.text.id);
        EXPECT_EQ(editor.nameDraft(), c.expected.section(QStringLiteral(" | "), 0, 0));
        EXPECT_EQ(editor.draft().section(u' ', 0, 0), c.expected.section(QStringLiteral(" | "), 1));

        // A later edit on B, on the copy it took in, goes everywhere.
        w.clock.advance(5);
        w.typeOnB(QStringLiteral("gull"));
        w.showOnB(w.other.id);
        w.b.letTheKickSend();
        w.expectEverywhere(c.expected.section(QStringLiteral(" | "), 0, 0) + QStringLiteral(" | gull"));
    }
}

}  // namespace
}  // namespace tavlo::test
