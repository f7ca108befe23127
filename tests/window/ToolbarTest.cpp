// The toolbar: its faces and session layers, the badge, the mode dropdown,
// the time selector, the custom texts section, the statistics filter
// dropdown, the layout order and the lesson selector in the toolbar.
#include "ToolbarTestSupport.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "kit/KeyboardHintButton.h"
#include "kit/KitStyle.h"
#include "kit/LanguageDropdown.h"
#include "kit/LetterChipsRow.h"
#include "kit/PopoverMenuItem.h"
#include "learn/LearnEngine.h"
#include "learn/views/LessonPickerPanel.h"
#include "learn/views/LessonPickerParts.h"
#include "learn/views/LessonSelector.h"
#include "learn/views/LessonSelectorFace.h"
#include "learn/views/StageRowButton.h"
#include "model/Curriculum.h"
#include "settings/SettingDeclarations.h"
#include "stats/SessionFormatters.h"
#include "window/ContentDropdown.h"
#include "window/LayoutDropdown.h"
#include "window/LayoutFamilyOrder.h"
#include "window/toolbar/ModeDropdown.h"
#include "window/toolbar/MyTextsSection.h"
#include "window/toolbar/ProfileFilterDropdown.h"
#include "window/toolbar/TimeSelector.h"
#include "window/toolbar/ToolbarView.h"

#include <QAccessible>
#include <QFile>
#include <QTest>
#include <QThreadPool>

using namespace tavlo;
using test::checkedRows;
using test::click;
using test::rowNames;
using test::settle;
using test::visibleChild;

namespace {

// Returns the values logged for one setting, oldest first. It keeps the "nav" events whose code is
// "setting" and whose key matches, so a write that repeats the old value shows up as a second
// entry.
QStringList settingEvents(const RecordingDiagnosticSink& sink, const QString& key)
{
    QStringList values;
    for (const DiagEvent& event : sink.events(QStringLiteral("nav")))
        if (event.code == QLatin1String("setting") && event.fields.value(QStringLiteral("key")) == key)
            values << event.fields.value(QStringLiteral("value"));
    return values;
}

// Tells whether clicks go through the widget. Being visible is a separate matter, so the layer
// tests check the two apart.
bool passesPointer(QWidget* widget)
{
    return widget->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Adds texts to the fakes' library file and reads it again.
void addTexts(test::ToolbarFakes& fakes, const QList<CustomText>& texts)
{
    // The new texts are appended to what the file already holds, so the fakes' own texts stay. The
    // asserts sit in a void helper: a failed one leaves this function, but the calling test runs
    // on.
    const QString path = fakes.dir.filePath("texts/index.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    // Closed before the same path is written below.
    file.close();
    for (const CustomText& text : texts)
        array.append(text.toJson());
    ASSERT_TRUE(Files::writeAtomically(path, QJsonDocument(array).toJson()));
    fakes.texts->reload();
    // The words are counted on the pool: offered once that lands.
    QThreadPool::globalInstance()->waitForDone();
    // Results handed over from the pool arrive as posted events. They are delivered here, so the
    // caller can use the texts straight away.
    QCoreApplication::sendPostedEvents();
}

// A toolbar over the fakes with session inputs the test sets.
struct ToolbarHarness {
    // Must stay ahead of the engine, which is built from its defaults: members are initialised in
    // the order they are declared.
    test::ToolbarFakes fakes;
    LearnEngine learn{LearnEngine::Services{&fakes.defaults}};
    // The flags below are read through the callbacks made in inputs(). A test sets them and then
    // calls refresh() on the view to have them read again.
    bool active = false;
    bool hint = false;
    bool endsSession = false;
    std::optional<int> progress;
    int cancels = 0;
    QStringList opened;

    // The callbacks capture this harness, so it has to outlive the views made from it and must not
    // be moved. Passing false leaves that callback empty, which stands for a host that does not
    // offer it.
    ToolbarInputs inputs(bool withCancel = true, bool withProgress = true)
    {
        ToolbarInputs in;
        in.isSessionActive = [this] { return active; };
        in.showSessionEscHint = [this] { return hint; };
        in.escEndsSession = [this] { return endsSession; };
        if (withProgress)
            in.customTextProgressPercent = [this] { return progress; };
        if (withCancel)
            in.onCancelSession = [this] { ++cancels; };
        in.openWindow = [this](const QString& id) { opened << id; };
        return in;
    }

    // Builds a shown view of fixed size, so that positions can be compared within a test. It can
    // be called more than once; the views then share the same fakes, engine and flags.
    std::unique_ptr<ToolbarView> make(bool withCancel = true, bool withProgress = true)
    {
        auto view = std::make_unique<ToolbarView>(
            ToolbarModels{*fakes.settings, *fakes.layouts, *fakes.words, *fakes.texts, learn},
            inputs(withCancel, withProgress));
        view->resize(1150, 61);
        view->show();
        // Gives the layout a chance to run before a test reads geometry.
        QCoreApplication::processEvents();
        return view;
    }

    // Takes a copy of the session, changes the queue in it and hands the whole session back, so
    // the engine can announce the change. The tests see the toolbar follow without a refresh().
    void drill(const QStringList& letters)
    {
        SessionTracker tracker = learn.session();
        tracker.practiceDrillLetters = letters;
        learn.setSession(tracker);
    }
};

}  // namespace

// ---- session layers

TEST(ToolbarLayers, EveryModeSessionAndHintCombination)
{
    using L = LayerState;
    // The first value says whether the layer shows, the second whether it takes the pointer. The
    // four places in a case are the time row, the lesson selector, the badge and the hint.
    const L off{false, false}, on{true, true}, shownInert{true, false};
    struct Case {
        AppMode mode;
        bool active;
        bool hint;
        SessionLayerState expected;
    };
    // The hint beats the badge and the lesson selector but not the time row: with no session in
    // practice, both show. In learn mode without a session the hint hides the selector while its
    // pointer value stays true, so the two values have to be carried separately.
    const QList<Case> cases = {
        {AppMode::practice, false, false, {on, off, off, off}},
        {AppMode::practice, true, false, {off, off, shownInert, off}},
        {AppMode::practice, true, true, {off, off, off, on}},
        {AppMode::practice, false, true, {on, off, off, on}},
        {AppMode::learn, false, false, {off, on, off, off}},
        {AppMode::learn, true, false, {off, shownInert, off, off}},
        {AppMode::learn, true, true, {off, L{false, false}, off, on}},
        {AppMode::learn, false, true, {off, L{false, true}, off, on}},
    };
    for (const Case& c : cases) {
        const SessionLayerState state = sessionLayerState(c.mode, c.active, c.hint);
        EXPECT_EQ(state, c.expected) << c.mode.rawValue().toStdString() << " active " << c.active << " hint " << c.hint;
    }
}

TEST(ToolbarLayers, TheRealViewShowsHidesAndLetsThePointerPassKeepingPlaces)
{
    ToolbarHarness h;
    auto view = h.make();
    QWidget* time = view->timeRow();
    // These three rectangles are kept to show later that a hidden layer still holds its place.
    const QRect pickers = view->leftRow()->geometry();
    const QRect content = view->contentDropdown()->geometry();
    const QRect timeGeometry = time->geometry();
    ASSERT_TRUE(time->isVisible());
    EXPECT_FALSE(passesPointer(time));
    EXPECT_FALSE(view->lessonSelector()->isVisible());
    EXPECT_FALSE(view->escHint()->isVisible());

    // Practice while typing: the badge, opaque but inert; pickers gone.
    h.fakes.settings->setSelectedWordSetId(QStringLiteral("en_1k"));
    h.active = true;
    view->refresh();
    EXPECT_FALSE(time->isVisible());
    EXPECT_TRUE(view->badge()->isVisible());
    EXPECT_TRUE(passesPointer(view->badge()));
    EXPECT_FALSE(view->leftRow()->isVisible());
    // Hidden but not collapsed: if the row gave up its room, the toolbar would shift whenever
    // typing starts or stops.
    EXPECT_EQ(view->leftRow()->geometry(), pickers);

    // The hint wins.
    h.hint = true;
    // The session is still active here, so the badge has to give way to the hint.
    view->refresh();
    EXPECT_FALSE(view->badge()->isVisible());
    EXPECT_TRUE(view->escHint()->isVisible());
    EXPECT_FALSE(passesPointer(view->escHint()));

    // Learn idle: the lesson selector takes clicks; the content picker
    // keeps its place, invisible and inert.
    h.active = false;
    h.hint = false;
    h.fakes.settings->setMode(AppMode::learn);
    view->refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->leftRow()->isVisible());
    EXPECT_FALSE(view->contentDropdown()->isVisible());
    // Hiding alone is not the whole rule: the picker is disabled too, so nothing can operate it
    // while its gap stays in the row.
    EXPECT_FALSE(view->contentDropdown()->isEnabled());
    EXPECT_EQ(view->contentDropdown()->geometry(), content);
    EXPECT_TRUE(view->lessonSelector()->isVisible());
    EXPECT_FALSE(passesPointer(view->lessonSelector()));
    EXPECT_FALSE(time->isVisible());
    EXPECT_EQ(time->geometry(), timeGeometry);

    // Learn while typing: still visible, but the pointer passes.
    h.active = true;
    view->refresh();
    EXPECT_TRUE(view->lessonSelector()->isVisible());
    EXPECT_TRUE(passesPointer(view->lessonSelector()));
    EXPECT_TRUE(view->lessonSelector()->face()->isSessionActive());
    // The click goes to the face itself, so the face must refuse it as well, and not just the
    // layer around it.
    click(view->lessonSelector()->face());
    EXPECT_FALSE(view->lessonSelector()->isOpen());
    h.hint = true;
    view->refresh();
    EXPECT_FALSE(view->lessonSelector()->isVisible());
    EXPECT_TRUE(view->escHint()->isVisible());
}

TEST(ToolbarLayers, EscHintTextsAndItsActionOnlyWhenGiven)
{
    ToolbarHarness h;
    // Both are set before the view is made, so its first state must already be the hint, without a
    // refresh().
    h.active = h.hint = true;
    auto view = h.make();
    EXPECT_EQ(view->escHint()->accessibleText(), QStringLiteral("esc — cancel"));
    // The same hint has two wordings, depending on what the key would do. The callback is read
    // again on refresh().
    h.endsSession = true;
    view->refresh();
    EXPECT_EQ(view->escHint()->accessibleText(), QStringLiteral("esc — end session"));
    click(view->escHint());
    EXPECT_EQ(h.cancels, 1);

    // This view has no cancel callback. Clicking its hint must do nothing: the count stays at 1
    // from the first view and the hint remains.
    auto bare = h.make(false);
    click(bare->escHint());
    EXPECT_EQ(h.cancels, 1);
    EXPECT_TRUE(bare->escHint()->isVisible());
}

// ---- faces

TEST(ToolbarFaces, TheStatisticsFaceHasNoPickerOrLayerAndLayersLiveThroughSessionState)
{
    ToolbarHarness h;
    auto view = h.make();
    // Counts the practice widgets by type, one of each when the practice face is up. The search
    // finds hidden children too, so the sum says what exists and not what shows.
    const auto countPractice = [&view] {
        return view->findChildren<ModeDropdown*>().size() + view->findChildren<LanguageDropdown*>().size()
               + view->findChildren<LayoutDropdown*>().size() + view->findChildren<ContentDropdown*>().size()
               + view->findChildren<TimeSelector*>().size() + view->findChildren<LessonSelector*>().size()
               + view->findChildren<KeyboardHintButton*>(QStringLiteral("escHint")).size()
               + view->findChildren<DrillLettersGroup*>().size();
    };
    EXPECT_EQ(countPractice(), 8);
    // Kept as pointers. Finding the same ones after the round of states below proves that the
    // layers are shown and hidden, not built anew.
    const QList<QWidget*> layers = {view->timeRow(), view->lessonSelector(), view->badge(), view->escHint()};

    h.active = h.hint = true;
    view->refresh();
    h.fakes.settings->setMode(AppMode::learn);
    h.hint = false;
    view->refresh();
    h.active = false;
    h.fakes.settings->setMode(AppMode::practice);
    view->refresh();
    EXPECT_EQ((QList<QWidget*>{view->timeRow(), view->lessonSelector(), view->badge(), view->escHint()}), layers);

    h.fakes.settings->setShowProfile(true);
    EXPECT_TRUE(view->showsProfile());
    // No event loop turn lies between the switch and this count, so the widgets must leave the
    // view at once and not at some later deletion.
    EXPECT_EQ(countPractice(), 0);
    EXPECT_EQ(view->modeDropdown(), nullptr);
    h.fakes.settings->setShowProfile(false);
    // Coming back builds the full set again, with no leftovers from before.
    EXPECT_EQ(countPractice(), 8);
    settle();
}

TEST(ToolbarFaces, TheTwoRowsShareOneCellAtTheirNaturalWidths)
{
    ToolbarHarness h;
    auto view = h.make();
    const QRect left = view->leftRow()->geometry();
    const QRect right = view->rightRow()->geometry();
    // Both rows keep a margin of 34 pixels to the view's edge.
    EXPECT_EQ(left.left(), 34);
    // QRect::right() is the last pixel inside, one less than left plus width, hence the extra 1:
    // 1150 - 34 - 1 = 1115.
    EXPECT_EQ(right.right(), view->width() - 34 - 1);
    EXPECT_LT(left.right(), right.left());
    // Neither row stretches over the other's room.
    EXPECT_EQ(left.width(), view->leftRow()->sizeHint().width());
    EXPECT_EQ(right.width(), view->rightRow()->sizeHint().width());
}

// ---- badge

TEST(ToolbarBadge, NameFromTheStoreThenTheWordSets)
{
    const QHash<QString, WordSet> sets = {{QStringLiteral("en_1k"), test::fakeSet("en", "1k")}};
    // Plays the text store and knows a single text. Id 9 is in neither place and the German set is
    // not in the hash, so both give no name.
    const TextNameLookup store = [](const QString& id) -> std::optional<QString> {
        if (id == test::textId(1))
            return QStringLiteral("Essay");
        return std::nullopt;
    };
    EXPECT_EQ(badgeName(test::textId(1), store, sets), QStringLiteral("Essay"));
    EXPECT_EQ(badgeName(test::textId(9), store, sets), std::nullopt);
    EXPECT_EQ(badgeName(QStringLiteral("en_1k"), store, sets), sets.value("en_1k").displayName());
    EXPECT_EQ(badgeName(QStringLiteral("de_200"), store, sets), std::nullopt);

    // The view reads the word set in force: a hovered preview wins.
    ToolbarHarness h;
    // Selected before the view exists, so the name must be right from the first state on.
    h.fakes.settings->setSelectedWordSetId(test::textId(1));
    h.active = true;
    auto view = h.make();
    EXPECT_EQ(view->badgeNameText()->text(), QStringLiteral("Essay"));
    // The preview replaces the selected text in the badge without a refresh() and without touching
    // the selection.
    h.fakes.settings->setPreviewWordSetId(QStringLiteral("en_1k"));
    EXPECT_EQ(view->badgeNameText()->text(), test::fakeSet("en", "1k").displayName());
    EXPECT_TRUE(view->badge()->isVisible());
    // An id without a name hides the badge even though the session runs, as there would be nothing
    // to write in it.
    h.fakes.settings->setPreviewWordSetId(QStringLiteral("de_200"));
    EXPECT_FALSE(view->badge()->isVisible());
    // No badge: the time row's place is the session area's.
    EXPECT_EQ(view->currentBadgeName(), std::nullopt);
}

TEST(ToolbarBadge, ProgressTextAndALongNameElidedToItsCap)
{
    ToolbarHarness h;
    h.fakes.settings->setSelectedWordSetId(test::textId(1));
    h.active = true;
    h.progress = 42;
    auto view = h.make();
    EXPECT_TRUE(view->badgeProgressText()->isVisible());
    EXPECT_EQ(view->badgeProgressText()->text(), QStringLiteral("· 42%"));
    // The badge prints the number as it comes and does not stop at 100.
    h.progress = 12345;
    view->refresh();
    EXPECT_EQ(view->badgeProgressText()->text(), QStringLiteral("· 12345%"));
    // No value hides the text, which is different from showing 0%. A view without the progress
    // callback, made below, ends up the same way.
    h.progress = std::nullopt;
    view->refresh();
    EXPECT_FALSE(view->badgeProgressText()->isVisible());
    auto without = h.make(true, false);
    EXPECT_FALSE(without->badgeProgressText()->isVisible());

    // A name far past 280 px.
    CustomText longText = h.fakes.text(7, QStringLiteral("An Extremely Long Custom Text Name ").repeated(4), "en");
    addTexts(h.fakes, {longText});
    h.fakes.settings->setSelectedWordSetId(longText.id);
    h.progress = 42;
    view->refresh();
    QCoreApplication::processEvents();
    ToolbarText* name = view->badgeNameText();
    // Guards the checks below: if the full name fitted, they would say nothing about cutting.
    ASSERT_GT(name->naturalWidth(), 400);
    EXPECT_LE(name->width(), ToolbarView::kBadgeNameMaxWidth);
    // The character is the ellipsis. It stands at the end, so the beginning of the name stays
    // readable.
    EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << "cut at its end";
    EXPECT_TRUE(name->shownText().startsWith(QStringLiteral("An Extremely Long")));
    // The name alone gives way. The progress follows after it at its full natural width.
    EXPECT_GT(view->badgeProgressText()->x(), name->geometry().right());
    EXPECT_EQ(view->badgeProgressText()->width(), view->badgeProgressText()->naturalWidth());
}

TEST(ToolbarBadge, DrillQueueInTheTimeRowAndTheBadge)
{
    ToolbarHarness h;
    auto view = h.make();
    EXPECT_FALSE(view->timeRowSeparator()->isVisible());
    EXPECT_FALSE(view->drillLetters()->isVisible());

    // The view follows the engine by itself here: no refresh() is called between the change and
    // the checks.
    h.drill({QStringLiteral("e"), QStringLiteral("r")});
    EXPECT_TRUE(view->timeRowSeparator()->isVisible());
    ASSERT_TRUE(view->drillLetters()->isVisible());
    EXPECT_EQ(view->drillLetters()->chips()->chips().size(), 2);
    // The group speaks as one sentence and offers no children, so a screen reader does not read
    // the chips a second time.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(view->drillLetters());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Smart drill letters queued: e, r"));
    EXPECT_EQ(group->childCount(), 0);
    // The badge gets the same letters although no session is active and it is hidden, so it is
    // ready when typing starts.
    EXPECT_EQ(view->badgeChips()->letters(), (QStringList{"e", "r"}));

    // A keystroke with the same queue rebuilds no chip.
    SessionKeyChip* first = view->drillLetters()->chips()->chips().first();
    h.drill({QStringLiteral("e"), QStringLiteral("r")});
    EXPECT_EQ(view->drillLetters()->chips()->chips().first(), first);

    h.drill({});
    EXPECT_FALSE(view->timeRowSeparator()->isVisible());
    EXPECT_FALSE(view->drillLetters()->isVisible());
}

// ---- mode dropdown

TEST(ModeDropdown, LearnAbovePracticeWithTheCheckmarkAndTheCard)
{
    // The fakes come first because the dropdown holds on to their settings.
    test::ToolbarFakes fakes;
    fakes.settings->setMode(AppMode::practice);
    ModeDropdown dropdown(*fakes.settings);
    EXPECT_EQ(dropdown.button()->icon(), QStringLiteral("figure.run"));
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("Practice"));
    QWidget* panel = test::openPanel(dropdown.button());
    EXPECT_EQ(rowNames(panel), (QStringList{"learn", "practice"}));
    EXPECT_EQ(checkedRows(panel), QStringList{"practice"});
    const CardInfoContent card = ModeDropdown::info();
    // Checked before the two variants are indexed.
    ASSERT_EQ(card.variants.size(), 2);
    EXPECT_EQ(card.variants[0].icon, QStringLiteral("graduationcap"));
    EXPECT_EQ(card.variants[1].label, QStringLiteral("Practice"));
    EXPECT_EQ(card.footer, std::nullopt);
    EXPECT_EQ(panel->findChild<DropdownSectionHeader*>()->title(), QStringLiteral("MODE"));
}

TEST(ModeDropdown, APickWritesTheModeBeforeClosingEvenTheModeInForce)
{
    test::ToolbarFakes fakes;
    fakes.settings->setMode(AppMode::practice);
    // In place before the first click, so that both picks are recorded.
    RecordingDiagnosticSink sink;
    ModeDropdown dropdown(*fakes.settings);
    QStringList atClose;
    // Takes a snapshot of the logged modes at the moment the panel closes. If closing came first,
    // the snapshot would lack the new value.
    QObject::connect(dropdown.button(), &DropdownButton::openChanged, [&](bool open) {
        if (!open)
            atClose << settingEvents(sink, "mode").join(",");
    });
    click(visibleChild<PopoverMenuItem>(test::openPanel(dropdown.button()), "learn"));
    EXPECT_EQ(fakes.settings->mode(), AppMode::learn);
    EXPECT_FALSE(dropdown.button()->isOpen());
    EXPECT_EQ(dropdown.button()->icon(), QStringLiteral("graduationcap"));
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("Learn"));

    // Picks the mode that is already in force. It must still write and close, which gives the
    // second event below.
    click(visibleChild<PopoverMenuItem>(test::openPanel(dropdown.button()), "learn"));
    EXPECT_FALSE(dropdown.button()->isOpen());
    EXPECT_EQ(settingEvents(sink, "mode"), (QStringList{"learn", "learn"}));
    // One entry per closing: the first saw one write, the second saw both.
    EXPECT_EQ(atClose, (QStringList{"learn", "learn,learn"}));
    // Read from the defaults, so the pick reached storage and not just the model.
    EXPECT_EQ(fakes.defaults.string(Setting::storedKey(Setting::mode.key, fakes.defaults)), QStringLiteral("learn"));
}

// ---- time selector

TEST(TimeSelector, OfferedDurationsFollowTheChosenContent)
{
    EXPECT_EQ(offeredDurations(QStringLiteral("en_200")), (QList<int>{15, 30, 60, 120}));
    // A custom text also offers 0, the unlimited session. The capitalised id in the next check
    // gets just the four timed ones.
    EXPECT_EQ(offeredDurations(test::textId(1)), (QList<int>{15, 30, 60, 120, 0}));
    EXPECT_EQ(offeredDurations(QStringLiteral("Custom_1")), (QList<int>{15, 30, 60, 120}));
}

TEST(TimeSelector, OneSelectedButtonAndWhatAssistiveTechnologiesHear)
{
    test::ToolbarFakes fakes;
    // A text is selected so that the unlimited button is among those offered.
    fakes.settings->setSelectedWordSetId(test::textId(1));
    fakes.settings->setSelectedDuration(60);
    // A colour no theme is likely to use, so a button that has it can be taken as the selected
    // one.
    const QColor accent(1, 2, 3);
    TimeSelector selector(*fakes.settings, accent);
    selector.show();
    QList<int> durations;
    int selected = 0;
    for (TimeDurationButton* button : selector.buttons()) {
        durations << button->duration();
        // Selection shows in the colour alone: the accent must appear on exactly one button and
        // the theme's untyped colour on the rest.
        if (button->textColor() == accent) {
            ++selected;
            EXPECT_EQ(button->duration(), 60);
        } else {
            EXPECT_EQ(button->textColor(), kit::colors().textUntyped);
        }
    }
    EXPECT_EQ(durations, (QList<int>{15, 30, 60, 120, 0}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(selector.buttons().last()->shownText(), QStringLiteral("∞"));

    // The positions follow the order checked above: 1 is 30, 2 is 60 and 4 is the unlimited one.
    QAccessibleInterface* thirty = QAccessible::queryAccessibleInterface(selector.buttons()[1]);
    QAccessibleInterface* sixty = QAccessible::queryAccessibleInterface(selector.buttons()[2]);
    QAccessibleInterface* unlimited = QAccessible::queryAccessibleInterface(selector.buttons()[4]);
    // The lines below use these pointers, so a missing interface has to stop the test.
    ASSERT_TRUE(thirty && sixty && unlimited);
    EXPECT_EQ(thirty->text(QAccessible::Name), QStringLiteral("30 seconds"));
    // The sign on the button would read badly aloud, so the spoken name is written out.
    EXPECT_EQ(unlimited->text(QAccessible::Name), QStringLiteral("Unlimited session"));
    EXPECT_FALSE(thirty->state().selected);
    EXPECT_TRUE(sixty->state().selected);
}

TEST(TimeSelector, ClicksAlwaysWriteAndInfinityGivesWayToTheLastTimedDuration)
{
    test::ToolbarFakes fakes;
    fakes.settings->setSelectedWordSetId(test::textId(1));
    fakes.settings->setSelectedDuration(30);
    RecordingDiagnosticSink sink;
    TimeSelector selector(*fakes.settings, Qt::red);
    selector.show();
    // Searches the current buttons on each call, because a change of content alters which ones
    // exist. The result is null for a duration that is not offered.
    const auto button = [&selector](int duration) {
        for (TimeDurationButton* b : selector.buttons())
            if (b->duration() == duration)
                return b;
        // The cast gives both returns one type, which the lambda needs to deduce its own.
        return static_cast<TimeDurationButton*>(nullptr);
    };

    // The selected one again: a second save and a second event.
    Setting::set(Setting::selectedDuration, 999, fakes.defaults);
    // The model holds 30 while the store has just been given 999. The stored value returns to 30
    // only if a click on the selected button writes again instead of being skipped as no change.
    click(button(30));
    EXPECT_EQ(fakes.defaults.integer(Setting::storedKey(Setting::selectedDuration.key, fakes.defaults)), 30);
    click(button(30));
    EXPECT_EQ(settingEvents(sink, "duration"), (QStringList{"30", "30"}));
    settle();

    click(button(0));
    settle();
    EXPECT_EQ(fakes.settings->selectedDuration(), 0);
    // Going unlimited leaves the last timed duration at 30. That value is what the next step falls
    // back on.
    EXPECT_EQ(fakes.defaults.integer(Setting::storedKey(Setting::lastTimedDuration.key, fakes.defaults)), 30);
    fakes.settings->setSelectedWordSetId(QStringLiteral("en_200"));
    settle();
    // A word set does not offer 0, so the selection moves to the remembered 30 by itself and the
    // fifth button goes.
    EXPECT_EQ(fakes.settings->selectedDuration(), 30);
    EXPECT_EQ(button(0), nullptr);
    EXPECT_EQ(selector.buttons().size(), 4);
    EXPECT_EQ(button(30)->textColor(), QColor(Qt::red));
}

// ---- custom texts section

namespace {

// Makes a text whose dates are counted back from one fixed moment, so the results do not depend on
// the day the test runs. By default it is long enough to practise, was created 100 days before and
// has not been used.
CustomText practiceText(int n, std::optional<QString> language, qint64 words = 120,
                        std::optional<int> usedDaysAgo = std::nullopt, int createdDaysAgo = 100)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    CustomText text;
    text.id = test::textId(n);
    text.name = QStringLiteral("T%1").arg(n);
    text.languageCode = std::move(language);
    text.createdAt = now.addDays(-createdDaysAgo);
    text.wordCount = words;
    // Left out when no age is given: an empty date means the text was never used, which the
    // listing treats differently from an old use.
    if (usedDaysAgo)
        text.lastUsedAt = now.addDays(-*usedDaysAgo);
    return text;
}

QStringList names(const QList<CustomText>& texts)
{
    QStringList out;
    for (const CustomText& text : texts)
        out << text.name;
    return out;
}

}  // namespace

TEST(MyTextsSection, WhichTextsAreListed)
{
    QList<CustomText> eight;
    // Creation runs from 99 days ago for T1 to 92 for T8, so a higher number is a newer text.
    for (int n = 1; n <= 8; ++n)
        eight << practiceText(n, "en", 120, std::nullopt, 100 - n);  // later ones newer
    // Indexes start at 0 while names start at 1: these three lines mark T2, T4 and T6 as used, T2
    // most recently and T4 longest ago.
    eight[1].lastUsedAt = QDateTime(QDate(2026, 5, 30), QTime(12, 0), Qt::UTC);
    eight[3].lastUsedAt = QDateTime(QDate(2026, 5, 20), QTime(12, 0), Qt::UTC);
    eight[5].lastUsedAt = QDateTime(QDate(2026, 5, 25), QTime(12, 0), Qt::UTC);

    struct Case {
        const char* name;
        QList<CustomText> texts;
        QString selected;
        bool expanded;
        QStringList expected;
    };
    // Up to five texts are listed as they are. Of the six, T2, T4 and T6 are used and T5 and T3
    // are the newest of the others, so T1 drops out. Of the eight, T8 and T7 fill up the places.
    // Selecting T1 pushes out T7, the last to get in, while T8 stays. The result is put back in
    // library order, not ranked by date.
    const QList<Case> cases = {
        {"none", {}, {}, false, {}},
        {"five", eight.mid(0, 5), {}, false, {"T1", "T2", "T3", "T4", "T5"}},
        {"six: the five most recent by creation", eight.mid(0, 6), {}, false, {"T2", "T3", "T4", "T5", "T6"}},
        // The three used and the two newest unused, in library order.
        {"eight, three used", eight, {}, false, {"T2", "T4", "T6", "T7", "T8"}},
        {"a never-used selection takes the fifth place", eight, test::textId(1), false, {"T1", "T2", "T4", "T6", "T8"}},
        {"a selection among the five changes nothing", eight, test::textId(7), false, {"T2", "T4", "T6", "T7", "T8"}},
        {"expanded lists all", eight, {}, true, {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"}},
        {"no language counts for every language",
         {practiceText(1, std::nullopt), practiceText(2, "fr"), practiceText(3, "en")},
         {},
         false,
         {"T1", "T3"}},
        {"a selected text of another language is not listed",
         {practiceText(1, "fr"), practiceText(2, "en")},
         test::textId(1),
         false,
         {"T2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(visibleCustomTexts(c.texts, QStringLiteral("en"), c.selected, c.expanded)), c.expected)
            << c.name;
    // Ties in both dates keep library order.
    QList<CustomText> tied;
    // All seven share one creation date and no use, so nothing ranks them and the first five must
    // come out.
    for (int n = 1; n <= 7; ++n)
        tied << practiceText(n, "en", 120, std::nullopt, 10);
    EXPECT_EQ(names(visibleCustomTexts(tied, "en", {}, false)), (QStringList{"T1", "T2", "T3", "T4", "T5"}));
}

TEST(MyTextsSection, OnlyPracticeSourcesAndTheMoreRowCount)
{
    test::ToolbarFakes fakes;
    QList<CustomText> more;
    for (int n = 10; n < 18; ++n)
        more << fakes.text(n, QStringLiteral("Text %1").arg(n), "en");
    // This one has 49 words, and the checks below show that it is too short to be offered or
    // counted.
    more << fakes.text(30, QStringLiteral("Short"), "en", 49);
    addTexts(fakes, more);
    MyTextsSection section(*fakes.settings, *fakes.texts, {});
    // Essay, Notes and eight more: ten of the language, the short one never.
    ASSERT_NE(section.moreRow(), nullptr);
    // Ten texts less the five shown leave five behind the row.
    EXPECT_EQ(section.moreRow()->title(), QStringLiteral("5 more…"));
    EXPECT_EQ(section.textRows().size(), 5);
    // Rows carry the text's id as their object name, so the short one can be ruled out by id.
    for (PopoverMenuItem* row : section.textRows())
        EXPECT_NE(row->objectName(), test::textId(30));
    EXPECT_EQ(section.libraryRow()->title(), QStringLiteral("Open Library…"));
}

TEST(MyTextsSection, SelectingAndOpeningTheLibraryInTheirOrder)
{
    test::ToolbarFakes fakes;
    // Both ids are set before the signals are connected, so the setup leaves nothing in the log.
    fakes.settings->setSelectedWordSetId(test::textId(1));
    fakes.settings->setPreviewWordSetId(QStringLiteral("en_1k"));
    QStringList calls;
    QObject::connect(fakes.settings.get(), &AppViewModel::previewWordSetIdChanged, [&] { calls << "preview"; });
    QObject::connect(fakes.settings.get(), &AppViewModel::selectedWordSetIdChanged,
                     [&] { calls << "select " + fakes.settings->selectedWordSetId(); });
    // The store's signal names no entry, so the listener looks the second text up. It logs just
    // when that text has a use date and the modified mark, both of which the pick must set.
    QObject::connect(fakes.texts.get(), &CustomTextStore::entriesChanged, [&] {
        const std::optional<CustomText> entry = fakes.texts->entry(test::textId(2));
        if (entry && entry->lastUsedAt && entry->userModified)
            calls << "used";
    });
    MyTextsActions actions;
    actions.dismiss = [&] { calls << "dismiss"; };
    actions.openWindow = [&](const QString& id) { calls << "open " + id; };
    actions.prepareSelection = [&](const std::optional<QString>& id, const QString& language) {
        calls << "prepare " + id.value_or("none") + " " + language;
    };
    auto* section = new MyTextsSection(*fakes.settings, *fakes.texts, actions);
    section->show();
    settle();
    // The second row, which is text 2. value() gives null instead of reading past the end when
    // there are fewer rows.
    click(section->textRows().value(1));
    // The preview changes first, then the selection, then the use is noted. Dismissing comes last,
    // so the popover is still there while the others run.
    EXPECT_EQ(calls, (QStringList{"preview", "select " + test::textId(2), "used", "dismiss"}));

    calls.clear();
    settle();
    click(section->libraryRow());
    // For the library the order turns round: the popover is dismissed first, and the window is
    // told which text and language to show before it opens.
    EXPECT_EQ(calls, (QStringList{"dismiss", "prepare " + test::textId(2) + " en", "open TavloCustomTextsWindow"}));
    fakes.settings->setSelectedWordSetId(QStringLiteral("en_200"));
    calls.clear();
    settle();
    click(section->libraryRow());
    // Position 1 is the prepare call, after the dismissal. A word set is no text, so it passes no
    // id.
    EXPECT_EQ(calls.value(1), QStringLiteral("prepare none en"));
    // Made with new and without a parent, so the test has to delete it itself.
    delete section;
}

TEST(MyTextsSection, MoreKeepsThePopoverOpenAndGrowsIt)
{
    test::ToolbarFakes fakes;
    QList<CustomText> more;
    // Fifteen texts join the two the fakes have. Five of the 17 are shown, which gives the 12 in
    // the row's title below.
    for (int n = 10; n < 25; ++n)
        more << fakes.text(n, QStringLiteral("Text %1").arg(n), "en");
    addTexts(fakes, more);
    ContentDropdown dropdown(*fakes.settings, *fakes.words, *fakes.texts);
    QWidget* panel = test::openPanel(dropdown.button());
    auto* section = panel->findChild<MyTextsSection*>();
    ASSERT_NE(section, nullptr);
    // The height before expanding, for comparison once the extra rows are in.
    const int before = dropdown.button()->popoverButton()->popover()->contentSize().height();
    ASSERT_NE(section->moreRow(), nullptr);
    EXPECT_EQ(section->moreRow()->title(), QStringLiteral("12 more…"));
    click(section->moreRow());
    // The new rows show one turn later, the popover follows the next.
    settle();
    settle();
    EXPECT_TRUE(dropdown.button()->isOpen());
    EXPECT_TRUE(section->isExpanded());
    // With nothing left to reveal, the row goes away instead of staying with a zero.
    EXPECT_EQ(section->moreRow(), nullptr);
    EXPECT_EQ(section->textRows().size(), 17);
    EXPECT_GT(dropdown.button()->popoverButton()->popover()->contentSize().height(), before);

    // A change of the library rebuilds the rows in place, still expanded.
    addTexts(fakes, {fakes.text(30, QStringLiteral("Late"), "en")});
    settle();
    // The same section object is still in the panel. A new one would have lost the expanded state,
    // and the 18 rows below would be five again.
    EXPECT_EQ(panel->findChild<MyTextsSection*>(), section);
    EXPECT_EQ(section->textRows().size(), 18);
}

TEST(MyTextsSection, ALibraryStillLoadingAppearsInPlace)
{
    test::ToolbarFakes fakes;
    // A second store over the fakes' folder. It is given to the section before its texts have been
    // waited for.
    CustomTextStore late(fakes.dir.filePath("texts"));
    MyTextsSection section(*fakes.settings, late, {});
    EXPECT_TRUE(late.isLoaded());
    late.loadIfNeeded();  // finishes the background read
    QCoreApplication::processEvents();
    // The fakes' two texts show up in a section built earlier, so it must listen to the store and
    // not read it just once.
    EXPECT_EQ(section.textRows().size(), 2);
}

// ---- statistics filter dropdown

TEST(ProfileFilterDropdown, RowsChecksLeadingTextsAndOneCallPerPick)
{
    using Dropdown = ProfileFilterDropdown<QString>;
    QStringList picked;
    // Declared before the dropdown on purpose. The dropdown is destroyed first and leaves its
    // parent, so the parent does not try to delete a child that lives on the stack.
    QWidget host;
    Dropdown::Inputs inputs;
    inputs.icon = QStringLiteral("globe");
    inputs.label = QStringLiteral("English");
    inputs.headerTitle = QStringLiteral("LANGUAGE");
    inputs.items = {"en", "de", "fr"};
    // Selection is a question asked per item, so several rows can be checked at once: here English
    // and French.
    inputs.isSelected = [](const QString& item) { return item != "de"; };
    inputs.title = [](const QString& item) { return item.toUpper(); };
    inputs.onSelect = [&](const QString& item) { picked << item; };
    Dropdown dropdown(inputs, &host);

    // Searches the panel on each call, because the rows differ after new inputs.
    const auto rows = [](QWidget* panel) { return panel->findChildren<PopoverMenuItem*>(); };
    QWidget* panel = test::openPanel(dropdown.button());
    ASSERT_EQ(rows(panel).size(), 3);
    EXPECT_EQ(rows(panel)[0]->title(), QStringLiteral("EN"));
    EXPECT_TRUE(rows(panel)[0]->isChecked());
    EXPECT_FALSE(rows(panel)[1]->isChecked());
    EXPECT_TRUE(rows(panel)[2]->isChecked());
    // No header info was given, so the header has no info button. It appears once headerInfo is
    // filled in below.
    EXPECT_EQ(panel->findChild<DropdownSectionHeader*>()->infoButton(), nullptr);
    // A checked and an unchecked row start their titles at the same place, so the check's room is
    // kept even when it is empty.
    EXPECT_EQ(rows(panel)[0]->titleRect().left(), rows(panel)[1]->titleRect().left());

    click(rows(panel)[0]);
    // The callback runs once for the click, and the panel closes afterwards.
    EXPECT_EQ(picked, QStringList{"en"});
    EXPECT_FALSE(dropdown.button()->isOpen());

    // Leading texts where the function gives one; no selection at all.
    inputs.leadingText = [](const QString& item) -> std::optional<QString> {
        if (item == "fr")
            return QStringLiteral("FR");
        return std::nullopt;
    };
    inputs.isSelected = [](const QString&) { return false; };
    inputs.headerInfo = CardInfoContent{QStringLiteral("Language"), QStringLiteral("Which language."), {}, {}, {}, {}};
    dropdown.setInputs(inputs);
    panel = test::openPanel(dropdown.button());
    EXPECT_EQ(checkedRows(panel), QStringList{});
    // The French row has a leading text in front, which moves its title to the right. The English
    // row has none and gets no gap for it.
    EXPECT_LT(rows(panel)[0]->titleRect().left(), rows(panel)[2]->titleRect().left());
    EXPECT_NE(panel->findChild<DropdownSectionHeader*>()->infoButton(), nullptr);
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("English"));
    // Closed by hand, as no row was picked, so that openPanel() below starts from a closed button.
    dropdown.button()->setOpen(false);

    inputs.items = {};
    dropdown.setInputs(inputs);
    panel = test::openPanel(dropdown.button());
    // An empty list still opens, with the header and no rows.
    EXPECT_TRUE(rows(panel).isEmpty());
    EXPECT_NE(panel->findChild<DropdownSectionHeader*>(), nullptr);
}

// ---- layout order

TEST(ToolbarLayoutOrder, FamiliesInTheirOrderStableWithinAndUnknownLast)
{
    // Turns id and family pairs into layouts, sorts them and returns the ids. The id doubles as
    // the name, so the cases can stay short.
    const auto order = [](const QList<std::pair<const char*, const char*>>& layouts) {
        LogicalKeyboardLayouts list;
        for (const auto& [id, family] : layouts)
            list.append(test::fakeLayout(id, id, family, "en"));
        QStringList ids;
        for (const LogicalKeyboardLayout& layout : sortLayoutsByFamily(list))
            ids << layout.id;
        return ids;
    };
    EXPECT_EQ(order({{"z", "qwertz"}, {"q", "qwerty"}, {"d", "dvorak"}}), (QStringList{"q", "d", "z"}));
    // The input has a2 first and so has the result. Sorting by id within a family would turn them
    // round.
    EXPECT_EQ(order({{"a2", "azerty"}, {"a1", "azerty"}}), (QStringList{"a2", "a1"}));
    // A late family such as phonetic still comes before the unknown ones. The two unknown families
    // differ, yet they rank alike and keep the order they came in.
    EXPECT_EQ(order({{"u2", "mystery"}, {"p", "phonetic"}, {"u1", "other"}, {"q", "qwerty"}}),
              (QStringList{"q", "p", "u2", "u1"}));
    // Written in capitals the family is unknown, so it lands behind Colemak.
    EXPECT_EQ(order({{"caps", "QWERTY"}, {"c", "colemak"}}), (QStringList{"c", "caps"}));
    EXPECT_EQ(order({}), QStringList{});
    EXPECT_EQ(order({{"only", "nothing"}}), QStringList{"only"});
}

// ---- lesson selector

TEST(LessonSelector, TheToolbarsSelectorOpensThePickerAndFollowsTheSessionFlag)
{
    ToolbarHarness h;
    LanguageLearnProgress track = h.learn.currentLanguageProgress();
    // Groups count from 0 and stages from 1, so index 2 is the "Stage 3" checked on the face.
    // Group 3 is unlocked as well, which leaves the earlier stage picked below within reach.
    track.currentGroupIndex = 2;
    track.highestUnlockedGroup = 3;
    h.learn.setCurrentLanguageProgress(track);
    h.learn.switchLanguage(h.learn.currentLanguage());
    h.fakes.settings->setMode(AppMode::learn);
    auto view = h.make();
    LessonSelector* selector = view->lessonSelector();
    ASSERT_TRUE(selector->isVisible());
    EXPECT_EQ(selector->face()->title()->text(), QStringLiteral("Stage 3"));

    click(selector->face());
    QCoreApplication::processEvents();
    ASSERT_TRUE(selector->isOpen());
    // The open state is also kept as a flag in the settings, where other parts can read it. The
    // end of this test checks that it is cleared again.
    EXPECT_TRUE(h.fakes.settings->isPopoverOpen());
    LessonPickerPanel* panel = selector->panel();
    ASSERT_NE(panel, nullptr);
    // Row 1 is the second stage, since rows count from 0 like the groups. Unlike a pick in the
    // dropdowns, this one leaves the picker open.
    click(panel->stageRow(1));
    EXPECT_EQ(h.learn.currentGroupIndex(), 1);
    EXPECT_TRUE(selector->isOpen());

    // A session starting keeps the picker open; the face fades and ignores clicks.
    h.active = true;
    view->refresh();
    EXPECT_TRUE(selector->face()->isSessionActive());
    EXPECT_TRUE(selector->isOpen());

    // The statistics face takes the selector away, and the flag with it.
    h.fakes.settings->setShowProfile(true);
    QCoreApplication::processEvents();
    settle();
    // The selector is destroyed while its picker is open. If it did not lower the flag on its way
    // out, the settings would go on reporting an open popover that no longer exists.
    EXPECT_EQ(view->lessonSelector(), nullptr);
    EXPECT_FALSE(h.fakes.settings->isPopoverOpen());
}

// ---- time row

// A click aimed at a time button must land on it whether the Smart Drill
// chips have just appeared or gone: the buttons keep their place on screen.
TEST(TimeSelectorStays, DrillChipsComingAndGoingLeaveTheTimeButtonsInPlace)
{
    ToolbarHarness h;
    auto view = h.make();
    // Several passes let one layout change trigger the next before anything is measured. The
    // places are taken in the view's coordinates, so a shift of a row around the buttons shows up
    // too.
    const auto placesNow = [&view] {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        QList<QRect> places;
        for (QWidget* button : view->timeSelector()->buttons())
            places << QRect(button->mapTo(view.get(), QPoint(0, 0)), button->size());
        return places;
    };
    const QList<QRect> before = placesNow();
    // Two empty lists would compare equal, so the test first makes sure there are buttons to
    // watch.
    ASSERT_EQ(before.size(), 4);
    // The queue grows from two letters to five, shrinks to one and then empties, so both the
    // coming and the going of chips are covered.
    for (const QStringList& queue :
         {QStringList{"e", "r"}, QStringList{"e", "r", "t", "y", "u"}, QStringList{"q"}, QStringList{}}) {
        // Adds the queue to a failure message, which would otherwise not say which round it came
        // from.
        SCOPED_TRACE(queue.join(QLatin1Char(',')).toStdString());
        h.drill(queue);
        EXPECT_EQ(view->drillLetters()->isVisible(), !queue.isEmpty());
        // Compared with the places from before the first queue, not the previous round, so small
        // shifts cannot add up unnoticed.
        EXPECT_EQ(placesNow(), before);
        if (!queue.isEmpty()) {
            // The chips stay clear of the buttons.
            const QRect chips(view->drillLetters()->mapTo(view.get(), QPoint(0, 0)), view->drillLetters()->size());
            // Both sides are in the view's coordinates, and the buttons have just been shown not
            // to have moved, so the old rectangles still hold.
            for (const QRect& button : before)
                EXPECT_FALSE(chips.intersects(button));
        }
    }
}
