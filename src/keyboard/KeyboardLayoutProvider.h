#pragma once

#include <QString>

namespace tavlo {

class KeyboardLayoutProvider {
public:
    // The logical layout a typing language starts with; "qwerty_en" for a
    // code that is no typing language.
    static QString defaultLayoutId(const QString& languageCode);
};

}  // namespace tavlo
