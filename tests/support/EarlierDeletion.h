/*
 * Builds the index entry of a deleted text in memory from its id, name and deletion time; apart
 * from the content upload flag, all other fields are fixed.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace tavlo::test {

// A deletion as earlier versions wrote it into the library's index: every
// field of an entry, some 740 bytes of the indented file for a text never
// held here.
inline QJsonObject earlierDeletion(const QString& id, const QString& name, const QDateTime& deletedAt,
                                   bool needsContentUpload = false)
{
    // One UTC string with milliseconds serves as createdAt, updatedAt and deletedAt, so the entry
    // seems created at the moment it was deleted.
    const QString date = deletedAt.toUTC().toString(Qt::ISODateWithMs);
    // Milliseconds since the epoch, then "@" with nothing after it: a deletion one second past the
    // epoch gives "1000@". The name and the words share this stamp, so neither is newer than the
    // other.
    const QString stamp = QString::number(deletedAt.toMSecsSinceEpoch()) + QStringLiteral("@");
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("createdAt"), date},
        {QStringLiteral("updatedAt"), date},
        {QStringLiteral("order"), 0},
        {QStringLiteral("wordCount"), 0},
        {QStringLiteral("byteSize"), 0},
        {QStringLiteral("cursorIndex"), 0},
        {QStringLiteral("rememberPosition"), true},
        {QStringLiteral("cleanup"), QJsonObject{{QStringLiteral("straightenTypography"), true},
                                                {QStringLiteral("removeHeadings"), false},
                                                {QStringLiteral("transliterateUntypeable"), true}}},
        {QStringLiteral("profileId"), QStringLiteral("default")},
        {QStringLiteral("isSample"), false},
        {QStringLiteral("needsContentUpload"), needsContentUpload},
        {QStringLiteral("needsPositionUpload"), false},
        {QStringLiteral("userModified"), false},
        {QStringLiteral("nameStamp"), stamp},
        {QStringLiteral("wordsStamp"), stamp},
        {QStringLiteral("deletedAt"), date},
    };
}

}  // namespace tavlo::test
