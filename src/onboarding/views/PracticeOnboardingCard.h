#pragma once

#include "onboarding/views/IntroCardParts.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlo {

class Announcer;
class CelebrationActionRow;
class CelebrationScaffold;

// The introduction to Practice mode, shown in the main window in place of
// the typing screen: a celebration card 640 wide holding a block exactly
// 394 high (the header, then three rows midway in the room below it) and
// one "Start Practice" button, no back button and no step dots. It
// announces its title when it first comes on screen. It writes nothing
// itself: Start is the caller's. Installs no key handling (the router owns
// Return and Escape). GUI thread.
class PracticeOnboardingCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlockHeight = 394;

    // The row symbols' tint, the same in every theme.
    static QColor practiceIntroAccent() { return QColor(107, 166, 255); }

    // `announcer`: none gives one on the card itself.
    explicit PracticeOnboardingCard(std::function<void()> onStart, Announcer* announcer = nullptr,
                                    QWidget* parent = nullptr);
    ~PracticeOnboardingCard() override;

    // The first row, in the interface language in force: what there is to
    // type.
    static IntroRow contentRow();

    CelebrationScaffold* scaffold() const { return scaffold_; }
    // The block above the button.
    QWidget* block() const { return block_; }
    CelebrationActionRow* actionRow() const { return actions_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Announcer> ownAnnouncer_;
    Announcer* announcer_;
    CelebrationScaffold* scaffold_ = nullptr;
    QWidget* block_ = nullptr;
    CelebrationActionRow* actions_ = nullptr;
    bool appeared_ = false;
};

}  // namespace tavlo
