#pragma once

#include <QString>

namespace tervano {

// The folder that holds every file the link keeps for itself: the folder named by the
// environment variable TERVANOMYOB_HOME when set, otherwise the program's own folder.
QString linkFolderPath(const QString& programFolder);

// A path inside a folder, built with the platform's separator.
QString pathInFolder(const QString& folder, const QString& fileName);

} // namespace tervano
