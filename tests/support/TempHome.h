#pragma once

#include "support/ScopedEnv.h"

#include <QString>
#include <QTemporaryDir>

namespace tavlo::test {

// Points TAVLO_HOME at a fresh folder for the lifetime of the object and
// restores the previous value afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    // Path of a file or folder inside the home.
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    ScopedEnv previous_{"TAVLO_HOME"};
    QTemporaryDir dir_;
};

}  // namespace tavlo::test
