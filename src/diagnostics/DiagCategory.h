#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The categories of diagnostics events; the raw value is what the journal
// stores. `error` belongs to the vocabulary though nothing records it yet.
class DiagCategory {
public:
    enum Case { app, session, learn, unlock, stars, grad, textgen, drill, layout, nav, db, cloud, error };

    constexpr DiagCategory(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    static std::optional<DiagCategory> fromRawValue(const QString& rawValue);
    static const QList<DiagCategory>& allCases();

    QString rawValue() const;

private:
    Case case_;
};

}  // namespace tavlo
