/*
 * Checks a record's name and type by length and by character, and reports a failure of either as
 * the same invalidArguments error.
 */
#include "platform/cloud/CloudDatabase.h"

namespace tavlo::cloud {

bool isValidRecordName(const QString& name)
{
    // Characters, not UTF-16 units: an emoji counts once.
    const QList<uint> characters = name.toUcs4();
    if (characters.isEmpty() || characters.size() > 255)
        return false;
    for (const uint c : characters) {
        // Refuses control characters such as tab and newline; spaces and the invisible joiners
        // inside emoji have other categories and pass.
        if (QChar::category(char32_t(c)) == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isValidRecordType(const QString& type)
{
    if (type.isEmpty() || type.size() > 64)
        return false;
    for (const QChar c : type) {
        const char16_t u = c.unicode();
        // Compares ASCII ranges because QChar's own letter test would also admit letters such as
        // é. A leading digit or underscore is accepted.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<CloudError> checkRecordNaming(const Record& record)
{
    if (!isValidRecordName(record.id.recordName) || !isValidRecordType(record.recordType))
        return CloudError::make(CloudError::invalidArguments);
    return std::nullopt;
}

}  // namespace tavlo::cloud
