#pragma once

#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace tavlo::test {

// Wall seconds of a local time (the suite runs in Europe/Berlin).
inline double localTime(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<double>(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toSecsSinceEpoch());
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The permission bits of a file, 0 when it is missing.
inline unsigned modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777u) : 0u;
}

// A recorder of its own: a journal folder in a temporary directory, a
// manual clock at 2025-03-01 10:15:02 local time and a queue of its own,
// drained by `drain()`. Members are destroyed recorder first, so queued
// work finds it gone, and the clock after the queue.
struct RecorderFixture {
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("data/Diagnostics"));
    ManualClock clock{localTime(2025, 3, 1, 10, 15, 2)};
    SerialQueue queue{QStringLiteral("test.diagnostics.journal")};
    DiagnosticLogger* logger = nullptr;
    QVariantMap bundle{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.1.5")},
                       {QStringLiteral("CFBundleVersion"), QStringLiteral("27")}};
    QString homePath = QStringLiteral("/home/alice");
    std::unique_ptr<DiagnosticRecorder> recorder;

    DiagnosticRecorder& make()
    {
        recorder = std::make_unique<DiagnosticRecorder>(dependencies());
        return *recorder;
    }

    DiagnosticRecorder::Dependencies dependencies()
    {
        DiagnosticRecorder::Dependencies d;
        d.folder = [this] { return folder; };
        d.clock = &clock;
        d.queue = &queue;
        d.bundle = bundle;
        d.locale = QStringLiteral("de_DE");
        d.homePath = homePath;
        d.logger = logger;
        return d;
    }

    void drain() { queue.drain(); }

    QString dayFile(const QString& dayKey) const
    {
        return folder + QStringLiteral("/events-") + dayKey + QStringLiteral(".jsonl");
    }

    QList<QByteArray> lines(const QString& dayKey) const { return readAll(dayFile(dayKey)).split('\n'); }
};

inline QStringList codesOf(const QList<DiagEvent>& events)
{
    QStringList codes;
    for (const DiagEvent& event : events)
        codes.append(event.code);
    return codes;
}

}  // namespace tavlo::test
