#pragma once
// Stand-in until the shared value types land.
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

class AppMode {
public:
    enum Case { learn, practice };
    constexpr AppMode(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }
    static std::optional<AppMode> fromRawValue(const QString& raw)
    {
        if (raw == QLatin1String("learn"))
            return AppMode(learn);
        if (raw == QLatin1String("practice"))
            return AppMode(practice);
        return std::nullopt;
    }
    QString rawValue() const { return case_ == learn ? QStringLiteral("learn") : QStringLiteral("practice"); }

private:
    Case case_;
};

}  // namespace tavlo
