#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// The system's language preferences, read in one place so the interface
// language and the first-launch defaults agree, and so tests can fake them.
class SystemLocale {
public:
    struct Values {
        QStringList preferredLanguages;     // BCP 47 tags, most preferred first
        std::optional<QString> regionCode;  // two letters, upper case
    };

    // The user's preferred language tags ("de-DE", …). The POSIX "C" locale
    // names no language and gives an empty list.
    static QStringList preferredLanguages();
    // The two-letter region of the system locale ("DE"), none when it has none.
    static std::optional<QString> regionCode();

    // Replaces the system's answers for the whole process (tests); none
    // returns to the system.
    static void setOverride(std::optional<Values> values);
};

// Installs fake system values for its lifetime.
class ScopedSystemLocale {
public:
    explicit ScopedSystemLocale(SystemLocale::Values values) { SystemLocale::setOverride(std::move(values)); }
    ~ScopedSystemLocale() { SystemLocale::setOverride(std::nullopt); }
    ScopedSystemLocale(const ScopedSystemLocale&) = delete;
    ScopedSystemLocale& operator=(const ScopedSystemLocale&) = delete;
};

}  // namespace tavlo
