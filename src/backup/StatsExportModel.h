#pragma once

#include "stats/models/StatsExportInputs.h"

#include <QObject>

namespace tavlo {

// The mode of the statistics export window, shared by its Learn/Practice
// segments and its view. GUI thread.
class StatsExportModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavlo::StatsExportMode mode READ mode WRITE setMode NOTIFY modeChanged)

public:
    explicit StatsExportModel(StatsExportMode mode, QObject* parent = nullptr) : QObject(parent), mode_(mode) {}

    StatsExportMode mode() const { return mode_; }
    // Emits only on a real change.
    void setMode(StatsExportMode mode)
    {
        if (mode_ == mode)
            return;
        mode_ = mode;
        Q_EMIT modeChanged();
    }

Q_SIGNALS:
    void modeChanged();

private:
    StatsExportMode mode_;
};

}  // namespace tavlo
