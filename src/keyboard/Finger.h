#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The ten fingers, left pinky to right pinky. The first five are the left
// hand. Stored and compared by the raw value, the case's own name
// ("leftPinky" … "rightPinky").
class Finger {
public:
    enum Case {
        leftPinky,
        leftRing,
        leftMiddle,
        leftIndex,
        leftThumb,
        rightThumb,
        rightIndex,
        rightMiddle,
        rightRing,
        rightPinky,
    };

    constexpr Finger(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exact, case-sensitive match of a raw value ("LeftThumb" gives none).
    static std::optional<Finger> fromRawValue(const QString& rawValue);
    // The ten cases in the order above.
    static const QList<Finger>& allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Looked up in the interface language in force at the moment of the call.
    QString displayName() const;
    constexpr bool isRightHand() const { return case_ > leftThumb; }

private:
    Case case_;
};

size_t qHash(Finger finger, size_t seed = 0) noexcept;

}  // namespace tavlo
