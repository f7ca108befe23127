#pragma once

#include "kit/CelebrationEffect.h"
#include "kit/CelebrationMath.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavlo {

class ScheduledItem;

// One burst of round particles from the centre of the frame its parent gives
// it, at its first show: under reduce motion onEmit at once and nothing
// drawn; otherwise after `delay` the particles are drawn, onEmit is called,
// and for `duration` seconds they spread, sag, shrink and fade, repainted at
// about 60 frames a second, then are cleared. A hidden burst still emits;
// a destroyed one never does. Clicks pass through; hidden from
// accessibility. Configure before the first show. GUI thread.
class MiniBurstView final : public CelebrationEffect {
    Q_OBJECT
public:
    explicit MiniBurstView(QWidget* parent = nullptr, Scheduler* scheduler = nullptr, Random* random = nullptr,
                           AccessibilityPrefs* prefs = nullptr);
    ~MiniBurstView() override;

    void setDelay(double seconds) { delay_ = seconds; }
    void setParticleCount(int count) { particleCount_ = std::max(0, count); }
    void setColors(std::vector<QColor> colors) { colors_ = std::move(colors); }
    void setSizeRange(double minimum, double maximum);
    void setSpread(double spread) { spread_ = spread; }
    void setDuration(double seconds) { duration_ = seconds; }
    void setOnEmit(std::function<void()> callback) { onEmit_ = std::move(callback); }

    const std::vector<BurstParticle>& particles() const { return particles_; }
    bool isRunning() const { return startTime_.has_value(); }
    // min(1, elapsed ÷ duration) while running, 0 otherwise.
    double progress() const;
    BurstFrame currentFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void emitBurst();
    void clear();

    double delay_ = 0;
    int particleCount_ = 0;
    std::vector<QColor> colors_;
    double minSize_ = 4;
    double maxSize_ = 8;
    double spread_ = 20;
    double duration_ = 1;
    std::function<void()> onEmit_;
    std::vector<BurstParticle> particles_;
    std::optional<double> startTime_;
    bool hasEmitted_ = false;
    std::unique_ptr<ScheduledItem> step_;
};

}  // namespace tavlo
