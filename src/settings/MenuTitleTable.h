#pragma once

#include "settings/LocalizedText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The main-menu titles the menu localizer recognises: 29 keys with their
// English defaults, in a fixed order. The menus take their titles from here
// too, so a title they show is one the localizer can translate back.
struct MenuTitleTable {
    static const QList<LocalizedKey>& menuKeys();

    // Every known title in every interface language → its key. Built once,
    // on first use, from the English defaults and the four string tables
    // (languages in order en, de, es, ru, uk, keys in list order; a later
    // entry for the same text wins). Any thread.
    static const QHash<QString, QString>& titleToKey();

    // The key's title in the interface language in force; its English
    // default when that language's table lacks it. None for an unknown key.
    static std::optional<QString> localizedTitle(const QString& key);
};

}  // namespace tavlo
