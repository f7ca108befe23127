#pragma once

// The simulation's file-sync tool: it keeps a ledger of every file each copy
// of the sync folder made, changed or removed (found by looking at the
// copies after every step, in sorted order), and carries one change at a
// time to another copy, as a tool such as Syncthing does: any order, late,
// never to or from a copy that is offline. The newest change of a path wins.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace tavlo::test::sim {

struct Delivery {
    int to = -1;
    QString path;
    int from = -1;   // a copy that holds the change (its maker when it is online)
    bool removal = false;
};

class Carrier {
public:
    explicit Carrier(QString store) : store_(std::move(store)) { QDir().mkpath(store_); }

    // A copy taking part, by index; its files are its own until carried.
    int addCopy(const QString& root)
    {
        copies_.push_back(Copy{root, {}, {}, true, false});
        return int(copies_.size()) - 1;
    }
    const QString& root(int copy) const { return copies_.at(size_t(copy)).root; }
    void setOnline(int copy, bool online)
    {
        if (!copies_.at(size_t(copy)).gone)
            copies_.at(size_t(copy)).online = online;
    }
    bool isOnline(int copy) const { return copies_.at(size_t(copy)).online; }
    int copyCount() const { return int(copies_.size()); }

    // Takes in what each copy changed since it was last looked at.
    void look()
    {
        for (size_t c = 0; c < copies_.size(); ++c) {
            if (!copies_[c].gone)
                look(int(c));
        }
    }
    // A copy no longer taking part (its computer retired): offline for good,
    // never looked at again.
    void retire(int copy)
    {
        copies_.at(size_t(copy)).online = false;
        copies_.at(size_t(copy)).gone = true;
    }
    // Forgets what `copy` changed since last looked at: it is as it was
    // (a copy put back after a kill).
    void relook(int copy)
    {
        Copy& c = copies_.at(size_t(copy));
        c.seen = signatures(c.root);
    }

    // Every change a copy lacks that an online copy can give it, sorted:
    // removals first, then by path.
    std::vector<Delivery> pending(int onlyTo = -1) const
    {
        std::vector<Delivery> out;
        for (size_t t = 0; t < copies_.size(); ++t) {
            if ((onlyTo >= 0 && int(t) != onlyTo) || !copies_[t].online)
                continue;
            const Copy& target = copies_[t];
            for (const auto& [path, version] : latest_) {
                const auto held = target.held.find(path);
                const int have = held == target.held.end() ? 0 : held->second;
                const bool removed = version < 0;
                if (removed ? have == 0 : have == version)
                    continue;
                if (removed && have == 0)
                    continue;
                const int from = holderOf(path, version, int(t));
                if (from < 0)
                    continue;
                out.push_back(Delivery{int(t), path, from, removed});
            }
        }
        std::stable_sort(out.begin(), out.end(), [](const Delivery& a, const Delivery& b) {
            return std::tie(a.to, b.removal, a.path) < std::tie(b.to, a.removal, b.path);
        });
        return out;
    }

    // Carries one change; false when it is no longer pending.
    bool carry(int to, const QString& path)
    {
        const auto found = latest_.find(path);
        if (found == latest_.end() || !copies_.at(size_t(to)).online)
            return false;
        const int version = found->second;
        Copy& target = copies_[size_t(to)];
        const auto held = target.held.find(path);
        const int have = held == target.held.end() ? 0 : held->second;
        if (version < 0 ? have == 0 : have == version)
            return false;
        if (holderOf(path, version, to) < 0)
            return false;
        const QString file = QDir(target.root).filePath(path);
        if (version < 0) {
            QFile::remove(file);
            target.held.erase(path);
            target.seen.erase(path);
            removeEmptyFolders(target.root, QFileInfo(file).path());
            return true;
        }
        QDir().mkpath(QFileInfo(file).path());
        QFile::remove(file);
        QFile::copy(blob(version), file);
        target.held[path] = version;
        target.seen[path] = signature(file);
        return true;
    }

    // A conflict copy beside `path` in `copy`, as a tool leaves when two
    // copies changed one file: the same bytes under another name.
    bool conflictCopy(int copy, const QString& path, int number)
    {
        const QString file = QDir(root(copy)).filePath(path);
        if (!QFileInfo(file).isFile())
            return false;
        const QFileInfo info(file);
        const QString name = info.completeBaseName() + QStringLiteral(".sync-conflict-2024010%1-AAAAAAA").arg(number % 10)
                             + (info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix());
        return QFile::copy(file, info.dir().filePath(name));
    }

    // Whether an online copy holds the newest version of `path`.
    bool availableOnline(const QString& path) const
    {
        const auto found = latest_.find(path);
        return found != latest_.end() && found->second > 0 && holderOf(path, found->second, -1) >= 0;
    }

    // The paths every copy agrees on: what the ledger says is there.
    QStringList livePaths() const
    {
        QStringList paths;
        for (const auto& [path, version] : latest_) {
            if (version > 0)
                paths.append(path);
        }
        return paths;
    }

private:
    struct Signature {
        qint64 size = 0;
        quint64 inode = 0;
        qint64 modified = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Copy {
        QString root;
        std::map<QString, int> held;         // path -> version it holds
        std::map<QString, Signature> seen;   // as last looked at
        bool online = true;
        bool gone = false;
    };

    static Signature signature(const QString& file)
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            return {};
        return Signature{qint64(st.st_size), quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
    static std::map<QString, Signature> signatures(const QString& root)
    {
        std::map<QString, Signature> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // A write under way (a dot file) is not carried.
            if (it.fileName().startsWith(QLatin1Char('.')))
                continue;
            out[QDir(root).relativeFilePath(file)] = signature(file);
        }
        return out;
    }
    static void removeEmptyFolders(const QString& root, QString folder)
    {
        const QString top = QDir::cleanPath(root);
        while (QDir::cleanPath(folder) != top && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            QDir().rmdir(folder);
            folder = QFileInfo(folder).path();
        }
    }

    void look(int index)
    {
        Copy& copy = copies_[size_t(index)];
        const std::map<QString, Signature> now = signatures(copy.root);
        for (const auto& [path, sig] : now) {
            const auto before = copy.seen.find(path);
            if (before != copy.seen.end() && before->second == sig)
                continue;
            const int version = ++versions_;
            QFile::copy(QDir(copy.root).filePath(path), blob(version));
            latest_[path] = version;
            copy.held[path] = version;
            makers_[version] = index;
        }
        for (const auto& [path, sig] : copy.seen) {
            if (now.count(path))
                continue;
            const auto held = copy.held.find(path);
            if (held != copy.held.end()) {
                const int version = -(++versions_);
                latest_[path] = version;
                makers_[version] = index;
                copy.held.erase(held);
            }
        }
        copy.seen = now;
    }

    // A copy other than `to` that can give the change now: its maker when
    // online, else an online copy holding it (for a removal: its maker only).
    int holderOf(const QString& path, int version, int to) const
    {
        const auto maker = makers_.find(version);
        if (maker != makers_.end() && maker->second != to && copies_[size_t(maker->second)].online)
            return maker->second;
        if (version < 0)
            return -1;
        for (size_t c = 0; c < copies_.size(); ++c) {
            if (int(c) == to || !copies_[c].online)
                continue;
            const auto held = copies_[c].held.find(path);
            if (held != copies_[c].held.end() && held->second == version)
                return int(c);
        }
        return -1;
    }

    QString blob(int version) const { return store_ + QStringLiteral("/v") + QString::number(version); }

    QString store_;
    std::vector<Copy> copies_;
    std::map<QString, int> latest_;   // path -> version (negative: removed)
    std::map<int, int> makers_;       // version -> copy that made it
    int versions_ = 0;
};

}  // namespace tavlo::test::sim
