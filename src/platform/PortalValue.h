#pragma once

#include <QVariant>

namespace tavlo {

// A desktop portal setting's value without the variants around it: Read
// wraps it twice, ReadOne and the change signal once, and QtDBus may hand
// a level over as an unread argument.
QVariant unwrapPortalValue(QVariant value);

}  // namespace tavlo
