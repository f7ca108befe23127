#pragma once

#include "DbTestSupport.h"

#include "db/StatisticsStore.h"
#include "model/BundleCrypto.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QThreadPool>

namespace tavlo::test {

// The compact JSON a per-session file holds.
inline QByteArray sessionJson(const SessionResult& result)
{
    return QJsonDocument(*result.toJson(json::DateForm::referenceSeconds)).toJson(QJsonDocument::Compact);
}

// Writes `bytes` to folder/name, creating the folder.
inline QString putFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    writeFile(path, bytes);
    return path;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A session that seal() refuses: its idle seconds (as many as a session
// may hold) compress far more than 32-fold.
inline SessionResult unsealableSession()
{
    SessionResult r = resultAt(QDateTime(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC));
    r.wpmHistory = QList<double>(100'000, 0.0);
    return r;
}

// Lets the background work finish, then runs what it handed to the GUI thread.
inline void finishBackgroundWork()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

}  // namespace tavlo::test
