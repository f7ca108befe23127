/*
 * Sets TAVLO_HOME once previous_ has saved the old value.
 */
#include "support/TempHome.h"

namespace tavlo::test {

TempHome::TempHome()
{
    qputenv("TAVLO_HOME", dir_.path().toUtf8());
}

TempHome::~TempHome() = default;

}  // namespace tavlo::test
