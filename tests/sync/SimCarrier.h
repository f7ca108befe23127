#pragma once

// The simulation's file-sync tool: it keeps a ledger of every file each copy
// of the sync folder made, changed or removed (found by looking at the
// copies after every step, in sorted order), and carries one change at a
// time to another copy, as Syncthing does: any order, late, never to or from
// a copy that is offline, a removal passed on by any copy that took it in; a
// retired copy's changes that no other copy took in are lost with it.
// A file is first written as ".syncthing.<name>.tmp" beside its place and
// then renamed over it; a copy may be looked at in between. The newest
// change of a path wins; where a copy changed a path without having taken
// in the newest change of it, the change it replaces is kept beside it as a
// conflict copy ("<name>.sync-conflict-<date>-<time>-<device>.<ext>"),
// carried like any file. A change may arrive damaged (all of its size,
// other bytes) and stay so: the tool believes it delivered it and never
// looks at it again.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace tavlo::test::sim {

struct Delivery {
    int to = -1;
    QString path;
    int from = -1;  // a copy that holds the change (its maker when it is online)
    bool removal = false;
};

// How a change arrives damaged: an asset's bytes changed in the middle; a
// segment's first line with zeros in its middle (garbled) or cut in two by a
// line break (torn).
enum class Damage { bytes, garbled, torn };

class Carrier {
public:
    // `sortKey`: the name a path is ordered by (its device ids named as the
    // steps name them, so the order replays whatever ids were drawn).
    explicit Carrier(QString store, std::function<QString(const QString&)> sortKey = {})
        : store_(std::move(store)), sortKey_(std::move(sortKey))
    {
        QDir().mkpath(store_);
    }

    // A copy taking part, by index; its files are its own until carried.
    int addCopy(const QString& root)
    {
        Copy copy;
        copy.root = root;
        copies_.push_back(std::move(copy));
        return int(copies_.size()) - 1;
    }
    const QString& root(int copy) const { return copies_.at(size_t(copy)).root; }
    // The copy's folder moved elsewhere by its user (the tool told of it).
    void moveRoot(int copy, const QString& root) { copies_.at(size_t(copy)).root = root; }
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
    // never looked at again. As a file-sync tool drops the index of a device
    // removed from it, what only this copy held is lost: each path's newest
    // change is again the newest one a remaining copy holds or took in, and
    // a path no remaining copy ever had is forgotten.
    void retire(int copy)
    {
        copies_.at(size_t(copy)).online = false;
        copies_.at(size_t(copy)).gone = true;
        for (auto it = latest_.begin(); it != latest_.end();) {
            int newest = 0;
            for (const Copy& c : copies_) {
                if (c.gone)
                    continue;
                for (const auto* taken : {&c.held, &c.removed}) {
                    const auto found = taken->find(it->first);
                    if (found != taken->end() && std::abs(found->second) > std::abs(newest))
                        newest = found->second;
                }
            }
            if (newest == 0) {
                it = latest_.erase(it);
            } else {
                it->second = newest;
                ++it;
            }
        }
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
                const int from = holderOf(path, version, int(t));
                if (from < 0)
                    continue;
                out.push_back(Delivery{int(t), path, from, removed});
            }
        }
        std::vector<QString> keys;
        for (const Delivery& d : out)
            keys.push_back(sortKey_ ? sortKey_(d.path) : d.path);
        std::vector<size_t> order(out.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::tie(out[a].to, out[b].removal, keys[a]) < std::tie(out[b].to, out[a].removal, keys[b]);
        });
        std::vector<Delivery> sorted;
        for (size_t i : order)
            sorted.push_back(out[i]);
        return sorted;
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
        target.damaged.erase(path);
        QFile::remove(temporaryOf(file));
        if (version < 0) {
            QFile::remove(file);
            target.held.erase(path);
            target.seen.erase(path);
            target.removed[path] = version;
            removeEmptyFolders(target.root, QFileInfo(file).path());
            return true;
        }
        // As the tool writes: a temporary file beside it, renamed over it.
        QDir().mkpath(QFileInfo(file).path());
        QFile::copy(blob(version), temporaryOf(file));
        ::rename(QFile::encodeName(temporaryOf(file)).constData(), QFile::encodeName(file).constData());
        target.held[path] = version;
        target.removed.erase(path);
        target.seen[path] = signature(file);
        return true;
    }

    // The first part of a change written to the tool's temporary file
    // beside its place, the place itself untouched: the rest comes with
    // carry(). False when it is not pending or has no bytes to part.
    bool beginCarry(int to, const QString& path)
    {
        const auto found = latest_.find(path);
        if (found == latest_.end() || found->second < 0 || !copies_.at(size_t(to)).online)
            return false;
        Copy& target = copies_[size_t(to)];
        const auto held = target.held.find(path);
        if ((held != target.held.end() && held->second == found->second) || holderOf(path, found->second, to) < 0)
            return false;
        QFile source(blob(found->second));
        if (!source.open(QIODevice::ReadOnly) || source.size() < 2)
            return false;
        const QString file = QDir(target.root).filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile part(temporaryOf(file));
        return part.open(QIODevice::WriteOnly | QIODevice::Truncate) && part.write(source.read(source.size() / 2)) > 0;
    }

    // A path of `copy` put back to an older version of it (from a backup,
    // say): one the ledger holds that differs from what the copy holds now.
    // The copy changed it; the next look takes it in as its newest change.
    bool putBackOlder(int copy, const QString& path)
    {
        const auto versions = history_.find(path);
        if (versions == history_.end())
            return false;
        Copy& c = copies_.at(size_t(copy));
        const auto held = c.held.find(path);
        const int have = held == c.held.end() ? 0 : held->second;
        int older = 0;
        for (const int version : versions->second) {
            if (version != have && version < (have > 0 ? have : versions_ + 1))
                older = version;
        }
        if (older == 0)
            return false;
        const QString file = QDir(c.root).filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile::remove(file);
        return QFile::copy(blob(older), file);
    }
    // The paths that had more than one version, or none now: what a backup
    // could put back.
    QStringList pathsWithHistory() const
    {
        QStringList paths;
        for (const auto& [path, versions] : history_) {
            const auto found = latest_.find(path);
            if (versions.size() > 1 || (found != latest_.end() && found->second < 0))
                paths.append(path);
        }
        return paths;
    }

    // Carries one change with other bytes of the same size, for good; false
    // when it is no longer pending or cannot be damaged so.
    bool carryDamaged(int to, const QString& path, Damage how)
    {
        const auto found = latest_.find(path);
        if (found == latest_.end() || found->second < 0)
            return false;
        QFile source(blob(found->second));
        if (!source.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = damaged(source.readAll(), how);
        if (bytes.isEmpty() || !carry(to, path))
            return false;
        Copy& target = copies_[size_t(to)];
        const QString file = QDir(target.root).filePath(path);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return false;
        out.close();
        target.seen[path] = signature(file);
        target.damaged.insert(path);
        return true;
    }
    // The paths whose bytes arrived damaged in `copy` and are still so.
    const std::set<QString>& damagedIn(int copy) const { return copies_.at(size_t(copy)).damaged; }
    // The bytes of the newest version of `path` as its maker wrote them.
    QByteArray latestBytes(const QString& path) const
    {
        const auto found = latest_.find(path);
        if (found == latest_.end() || found->second < 0)
            return {};
        QFile file(blob(found->second));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The newest seq among the segment files of a device folder ("zones/<zone>/devices/<id>").
    qint64 highestSeq(const QString& deviceFolder) const
    {
        qint64 highest = 0;
        const QString prefix = deviceFolder + u'/';
        for (const auto& [path, version] : latest_) {
            if (version < 0 || !path.startsWith(prefix) || path.mid(prefix.size()).contains(u'/'))
                continue;
            bool ok = false;
            const qint64 seq = path.mid(prefix.size()).section(u'.', 0, 0).toLongLong(&ok);
            if (ok)
                highest = std::max(highest, seq);
        }
        return highest;
    }

    // A conflict copy beside `path` in `copy`, as a tool leaves when two
    // copies changed one file: the same bytes under another name.
    bool conflictCopy(int copy, const QString& path, int number)
    {
        const QString file = QDir(root(copy)).filePath(path);
        if (!QFileInfo(file).isFile())
            return false;
        return QFile::copy(file, QDir(root(copy)).filePath(conflictName(path, number)));
    }
    // Syncthing's name for the losing version of `path`: the last
    // extension kept, the date and time of the conflict and the short id of
    // the device that made the losing change.
    static QString conflictName(const QString& path, int number)
    {
        const int slash = int(path.lastIndexOf(u'/'));
        const QString name = path.mid(slash + 1);
        const int dot = int(name.lastIndexOf(u'.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        const QString stamp = QStringLiteral("2024%1%2-%3%4%5")
                                  .arg(1 + number / 28 % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + number % 28, 2, 10, QLatin1Char('0'))
                                  .arg(number / 3600 % 24, 2, 10, QLatin1Char('0'))
                                  .arg(number / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(number % 60, 2, 10, QLatin1Char('0'));
        return path.left(slash + 1) + stem + QStringLiteral(".sync-conflict-") + stamp
               + QStringLiteral("-AAAAAA%1").arg(QChar(u'A' + number % 26)) + ext;
    }

    // Whether an online copy holds the newest version of `path`.
    bool availableOnline(const QString& path) const
    {
        const auto found = latest_.find(path);
        return found != latest_.end() && found->second > 0 && holderOf(path, found->second, -1) >= 0;
    }

    // The ledger, one path after another by its sort key: its newest
    // change ("-" a removal) and the copies that hold it.
    QString describe() const
    {
        QStringList entries;
        for (const auto& [path, version] : latest_) {
            QString holders;
            for (size_t c = 0; c < copies_.size(); ++c) {
                const auto& taken = version < 0 ? copies_[c].removed : copies_[c].held;
                const auto found = taken.find(path);
                if (found != taken.end() && found->second == version)
                    holders += QString::number(c);
            }
            entries.append(QStringLiteral("%1=%2[%3]").arg(sortKey_ ? sortKey_(path) : path).arg(version).arg(holders));
        }
        entries.sort();
        return entries.join(u' ');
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
        std::map<QString, int> held;        // path -> version it holds
        std::map<QString, int> removed;     // path -> removal it took in (and may pass on)
        std::map<QString, Signature> seen;  // as last looked at
        std::set<QString> damaged;          // held with other bytes
        bool online = true;
        bool gone = false;
    };

    static Signature signature(const QString& file)
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            return {};
        return Signature{qint64(st.st_size), quint64(st.st_ino),
                         qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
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
        while (QDir::cleanPath(folder) != top
               && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            QDir().rmdir(folder);
            folder = QFileInfo(folder).path();
        }
    }

    void look(int index)
    {
        Copy& copy = copies_[size_t(index)];
        std::map<QString, Signature> now = signatures(copy.root);
        std::vector<std::pair<QString, int>> losers;
        for (const auto& [path, sig] : now) {
            const auto before = copy.seen.find(path);
            if (before != copy.seen.end() && before->second == sig)
                continue;
            // Changed here without the newest change of it taken in: that
            // one loses, and is kept as a conflict copy.
            const auto newest = latest_.find(path);
            const auto held = copy.held.find(path);
            if (newest != latest_.end() && newest->second > 0
                && (held == copy.held.end() || held->second != newest->second))
                losers.emplace_back(path, newest->second);
            const int version = ++versions_;
            QFile::copy(QDir(copy.root).filePath(path), blob(version));
            latest_[path] = version;
            history_[path].push_back(version);
            copy.held[path] = version;
            copy.removed.erase(path);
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
                copy.removed[path] = version;
            }
        }
        for (const auto& [path, loser] : losers) {
            const QString name = conflictName(path, ++conflicts_);
            const QString file = QDir(copy.root).filePath(name);
            if (QFileInfo::exists(file) || !QFile::copy(blob(loser), file))
                continue;
            const int version = ++versions_;
            QFile::copy(file, blob(version));
            latest_[name] = version;
            history_[name].push_back(version);
            copy.held[name] = version;
            makers_[version] = index;
            now[name] = signature(file);
        }
        copy.seen = now;
    }

    // A copy other than `to` that can give the change now: its maker when
    // online, else an online copy that took it in.
    int holderOf(const QString& path, int version, int to) const
    {
        const auto maker = makers_.find(version);
        if (maker != makers_.end() && maker->second != to && copies_[size_t(maker->second)].online)
            return maker->second;
        for (size_t c = 0; c < copies_.size(); ++c) {
            if (int(c) == to || !copies_[c].online)
                continue;
            const auto& taken = version < 0 ? copies_[c].removed : copies_[c].held;
            const auto found = taken.find(path);
            if (found != taken.end() && found->second == version)
                return int(c);
        }
        return -1;
    }

    static QString temporaryOf(const QString& file)
    {
        const QFileInfo info(file);
        return info.dir().filePath(QStringLiteral(".syncthing.") + info.fileName() + QStringLiteral(".tmp"));
    }

    static QByteArray damaged(QByteArray bytes, Damage how)
    {
        if (how == Damage::bytes) {
            if (bytes.isEmpty())
                return {};
            const qsizetype from = bytes.size() / 2;
            for (qsizetype i = from; i < std::min(bytes.size(), from + 8); ++i)
                bytes[i] = char(bytes[i] ^ 0x5A);
            return bytes;
        }
        // The first line, when it is not the end line: its middle.
        const qsizetype end = bytes.indexOf('\n');
        if (end < 16 || bytes.startsWith("{\"end\""))
            return {};
        const qsizetype middle = end / 2;
        if (how == Damage::torn) {
            bytes[middle] = '\n';
        } else {
            for (qsizetype i = middle; i < middle + 4; ++i)
                bytes[i] = '\0';
        }
        return bytes;
    }

    QString blob(int version) const { return store_ + QStringLiteral("/v") + QString::number(version); }

    QString store_;
    std::function<QString(const QString&)> sortKey_;
    std::vector<Copy> copies_;
    std::map<QString, int> latest_;                // path -> version (negative: removed)
    std::map<int, int> makers_;                    // version -> copy that made it
    std::map<QString, std::vector<int>> history_;  // path -> every version made, oldest first
    int versions_ = 0;
    int conflicts_ = 0;
};

}  // namespace tavlo::test::sim
