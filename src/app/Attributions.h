#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace tavlo {

// One link button of an attribution card.
struct AttributionLink {
    QUuid id = QUuid::createUuid();
    QString title;
    QString systemImage;  // a symbol of the icon table ("textformat")
    QString tooltip;      // also in the accessibility hint
    QUrl url;
};

// One card: a heading, a text and its links in display order.
struct AttributionCard {
    QString title;
    QString description;
    QList<AttributionLink> links;
};

// The outside work the app ships, one card each, in display order, looked
// up in the interface language at each call: the data (word lists, the
// public-domain text, the icons, the layout data), the fonts, the SQLite
// layer, and the libraries. One table, so later parts add rows here.
QList<AttributionCard> attributionCards();

}  // namespace tavlo
