/*
 * Drives an AppViewModel over a UserDefaults and watches what a setter leaves behind: the value
 * stored under "profile.default.", the change signal counted by Spy, and the "setting" event read
 * back through settingEvents(). These three do not move together, and the tests pin down where
 * they part: an equal assignment still writes and records, a preview leaves the stored choice
 * alone, some flags record nothing. The system locale is pinned before the model is built, so the
 * values it starts with do not depend on the machine. Speed unit labels and the per-window
 * FocusedValues are checked at the end.
 */
#include "appmodel/AppViewModel.h"
#include "appmodel/FocusedValues.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "settings/LocalizationManager.h"

#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

namespace {

// Counts the emissions of one signal.
struct Spy {
    // The connection lives as long as the model while the lambda holds this Spy's address, so a
    // Spy must stay where it was built and the model must not emit the signal once the Spy is
    // gone.
    template <typename Signal>
    Spy(AppViewModel* model, Signal signal)
    {
        QObject::connect(model, signal, model, [this] { ++n; });
    }
    int n = 0;
};

// Flattens the "nav" events with code "setting" to "key=value", in the order the sink returns
// them. Other codes in that category are skipped, so a test can compare the whole list exactly.
QStringList settingEvents(const RecordingDiagnosticSink& sink)
{
    QStringList out;
    for (const auto& event : sink.events(QStringLiteral("nav"))) {
        if (event.code == QLatin1String("setting"))
            out << event.fields.value(QStringLiteral("key")) + QLatin1Char('=')
                       + event.fields.value(QStringLiteral("value"));
    }
    return out;
}

// Language tags first, then the region.
const SystemLocale::Values kEnglishUS{{QStringLiteral("en-US")}, QStringLiteral("US")};

}  // namespace

// Setting true at the start raises no signal because the model already holds true; that same call
// must still reach the store and the diagnostics.
TEST(AppViewModel, EqualAssignmentWritesAndRecordsWithoutAnnouncing)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    RecordingDiagnosticSink sink;
    Spy shown(&model, &AppViewModel::showKeyboardChanged);

    // With the key gone, finding true under it afterwards proves that the equal assignment wrote
    // it; without the removal an older value could pass for the write.
    store.remove(QStringLiteral("profile.default.showKeyboard"));
    model.setShowKeyboard(true);
    EXPECT_EQ(shown.n, 0);
    EXPECT_EQ(store.object(QStringLiteral("profile.default.showKeyboard")), QVariant(true));
    model.setShowKeyboard(false);
    EXPECT_EQ(shown.n, 1);
    model.toggleKeyboard();
    EXPECT_EQ(shown.n, 2);
    EXPECT_TRUE(model.showKeyboard());
    // Three events stand against two signals: the first "shown" comes from the assignment that
    // changed nothing.
    EXPECT_EQ(settingEvents(sink), (QStringList{"showKeyboard=shown", "showKeyboard=hidden", "showKeyboard=shown"}));
}

// The rows share one model and run in order, so each starts from what the earlier ones left. By
// the time the word set changes to de_1k the duration is already 45, not 0, and so no duration
// event joins that row's own.
TEST(AppViewModel, EachSettingStoresItsValueAndRecordsItsEvent)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    RecordingDiagnosticSink sink;
    struct Case {
        std::function<void()> assign;
        const char* storedKey;
        QVariant stored;
        const char* event;  // none for the flags that record nothing
    };
    // The stored key and the recorded key can differ: setPhysicalLayout() writes physicalLayout
    // but records keyboardType. The values can differ too: for font step 7 the store holds 5 while
    // the event keeps the 7 that was asked for.
    const Case cases[] = {
        {[&] { model.setMode(AppMode::learn); }, "mode", "learn", "mode=learn"},
        {[&] { model.setLanguage(Language::de); }, "language", "de", "language=de"},
        {[&] { model.setPhysicalLayout(PhysicalLayout::iso); }, "physicalLayout", "iso", "keyboardType=iso"},
        {[&] { model.setSelectedLogicalLayoutId("qwertz_de"); }, "selectedLogicalLayoutId", "qwertz_de",
         "layout=qwertz_de"},
        {[&] { model.setShowKeyboardHints(false); }, "showKeyboardHints", false, "keyboardHints=off"},
        {[&] { model.setShowFingerHints(true); }, "showFingerHints", true, "fingerHints=on"},
        {[&] { model.setSelectedFont(TypingFont::firaCode); }, "selectedFont", "Fira Code", "font=Fira Code"},
        {[&] { model.setWordEmphasis(true); }, "wordEmphasis", true, "wordEmphasis=on"},
        // Past the scale: written as its end, which is how it reads back.
        {[&] { model.setFontStep(7); }, "fontStep", 5, "fontStep=7"},
        {[&] { model.setSelectedDuration(45); }, "selectedDuration", 45, "duration=45"},
        {[&] { model.setSpeedUnit(SpeedUnit::cpm); }, "speedUnit", "CPM", "speedUnit=CPM"},
        {[&] { model.setSelectedWordSetId("de_1k"); }, "selectedWordSetId", "de_1k", "wordSet=de_1k"},
        {[&] { model.setPunctuationEnabled(true); }, "punctuationEnabled", true, "punctuation=on"},
        {[&] { model.setNumbersEnabled(true); }, "numbersEnabled", true, "numbers=on"},
        {[&] { model.setCapitalsEnabled(false); }, "capitalsEnabled", false, "capitals=off"},
        {[&] { model.setSmartDrillEnabled(false); }, "smartDrillEnabled", false, "smartDrill=off"},
        {[&] { model.setHasSeenLearnOnboarding(true); }, "hasSeenLearnOnboarding", true, nullptr},
        {[&] { model.setHasSeenPracticeOnboarding(true); }, "hasSeenPracticeOnboarding", true, nullptr},
        {[&] { model.setHasSeenCourseComplete(true); }, "hasSeenCourseComplete", true, nullptr},
        {[&] { model.setHasAppliedFirstLaunchDefaults(true); }, "hasAppliedFirstLaunchDefaults", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedKey);
        // Drops the previous row's events, so the comparison below sees this row's alone.
        sink.clear();
        c.assign();
        const auto stored = store.object(QStringLiteral("profile.default.") + QLatin1String(c.storedKey));
        // A missing value has to end the test here, because the next line dereferences it.
        ASSERT_TRUE(stored);
        // Both sides are compared as text, so false matches "false" and 45 matches "45"; the
        // stored type itself is not checked.
        EXPECT_EQ(stored->toString(), c.stored.toString());
        EXPECT_EQ(settingEvents(sink), c.event ? QStringList{c.event} : QStringList());
    }
    // No row names this key: the 45 row wrote it beside selectedDuration.
    EXPECT_EQ(store.integer(QStringLiteral("profile.default.lastTimedDuration")), 45);

    sink.clear();
    // Unlike the flags in the table, this one is stored without the profile prefix, so it holds
    // for the whole installation and not for one profile.
    model.setHasSeenFirstLaunchOnboarding(true);
    EXPECT_TRUE(store.boolean(QStringLiteral("hasSeenFirstLaunchOnboarding")));
    EXPECT_FALSE(store.contains(QStringLiteral("profile.default.hasSeenFirstLaunchOnboarding")));
    EXPECT_EQ(settingEvents(sink), QStringList());
}

// A duration of 0 means untimed. Moving from a custom text to a built-in word set replaces the 0
// with the last duration above it: 30, then 0, then en_200 gives 30 again.
TEST(AppViewModel, LeavingAnUntimedCustomTextReturnsToTheLastTimedDuration)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    model.setSelectedWordSetId(QStringLiteral("custom_abc"));
    model.setSelectedDuration(30);
    model.setSelectedDuration(0);
    EXPECT_EQ(store.integer(QStringLiteral("profile.default.lastTimedDuration")), 30);  // 0 leaves it

    // Created only now, so the events of the set-up above are not in it.
    RecordingDiagnosticSink sink;
    model.setSelectedWordSetId(QStringLiteral("en_200"));
    EXPECT_EQ(model.selectedDuration(), 30);
    EXPECT_EQ(store.integer(QStringLiteral("profile.default.selectedDuration")), 30);
    // The duration is put back before the word set is recorded, and it is recorded like a choice
    // of the user's.
    EXPECT_EQ(settingEvents(sink), (QStringList{"duration=30", "wordSet=en_200"}));

    model.setSelectedWordSetId(QStringLiteral("custom_abc"));
    model.setSelectedDuration(0);
    // With no remembered duration to return to, the model falls back to 60.
    store.remove(QStringLiteral("profile.default.lastTimedDuration"));
    model.setSelectedWordSetId(QStringLiteral("en_200"));
    EXPECT_EQ(model.selectedDuration(), 60);
    // A custom text keeps the untimed duration.
    model.setSelectedWordSetId(QStringLiteral("custom_abc"));
    model.setSelectedDuration(0);
    model.setSelectedWordSetId(QStringLiteral("custom_def"));
    EXPECT_EQ(model.selectedDuration(), 0);
}

// These two fields announce a change only when the new value compares unequal.
TEST(AppViewModel, ComparisonRulesOfUnstoredFields)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    Spy size(&model, &AppViewModel::maxFontSizeChanged);
    Spy years(&model, &AppViewModel::availableCalendarYearsChanged);
    // 28 is the value the model starts with, hence no signal.
    model.setMaxFontSize(28);
    EXPECT_EQ(size.n, 0);
    // The first call goes from 28 to NaN, the second from NaN to NaN. NaN compares unequal even to
    // itself, so both announce.
    model.setMaxFontSize(std::numeric_limits<double>::quiet_NaN());
    model.setMaxFontSize(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(size.n, 2);  // a NaN on either side is a change
    // Of the four lists the second equals the first and stays silent; the third differs in one
    // year and the fourth in length, which makes three signals.
    model.setAvailableCalendarYears({2025, 2026});
    model.setAvailableCalendarYears({2025, 2026});
    model.setAvailableCalendarYears({2025, 2027});
    model.setAvailableCalendarYears({2025});
    EXPECT_EQ(years.n, 3);
    // The filter matches any part of a key, so a copy under a profile prefix would be found as
    // well.
    EXPECT_TRUE(store.keys().filter(QStringLiteral("maxFontSize")).isEmpty());
}

// An effective value is the preview while one is set, and the selected value otherwise.
TEST(AppViewModel, PreviewsOverrideUntilCleared)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    model.setSelectedWordSetId(QStringLiteral("custom_essay"));
    model.setPreviewWordSetId(QStringLiteral("en_1k"));
    EXPECT_EQ(model.effectiveWordSetId(), QStringLiteral("en_1k"));
    // A real choice made during a preview still goes to the store, which then holds en_200 while
    // effectiveWordSetId() keeps answering the preview.
    model.setSelectedWordSetId(QStringLiteral("en_200"));
    model.setPreviewWordSetId(QStringLiteral("custom_essay"));
    EXPECT_EQ(model.effectiveWordSetId(), QStringLiteral("custom_essay"));
    EXPECT_EQ(store.string(QStringLiteral("profile.default.selectedWordSetId")), QStringLiteral("en_200"));
    // Resetting this preview by hand is why "wordSet" is absent from the list of cleared previews
    // below.
    model.setPreviewWordSetId(std::nullopt);

    // The font and word emphasis previews do not count for hasActivePreview(). The emphasis
    // preview does change its effective value, whereas effectiveFont() still answers systemMono.
    model.setPreviewFont(TypingFont::openDyslexic);
    model.setPreviewWordEmphasis(true);
    EXPECT_FALSE(model.hasActivePreview());
    EXPECT_TRUE(model.effectiveWordEmphasis());
    EXPECT_EQ(model.effectiveFont(), TypingFont::systemMono);
    model.setPreviewSmartDrill(false);
    model.setPreviewPunctuation(true);
    EXPECT_TRUE(model.hasActivePreview());
    EXPECT_FALSE(model.effectiveSmartDrillEnabled());
    EXPECT_TRUE(model.effectivePunctuationEnabled());

    QStringList cleared;
    QObject::connect(&model, &AppViewModel::previewWordSetIdChanged, [&] { cleared << "wordSet"; });
    QObject::connect(&model, &AppViewModel::previewPunctuationChanged, [&] { cleared << "punctuation"; });
    QObject::connect(&model, &AppViewModel::previewSmartDrillChanged, [&] { cleared << "smartDrill"; });
    QObject::connect(&model, &AppViewModel::previewWordEmphasisChanged, [&] { cleared << "wordEmphasis"; });
    // Signals come only from the previews that were set, in this fixed order, and the font preview
    // survives the call.
    model.clearPreviews();
    EXPECT_EQ(cleared, (QStringList{"punctuation", "smartDrill", "wordEmphasis"}));
    EXPECT_FALSE(model.hasActivePreview());
    EXPECT_EQ(model.previewFont(), TypingFont::openDyslexic);
    EXPECT_TRUE(model.effectiveSmartDrillEnabled());
}

TEST(AppViewModel, SessionFlagsFollowTheSessionCycle)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    Spy results(&model, &AppViewModel::showResultsChanged);
    // The results are already hidden in a new model, so hiding them again raises no signal.
    model.beginSession();
    EXPECT_TRUE(model.isSessionActive());
    EXPECT_EQ(results.n, 0);
    // The results go up here, stay up through the plain endSession(), and come down with the next
    // beginSession(): two changes in all.
    model.endSessionAndShowResults();
    model.endSession();
    EXPECT_FALSE(model.isSessionActive());
    EXPECT_TRUE(model.showResults());
    model.beginSession();
    EXPECT_FALSE(model.showResults());
    EXPECT_EQ(results.n, 2);
}

TEST(AppViewModel, SpeedUnitRawValuesAndLabels)
{
    EXPECT_EQ(SpeedUnits::fromRawValue(QStringLiteral("CPM")), SpeedUnit::cpm);
    EXPECT_EQ(SpeedUnits::fromRawValue(QStringLiteral("WPM")), SpeedUnit::wpm);
    // Raw values are matched with their case, so the lower-case spelling is unknown.
    EXPECT_EQ(SpeedUnits::fromRawValue(QStringLiteral("cpm")), std::nullopt);
    EXPECT_EQ(SpeedUnits::spelledLabel(SpeedUnit::cpm), QStringLiteral("characters per minute"));

    ScopedSystemLocale system(kEnglishUS);
    UserDefaults defaults;
    LocalizationManager localization(defaults);
    // label() takes no language argument; it follows the app language set through the
    // LocalizationManager.
    localization.setAppLanguage(QStringLiteral("ru"));
    EXPECT_EQ(SpeedUnits::label(SpeedUnit::wpm), QStringLiteral("сл/мин"));
}

TEST(AppViewModel, FocusedValuesBelongToTheirWindow)
{
    ScopedSystemLocale system(kEnglishUS);
    UserDefaults store;
    AppViewModel model(store);
    // Allocated by hand so that the test can end the window's life before its own scope does.
    auto* window = new QWindow;
    QObject coordinator;
    FocusedValues values;
    values.appViewModel = &model;
    values.sessionCoordinatorObject = &coordinator;
    FocusedValues::publish(window, values);
    EXPECT_EQ(FocusedValues::of(window).appViewModel, &model);
    EXPECT_EQ(FocusedValues::of(window).sessionCoordinatorObject, &coordinator);
    EXPECT_EQ(FocusedValues::of(window).sessionCoordinator<QObject>(), &coordinator);
    EXPECT_EQ(FocusedValues::of(nullptr).appViewModel, nullptr);
    // The published entry goes with its window: the same address then finds nothing, and of()
    // answers empty values, as it does for null.
    delete window;
    EXPECT_EQ(FocusedValues::of(window).appViewModel, nullptr);
}
