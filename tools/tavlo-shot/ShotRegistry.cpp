/*
 * Keeps the list of views that static Registrar objects add to, and reads options from a plain
 * list of strings.
 */
#include "ShotRegistry.h"

namespace tavlo::shot {

namespace {
std::vector<ShotMaker>& registry()
{
    // Created on first use, so a Registrar in another source file can add to it whatever the order
    // of static initialisation.
    static std::vector<ShotMaker> makers;
    return makers;
}
}  // namespace

void registerView(ShotMaker maker)
{
    registry().push_back(std::move(maker));
}

const std::vector<ShotMaker>& views()
{
    return registry();
}

QString optionValue(const QStringList& options, const QString& flag, const QString& fallback)
{
    const qsizetype at = options.indexOf(flag);
    // A flag at the very end gives the fallback. The next string is taken as it is, even if it is
    // another flag.
    return at >= 0 && at + 1 < options.size() ? options.at(at + 1) : fallback;
}

bool hasFlag(const QStringList& options, const QString& flag)
{
    return options.contains(flag);
}

}  // namespace tavlo::shot
