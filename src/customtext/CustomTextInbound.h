#pragma once

#include "customtext/CustomText.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// What the cloud mirror hands the library: a text and a reading position
// received from the cloud, as plain values, with the JSON form in which the
// text sync keeps held-back changes on disk. The records themselves are
// built and read in `sync/CustomTextCloudCodec.h`. Any thread.
namespace tavlo::CustomTextCloudCodec {

// A text received from the cloud. `cleaned` and `raw` are the inflated
// bytes; both are absent for a deletion, `raw` also when the record had none.
struct InboundContent {
    QString textId;
    QString name;
    std::optional<QString> languageCode;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 order = 0;
    qint64 wordCount = 0;
    qint64 byteSize = 0;
    CustomTextCleanupOptions cleanup;
    std::optional<QDateTime> deletedAt;
    QString profileId = QStringLiteral("default");
    bool isSample = false;
    std::optional<QByteArray> cleaned;
    std::optional<QByteArray> raw;
    // As the library entry's: the name and the words ordered apart.
    cloud::VersionStamp nameStamp;
    cloud::VersionStamp wordsStamp;
    QList<cloud::VersionStamp> wordsBasis;
    // The words' digest as the record states it (CustomText::digestOfWords);
    // `cleaned`, when read, is what counts.
    QByteArray wordsDigest;

    bool isDeletion() const { return deletedAt.has_value(); }

    // One key per field, named like it; absent optionals left out; bytes as
    // Base64 text; dates ISO 8601 in whole seconds; stamps as their text (a
    // sidecar without them reads updatedAt). Throws json::EncodeError
    // for an invalid date.
    QJsonObject toJson() const;
    // None when a required key is missing or any value has the wrong kind.
    static std::optional<InboundContent> fromJson(const QJsonObject& object);

    friend bool operator==(const InboundContent&, const InboundContent&) = default;
};

// A reading position received from the cloud; absent values stay absent
// when the library applies it.
struct InboundPosition {
    QString textId;
    qint64 cursorIndex = 0;
    std::optional<QDateTime> cursorUpdatedAt;
    bool rememberPosition = true;
    std::optional<QString> startModeRaw;
    std::optional<QDateTime> lastUsedAt;
    QString cursorBy;  // breaks equal cursor dates

    // As InboundContent's.
    QJsonObject toJson() const;
    static std::optional<InboundPosition> fromJson(const QJsonObject& object);

    friend bool operator==(const InboundPosition&, const InboundPosition&) = default;
};

}  // namespace tavlo::CustomTextCloudCodec
