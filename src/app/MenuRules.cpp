/*
 * Turns the model's view settings into menu states and carries menu choices back to the model.
 * Nothing is kept between calls: viewMenu reads the model into a fresh ViewMenuState, and the
 * actions write through the model's setters, so a change reaches the menu only when viewMenu runs
 * again. The word emphasis check and its toggle share wordEmphasisShown, so both follow one rule.
 */
#include "app/MenuRules.h"
#include "model/ProfileId.h"

#include "appmodel/AppViewModel.h"
#include "engine/SessionCoordinator.h"
#include "settings/LocalizedText.h"
#include "settings/MenuTitleTable.h"

#include <algorithm>

namespace tavlo {
namespace {

using MenuRules::tableTitle;

MenuItemState toggleItem(bool shown, const char* hideKey, const char* showKey, bool enabled)
{
    return {tableTitle(shown ? hideKey : showKey), enabled, false};
}

}  // namespace

namespace MenuRules {

// From the menu localizer's own table, so the two agree.
QString tableTitle(const char* key)
{
    // A key the table lacks comes back as the title itself, so a missing entry shows as its raw
    // key instead of an empty item.
    return MenuTitleTable::localizedTitle(QString::fromLatin1(key)).value_or(QString::fromLatin1(key));
}

bool wordEmphasisShown(const AppViewModel& model)
{
    // The font overrides the model here without writing to it: with OpenDyslexic selected the
    // result is false whatever effectiveWordEmphasis() returns.
    return model.effectiveWordEmphasis() && model.selectedFont() != TypingFont::openDyslexic;
}

ViewMenuState viewMenu(const AppViewModel* model)
{
    const bool has = model != nullptr;
    ViewMenuState s;
    // Statistics can be hidden whenever they are showing, but shown only once the model has
    // sessions; hidden and without sessions, the item is disabled under its show title.
    s.statistics = toggleItem(has && model->showProfile(), "menu.view.hideStatistics", "menu.view.showStatistics",
                              has && (model->showProfile() || model->hasAnySessions()));
    s.keyboard = toggleItem(has && model->showKeyboard(), "menu.view.hideKeyboard", "menu.view.showKeyboard", has);
    s.keyColorHints = toggleItem(has && model->showKeyboardHints(), "menu.view.hideKeyColorHints",
                                 "menu.view.showKeyColorHints", has);
    s.handOverlay =
        toggleItem(has && model->showFingerHints(), "menu.view.hideHandOverlay", "menu.view.showHandOverlay", has);
    s.speedUnit = {tableTitle("menu.view.speedUnit"), has, false};
    // Both units are enabled even without a model; the speedUnit item above them is the one that
    // gets disabled.
    s.speedUnits = {
        {SpeedUnit::wpm, {tableTitle("menu.view.speedUnit.wpm"), true, has && model->speedUnit() == SpeedUnit::wpm}},
        {SpeedUnit::cpm, {tableTitle("menu.view.speedUnit.cpm"), true, has && model->speedUnit() == SpeedUnit::cpm}},
    };
    s.changeTheme = {tableTitle("menu.view.changeTheme"), true, false};
    s.resetWindowSize = {tableTitle("menu.view.resetWindowSize"), true, false};
    s.font = {tableTitle("menu.text.font"), has, false};
    // The choices depend on the model's language, so without a model the list stays empty.
    if (has) {
        for (const TypingFont font : TypingFont::availableFonts(model->language()))
            s.fonts.append({font, {font.displayName(), true, model->selectedFont() == font}});
    }
    // With OpenDyslexic the item is both disabled and unchecked. The test of has must come first,
    // as it keeps a null model from being dereferenced.
    s.wordEmphasis = {localizedText(QStringLiteral("menu.text.wordEmphasis"), QStringLiteral("Word Emphasis")),
                      has && model->selectedFont() != TypingFont::openDyslexic, has && wordEmphasisShown(*model)};
    // Steps run from 0 to kMaxFontStep: at 5 only decreasing is enabled, at 0 only increasing, in
    // line with the clamps in the two actions below.
    s.increaseFontSize = {tableTitle("menu.text.increaseFontSize"), has && model->fontStep() < kMaxFontStep, false};
    s.decreaseFontSize = {tableTitle("menu.text.decreaseFontSize"), has && model->fontStep() > 0, false};
    return s;
}

std::vector<Profile> deletableProfiles(const std::vector<Profile>& profiles, const QString& activeId)
{
    std::vector<Profile> out;
    std::copy_if(profiles.begin(), profiles.end(), std::back_inserter(out),
                 [&](const Profile& p) { return p.id != kDefaultProfileId && p.id != activeId; });
    return out;
}

LibraryRequest libraryRequest(const AppViewModel* model)
{
    if (!model)
        return {};
    LibraryRequest request;
    const QString selected = model->selectedWordSetId();
    // Another kind of selection leaves textId unset, while the language is still passed on.
    if (selected.startsWith(QLatin1String("custom_")))
        request.textId = selected;
    request.languageCode = model->language().rawValue();
    return request;
}

void toggleStatistics(AppViewModel* model)
{
    if (model)
        model->setShowProfile(!model->showProfile());
}

void toggleKeyboard(AppViewModel* model)
{
    if (model)
        model->setShowKeyboard(!model->showKeyboard());
}

void toggleKeyColorHints(AppViewModel* model)
{
    if (model)
        model->setShowKeyboardHints(!model->showKeyboardHints());
}

void toggleHandOverlay(AppViewModel* model)
{
    if (model)
        model->setShowFingerHints(!model->showFingerHints());
}

void chooseSpeedUnit(AppViewModel* model, SpeedUnit unit)
{
    if (model && model->speedUnit() != unit)
        model->setSpeedUnit(unit);
}

void chooseFont(AppViewModel* model, TypingFont font)
{
    if (model && model->selectedFont() != font)
        model->setSelectedFont(font);
}

void toggleWordEmphasis(AppViewModel* model)
{
    // Under OpenDyslexic the shown value is false, so without the font test each call would write
    // true to the model.
    if (model && model->selectedFont() != TypingFont::openDyslexic)
        model->setWordEmphasis(!wordEmphasisShown(*model));
}

void increaseFontSize(AppViewModel* model)
{
    // The explicit qint64 gives std::min one type for both arguments, as kMaxFontStep is an int.
    // At step 5 the sum 6 is cut back to 5.
    if (model)
        model->setFontStep(std::min<qint64>(model->fontStep() + 1, kMaxFontStep));
}

void decreaseFontSize(AppViewModel* model)
{
    if (model)
        model->setFontStep(std::max<qint64>(model->fontStep() - 1, 0));
}

namespace {

// The first step of both intros. The screens are closed only when open, since the setters record
// even an equal value.
void leaveScreens(AppViewModel& model)
{
    model.setHasSeenFirstLaunchOnboarding(true);
    if (model.showResults())
        model.setShowResults(false);
    if (model.showProfile())
        model.setShowProfile(false);
}

}  // namespace

void showLearnIntro(AppViewModel* model, SessionCoordinator* coordinator)
{
    if (!model)
        return;
    leaveScreens(*model);
    // Rewinds the intro to its brief step before the mode changes; without a coordinator the model
    // is still switched.
    if (coordinator && coordinator->learnIntroStep() != LearnIntroStep::brief)
        coordinator->setLearnIntroStep(LearnIntroStep::brief);
    model->setHasSeenLearnOnboarding(false);
    model->setMode(AppMode::learn);
}

void showPracticeIntro(AppViewModel* model)
{
    if (!model)
        return;
    leaveScreens(*model);
    model->setHasSeenPracticeOnboarding(false);
    model->setMode(AppMode::practice);
}

}  // namespace MenuRules

}  // namespace tavlo
