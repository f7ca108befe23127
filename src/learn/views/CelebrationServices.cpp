#include "learn/views/CelebrationServices.h"

#include "platform/AccessibilityPrefs.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/TaskRunner.h"
#include "platform/views/WidgetAnnouncer.h"
#include "ui/kit/CelebrationMath.h"
#include "ui/kit/CornerConfettiView.h"

namespace tavlo {

void CelebrationServices::fillIn(QWidget* screen, std::unique_ptr<Announcer>& own)
{
    if (!scheduler)
        scheduler = &Scheduler::gui();
    if (!random)
        random = &Random::system();
    if (!prefs)
        prefs = &AccessibilityPrefs::shared();
    if (!tasks)
        tasks = &TaskRunner::shared();
    if (!announcer) {
        own = std::make_unique<WidgetAnnouncer>(screen);
        announcer = own.get();
    }
}

CornerConfettiView* showCornerConfetti(QWidget* host, Scheduler* scheduler, Random* random,
                                       AccessibilityPrefs* prefs, int perCorner, std::function<void()> onEmit)
{
    auto* confetti = new CornerConfettiView(host, scheduler, random, prefs);
    confetti->setDelay(0);
    confetti->setParticleCountPerCorner(perCorner);
    confetti->setColors(Confetti::defaultColors());
    confetti->setOnEmit(std::move(onEmit));
    confetti->raise();
    confetti->show();
    return confetti;
}

} // namespace tavlo
