/*
 * Updates the description before raising the event, so a client that reads it in response gets the
 * new text.
 */
#include "platform/views/WidgetAnnouncer.h"

#include <QAccessible>

namespace tavlo {

void WidgetAnnouncer::announce(const QString& text)
{
    if (!anchor_)
        return;
    anchor_->setAccessibleDescription(text);
    QAccessibleEvent event(anchor_.data(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace tavlo
