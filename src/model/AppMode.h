#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The two modes of the app, learn listed first. Stored as the raw value.
class AppMode {
public:
    enum Case { learn, practice };

    constexpr AppMode(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exactly "learn" or "practice", case-sensitive.
    static std::optional<AppMode> fromRawValue(const QString& rawValue);
    static const QList<AppMode>& allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;

private:
    Case case_;
};

inline size_t qHash(AppMode mode, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<AppMode::Case>(mode)), seed);
}

}  // namespace tavlo
