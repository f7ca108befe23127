#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The cloud records of custom texts. For now only the reading position that
// the text sync service hands the library after it received one.
namespace tavlo::CustomTextCloudCodec {

// A reading position received from the cloud; absent values stay absent
// when the library applies it.
struct InboundPosition {
    QString textId;
    qint64 cursorIndex = 0;
    std::optional<QDateTime> cursorUpdatedAt;
    bool rememberPosition = true;
    std::optional<QString> startModeRaw;
    std::optional<QDateTime> lastUsedAt;
};

}  // namespace tavlo::CustomTextCloudCodec
