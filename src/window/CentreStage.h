#pragma once

#include "engine/OverlayRouter.h"
#include "engine/views/TypingAreaView.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "kit/Tween.h"
#include "window/MainWindowRules.h"
#include "window/ScreenFactories.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QScrollArea;

namespace tavlo {

class KeyboardContainerView;
class SessionCoordinator;

// What the centre stage builds its typing layer with.
struct CentreStageServices {
    TypingAreaServices typingArea{};
    KeyboardViewServices keyboard{};
    // Reduce motion for the keyboard's slide; none: AccessibilityPrefs.
    std::function<bool()> reduceMotion{};
};

// The middle row of the main column: the statistics layer (made at its
// first opening, so a launch never builds it; then kept while hidden and
// rebuilt only for a language it has not shown), the results layer
// (a bar-less scroll area whose view is made anew for each result) and the
// typing layer (the typing area and, 30 px into the space below it, the
// on-screen keyboard, placed by typingStageLayout). It sets the settings
// model's font ceiling for its height. GUI thread.
class CentreStage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxStatisticsWidth = 1240;

    CentreStage(SessionCoordinator& coordinator, ScreenFactories factories, CentreStageServices services = {},
                QWidget* parent = nullptr);
    ~CentreStage() override;

    // The column's width; the statistics layer is min(width, 1240) wide.
    void setContentWidth(int width);
    // The screen now; the typing area stops blinking under an overlay.
    void setScreen(ContentScreen screen);
    // The interface language changed to `counter`: the statistics layer is
    // rebuilt now if it shows, else when it is next opened.
    void languageChanged(int counter);

    TypingAreaView* typingArea() const { return typingArea_; }
    KeyboardContainerView* keyboard() const { return keyboard_; }
    // None until the statistics first open.
    QWidget* statisticsLayer() const { return statistics_; }
    QScrollArea* resultsLayer() const { return results_; }
    QWidget* resultsView() const { return resultsView_; }
    QScrollArea* typingLayer() const { return typing_; }
    int statsLangToken() const { return statsLangToken_; }
    // Where the layout put the two (content coordinates of the typing layer).
    TypingStageLayout stageLayout() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildStatistics();
    // A new view when the result is not the one shown.
    void showResultsOf();
    void layOutStatistics();
    void layOutTyping();
    void placeKeyboard(bool animated);
    int keyboardTarget() const;
    bool statisticsShown() const;

    QPointer<SessionCoordinator> coordinator_;
    ScreenFactories factories_;
    CentreStageServices services_;
    ContentScreen screen_ = ContentScreen::typing;
    int contentWidth_ = 0;
    QWidget* statistics_ = nullptr;
    int statsLangToken_ = 0;
    int statsLangSeen_ = 0;
    QScrollArea* results_ = nullptr;
    QWidget* resultsView_ = nullptr;
    QUuid shownResultId_;
    QScrollArea* typing_ = nullptr;
    QWidget* typingContent_ = nullptr;
    TypingAreaView* typingArea_ = nullptr;
    KeyboardContainerView* keyboard_ = nullptr;
    TypingStageLayout layout_;
    int lastHeight_ = -1;
    Tween keyboardY_;
};

}  // namespace tavlo
