/*
 * Lists the keyboard shapes and gives their menu labels.
 */
#include "keyboard/PhysicalLayout.h"

#include "settings/LocalizedText.h"

namespace tavlo::PhysicalLayouts {

const QList<PhysicalLayout>& allCases()
{
    static const QList<PhysicalLayout> cases{PhysicalLayout::ansi, PhysicalLayout::iso};
    return cases;
}

QString menuLabel(PhysicalLayout layout)
{
    // Only the keys are static; text() runs on each call, so a label isn't frozen in the language
    // of the first one.
    static const auto ansi = LocalizedKey{"layout.physical.ansi.menuLabel", "ANSI (Wide Return)"};
    static const auto iso = LocalizedKey{"layout.physical.iso.menuLabel", "ISO (Tall Return)"};
    return (layout == PhysicalLayout::iso ? iso : ansi).text();
}

}  // namespace tavlo::PhysicalLayouts
