#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <functional>

namespace tavlo::test {

// Calls `visit` with the path and the bytes of every .h and .cpp file under
// `root`, at any depth: for tests that hold the sources to a rule.
inline void forEachSourceFile(const QString& root,
                              const std::function<void(const QString& path, const QByteArray& bytes)>& visit)
{
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            visit(path, file.readAll());
    }
}

}  // namespace tavlo::test
