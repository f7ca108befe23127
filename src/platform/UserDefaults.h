#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <mutex>
#include <optional>

namespace tavlo {

class SerialQueue;

// A typed key-value store for settings. Every value keeps its type across a
// save and reload: string (QString), integer (qint64), double, bool, date
// (QDateTime, UTC), data (QByteArray), array (QVariantList) and dictionary
// (QVariantMap), nested freely. Presence is apart from zero: contains() and
// object() tell a stored 0 from a missing key.
//
// File-backed stores write atomically on a background queue, coalescing bursts
// of changes; flush() writes now. A file that cannot be read is set aside as
// "<file>.damaged-<stamp>" and never overwritten; an entry that cannot be
// read is dropped with a log line and the rest load. Thread-safe.
class UserDefaults {
public:
    // The file is read whole at load; a larger one is set aside as damaged.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // In memory only (tests).
    UserDefaults();
    explicit UserDefaults(const QString& filePath, qint64 maxFileBytes = kMaxFileBytes);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process store at AppPaths::defaultsFile().
    static UserDefaults& standard();

    bool isFileBacked() const { return !path_.isEmpty(); }
    QString filePath() const { return path_; }
    // Path the damaged file was moved to during load, if that happened.
    QString setAsidePath() const { return setAside_; }

    bool contains(const QString& key) const;
    std::optional<QVariant> object(const QString& key) const;
    QStringList keys() const;

    // Typed readers with the usual conversions: numbers and bools convert to
    // one another and to text, numeric text converts to numbers, "YES"/"true"
    // text reads as true. A missing or unconvertible value reads as
    // none / 0 / false.
    std::optional<QString> string(const QString& key) const;
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    bool boolean(const QString& key) const;
    // Only a stored date is a date; a string under a date key reads as none.
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    // Stores a value of one of the supported types (ints of any width become
    // qint64, floats double, QStringList an array). An invalid QVariant
    // removes the key. Refused (false, old value kept): an unsupported type,
    // and anything the file could not give back at the next start (a date
    // outside the years 1 to 9999, more than 256 levels of nesting, a file
    // past its read cap).
    bool set(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& value) { set(key, value); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant::fromValue(value)); }
    void setDouble(const QString& key, double value) { set(key, value); }
    void setBool(const QString& key, bool value) { set(key, value); }
    void setDate(const QString& key, const QDateTime& value) { set(key, value); }
    void remove(const QString& key);

    // Writes pending changes now (file-backed stores only).
    void flush();

    // Tagged JSON form used by the file; exposed for tests and tools.
    static QByteArray encode(const QHash<QString, QVariant>& values);
    static std::optional<QHash<QString, QVariant>> decode(const QByteArray& bytes);

private:
    void load();
    void scheduleWrite();
    void writeNow();

    QString path_;
    QString setAside_;
    const qint64 maxFileBytes_ = kMaxFileBytes;
    bool writable_ = true;
    mutable std::mutex mutex_;
    QHash<QString, QVariant> values_;
    qint64 totalBytes_ = 0;  // what values_ adds to the file
    bool dirty_ = false;
    bool writeQueued_ = false;
    std::mutex writeMutex_;
    std::unique_ptr<SerialQueue> writer_;
};

}  // namespace tavlo
