#pragma once

#include "diagnostics/DiagEvent.h"

namespace tavlo::detail {

// Hands an event to the sink installed with DiagnosticRecorder::setSink, if
// any.
void callDiagnosticSink(const DiagEvent& event);

}  // namespace tavlo::detail
