/*
 * Checks what the view model does with stored settings when it is built and when it reloads for
 * another profile. Each case prepares a store, constructs the model over it and compares both the
 * model's values and what was written back. A profile marked as set up has its values checked and,
 * where needed, replaced; one with no settings gets first-launch defaults from the system locale
 * or the detected keyboard. Fakes stand in for the custom texts and the keyboard detector, and a
 * recording sink shows that restoring is not reported as a change of settings. Restoring happens
 * in the constructor, so stores and fakes must be filled before it.
 */
#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextIndex.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QHash>
#include <functional>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

class FakeTexts : public CustomTextIndex {
public:
    void loadIfNeeded() override { ++loads; }
    // An unknown id gives no value rather than a count of 0, which is how a deleted text looks to
    // the model.
    std::optional<qint64> entryWordCount(const QString& id) const override
    {
        const auto it = words.constFind(id);
        return it == words.constEnd() ? std::nullopt : std::optional<qint64>(*it);
    }
    QHash<QString, qint64> words;
    int loads = 0;
};

// Both answers start empty, meaning nothing was detected; a test sets the ones it needs before
// building the model.
class FakeKeyboard : public SystemKeyboardDetector {
public:
    std::optional<PhysicalLayout> detectPhysicalLayout() const override { return physical; }
    std::optional<InputSourceLayout> detectSystemKeyboardLayout() const override { return source; }
    std::optional<PhysicalLayout> physical;
    std::optional<InputSourceLayout> source;
};

const SystemLocale::Values kRestoreEnglishUS{{QStringLiteral("en-US")}, QStringLiteral("US")};
// None of the stores starts with an active profile id, so the model works on the "default" profile
// and its keys carry this prefix.
const QString kScoped = QStringLiteral("profile.default.");

// Counts the "setting" events in the "nav" category; each comparison adds 1 or 0.
int settingEventCount(const RecordingDiagnosticSink& sink)
{
    int n = 0;
    for (const auto& event : sink.events(QStringLiteral("nav")))
        n += event.code == QLatin1String("setting");
    return n;
}

}  // namespace

TEST(SettingsRestore, StoredValuesAreReadCheckedAndWrittenBack)
{
    ScopedSystemLocale system(kRestoreEnglishUS);
    struct Case {
        const char* name;
        QVariantMap stored;  // names under "profile.default."
        std::function<void(const AppViewModel&, UserDefaults&)> check;
    };
    // An absent key becomes an invalid QVariant, which equals none of the expected values, so a
    // missing write-back fails the check.
    const auto scoped = [](UserDefaults& store, const char* name) {
        return store.object(kScoped + QLatin1String(name)).value_or(QVariant());
    };
    const Case cases[] = {
        {"mode is exact",
         {{"mode", "Learn"}},
         [&](const AppViewModel& m, UserDefaults& s) {
             // The stored text must match exactly: "Learn" is not "learn", so the mode falls back
             // to practice and the store is corrected too.
             EXPECT_EQ(m.mode(), AppMode::practice);
             EXPECT_EQ(scoped(s, "mode"), QVariant("practice"));
         }},
        {"speed unit is exact",
         {{"speedUnit", "cpm"}},
         [&](const AppViewModel& m, UserDefaults& s) {
             EXPECT_EQ(m.speedUnit(), SpeedUnit::wpm);
             EXPECT_EQ(scoped(s, "speedUnit"), QVariant("WPM"));
         }},
        {"unknown language",
         {{"language", "xx"}},
         [&](const AppViewModel& m, UserDefaults& s) {
             EXPECT_EQ(m.language(), Language::en);
             EXPECT_EQ(scoped(s, "language"), QVariant("en"));
         }},
        {"iso and learn",
         {{"physicalLayout", "iso"}, {"mode", "learn"}, {"selectedFont", "Victor Mono"}},
         [&](const AppViewModel& m, UserDefaults&) {
             EXPECT_EQ(m.physicalLayout(), PhysicalLayout::iso);
             EXPECT_EQ(m.mode(), AppMode::learn);
             EXPECT_EQ(m.selectedFont(), TypingFont::victorMono);
         }},
        {"absent flags",
         {},
         [&](const AppViewModel& m, UserDefaults& s) {
             // With nothing stored, these four flags start on and the two below start off, and the
             // defaults are written to the store.
             EXPECT_TRUE(m.showKeyboard() && m.showKeyboardHints() && m.showFingerHints() && m.smartDrillEnabled());
             EXPECT_FALSE(m.wordEmphasis() || m.punctuationEnabled());
             EXPECT_EQ(scoped(s, "smartDrillEnabled"), QVariant(true));
         }},
        {"stored false flags",
         {{"showKeyboard", false}, {"smartDrillEnabled", false}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_FALSE(m.showKeyboard() || m.smartDrillEnabled()); }},
        {"font step clamped",
         {{"fontStep", 9}},
         [&](const AppViewModel& m, UserDefaults& s) {
             // A step of 9 is not discarded but brought down to the upper limit of 5.
             EXPECT_EQ(m.fontStep(), 5);
             EXPECT_EQ(scoped(s, "fontStep"), QVariant(qint64(5)));
         }},
        {"legacy size 31",
         {{"fontSize", 31.0}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.fontStep(), 3); }},
        {"legacy size 30",
         {{"fontSize", 30.0}},
         [&](const AppViewModel& m, UserDefaults& s) {
             // The old size is turned into a step, with a border between 30 and 31: 30 gives step
             // 2 and 31 gives step 3. A size of 0 gives step 3 as well, not the lowest step.
             EXPECT_EQ(m.fontStep(), 2);
             EXPECT_EQ(scoped(s, "fontSize"), QVariant(30.0));  // read, never written
         }},
        {"legacy size 0",
         {{"fontSize", 0.0}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.fontStep(), 3); }},
        {"deleted custom text",
         {{"language", "de"}, {"selectedWordSetId", "custom_gone"}},
         [&](const AppViewModel& m, UserDefaults& s) {
             // The replacement is the word set of the restored language, "de", so the language has
             // to be known before the word set is checked.
             EXPECT_EQ(m.selectedWordSetId(), QStringLiteral("de_200"));
             EXPECT_EQ(scoped(s, "selectedWordSetId"), QVariant("de_200"));
         }},
        {"49-word custom text",
         {{"selectedWordSetId", "custom_49"}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.selectedWordSetId(), QStringLiteral("en_200")); }},
        {"50-word custom text",
         {{"selectedWordSetId", "custom_50"}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.selectedWordSetId(), QStringLiteral("custom_50")); }},
        {"untimed custom text",
         {{"selectedWordSetId", "custom_50"}, {"selectedDuration", 0}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.selectedDuration(), 0); }},
        {"untimed word set",
         {{"selectedWordSetId", "en_200"}, {"selectedDuration", 0}},
         [&](const AppViewModel& m, UserDefaults& s) {
             // A duration of 0 means untimed and holds only with a custom text. The check uses the
             // word set after its own replacement: "custom_49" becomes "en_200", and its stored 0
             // then becomes 60.
             EXPECT_EQ(m.selectedDuration(), 60);
             EXPECT_EQ(scoped(s, "selectedDuration"), QVariant(qint64(60)));
         }},
        {"untimed text replaced by a word set",
         {{"selectedWordSetId", "custom_49"}, {"selectedDuration", 0}},
         [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.selectedDuration(), 60); }},
        {"absent duration", {}, [&](const AppViewModel& m, UserDefaults&) { EXPECT_EQ(m.selectedDuration(), 60); }},
        {"stored duration",
         {{"selectedDuration", 15}},
         [&](const AppViewModel& m, UserDefaults& s) {
             EXPECT_EQ(m.selectedDuration(), 15);
             // No last timed duration was stored, so it is taken from the restored 15.
             EXPECT_EQ(scoped(s, "lastTimedDuration"), QVariant(qint64(15)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults store;
        // Marks the profile as already set up. Without it, a case that stores nothing, such as
        // "absent flags", would go through the first launch instead of a plain restore.
        store.setBool(kScoped + QStringLiteral("hasAppliedFirstLaunchDefaults"), true);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            store.set(kScoped + it.key(), it.value());
        FakeTexts texts;
        // These two counts sit on either side of the limit: 49 words are too few and lead to
        // "en_200", while 50 are enough to keep the text.
        texts.words = {{QStringLiteral("custom_49"), 49}, {QStringLiteral("custom_50"), 50}};
        // Created before the model, so that an event raised during construction would be counted.
        RecordingDiagnosticSink sink;
        AppViewModel model(store, {nullptr, &texts});
        c.check(model, store);
        EXPECT_EQ(settingEventCount(sink), 0);
        EXPECT_FALSE(model.isRestoringSettings());
    }
}

TEST(SettingsRestore, FreshInstallStoresEveryOwnedSettingOnce)
{
    ScopedSystemLocale system({{QStringLiteral("de-DE"), QStringLiteral("en-US")}, QStringLiteral("DE")});
    UserDefaults store;
    RecordingDiagnosticSink sink;
    AppViewModel model(store);

    // The 22 names stored for the profile. With the shared one added below, a fresh store must
    // hold exactly 23 keys, so a new setting that the model writes has to be added here.
    const QStringList owned =
        QStringLiteral(
            "mode language physicalLayout selectedLogicalLayoutId selectedWordSetId selectedDuration lastTimedDuration "
            "speedUnit selectedFont fontStep wordEmphasis showKeyboard showKeyboardHints showFingerHints "
            "punctuationEnabled numbersEnabled capitalsEnabled smartDrillEnabled hasSeenLearnOnboarding "
            "hasSeenPracticeOnboarding hasSeenCourseComplete hasAppliedFirstLaunchDefaults")
            .split(QLatin1Char(' '));
    QStringList expected;
    for (const QString& name : owned)
        expected << kScoped + name;
    // This one is shared by all profiles and has no prefix.
    expected << QStringLiteral("hasSeenFirstLaunchOnboarding");
    QStringList keys = store.keys();
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);

    EXPECT_EQ(store.string(kScoped + "language"), QStringLiteral("de"));
    EXPECT_EQ(store.string(kScoped + "speedUnit"), QStringLiteral("CPM"));
    // No keyboard detector is passed in, so the ISO shape and the German layout follow from the
    // system locale.
    EXPECT_EQ(store.string(kScoped + "physicalLayout"), QStringLiteral("iso"));
    EXPECT_EQ(store.string(kScoped + "selectedLogicalLayoutId"), QStringLiteral("qwertz_de"));
    EXPECT_EQ(store.string(kScoped + "selectedWordSetId"), QStringLiteral("de_200"));
    EXPECT_EQ(store.integer(kScoped + "lastTimedDuration"), 60);
    EXPECT_TRUE(store.boolean(kScoped + "hasAppliedFirstLaunchDefaults"));
    EXPECT_EQ(settingEventCount(sink), 0);
    EXPECT_EQ(model.language(), Language::de);
}

TEST(SettingsRestore, InputSourceAndKeyboardDetectionShapeTheFirstLaunch)
{
    ScopedSystemLocale system(kRestoreEnglishUS);
    UserDefaults store;
    FakeKeyboard keyboard;
    keyboard.physical = PhysicalLayout::iso;
    // The language and the layout id of the input source, both at odds with the English system
    // locale above.
    keyboard.source = SystemKeyboardDetector::InputSourceLayout{QStringLiteral("ru"), QStringLiteral("jcuken_win_ru")};
    AppViewModel model(store, {&keyboard, nullptr});
    // The input source wins over the system language, and the word set below follows it.
    EXPECT_EQ(model.language(), Language::ru);
    EXPECT_EQ(model.selectedLogicalLayoutId(), QStringLiteral("jcuken_win_ru"));
    EXPECT_EQ(model.physicalLayout(), PhysicalLayout::iso);
    // The system region is still US, so CPM comes from the detected source and not from the
    // locale.
    EXPECT_EQ(model.speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(model.selectedWordSetId(), QStringLiteral("ru_200"));
}

TEST(SettingsRestore, EarlierVersionSettingsSkipTheFirstLaunchAndMigrate)
{
    ScopedSystemLocale system({{QStringLiteral("de-DE")}, QStringLiteral("DE")});
    UserDefaults store;
    // Both keys lack a profile prefix. Finding them is enough to treat the default profile as one
    // already in use.
    store.setString(QStringLiteral("speedUnit"), QStringLiteral("CPM"));
    store.setString(QStringLiteral("selectedWordSetId"), QStringLiteral("en_1k"));
    AppViewModel model(store);
    EXPECT_EQ(model.speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(model.language(), Language::en);  // the system's German was not applied
    EXPECT_EQ(model.selectedWordSetId(), QStringLiteral("en_1k"));
    // The flag is set although the first-launch defaults were skipped, so a later start does not
    // apply them over the user's settings.
    EXPECT_TRUE(model.hasAppliedFirstLaunchDefaults());
    // The values found under the bare names are now copied to the profile's own keys.
    EXPECT_EQ(store.string(kScoped + "speedUnit"), QStringLiteral("CPM"));
    EXPECT_EQ(store.string(kScoped + "selectedWordSetId"), QStringLiteral("en_1k"));
    EXPECT_EQ(store.string(QStringLiteral("speedUnit")), QStringLiteral("CPM"));  // unscoped left alone

    // Another profile has no fallback and gets its own first launch.
    AppSettings::setActiveProfileId(QStringLiteral("second"), store);
    // Setting the active id alone does not change the model; this call makes it load the new
    // profile.
    model.reloadForActiveProfile();
    EXPECT_EQ(model.language(), Language::de);
    // The same unit as before but from another source: here it comes from the German first launch,
    // not from the unscoped key.
    EXPECT_EQ(model.speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(store.string(QStringLiteral("profile.second.selectedWordSetId")), QStringLiteral("de_200"));
}

TEST(SettingsRestore, ReloadLoadsTheNewProfileIntoTheSameModel)
{
    ScopedSystemLocale system(kRestoreEnglishUS);
    UserDefaults store;
    FakeTexts texts;
    texts.words = {{QStringLiteral("custom_book"), 500}};
    AppViewModel model(store, {nullptr, &texts});
    // The custom text is chosen before the duration, because 0 belongs with a custom text and not
    // with a word set.
    model.setSelectedWordSetId(QStringLiteral("custom_book"));
    model.setSelectedDuration(0);
    // The previews are set here so that the checks after the reload can show them cleared.
    model.setPreviewFont(TypingFont::firaCode);
    model.setPreviewPunctuation(true);

    // The incoming profile's untimed duration belongs to a word set: the
    // word-set step already takes its last timed duration.
    const QString next = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    const QString prefix = QStringLiteral("profile.") + next + QLatin1Char('.');
    // Without this flag the incoming profile would count as new and go through its first launch.
    store.setBool(prefix + "hasAppliedFirstLaunchDefaults", true);
    store.setString(prefix + "selectedWordSetId", QStringLiteral("es_200"));
    store.setInteger(prefix + "selectedDuration", 0);
    store.setInteger(prefix + "lastTimedDuration", 45);
    store.setString(prefix + "mode", QStringLiteral("learn"));
    AppSettings::setActiveProfileId(next, store);

    // Created after the setters above, so it sees only what the reload itself reports.
    RecordingDiagnosticSink sink;
    int modeChanges = 0;
    QObject::connect(&model, &AppViewModel::modeChanged, [&] { ++modeChanges; });
    model.reloadForActiveProfile();
    // The last timed duration, 45, is used ahead of the general fallback of 60.
    EXPECT_EQ(model.selectedDuration(), 45);
    EXPECT_EQ(store.integer(prefix + "selectedDuration"), 45);
    EXPECT_EQ(model.mode(), AppMode::learn);
    // One signal for the step from practice to learn: the reload does not pass through a default
    // value that listeners would see.
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(model.previewFont(), std::nullopt);
    EXPECT_FALSE(model.hasActivePreview());
    EXPECT_EQ(settingEventCount(sink), 0);
    EXPECT_FALSE(model.isRestoringSettings());
    // The outgoing profile keeps what it had.
    EXPECT_EQ(store.integer(kScoped + "selectedDuration"), 0);
}
