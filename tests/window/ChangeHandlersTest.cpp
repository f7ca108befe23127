/*
 * Changes the coordinator's models one value at a time and checks which reactions follow, how
 * often and in what order. The fixture's attach() gives the handlers reactions that append a name
 * to one shared list; a test then changes a model, and flush() runs what is pending and hands back
 * the names, leaving the list empty. The handlers must be attached before the change they are to
 * see. The last test uses the app's own set on a set-up coordinator instead, and looks at the
 * keyboard and the generated text rather than at names.
 */
#include "window/ChangeHandlers.h"
#include "db/SessionStore.h"
#include "engine/CoordinatorFixture.h"
#include "engine/KeyEventService.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "learn/LearnEngine.h"
#include "platform/Files.h"
#include "platform/JobRunner.h"
#include "platform/ResourceLocator.h"
#include "settings/SettingDeclarations.h"
#include "text/LearnTextTestSupport.h"
#include "text/WordListProvider.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The coordinator's models (not set up, so it reacts to nothing itself)
// observed by handlers whose calls are recorded by name.
class ChangeHandlersFixture : public CoordinatorFixture {
protected:
    void SetUp() override { make(); }

    // Watches the coordinator's own models unless a test hands in other sources, as the layout
    // count test does to put its own layout provider in their place.
    void attach(std::optional<ChangeSources> sources = std::nullopt)
    {
        CoordinatorReactions r;
        r.didSelectStage = [this] { calls.append("stage"); };
        r.didSelectMode = [this] { calls.append("mode"); };
        r.didSelectLayout = [this] { calls.append("layout"); };
        // The argument goes into the recorded name, so an expected list checks what was passed as
        // well as that the call was made.
        r.selectLanguage = [this](Language l) { calls.append("language:" + l.rawValue()); };
        r.didChangeWordSetOptions = [this] { calls.append("wordSet"); };
        r.handleProfileOpen = [this](bool reset) { calls.append(reset ? "profile:reset" : "profile:keep"); };
        r.refreshHasAnySessions = [this] { calls.append("hasAny"); };
        r.didLoadWordSets = [this] { calls.append("wordSetsLoaded"); };
        r.applyLayout = [this] { calls.append("applyLayout"); };
        // At the end of the text there is no next character; that is recorded as "light:none", so
        // a clearing call differs from no call at all.
        r.highlightNextCharacter = [this](const std::optional<QString>& c) {
            calls.append("light:" + c.value_or("none"));
        };
        handlers = std::make_unique<ChangeHandlers>(sources.value_or(ChangeSources::of(*coordinator)), r);
    }

    // What one flush called, then forgotten.
    QStringList flush()
    {
        // Runs the pending handlers here and now, so a test needs no turn of the event loop.
        handlers->dispatcher().flushNow();
        return std::exchange(calls, {});
    }

    // English word sets numbered from 0, all with the same single word: the tests that use them
    // care only about how many there are. A count of 0 gives an empty list.
    static QList<WordSet> sets(int count)
    {
        QList<WordSet> list;
        for (int i = 0; i < count; ++i)
            list.append(wordSet("en", QString::number(i), {"word"}));
        return list;
    }

    // Declared before the handlers and so destroyed after them, since members go in reverse order
    // and the reactions append here.
    QStringList calls;
    std::unique_ptr<ChangeHandlers> handlers;
};

}  // namespace

TEST_F(ChangeHandlersFixture, EachObservedValueMakesItsOneCall)
{
    attach();
    // Attaching alone calls nothing: the values found at the start are what later changes are
    // measured against.
    EXPECT_TRUE(flush().isEmpty());
    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList expected;
    };
    AppViewModel& a = app();
    // The cases share one set of models and run in order, so their order matters. "reloadToken"
    // expects "profile:keep" because the case before it left the profile open; once "showProfile
    // off" has closed it, the same bump of the token calls "hasAny" alone.
    const Case cases[] = {
        {"stage",
         [this] {
             // The progress is changed on a copy and set back whole; only the group index differs,
             // by 3, and that is what counts as another stage.
             LanguageLearnProgress track = coordinator->learnEngine().currentLanguageProgress();
             track.currentGroupIndex += 3;
             coordinator->learnEngine().setCurrentLanguageProgress(track);
         },
         {"stage"}},
        {"mode", [&a] { a.setMode(a.mode() == AppMode::learn ? AppMode::practice : AppMode::learn); }, {"mode"}},
        {"physicalLayout",
         [&a] {
             // Flipped from the present value instead of set to a fixed one, so that the case is a
             // real change whatever the layout was at the start.
             a.setPhysicalLayout(a.physicalLayout() == PhysicalLayout::iso ? PhysicalLayout::ansi
                                                                           : PhysicalLayout::iso);
         },
         {"layout"}},
        {"logicalLayout", [&a] { a.setSelectedLogicalLayoutId("dvorak_en"); }, {"layout"}},
        {"language", [&a] { a.setLanguage(Language::de); }, {"language:de"}},
        {"wordSet", [&a] { a.setSelectedWordSetId("en_10k"); }, {"wordSet"}},
        {"punctuation", [&a] { a.setPunctuationEnabled(!a.punctuationEnabled()); }, {"wordSet"}},
        {"numbers", [&a] { a.setNumbersEnabled(!a.numbersEnabled()); }, {"wordSet"}},
        {"capitals", [&a] { a.setCapitalsEnabled(!a.capitalsEnabled()); }, {"wordSet"}},
        {"smartDrill", [&a] { a.setSmartDrillEnabled(!a.smartDrillEnabled()); }, {"wordSet"}},
        {"previewWordSet", [&a] { a.setPreviewWordSetId(QString("en_quotes")); }, {"wordSet"}},
        {"previewPunctuation", [&a] { a.setPreviewPunctuation(!a.punctuationEnabled()); }, {"wordSet"}},
        {"previewSmartDrill", [&a] { a.setPreviewSmartDrill(!a.smartDrillEnabled()); }, {"wordSet"}},
        {"showProfile", [&a] { a.setShowProfile(true); }, {"profile:reset"}},
        {"reloadToken", [this] { coordinator->sessionStore().bumpReloadToken(); }, {"hasAny", "profile:keep"}},
        {"showProfile off", [&a] { a.setShowProfile(false); }, {"hasAny"}},
        {"reloadToken closed", [this] { coordinator->sessionStore().bumpReloadToken(); }, {"hasAny"}},
        {"wordSets", [this] { coordinator->wordListProvider().setAllWordSets(sets(12)); }, {"wordSetsLoaded"}},
    };
    for (const Case& c : cases) {
        // One change and one flush for each case, so a call made late by one case would show up as
        // a surplus name in the next.
        c.change();
        EXPECT_EQ(flush(), c.expected) << c.name;
    }
    // Equal assignments notify nothing.
    a.setLanguage(Language::de);
    a.setSelectedLogicalLayoutId("dvorak_en");
    a.setShowProfile(false);
    // German, dvorak_en and a closed profile are what the cases above left behind, so none of the
    // three assignments is a change.
    EXPECT_TRUE(flush().isEmpty());
}

TEST_F(ChangeHandlersFixture, ALanguagePickRunsTheLayoutBeforeTheLanguageAndBothLayoutsCallTwice)
{
    attach();
    // The language is assigned first but its reaction is expected last: the order of the calls is
    // that of the handlers, not that of the assignments.
    app().setLanguage(Language::fr);
    app().setSelectedLogicalLayoutId("azerty_fr");
    EXPECT_EQ(flush(), (QStringList{"layout", "language:fr"}));

    app().setPhysicalLayout(app().physicalLayout() == PhysicalLayout::iso ? PhysicalLayout::ansi : PhysicalLayout::iso);
    app().setSelectedLogicalLayoutId("bepo_fr");
    // The physical and the logical layout are watched separately, so a change of both in one flush
    // calls the same reaction twice; the calls are not merged.
    EXPECT_EQ(flush(), (QStringList{"layout", "layout"}));

    // Moved away and back within one turn: nothing.
    app().setMode(app().mode() == AppMode::learn ? AppMode::practice : AppMode::learn);
    // Reads the mode the line above has just set and so returns to the first one. The empty flush
    // shows that the value at the time of the flush counts, not the number of notifications on the
    // way.
    app().setMode(app().mode() == AppMode::learn ? AppMode::practice : AppMode::learn);
    EXPECT_TRUE(flush().isEmpty());
}

TEST_F(ChangeHandlersFixture, ATrackSwitchKeepingTheStageIndexCallsNothing)
{
    attach();
    LearnEngine& learn = coordinator->learnEngine();
    const qint64 stage = learn.currentLanguageProgress().currentGroupIndex;
    learn.switchLayout("dvorak_en");
    // Without this the empty flush would prove nothing: had the other track stood at another
    // index, a "stage" call would be right.
    ASSERT_EQ(learn.currentLanguageProgress().currentGroupIndex, stage);
    EXPECT_TRUE(flush().isEmpty());
}

TEST_F(ChangeHandlersFixture, WordSetCountsAboveOneCallAndOthersDoNot)
{
    attach();
    WordListProvider& provider = coordinator->wordListProvider();
    provider.setAllWordSets(sets(1));
    // Starts from a known count of 1 and throws away whatever reaching it has called.
    flush();
    // The new count decides, not the direction: going from 13 down to 2 still calls, while 2 to 1,
    // 1 to 0 and 0 to 1 do not.
    const std::pair<int, bool> steps[] = {{12, true}, {13, true}, {2, true}, {1, false}, {0, false}, {1, false}};
    for (const auto& [count, called] : steps) {
        provider.setAllWordSets(sets(count));
        EXPECT_EQ(flush(), called ? QStringList{"wordSetsLoaded"} : QStringList{}) << count;
    }
}

TEST_F(ChangeHandlersFixture, LayoutCountsAboveOneCallAndOthersDoNot)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("Layouts"));
    ResourceLocator::shared().setRootOverride(root.path());
    // The folder holds exactly `count` layouts "l0" …, then a full load.
    auto holdLayouts = [&root](KeyboardLayoutProvider& provider, int count) {
        QDir folder(root.filePath("Layouts"));
        // Files of the step before are removed first; otherwise going from 13 layouts to 2 would
        // leave 13 in the folder.
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
        for (int i = 0; i < count; ++i) {
            // A copy of the built-in layout under another id, so the content is complete and the
            // provider sees distinct layouts.
            LogicalKeyboardLayout layout = LogicalKeyboardLayout::builtIn();
            layout.id = QStringLiteral("l%1").arg(i);
            // A failed write leaves only this lambda, before the load. In the steps below the
            // provider then still has its old count, and the size check ends the test.
            ASSERT_TRUE(Files::writeAtomically(folder.filePath(layout.id + ".json"), layout.encode()));
        }
        provider.loadAvailableLayouts();
        // The loaded list arrives through queued calls. Should the marked flush run among them,
        // its names wait in the list until flush() takes them.
        deliverQueued();
    };
    {
        KeyboardLayoutProvider layouts("l0");
        ChangeSources sources = ChangeSources::of(*coordinator);
        // The coordinator's own models, but with the local layout provider in the last place, so
        // that only the folder above decides its count.
        attach(ChangeSources{sources.app, sources.learnEngine, sources.sessionStore, sources.session, sources.wordLists,
                             layouts});
        holdLayouts(layouts, 1);
        flush();
        const std::pair<int, bool> steps[] = {{12, true}, {13, true}, {2, true}, {1, false}, {0, false}, {1, false}};
        for (const auto& [count, called] : steps) {
            holdLayouts(layouts, count);
            ASSERT_EQ(layouts.availableLayouts().size(), count);
            EXPECT_EQ(flush(), called ? QStringList{"applyLayout"} : QStringList{}) << count;
        }
        // The handlers watch the local provider, which ends with this block, so they have to go
        // first.
        handlers.reset();
    }
    // The locator is shared by the whole process: the override must not reach other tests, and the
    // temporary folder is deleted when this test ends.
    ResourceLocator::shared().clearRootOverride();
}

TEST_F(ChangeHandlersFixture, TheCursorLightsTheNextCharacterAndTheEndClearsIt)
{
    attach();
    // "abc" once, then nothing more.
    engine().prepareGenerator = [served = std::make_shared<bool>(false)] {
        // The flag is shared by all copies of the generator: the first call finds false and gives
        // "abc", and later calls find true and give an empty string.
        return [served] { return std::exchange(*served, true) ? QString() : QStringLiteral("abc"); };
    };
    engine().loadText();
    engine().start(0);
    ASSERT_EQ(engine().characters().size(), 3);
    // Drops what loading and starting have called, so that the next flush shows only the typing.
    flush();
    engine().typeCharacter("a");
    EXPECT_EQ(flush(), QStringList{"light:b"});
    engine().typeCharacter("b");
    engine().typeCharacter("c");
    ASSERT_FALSE(engine().expectedCharacter());
    // Two characters were typed in one flush, and "c" is not lit in between: only the place where
    // the cursor ends up is handled.
    EXPECT_EQ(flush(), QStringList{"light:none"});
}

// The app's own set on a set-up coordinator.
TEST_F(ChangeHandlersFixture, ALanguagePickReachesTheCoordinatorInOneFlush)
{
    // The fixture has already made a coordinator. It goes before the settings are written, and the
    // one made below starts from them.
    coordinator.reset();
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
    Setting::set(Setting::mode, QString("practice"), defaults);
    Setting::set(Setting::language, QString("en"), defaults);
    Setting::set(Setting::selectedLogicalLayoutId, QString("qwerty_en"), defaults);
    Setting::set(Setting::selectedWordSetId, QString("en_200"), defaults);
    // The learn track's history and the statistics are never read here.
    static const JobRunner dropped{[](TaskPriority, std::function<void()>) {}};
    // The services take the address of the runner, and the coordinator outlives the body of this
    // test; that is why the runner is static.
    make([](SessionCoordinatorServices& s) {
        s.learnTrackExecutor = [](std::function<void()>) {};
        s.tasks = &dropped;
    });
    // None of these words is in the English set below, so a text generated from the wrong language
    // is caught.
    const QStringList french{"été", "bonjour", "maison", "château", "fenêtre", "rivière"};
    QObject owner;
    // Made before setup(), so that the set is already watching when the layouts and word sets are
    // loaded.
    ChangeHandlers* set = ChangeHandlers::forCoordinator(*coordinator, &owner);
    coordinator->setup();
    deliverQueued();  // the full layout list and word sets, and the flush they marked
    // The test's sets in place of the loaded ones.
    coordinator->wordListProvider().setAllWordSets(
        {wordSet("en", "200", {"apple", "river", "stone"}), wordSet("fr", "200", french)});
    // Handles the replaced word sets now, so that the next flush holds the language pick and
    // nothing else.
    set->dispatcher().flushNow();

    KeyboardViewModel& keyboard = coordinator->keyboardViewModel();
    // Made after the flush above, so that it counts only the layout changes of the pick.
    QSignalSpy applied(&keyboard, &KeyboardViewModel::layoutChanged);
    app().setLanguage(Language::fr);
    app().setSelectedLogicalLayoutId("azerty_fr");
    set->dispatcher().flushNow();

    // The layout and the language both changed in this flush, yet the keyboard took its new layout
    // a single time.
    EXPECT_EQ(applied.count(), 1);
    // The keyboard's id goes on after the picked layout's id, so only the beginning is compared.
    EXPECT_TRUE(keyboard.layout().id().startsWith("azerty_fr_")) << keyboard.layout().id().toStdString();
    QString text;
    for (const TypingCharacter& c : engine().characters())
        text += c.character;
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    // With no words the loop below would check nothing and pass.
    ASSERT_FALSE(words.isEmpty());
    for (const QString& word : words)
        EXPECT_TRUE(french.contains(word.toLower())) << word.toStdString();

    // The word set the language chose is handled in the next turn.
    set->dispatcher().flushNow();
    // A typed character lights the next one's key after the flush.
    engine().start(0);
    const QString first = *engine().expectedCharacter();
    engine().typeCharacter(first);
    const QString second = *engine().expectedCharacter();
    // A second view model, given the same layout, character and resolver, works out the expected
    // keys, so the test need not spell out key codes.
    KeyboardViewModel reference(scheduler);
    reference.setLayout(keyboard.layout());
    reference.highlightNextCharacter(second, coordinator->keyEventService().characterResolver().get());
    set->dispatcher().flushNow();
    EXPECT_EQ(keyboard.nextKeyCodes(), reference.nextKeyCodes());
    // Two empty sets would also be equal, so the match above counts only if some key is lit.
    EXPECT_FALSE(keyboard.nextKeyCodes().isEmpty());
}
