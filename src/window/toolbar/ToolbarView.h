#pragma once

#include "kit/KitAccessibility.h"
#include "window/ScreenFactories.h"
#include "window/toolbar/ToolbarRules.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;

namespace tavlo {

class AppViewModel;
class ContentDropdown;
class CustomTextStore;
class KeyboardHintButton;
class KeyboardLayoutProvider;
class LanguageDropdown;
class LayoutDropdown;
class LearnEngine;
class LessonSelector;
class LetterChipsRow;
class ModeDropdown;
class ProfileViewModel;
class StatsToolbarActions;
class StatsToolbarBar;
class StatsToolbarModel;
class TimeSelector;
class WordListProvider;

// The models the toolbar reads and hands on.
struct ToolbarModels {
    AppViewModel& app;
    KeyboardLayoutProvider& layouts;
    WordListProvider& words;
    CustomTextStore& texts;
    LearnEngine& learn;
    ProfileViewModel* profile = nullptr;
};

// One line of toolbar text, drawn in a colour read at each paint; at most
// `maxWidth` wide (elided as given), otherwise at its natural width.
class ToolbarText final : public QWidget {
    Q_OBJECT
public:
    ToolbarText(QFont font, std::function<QColor()> color, std::optional<int> maxWidth = std::nullopt,
                Qt::TextElideMode elide = Qt::ElideNone, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    int naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    std::function<QColor()> color_;
    std::optional<int> maxWidth_;
    Qt::TextElideMode elide_;
    QString text_;
};

// The Smart Drill queue of the time row: its chips as one accessibility
// element, "Smart drill letters queued: e, r".
class DrillLettersGroup final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit DrillLettersGroup(QWidget* parent = nullptr);

    LetterChipsRow* chips() const { return chips_; }
    void setLetters(const QStringList& letters);

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

private:
    LetterChipsRow* chips_;
};

// The band across the top of the main window. With showProfile false: the
// pickers (mode, language, layout, content) at the left, and at the right
// the session area, whose four layers (time row, lesson selector, word-set
// badge, Esc hint) share one place and are only shown, hidden (keeping
// their place) or made to let the pointer pass, as sessionLayerState says.
// With showProfile true: the statistics bar at the left, the statistics
// actions at the right. The face not shown does not exist. The inputs are read
// again at each refresh(). GUI thread.
class ToolbarView final : public QWidget {
    Q_OBJECT
public:
    ToolbarView(ToolbarModels models, ToolbarInputs inputs, QWidget* parent = nullptr);

    // Reads the session inputs again and shows the layers they give.
    void refresh();
    // The badge's reading percentage again: the window calls it as the
    // session moves through the text.
    void refreshProgress();

    bool showsProfile() const { return showsProfile_; }
    QWidget* leftRow() const { return leftRow_; }
    QWidget* rightRow() const { return rightRow_; }

    // The practice and learn face; none while the statistics face shows.
    ModeDropdown* modeDropdown() const { return mode_; }
    LanguageDropdown* languageDropdown() const { return language_; }
    LayoutDropdown* layoutDropdown() const { return layout_; }
    ContentDropdown* contentDropdown() const { return content_; }
    QWidget* timeRow() const { return timeRow_; }
    TimeSelector* timeSelector() const { return timeSelector_; }
    ToolbarText* timeRowSeparator() const { return timeSeparator_; }
    DrillLettersGroup* drillLetters() const { return drillLetters_; }
    LessonSelector* lessonSelector() const { return lessonSelector_; }
    QWidget* badge() const { return badge_; }
    ToolbarText* badgeNameText() const { return badgeName_; }
    ToolbarText* badgeProgressText() const { return badgeProgress_; }
    LetterChipsRow* badgeChips() const { return badgeChips_; }
    KeyboardHintButton* escHint() const { return escHint_; }

    // The statistics face; none while the practice and learn face shows.
    StatsToolbarBar* statsBar() const { return statsBar_; }
    StatsToolbarActions* statsActions() const { return statsActions_; }

    SessionLayerState layerState() const { return layers_; }
    // The badge's name for the content in force; none: no badge.
    std::optional<QString> currentBadgeName() const;

    static constexpr int kBadgeNameMaxWidth = 280;

private:
    void rebuildFace();
    void buildPractice();
    void buildStatistics();
    void applyState();
    void refreshBadge();
    void followDrillQueue();
    QString escAccent() const;

    ToolbarModels models_;
    ToolbarInputs inputs_;
    QGridLayout* grid_ = nullptr;
    bool showsProfile_ = false;
    QWidget* leftRow_ = nullptr;
    QWidget* rightRow_ = nullptr;
    ModeDropdown* mode_ = nullptr;
    LanguageDropdown* language_ = nullptr;
    LayoutDropdown* layout_ = nullptr;
    ContentDropdown* content_ = nullptr;
    QWidget* timeRow_ = nullptr;
    TimeSelector* timeSelector_ = nullptr;
    ToolbarText* timeSeparator_ = nullptr;
    DrillLettersGroup* drillLetters_ = nullptr;
    LessonSelector* lessonSelector_ = nullptr;
    QWidget* badge_ = nullptr;
    ToolbarText* badgeName_ = nullptr;
    ToolbarText* badgeProgress_ = nullptr;
    ToolbarText* badgeSeparator_ = nullptr;
    LetterChipsRow* badgeChips_ = nullptr;
    KeyboardHintButton* escHint_ = nullptr;
    StatsToolbarModel* statsModel_ = nullptr;
    StatsToolbarBar* statsBar_ = nullptr;
    StatsToolbarActions* statsActions_ = nullptr;
    SessionLayerState layers_;
    QStringList drillQueue_;
    bool hasBadgeName_ = false;
};

}  // namespace tavlo
