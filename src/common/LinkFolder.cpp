/*
 * Resolves the link's own folder, where an environment variable may stand in for the program
 * folder, and builds paths inside it.
 */
#include "common/LinkFolder.h"

#include <QDir>

namespace tervano {

QString linkFolderPath(const QString& programFolder) {
    const QString home = qEnvironmentVariable("TERVANOMYOB_HOME");
    // A relative folder becomes absolute against the current directory.
    return QDir(home.isEmpty() ? programFolder : home).absolutePath();
}

QString pathInFolder(const QString& folder, const QString& fileName) {
    return QDir(folder).filePath(fileName);
}

} // namespace tervano
