#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace tavlo {

// The one text form of session identifiers, shared by the database columns
// and the JSON records: written as the 36-character upper-case form, read
// only from the 8-4-4-4-12 form (either case, no braces).
namespace DatabaseUuid {

QString toStored(const QUuid& uuid);
std::optional<QUuid> fromText(const QString& text);

}  // namespace DatabaseUuid

}  // namespace tavlo
