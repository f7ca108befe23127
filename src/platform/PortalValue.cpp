/*
 * Peels D-Bus variant layers off a value until a plain one is left.
 */
#include "platform/PortalValue.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace tavlo {

QVariant unwrapPortalValue(QVariant value)
{
    // At most four layers come off; a value nested deeper is returned still wrapped.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

}  // namespace tavlo
