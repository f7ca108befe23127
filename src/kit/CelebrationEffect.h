#pragma once

#include "kit/KitAccessibility.h"

#include <QTimer>
#include <QWidget>

namespace tavlo {

class AccessibilityPrefs;
class Random;
class Scheduler;

// What the confetti and the burst share: decoration that lets every click
// through, is invisible to assistive technologies, takes its time, random
// draws and reduce motion from what it is handed (the process's own when
// not), and repaints at about 60 frames a second only while it runs.
class CelebrationEffect : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    bool isRepainting() const { return frames_.isActive(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::NoRole; }
    QString accessibleText() const override { return {}; }
    void addAccessibleState(QAccessible::State& state) const override { state.invisible = true; }

protected:
    CelebrationEffect(QWidget* parent, Scheduler* scheduler, Random* random, AccessibilityPrefs* prefs);

    // Seconds on the scheduler's clock.
    double now() const;
    void startFrames();
    void stopFrames();

    Scheduler& scheduler_;
    Random& random_;
    AccessibilityPrefs& prefs_;

private:
    QTimer frames_;
};

}  // namespace tavlo
