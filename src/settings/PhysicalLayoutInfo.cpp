// The physical-layout card of the layout dropdown. It sits beside the theme
// it reads its colours from (the model layer reads no settings).

#include "model/CardInfoContent.h"

#include "platform/Localized.h"
#include "settings/ThemeManager.h"

namespace tavlo {

CardInfoContent CardInfoContent::physicalLayoutInfo()
{
    // The theme in force at the call: a card built later shows a later theme.
    QColor variantColor = ThemeManager::shared().effectiveThemeId().colors().textUntyped;
    variantColor.setAlphaF(variantColor.alphaF() * 0.85F);

    CardInfoContent card;
    card.title = localized(QStringLiteral("common.cardInfo.physicalLayout.title"), QStringLiteral("Physical Layout"));
    card.description = localized(
        QStringLiteral("common.cardInfo.physicalLayout.description"),
        QStringLiteral("The physical shape of your keyboard’s keys. Look at your Return key to tell them apart."));
    // The shape names are the same in every language.
    card.variants = {
        {QStringLiteral("ANSI"), variantColor,
         localized(QStringLiteral("common.cardInfo.physicalLayout.ansi.description"),
                   QStringLiteral("wide Return key ⏎, with one key to the left of Shift. Common in the US, Canada, "
                                  "and East Asia")),
         std::nullopt},
        {QStringLiteral("ISO"), variantColor,
         localized(QStringLiteral("common.cardInfo.physicalLayout.iso.description"),
                   QStringLiteral("tall L-shaped Return key ↵, with an extra key to the left of Shift. Common in "
                                  "Europe and Latin America")),
         std::nullopt},
    };
    card.footer = localized(QStringLiteral("common.cardInfo.physicalLayout.footer"),
                            QStringLiteral("Not sure? Look at the key just above your right Shift. On ANSI it’s a "
                                           "wide Return. On ISO it’s a narrow \\ or # key, with Return sitting "
                                           "above it."));
    return card;
}

}  // namespace tavlo
