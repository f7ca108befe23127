#include "platform/Localized.h"

#include "settings/LocalizedText.h"

namespace tavlo {

QString localized(const QString& key, const QString& englishDefault)
{
    return localizedText(key, englishDefault);
}

}  // namespace tavlo
