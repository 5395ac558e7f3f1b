/*
 * The answer depends on the build platform alone.
 */
#include "platform/MYOBProgram.h"

#include <QtGlobal>

namespace tervano {

bool myobProgramCanBeInstalled() {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

} // namespace tervano
