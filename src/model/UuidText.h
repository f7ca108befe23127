#pragma once

#include <QByteArrayView>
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
// The same form as UTF-8 bytes, for reads that keep no text.
std::optional<QUuid> fromUtf8(QByteArrayView bytes);

}  // namespace DatabaseUuid

}  // namespace tavlo
