#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace tavlo {

class UserDefaults;

// What the application's database alert watches: the incident waiting to be
// shown, if any. Lives on the GUI thread.
class DatabaseHealth : public QObject {
    Q_OBJECT
public:
    struct Incident {
        QDateTime occurredAt;
        QString reason;           // already localized
        QString quarantinedPath;  // empty when nothing was moved aside
        friend bool operator==(const Incident&, const Incident&) = default;
    };

    // `defaults` receives the acknowledgement.
    explicit DatabaseHealth(UserDefaults& defaults, QObject* parent = nullptr);
    // The process instance (standard user defaults), created on first use
    // and never released. First use must be on the GUI thread.
    static DatabaseHealth& shared();

    const std::optional<Incident>& pendingIncident() const { return pendingIncident_; }
    void setPendingIncident(const std::optional<Incident>& incident);

    // The user has seen the incident: remembered in the user defaults, and no
    // longer pending.
    void acknowledge();

Q_SIGNALS:
    void pendingIncidentChanged();

private:
    UserDefaults& defaults_;
    std::optional<Incident> pendingIncident_;
};

}  // namespace tavlo
