#pragma once

// The computer as other accounts on it leave it: a temporary folder every
// account may write in (TMPDIR, mode 1777, as /tmp is) where another account
// may have made folders first, and this user's home with or without a
// runtime folder. TAVLO_HOME is unset unless the test sets it, so the app
// looks for its folders as it does outside the tests.

#include "support/ScopedEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::test {

inline int chmodPath(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode);
}

// Gives `path` to the account "nobody"; false when this process may not
// (only root can give a file away).
inline bool giveAway(const QString& path)
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && ::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// What makes `path` reachable by another account: a link, another owner, a
// mode open to the group or others (a folder must be 0700, a file 0600);
// empty when nothing does.
inline QString exposure(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by uid %1").arg(st.st_uid);
    const mode_t wanted = S_ISDIR(st.st_mode) ? 0700 : 0600;
    if ((st.st_mode & 07777) != wanted)
        return QStringLiteral("mode %1").arg(st.st_mode & 07777, 0, 8);
    return {};
}

// Each file and folder under `root` (itself included) that another account
// could reach, as "<path relative to root>: <why>"; the files found go to
// `files` when given.
inline QStringList exposedUnder(const QString& root, QStringList* files = nullptr)
{
    QStringList exposed;
    if (const QString why = exposure(root); !why.isEmpty())
        exposed.append(QStringLiteral(".: ") + why);
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (const QString why = exposure(path); !why.isEmpty())
            exposed.append(relative + QStringLiteral(": ") + why);
        if (files && it.fileInfo().isFile())
            files->append(relative);
    }
    return exposed;
}

class SharedTemp {
public:
    // `runtime`: whether $XDG_RUNTIME_DIR names a folder of this user alone.
    explicit SharedTemp(bool runtime)
    {
        EXPECT_TRUE(QDir().mkpath(shared()));
        EXPECT_EQ(chmodPath(shared(), 01777), 0);
        EXPECT_TRUE(QDir().mkpath(home()));
        qunsetenv("TAVLO_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("TMPDIR", QFile::encodeName(shared()));
        if (runtime) {
            EXPECT_TRUE(QDir().mkpath(runtimeDir()));
            EXPECT_EQ(chmodPath(runtimeDir(), 0700), 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    SharedTemp(const SharedTemp&) = delete;
    SharedTemp& operator=(const SharedTemp&) = delete;

    QString shared() const { return root_.filePath(QStringLiteral("tmp")); }
    QString home() const { return root_.filePath(QStringLiteral("home")); }
    QString runtimeDir() const { return root_.filePath(QStringLiteral("run")); }
    QString dataFolder() const { return home() + QStringLiteral("/.local/share/Tavlo"); }
    // A folder of the test's own, outside everything the app looks at.
    QString scratch(const QString& name) const { return root_.filePath(QStringLiteral("scratch/") + name); }

    // A folder `name` in the shared temporary folder as another account
    // leaves it: open to all, and that account's when the test may give it.
    QString plant(const QString& name) const
    {
        const QString path = shared() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(chmodPath(path, 0777), 0);
        giveAway(path);
        return path;
    }
    // The files anything wrote in the shared temporary folder.
    QStringList filesInShared() const
    {
        QStringList files;
        exposedUnder(shared(), &files);
        return files;
    }

private:
    // Taken before TMPDIR moves: the test's own folders stay where they were.
    QTemporaryDir root_;
    ScopedEnv tavloHome_{"TAVLO_HOME"};
    ScopedEnv home_{"HOME"};
    ScopedEnv tmpdir_{"TMPDIR"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR"};
    ScopedEnv dataHome_{"XDG_DATA_HOME"};
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    ScopedEnv cacheHome_{"XDG_CACHE_HOME"};
};

}  // namespace tavlo::test
