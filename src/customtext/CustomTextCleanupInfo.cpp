// The library inspector's card about the cleanup of imported texts.
#include "model/CardInfoContent.h"

#include "platform/Localized.h"
#include "settings/ThemeManager.h"

namespace tavlo {

// Fills a fresh card on each call and returns it by value: a title, a description of the automatic
// cleanup, and a single variant for the optional heading removal. Nothing is cached here, so the
// texts are looked up again each time too.
CardInfoContent CardInfoContent::customTextCleanupInfo()
{
    // The theme in force now: a card built later shows a later theme.
    QColor variantColor = ThemeManager::shared().effectiveThemeId().colors().textUntyped;
    // Scales the theme's own alpha instead of replacing it, so a translucent colour stays
    // proportionally fainter: 1.0 becomes 0.85, 0.6 becomes 0.51. The change is made to a local
    // copy.
    variantColor.setAlphaF(variantColor.alphaF() * 0.85);
    CardInfoContent card;
    card.title = localized(QStringLiteral("customtext.info.cleanup.title"), QStringLiteral("Cleanup"));
    card.description = localized(
        QStringLiteral("customtext.info.cleanup.description"),
        QStringLiteral(
            "Every imported text is prepared for typing automatically:\n\n"
            "\u2022  curly quotes and long dashes become plain ones\n"
            "\u2022  hidden junk characters are removed\n"
            "\u2022  special letters are simplified when your keyboard can\u2019t type them (á → a, ß → ss)\n\n"
            "Words your layout still can\u2019t type — like English words in a Russian book — are skipped "
            "while typing."));
    // The warning about lost edits also holds for an open editor: when CustomTextEditorModel sees
    // changed cleanup options in the store, it discards its draft and loads the text again.
    card.variants = {{localized(QStringLiteral("customtext.inspector.removeHeadings"),
                                QStringLiteral("Remove headings & page numbers")),
                      variantColor,
                      localized(QStringLiteral("customtext.info.cleanup.removeHeadings"),
                                QStringLiteral("removes chapter titles, ALL-CAPS lines, and page numbers, leaving just "
                                               "the flowing text.\n\nSwitching it rebuilds the text from the original "
                                               "file — manual edits are lost.")),
                      std::nullopt}};
    return card;
}

}  // namespace tavlo
