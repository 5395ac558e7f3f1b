/*
 * Turns the first argument after the program into at most one switch: "fulldebug" sets fullDebug,
 * "/FULLDEBUG" sets none, and a lone program name leaves all off.
 */
#include "app/RunModes.h"

namespace tervano {

RunModes RunModes::fromArguments(const QStringList& arguments) {
    RunModes modes;
    if (arguments.size() < 2) {
        return modes;
    }
    const QString first = arguments.at(1).toUpper();
    modes.backgroundMode = first == QLatin1String("BACKGROUND");
    modes.debugLogMode = first == QLatin1String("DEBUGLOG");
    modes.fullDebug = first == QLatin1String("FULLDEBUG");
    return modes;
}

} // namespace tervano
