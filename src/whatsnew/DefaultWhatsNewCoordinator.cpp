#include "whatsnew/DefaultWhatsNewCoordinator.h"

namespace tavlo {

DefaultWhatsNewCoordinator& DefaultWhatsNewCoordinator::shared()
{
    static auto* instance = new DefaultWhatsNewCoordinator;
    return *instance;
}

void DefaultWhatsNewCoordinator::checkForUpdateOnLaunch() {}

void DefaultWhatsNewCoordinator::showManually() {}

}  // namespace tavlo
