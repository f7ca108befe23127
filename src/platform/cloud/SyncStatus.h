#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavlo::cloud {

// What a sync service is doing, as its settings and onboarding show it. Two
// statuses are equal when their case and payload are.
class SyncStatus {
public:
    // In this order.
    enum class Case { unavailable, idle, error, disabled, enabling, uploadingInitial };

    SyncStatus() = default;  // disabled
    static SyncStatus unavailable(const QString& reason) { return SyncStatus(Case::unavailable, reason, {}); }
    static SyncStatus idle(const std::optional<QDateTime>& lastSync) { return SyncStatus(Case::idle, {}, lastSync); }
    static SyncStatus error(const QString& text) { return SyncStatus(Case::error, text, {}); }
    static SyncStatus disabled() { return SyncStatus(); }
    static SyncStatus enabling() { return SyncStatus(Case::enabling, {}, {}); }
    static SyncStatus uploadingInitial() { return SyncStatus(Case::uploadingInitial, {}, {}); }

    Case kind() const { return case_; }
    bool is(Case wanted) const { return case_ == wanted; }
    // The reason of unavailable; empty otherwise.
    QString reason() const { return case_ == Case::unavailable ? text_ : QString(); }
    // The text of error; empty otherwise.
    QString errorText() const { return case_ == Case::error ? text_ : QString(); }
    // The last success of idle; none otherwise.
    std::optional<QDateTime> lastSync() const { return lastSync_; }

    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;

private:
    SyncStatus(Case kind, QString text, std::optional<QDateTime> lastSync)
        : case_(kind), text_(std::move(text)), lastSync_(std::move(lastSync))
    {
    }

    Case case_ = Case::disabled;
    QString text_;
    std::optional<QDateTime> lastSync_;
};

}  // namespace tavlo::cloud
