/*
 * Converts fingers to and from stored strings and localized names through one table whose row
 * order must match the enum. The enum value is the row index, so rawValue() and displayName() read
 * their row directly, while fromRawValue() walks allCases() and compares strings.
 */
#include "keyboard/Finger.h"

#include "settings/LocalizedText.h"

namespace tavlo {
namespace {

struct FingerName {
    const char* rawValue;
    LocalizedKey displayName;
};

// Indexed by Finger::Case.
const FingerName kNames[] = {
    {"leftPinky", LocalizedKey{"finger.leftPinky", "Left Pinky"}},
    {"leftRing", LocalizedKey{"finger.leftRing", "Left Ring"}},
    {"leftMiddle", LocalizedKey{"finger.leftMiddle", "Left Middle"}},
    {"leftIndex", LocalizedKey{"finger.leftIndex", "Left Index"}},
    {"leftThumb", LocalizedKey{"finger.leftThumb", "Left Thumb"}},
    {"rightThumb", LocalizedKey{"finger.rightThumb", "Right Thumb"}},
    {"rightIndex", LocalizedKey{"finger.rightIndex", "Right Index"}},
    {"rightMiddle", LocalizedKey{"finger.rightMiddle", "Right Middle"}},
    {"rightRing", LocalizedKey{"finger.rightRing", "Right Ring"}},
    {"rightPinky", LocalizedKey{"finger.rightPinky", "Right Pinky"}},
};

}  // namespace

std::optional<Finger> Finger::fromRawValue(const QString& rawValue)
{
    // A linear scan over ten rows; an empty or unknown string matches none and ends in nullopt.
    for (const Finger finger : allCases()) {
        if (rawValue == QLatin1String(kNames[finger].rawValue))
            return finger;
    }
    return std::nullopt;
}

const QList<Finger>& Finger::allCases()
{
    // A case added to the enum must be added here and to kNames, or fromRawValue() will not find
    // it.
    static const QList<Finger> cases{leftPinky,  leftRing,   leftMiddle,  leftIndex, leftThumb,
                                     rightThumb, rightIndex, rightMiddle, rightRing, rightPinky};
    return cases;
}

QString Finger::rawValue() const
{
    return QString::fromLatin1(kNames[case_].rawValue);
}

QString Finger::displayName() const
{
    return kNames[case_].displayName.text();
}

// Each raw value belongs to one case, so hashing the case agrees with
// comparing raw values and keeps sets of fingers free of string work.
size_t qHash(Finger finger, size_t seed) noexcept
{
    // The int cast and the leading :: select Qt's overload for int; unqualified, the name would
    // find only this function, which takes no int.
    return ::qHash(static_cast<int>(static_cast<Finger::Case>(finger)), seed);
}

}  // namespace tavlo
