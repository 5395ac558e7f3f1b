#pragma once

namespace tervano {

// Whether this computer can have the MYOB program that the driver starts: only Windows can.
// Elsewhere the stand-in driver works without one, and the settings need not name it.
bool myobProgramCanBeInstalled();

} // namespace tervano
