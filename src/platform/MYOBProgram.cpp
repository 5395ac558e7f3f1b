#include "platform/MYOBProgram.h"

#include <QtGlobal>

namespace tervano {

bool MYOBProgramCanBeInstalled() {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

} // namespace tervano
