#pragma once

#include "learn/views/CelebrationServices.h"
#include "learn/views/GraduationRules.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace tavlo {

class Announcer;
class CelebrationButton;
class CelebrationChimes;
class CelebrationScaffold;
class CornerConfettiView;
class ScheduledItem;

// The two ways on from the graduation screen and the selection between
// them, which lives in the caller (the coordinator's graduationChoice): the
// screen writes it through `onSelect` and follows it through setSelection.
struct GraduationActions {
    std::function<void()> onKeepLearning;
    std::function<void()> onGoToPractice;
    std::function<void()> onBack;
    std::function<void(GraduationChoice)> onSelect;
};

// The card shown after a Final Test passed with a grade above the one
// celebrated: headline and subtitle by the celebrated rank, the three grade
// cards, a divider, the two choice cards and Back / the chosen way on, in a
// celebration scaffold 600 wide. On its first show it selects practice,
// plays chime 3, announces the headline and, 0.26 s later (at once under
// Reduce Motion), fires the corner confetti with chime 4. A click on a
// choice card only selects; confirming is the primary button (or Return
// through the router). Installs no key handling. GUI thread.
class GraduationCompletionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kConfettiDelay = 0.26;
    static constexpr int kConfettiPerCorner = 28;

    GraduationCompletionView(GraduationState state, GraduationActions actions, GraduationChoice selection,
                             SpeedUnit speedUnit, std::unique_ptr<CelebrationChimes> chimes,
                             CelebrationServices services = {}, QWidget* parent = nullptr);
    ~GraduationCompletionView() override;

    GraduationChoice selection() const { return selection_; }
    // The caller's value changed (the arrow keys); does not write it back.
    void setSelection(GraduationChoice choice);
    // The primary action: go to practice or keep learning, by the selection.
    void confirmChoice();
    // Cancels the pending confetti; the destructor runs it too.
    void endCelebration();

    bool confettiActive() const { return confetti_ != nullptr; }
    CelebrationScaffold* scaffold() const { return scaffold_; }
    CelebrationButton* primaryButton() const { return primary_; }
    QWidget* choiceCard(GraduationChoice choice) const;
    QWidget* gradeCard(Graduation::Grade grade) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildContent(SpeedUnit speedUnit);
    void beginCelebration();
    void select(GraduationChoice choice);
    void showSelection();
    void activateConfetti();
    void playConfettiChime();

    GraduationState state_;
    GraduationActions actions_;
    GraduationChoice selection_;
    std::unique_ptr<CelebrationChimes> chimes_;
    CelebrationServices services_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    CelebrationScaffold* scaffold_ = nullptr;
    CelebrationButton* primary_ = nullptr;
    QList<QWidget*> gradeCards_;
    QList<QWidget*> choiceCards_;
    CornerConfettiView* confetti_ = nullptr;
    bool appeared_ = false;
    std::unique_ptr<ScheduledItem> confettiTask_;
};

}  // namespace tavlo
