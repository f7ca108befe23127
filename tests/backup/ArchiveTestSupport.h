#pragma once

#include "backup/ExportArchiveService.h"
#include "backup/FileOps.h"
#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace tavlo::test {

// Real file operations that fail the n-th call (0: every call) of a chosen
// operation on an entry of a chosen name (either path of a two-path
// operation).
class FailingFileOps : public FileOps {
public:
    struct Rule {
        Op op;
        QString name;
        int nth = 1;
        int error = ENOSPC;
        int seen = 0;
    };

    void failOn(Op op, const QString& name, int nth = 1, int error = ENOSPC)
    {
        std::lock_guard lock(mutex_);
        rules_.push_back({op, name, nth, error, 0});
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        rules_.clear();
    }
    int failures() const
    {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    // What `availableBytes` reports from now on; none: the real answer.
    void setFreeBytes(std::optional<qint64> bytes)
    {
        std::lock_guard lock(mutex_);
        freeBytes_ = bytes;
    }
    qint64 availableBytes(const QString& folder) override
    {
        {
            std::lock_guard lock(mutex_);
            if (freeBytes_)
                return *freeBytes_;
        }
        return FileOps::availableBytes(folder);
    }

protected:
    void check(Op op, const QString& path, const QString& other) override
    {
        std::lock_guard lock(mutex_);
        for (Rule& rule : rules_) {
            if (rule.op != op)
                continue;
            if (QFileInfo(path).fileName() != rule.name
                && (other.isEmpty() || QFileInfo(other).fileName() != rule.name))
                continue;
            // nth 0: every call.
            if (++rule.seen == rule.nth || rule.nth == 0) {
                ++failures_;
                throw FileError::fromErrno(operationOf(op), path, rule.error);
            }
        }
    }

private:
    static FileError::Operation operationOf(Op op)
    {
        switch (op) {
        case Op::copyFile:
        case Op::copyTree:
            return FileError::Operation::copy;
        case Op::makeFolder:
            return FileError::Operation::create;
        case Op::move:
        case Op::replace:
            return FileError::Operation::move;
        case Op::removeTree:
            return FileError::Operation::remove;
        case Op::writeFile:
            return FileError::Operation::write;
        case Op::list:
        case Op::entryInfo:
            return FileError::Operation::read;
        }
        return FileError::Operation::read;
    }

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    int failures_ = 0;
    std::optional<qint64> freeBytes_;
};

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void setModified(const QString& path, const QDateTime& date)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) || QFileInfo(path).isDir());
    if (QFileInfo(path).isDir()) {
        // QFile cannot open a folder for writing; touch it through utimes.
        const QByteArray native = QFile::encodeName(path);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = date.toSecsSinceEpoch();
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        return;
    }
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
}

// Every entry under a folder (hidden ones too, links not followed) with the
// SHA-256 of its bytes, a link's target or "dir": equal maps mean nothing
// under it changed.
inline QMap<QString, QByteArray> treeHashes(const QString& root)
{
    QMap<QString, QByteArray> hashes;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            hashes.insert(relative, "link:" + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            hashes.insert(relative, "dir");
        else
            hashes.insert(relative, QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256).toHex());
    }
    return hashes;
}

// treeHashes one line per entry, "name hash", which a failure prints
// readably; of a WAL index ("-shm") only its presence: every read writes it.
inline QStringList treeLines(const QString& root)
{
    QStringList lines;
    const auto hashes = treeHashes(root);
    for (auto it = hashes.begin(); it != hashes.end(); ++it) {
        lines.append(it.key() + QLatin1Char(' ')
                     + (it.key().endsWith(QLatin1String("-shm")) ? QStringLiteral("wal index")
                                                                 : QString::fromLatin1(it.value())));
    }
    return lines;
}

inline QStringList treeNames(const QString& root)
{
    return treeHashes(root).keys();
}

inline QString textId(int n)
{
    return QStringLiteral("custom_%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0'));
}

inline CustomText libraryEntry(const QString& id, qint64 order, const QDateTime& at)
{
    CustomText text;
    text.id = id;
    text.name = QStringLiteral("Text ") + id.right(4);
    text.createdAt = at;
    // Changed at `at`: both parts stamped then, as the library stamps them.
    text.stampWhole({at.toMSecsSinceEpoch(), {}});
    text.order = order;
    text.wordCount = 100;
    return text;
}

// The entries an index file states, as written: not read through the
// library, which counts each text's words from its file.
inline QList<CustomText> indexEntries(const QString& path, const Clock& clock)
{
    QList<CustomText> entries;
    const QJsonArray records = QJsonDocument::fromJson(readBytes(path)).array();
    for (const QJsonValue& record : records)
        entries.append(CustomText::fromJson(record.toObject(), clock));
    return entries;
}

// A text of `words` words starting with `first` (whose words count).
inline QByteArray textOfWords(qint64 words, const QString& first = QStringLiteral("word"))
{
    QStringList list = first.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (list.size() < words)
        list.append(QStringLiteral("w%1").arg(list.size()));
    return list.join(QLatin1Char(' ')).toUtf8();
}

inline void insertSessions(DatabaseWriter& db, int count)
{
    db.write([count](Connection& c) {
        for (int i = 0; i < count; ++i) {
            c.execute(QStringLiteral("INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, "
                                     "accuracy, consistency, correctChars, incorrectChars, extraChars, missedChars, "
                                     "language, layoutId, wordSetId, punctuation, numbers, capitals) VALUES (?, ?, 30, "
                                     "30, 50, 52, 250, 98, 90, 250, 3, 0, 0, 'en', 'qwerty', 'en_200', 0, 0, 0)"),
                      {QUuid::createUuid(), QDateTime::currentDateTimeUtc()});
        }
    });
}

inline qint64 countSessions(DatabaseWriter& db)
{
    return db.read(
        [](Connection& c) { return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"))->toInteger(); });
}

// A data folder with a live WAL history database (the pool stays open), a
// manual clock at 2023-11-14 22:13:20 UTC, an output folder and a service
// over them with the failing file operations.
struct ArchiveFixture {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("data"));
    QString out = root.filePath(QStringLiteral("out"));
    ManualClock clock{1'700'000'000.0};
    FailingFileOps ops;
    std::shared_ptr<DatabaseWriter> pool;

    explicit ArchiveFixture(int sessions = 3)
    {
        QDir().mkpath(data);
        QDir().mkpath(out);
        pool = std::make_shared<DatabasePool>(data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*pool);
        insertSessions(*pool, sessions);
    }

    ExportArchiveService service(ArchiveLimits limits = {}, DatabaseProvider provider = {})
    {
        if (!provider)
            provider = [db = pool] { return db; };
        return ExportArchiveService(
            provider, [folder = data] { return folder; }, ops, clock, limits);
    }

    QString library() const { return data + QStringLiteral("/CustomTexts"); }
    QString outPath(const QString& name) const { return out + QLatin1Char('/') + name; }
};

}  // namespace tavlo::test
