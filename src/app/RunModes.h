#pragma once

#include <QStringList>

namespace tervano {

// The switches of the first command-line argument, taken whole and upper-cased; every other
// argument is ignored, so at most one switch is in force.
struct RunModes {
    bool backgroundMode = false;
    bool debugLogMode = false;
    bool fullDebug = false;

    // arguments as QCoreApplication::arguments() gives them, the program first.
    static RunModes fromArguments(const QStringList& arguments);
};

} // namespace tervano
