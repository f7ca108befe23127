#pragma once

#include "kit/CelebrationEffect.h"
#include "kit/CelebrationMath.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavlo {

class ScheduledItem;

// One shower of confetti from the two bottom corners of its host, which it
// covers. At its first show it latches reduce motion: with it on, onEmit is
// called at once and nothing is drawn; otherwise the shower is scheduled
// once, after `delay` (or on the next turn of the loop), and waits for a
// non-empty size when the host has none yet. The pieces' paths are computed
// at the emit and replayed from the clock at about 60 frames a second for
// 3.2 s; the view is emptied 0.1 s later and stays so. Clicks pass through;
// hidden from accessibility. Configure before the first show. GUI thread.
class CornerConfettiView final : public CelebrationEffect {
    Q_OBJECT
public:
    explicit CornerConfettiView(QWidget* host, Scheduler* scheduler = nullptr, Random* random = nullptr,
                                AccessibilityPrefs* prefs = nullptr);
    ~CornerConfettiView() override;

    void setDelay(double seconds) { delay_ = seconds; }
    void setParticleCountPerCorner(int count) { countPerCorner_ = std::max(0, count); }
    void setColors(std::vector<QColor> colors) { colors_ = std::move(colors); }
    void setOnEmit(std::function<void()> callback) { onEmit_ = std::move(callback); }

    // The running shower's pieces (empty before the emit and after the clean-up).
    const std::vector<ConfettiPiece>& pieces() const { return pieces_; }
    bool isRunning() const { return running_; }
    // Seconds since the emit.
    double elapsed() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void emitOrDefer();
    void emitShower();
    void cleanUp();

    double delay_ = 0;
    int countPerCorner_ = 24;
    std::vector<QColor> colors_;
    std::function<void()> onEmit_;
    std::optional<bool> latchedReduceMotion_;
    bool hasEmittedReducedMotion_ = false;
    bool hasScheduled_ = false;
    bool pendingEmit_ = false;
    bool running_ = false;
    double startTime_ = 0;
    std::vector<ConfettiPiece> pieces_;
    std::unique_ptr<ScheduledItem> emit_;
    std::unique_ptr<ScheduledItem> cleanUp_;
};

// A shower over `host` with the default colours, after `delay` seconds,
// calling `onEmit` when it bursts; shown on top.
CornerConfettiView* showCornerConfetti(QWidget* host, Scheduler* scheduler, Random* random, AccessibilityPrefs* prefs,
                                       int perCorner, double delay, std::function<void()> onEmit);

}  // namespace tavlo
