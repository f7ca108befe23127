/*
 * Drives the repaints of a celebration effect: a timer asks for a new frame while it runs, and a
 * subclass works out what to draw from now().
 */
#include "kit/CelebrationEffect.h"

#include "kit/KitStyle.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"

namespace tavlo {
namespace {

constexpr int kFrameMilliseconds = 16;

}  // namespace

CelebrationEffect::CelebrationEffect(QWidget* parent, Scheduler* scheduler, Random* random, AccessibilityPrefs* prefs)
    : QWidget(parent),
      scheduler_(scheduler ? *scheduler : Scheduler::gui()),
      random_(random ? *random : Random::system()),
      prefs_(prefs ? *prefs : AccessibilityPrefs::shared())
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    frames_.setInterval(kFrameMilliseconds);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double CelebrationEffect::now() const
{
    return scheduler_.clock().monotonic();
}

void CelebrationEffect::startFrames()
{
    frames_.start();
    update();
}

// The extra update() after the timer stops lets the widget paint once more in its ended state;
// otherwise the last moving frame would stay on screen.
void CelebrationEffect::stopFrames()
{
    frames_.stop();
    update();
}

}  // namespace tavlo
