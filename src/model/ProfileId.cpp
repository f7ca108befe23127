#include "model/ProfileId.h"

#include "model/Unicode.h"

namespace tavlo {

bool isValidProfileId(const QString& id)
{
    if (id.isEmpty() || id.toUtf8().size() > kMaxProfileIdBytes)
        return false;
    const QStringList characters = text::graphemes(id);
    if (characters.size() > 64)
        return false;
    for (const QString& c : characters) {
        // Marks may only extend a valid base: "/" plus a mark that upper-cases
        // is still a "/".
        const char32_t base = text::baseScalar(c);
        if (base != U'-' && base != U'_' && !text::isLowercaseScalar(base) && !text::isNumberScalar(base))
            return false;
    }
    return true;
}

}  // namespace tavlo
