// The state rows of the diagnostics report: the profile and its settings,
// the learn track and what the layout types. Stored values only, never
// previews; nothing the user typed.
#include "engine/SessionCoordinator.h"

#include "engine/KeyEventService.h"
#include "engine/TypingFontSize.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/PhysicalLayout.h"
#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"

#include <algorithm>
#include <cstdio>

namespace tavlo {
namespace {

// Limits the Symbols row alone; the Typeable chars row counts the whole map.
constexpr qsizetype kMaxListedSymbols = 50;

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// A text setting as stored, "(default)" when none is, or none the app could
// have written.
QString storedOrDefault(const TextSetting& setting, UserDefaults& defaults)
{
    // Nothing is filled in for an absent value, so the report tells a default that was stored from
    // one that merely applies.
    return Setting::stored(setting, defaults).value_or(QStringLiteral("(default)"));
}

// printf's own rounding of the exact binary value, whatever the locale of
// the process (the app never changes LC_NUMERIC from "C").
template <typename... Args>
QString cFormat(const char* format, Args... args)
{
    // Longer output is cut to 127 characters and the terminator. The arguments pass through C
    // varargs, so their types must match the format exactly; that is why the stage's wpm is cast
    // to long long for %lld.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return QString::fromLatin1(buffer);
}

// Goes by Unicode category: '+' is a math symbol and '-' a dash, so both count, while letters,
// digits, marks and spaces do not.
bool isSymbol(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// The typeable punctuation and symbols in code point order, the first 50.
QString listedSymbols(const CharacterResolver& resolver)
{
    QList<char32_t> symbols;
    for (auto it = resolver.reverseMap().cbegin(); it != resolver.reverseMap().cend(); ++it) {
        const QList<uint> codePoints = it.key().toUcs4();
        // Keys of several code points, such as a letter with a combining mark, are left out. The
        // size is taken after conversion to UCS-4, so a character stored as a surrogate pair still
        // counts as one.
        if (codePoints.size() == 1 && isSymbol(codePoints.first()))
            symbols.append(codePoints.first());
    }
    // Sorted before the cut, so the symbols kept are those with the lowest code points, whatever
    // order the map yields.
    std::sort(symbols.begin(), symbols.end());
    // The smaller of the two sizes is needed because resize() would pad a short list with null
    // characters: 12 symbols stay 12, 70 become 50.
    symbols.resize(std::min(symbols.size(), kMaxListedSymbols));
    QString joined;
    for (const char32_t c : symbols)
        joined += QString::fromUcs4(&c, 1);
    return joined;
}

}  // namespace

// Starts from the basic snapshot and fills three groups of rows: settings, learn track and layout.
// It changes nothing in the coordinator. The provider installed at set-up calls it while the
// coordinator exists.
DiagnosticSnapshot SessionCoordinator::diagnosticSnapshot(const DiagnosticSnapshot::HeaderSources& sources) const
{
    // The header and the Version and Build rows ("?" when missing).
    DiagnosticSnapshot snapshot = DiagnosticSnapshot::basic(sources);
    const AppViewModel& app = *appViewModel_;
    UserDefaults& defaults = *defaults_;
    const QString physical = PhysicalLayouts::rawValue(app.physicalLayout());

    // Profile, Theme and the four sound rows are read from the stored defaults, the others from
    // the view model. Punctuation and Smart Drill show the plain settings, whereas the practice
    // generator uses their effective values, so a session's text may differ from what these rows
    // suggest.
    snapshot.profileAndSettings = DiagnosticSnapshot::Rows{
        {QStringLiteral("Profile"), AppSettings::activeProfileId(defaults)},
        {QStringLiteral("Mode"),
         app.mode() == AppMode::practice ? QStringLiteral("practice") : QStringLiteral("learn")},
        {QStringLiteral("Language"), app.language().rawValue()},
        {QStringLiteral("Layout"), app.selectedLogicalLayoutId()},
        {QStringLiteral("Keyboard type"), physical},
        {QStringLiteral("Duration"), QString::number(app.selectedDuration()) + QLatin1Char('s')},
        {QStringLiteral("Word Set"), app.selectedWordSetId()},
        {QStringLiteral("Punctuation"), onOff(app.punctuationEnabled())},
        {QStringLiteral("Numbers"), onOff(app.numbersEnabled())},
        {QStringLiteral("Capitals"), onOff(app.capitalsEnabled())},
        {QStringLiteral("Smart Drill"), onOff(app.smartDrillEnabled())},
        {QStringLiteral("Keyboard"), app.showKeyboard() ? QStringLiteral("shown") : QStringLiteral("hidden")},
        {QStringLiteral("Keyboard hints"), onOff(app.showKeyboardHints())},
        {QStringLiteral("Finger hints"), onOff(app.showFingerHints())},
        // The fixed names, whatever the interface language.
        {QStringLiteral("Font"), app.selectedFont().rawValue()},
        {QStringLiteral("Font size"), QString::number(typingarea::fontSize(app.fontStep(), app.maxFontSize()))},
        {QStringLiteral("Speed unit"),
         app.speedUnit() == SpeedUnit::cpm ? QStringLiteral("CPM") : QStringLiteral("WPM")},
        {QStringLiteral("Theme"), storedOrDefault(Setting::selectedTheme, defaults)},
        {QStringLiteral("Sound"), onOff(Setting::value(Setting::soundEnabled, defaults))},
        {QStringLiteral("Sound pack"), storedOrDefault(Setting::soundPackId, defaults)},
        {QStringLiteral("Sound volume"), cFormat("%.2f", Setting::value(Setting::soundVolume, defaults))},
        {QStringLiteral("Tick sound"), storedOrDefault(Setting::timerTickSoundId, defaults)},
    };

    const LearnEngine& learn = *learnEngine_;
    const LanguageLearnProgress track = learn.currentLanguageProgress();
    // The best figures are keyed by this phase id, not by the group index itself.
    const QString phase = Curriculum::phaseId(track.currentGroupIndex);
    // Track names the learn engine's own language and layout, so a difference from the app's
    // Language and Layout rows would be visible. Graduated is "no" both without a graduation
    // record and with an uncompleted one. A stage without bests falls back to zeros and reads
    // "stars 0.0 / wpm 0 / acc 0.0%".
    snapshot.learnTrack = DiagnosticSnapshot::Rows{
        {QStringLiteral("Track"), learn.currentLanguage() + QLatin1Char('|') + learn.currentLayoutId()},
        {QStringLiteral("Current Stage"), QString::number(track.currentGroupIndex)},
        {QStringLiteral("Highest Unlocked"), QString::number(track.highestUnlockedGroup)},
        {QStringLiteral("Graduated"),
         track.graduation && track.graduation->completed ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("Stage PB"),
         cFormat("stars %.1f / wpm %lld / acc %.1f%%", track.bestStars.value(phase, 0.0),
                 static_cast<long long>(track.bestWpm.value(phase, 0)), track.bestAccuracy.value(phase, 0.0))},
    };

    // These two rows are present even when no character resolver is.
    DiagnosticSnapshot::Rows layout{{QStringLiteral("Layout"), app.selectedLogicalLayoutId()},
                                    {QStringLiteral("Physical"), physical}};
    // Without a resolver the two rows below are left out, so a missing resolver is not mistaken
    // for a layout that types nothing.
    if (const std::shared_ptr<const CharacterResolver>& resolver = keyEventService_->characterResolver()) {
        // Counts every key of the map, letters and multi-code-point entries included, so it is
        // normally larger than the number of symbols listed next.
        layout.append({QStringLiteral("Typeable chars"), QString::number(resolver->reverseMap().size())});
        layout.append({QStringLiteral("Symbols"), listedSymbols(*resolver)});
    }
    snapshot.layout = layout;
    return snapshot;
}

}  // namespace tavlo
