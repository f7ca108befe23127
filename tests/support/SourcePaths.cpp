/*
 * Joins relative paths to the compiled-in source root or the running executable's folder; the
 * latter needs a QCoreApplication first.
 */
#include "support/SourcePaths.h"

#include <QCoreApplication>

namespace tavlo::test {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(TAVLO_SOURCE_DIR "/") + relative;
}

QString builtProgram(const char* relativeToSuite)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(relativeToSuite);
}

}  // namespace tavlo::test
