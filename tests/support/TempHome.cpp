#include "support/TempHome.h"

namespace tavlo::test {

TempHome::TempHome()
    : previous_(qgetenv("TAVLO_HOME")), hadPrevious_(qEnvironmentVariableIsSet("TAVLO_HOME"))
{
    qputenv("TAVLO_HOME", dir_.path().toUtf8());
}

TempHome::~TempHome()
{
    if (hadPrevious_)
        qputenv("TAVLO_HOME", previous_);
    else
        qunsetenv("TAVLO_HOME");
}

}  // namespace tavlo::test
