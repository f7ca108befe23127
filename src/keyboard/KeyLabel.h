#pragma once

#include <QHashFunctions>
#include <QString>

namespace tavlo {

// What one key cap prints: plainly, with Shift, with Option, with Option and
// Shift. An empty string means the key has no such label.
struct KeyLabel {
    QString normal;
    QString shifted;
    QString option;
    QString optionShift;

    // The label of a key code that has none.
    static const KeyLabel& empty()
    {
        static const KeyLabel label;
        return label;
    }

    friend bool operator==(const KeyLabel&, const KeyLabel&) = default;
};

inline size_t qHash(const KeyLabel& label, size_t seed = 0) noexcept
{
    return qHashMulti(seed, label.normal, label.shifted, label.option, label.optionShift);
}

}  // namespace tavlo
