#pragma once

#include <QString>

namespace tavlo::test {

// A path inside the checkout the tests were built from ("resources/Sounds").
// The root is compiled into one file only, so every other object stays the
// same from one checkout to the next and a compiler cache can share it.
QString sourcePath(const QString& relative);

// A program of the build, given by its path relative to the running suite.
QString builtProgram(const char* relativeToSuite);

#ifdef TAVLO_TEST_FOLDER
// A path inside this suite's data folder (tests/<suite>/data).
inline QString dataPath(const QString& relative)
{
    return sourcePath(QStringLiteral("tests/" TAVLO_TEST_FOLDER "/data/") + relative);
}
#endif

}  // namespace tavlo::test
