#include "app/RunModes.h"

namespace tervano {

RunModes RunModes::FromArguments(const QStringList& arguments) {
    RunModes modes;
    if (arguments.size() < 2) {
        return modes;
    }
    const QString first = arguments.at(1).toUpper();
    modes.BackgroundMode = first == QLatin1String("BACKGROUND");
    modes.DebugLogMode = first == QLatin1String("DEBUGLOG");
    modes.FullDebug = first == QLatin1String("FULLDEBUG");
    return modes;
}

} // namespace tervano
