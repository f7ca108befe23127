/*
 * Converts the two modes to and from their stored strings and gives their localized names.
 * fromRawValue undoes rawValue, so the strings must change together; an unknown string yields
 * nullopt, not a default mode.
 */
#include "model/AppMode.h"

#include "platform/Localized.h"

namespace tavlo {

std::optional<AppMode> AppMode::fromRawValue(const QString& rawValue)
{
    if (rawValue == QLatin1String("learn"))
        return AppMode(learn);
    if (rawValue == QLatin1String("practice"))
        return AppMode(practice);
    return std::nullopt;
}

const QList<AppMode>& AppMode::allCases()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<AppMode> cases{learn, practice};
    return cases;
}

QString AppMode::rawValue() const
{
    return case_ == learn ? QStringLiteral("learn") : QStringLiteral("practice");
}

QString AppMode::displayName() const
{
    if (case_ == learn)
        return localized(QStringLiteral("mode.learn"), QStringLiteral("Learn"));
    return localized(QStringLiteral("mode.practice"), QStringLiteral("Practice"));
}

}  // namespace tavlo
