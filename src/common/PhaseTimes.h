#pragma once

#include <QString>

namespace tervano {

// Where a run's time goes, for the posting benchmark. When the environment variable
// TERVANOMYOB_PHASE_TIMES names a file, each call appends one line to it: the phase's name, a
// tab, and the seconds of the system's monotonic clock (the clock every process shares, so
// that the benchmark can set the lines against the start and end it saw). Without the
// variable nothing happens; nothing of it reaches the user.
void notePhase(const QString& phase);

} // namespace tervano
