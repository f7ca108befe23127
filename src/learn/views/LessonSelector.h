#pragma once

#include "learn/views/LessonPickerPanel.h"
#include "learn/views/LessonPickerRules.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class AccessibilityPrefs;
class AppViewModel;
class DiagnosticLogger;
class LearnEngine;
class LessonSelectorFace;
class Scheduler;
class SolidPopoverButton;

// What the selector draws, shakes and logs with; each missing one is the
// app's own.
struct LessonSelectorServices {
    Scheduler* scheduler = nullptr;       // Scheduler::gui(): row shakes, star springs
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared()
    DiagnosticLogger* logger = nullptr;   // DiagnosticLogger::shared(): the "[DRILL/toolbar]" lines
    // The visible height of the screen the list is sized for; empty: the
    // main window's screen (the primary one when it has none).
    std::function<std::optional<double>()> visibleScreenHeight;
    // The picker stays within the selector's window (the main window); off
    // for a window that only stands in for the toolbar.
    bool keptInWindow = true;
};

// The learn course's place in the toolbar: a frame at least 380 wide with
// the selector's face at its right. A click on the face (outside a session)
// opens the stage picker below it, its list no taller than lets the picker
// end within the window; a stage is picked with the mouse (the
// popover stays open) or with the arrows and Return, the Final Test the same
// way (the popover closes); Escape closes. While open the app model's
// isPopoverOpen is true and an application event filter takes Return,
// Escape, Up and Down, whatever the modifiers; every other key passes. Every
// closing (a key, a pick, a click outside, the face hidden, the selector
// destroyed) lowers the flag and removes the filter.
//
// It reads the engine into one snapshot at the engine's change signals
// (never while painting) and acts only through LearnEngine::jumpToGroup
// and the caller's Final Test action. GUI thread.
class LessonSelector final : public QWidget {
    Q_OBJECT
public:
    LessonSelector(AppViewModel& settings, LearnEngine& engine, bool isSessionActive,
                   std::function<void()> onStartFinalTest, QWidget* parent = nullptr,
                   LessonSelectorServices services = {});
    ~LessonSelector() override;

    LessonSelectorFace* face() const { return face_; }
    bool isSessionActive() const { return isSessionActive_; }
    // The toolbar calls it at every refresh; only a change does anything.
    void setIsSessionActive(bool active);

    bool isOpen() const;
    void setOpen(bool open);
    SolidPopoverButton* popoverButton() const { return popover_; }
    // The picker while open, else none.
    LessonPickerPanel* panel() const { return panel_; }

    const LessonPickerSnapshot& snapshot() const { return snapshot_; }
    // The drill letters the face shows.
    QStringList drillLetters() const { return drillLetters_; }
    const LessonPickerViewState& viewState() const { return view_; }
    // The stage list's height and offset as last measured; kept between
    // openings.
    const StageListMetrics& scrollMetrics() const { return scrollMetrics_; }
    // The visible height of the screen the list is sized for; none without
    // a screen.
    std::optional<double> visibleScreenHeight() const;
    // The height the window leaves the open picker below its arrow, so it
    // ends 8 above the window's bottom; none while the selector shows in no
    // window of its own or is not kept in it.
    std::optional<double> roomInWindow() const;
    static constexpr int kWindowMargin = 8;
    bool hasKeyMonitor() const { return keyMonitor_; }

    // A click on a stage row (it shakes rated stars) or on the Final Test.
    void pickStage(int stage, double stars);
    void pickFinalTest(double stars);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the popover's arrow points, in the face.
    QPoint anchorPoint() const;
    // Reads the engine; the face and an open picker follow a change (or
    // every time when forced: the interface language changed).
    void refreshSnapshot(bool force = false);
    void recomputeDrill();
    void applyPanel();
    QWidget* buildPanel();
    void openChanged(bool open);
    void installKeyMonitor();
    void removeKeyMonitor();
    void moveHighlight(int delta);
    void activateHighlighted();
    void highlight(int index);

    AppViewModel& settings_;
    LearnEngine& engine_;
    bool isSessionActive_;
    std::function<void()> onStartFinalTest_;
    LessonSelectorServices services_;
    DiagnosticLogger& logger_;
    LessonPickerSnapshot snapshot_;
    QStringList drillLetters_;
    LessonPickerViewState view_;
    StageListMetrics scrollMetrics_;
    LessonSelectorFace* face_;
    SolidPopoverButton* popover_;
    QPointer<LessonPickerPanel> panel_;
    bool keyMonitor_ = false;
    // isPopoverOpen raised by this selector and not yet lowered.
    bool raisedPopoverFlag_ = false;
};

}  // namespace tavlo
