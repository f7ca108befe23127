/*
 * Hands out the built-in notes: the first load fills the cache from embeddedReleases() and logs
 * the count, later loads return copies of it.
 */
#include "whatsnew/DefaultWhatsNewService.h"

#include "platform/Log.h"

TAVLO_LOGGING_CATEGORY(lcWhatsNew, "com.tavlo.WhatsNew")

namespace tavlo {

std::optional<WhatsNewData> DefaultWhatsNewService::loadWhatsNewData()
{
    if (!cachedData_) {
        cachedData_ = WhatsNewData{QStringLiteral("Tavlo"), embeddedReleases()};
        qCInfo(lcWhatsNew, "Loaded %lld embedded releases", static_cast<long long>(cachedData_->releases.size()));
    }
    return cachedData_;
}

}  // namespace tavlo
