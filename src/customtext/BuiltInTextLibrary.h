#pragma once

#include "customtext/CustomText.h"

#include <QList>
#include <QString>
#include <QStringList>

// The built-in documents that the app puts into the library of a profile
// that types in one of four languages. Each is the resource
// "Texts/<fileBase>" (sealed ".tvl" or plain ".txt").
namespace tavlo::BuiltInTextLibrary {

struct Document {
    QString slug;      // in the document's identifier and guard key: never change it
    QString fileBase;  // resource name without extension
    QString name;      // the name it gets in the library
    CustomTextStartMode startMode = CustomTextStartMode::resume;

    // The same on every device: deterministicId("tavlo.builtin.<slug>.<profile>").
    QString textId(const QString& profileId) const;
    // Held in the store's seedingBuiltIns while the document loads.
    QString guardKey(const QString& profileId) const;
};

// "en", "de", "ru", "ua".
const QStringList& languages();
// The language's documents in their fixed order; none for any other code
// (codes are compared exactly).
const QList<Document>& documents(const QString& languageCode);

}  // namespace tavlo::BuiltInTextLibrary
