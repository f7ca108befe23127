#include "model/Profile.h"

#include "platform/Localized.h"

namespace tavlo {

QString Profile::defaultDisplayName()
{
    return localized(QStringLiteral("profile.default.displayName"), QStringLiteral("You"));
}

}  // namespace tavlo
