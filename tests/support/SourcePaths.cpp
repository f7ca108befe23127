#include "support/SourcePaths.h"

namespace tavlo::test {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(TAVLO_SOURCE_DIR "/") + relative;
}

}  // namespace tavlo::test
