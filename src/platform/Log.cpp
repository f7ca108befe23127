#include "platform/Log.h"

#include <QtGlobal>

namespace tavlo {

bool privateLoggingEnabled()
{
    return qEnvironmentVariable("TAVLO_LOG_PRIVATE") == QLatin1String("1");
}

QString privatePayload(const QString& value)
{
    return privateLoggingEnabled() ? value : QStringLiteral("<private>");
}

}  // namespace tavlo
