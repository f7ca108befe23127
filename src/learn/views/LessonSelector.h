#pragma once

#include <QWidget>
#include <functional>

namespace tavlo {

class AppViewModel;
class DropdownButton;
class LearnEngine;

// The learn stage picker of the toolbar: the current stage's title (or the
// final test's while it runs); the popover lists the 16 stages, those above
// the highest unlocked disabled and the current one checked, and "Final
// Test" while the course allows it. Disabled while a session is active.
// GUI thread.
class LessonSelector final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStageCount = 16;

    LessonSelector(AppViewModel& settings, LearnEngine& engine, bool isSessionActive,
                   std::function<void()> onStartFinalTest, QWidget* parent = nullptr);

    DropdownButton* button() const { return button_; }
    bool isSessionActive() const { return isSessionActive_; }
    void setIsSessionActive(bool active);

private:
    QWidget* buildPanel(const std::function<void()>& close);
    void refreshButton();

    AppViewModel& settings_;
    LearnEngine& engine_;
    bool isSessionActive_;
    std::function<void()> onStartFinalTest_;
    DropdownButton* button_;
};

}  // namespace tavlo
