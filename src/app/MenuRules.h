#pragma once

#include "model/Profile.h"
#include "model/TypingFont.h"
#include "settings/SpeedUnit.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace tavlo {

class AppViewModel;
class SessionCoordinator;

// What one menu item shows: computed afresh from the focused model each time
// the menus are built.
struct MenuItemState {
    QString title;
    bool enabled = true;
    bool checked = false;
};

// The View menu's titles, checks and enabled states. No model: every item
// that needs one is disabled, shows its not-shown title and no check.
struct ViewMenuState {
    MenuItemState statistics;
    MenuItemState keyboard;
    MenuItemState keyColorHints;
    MenuItemState handOverlay;
    MenuItemState speedUnit;  // the submenu
    QList<std::pair<SpeedUnit, MenuItemState>> speedUnits;
    MenuItemState changeTheme;
    MenuItemState resetWindowSize;
    MenuItemState font;  // the submenu
    QList<std::pair<TypingFont, MenuItemState>> fonts;
    MenuItemState wordEmphasis;
    MenuItemState increaseFontSize;
    MenuItemState decreaseFontSize;
};

namespace MenuRules {

inline constexpr int kMaxFontStep = 5;

// A title of the menu localizer's table, in the interface language.
QString tableTitle(const char* key);

ViewMenuState viewMenu(const AppViewModel* model);

// The word emphasis shown: the value in force, never with OpenDyslexic.
bool wordEmphasisShown(const AppViewModel& model);

// The profiles whose id is neither "default" nor the active one, in order.
std::vector<Profile> deletableProfiles(const std::vector<Profile>& profiles, const QString& activeId);

// What Open Library asks the library to select: the model's selection when
// it is a custom text, and the model's language code.
struct LibraryRequest {
    std::optional<QString> textId;
    std::optional<QString> languageCode;
    friend bool operator==(const LibraryRequest&, const LibraryRequest&) = default;
};
LibraryRequest libraryRequest(const AppViewModel* model);

// The View menu's model actions; each does nothing without a model. A
// choice equal to the current value writes nothing (the setters store and
// record even an equal value).
void toggleStatistics(AppViewModel* model);
void toggleKeyboard(AppViewModel* model);
void toggleKeyColorHints(AppViewModel* model);
void toggleHandOverlay(AppViewModel* model);
void chooseSpeedUnit(AppViewModel* model, SpeedUnit unit);
void chooseFont(AppViewModel* model, TypingFont font);
void toggleWordEmphasis(AppViewModel* model);
void increaseFontSize(AppViewModel* model);
void decreaseFontSize(AppViewModel* model);

// The Help menu's intros: mark the tour done, close the results and the
// statistics, reset what the intro shows and switch to its mode.
void showLearnIntro(AppViewModel* model, SessionCoordinator* coordinator);
void showPracticeIntro(AppViewModel* model);

}  // namespace MenuRules

}  // namespace tavlo
