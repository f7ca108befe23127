/*
 * Checks a profile identifier grapheme by grapheme, so a letter with its combining marks counts
 * once towards the limit of 64 and is judged whole.
 */
#include "settings/ProfileId.h"

#include "text/Unicode.h"

namespace tavlo {

bool isValidProfileId(const QString& id)
{
    if (id.isEmpty())
        return false;
    const QStringList characters = text::graphemes(id);
    if (characters.size() > 64)
        return false;
    for (const QString& c : characters) {
        if (c == QLatin1String("-") || c == QLatin1String("_"))
            continue;
        if (!text::isLowercase(c) && !text::isNumber(c))
            return false;
    }
    return true;
}

}  // namespace tavlo
