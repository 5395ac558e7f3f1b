/*
 * Reads a file's product version from the name of a versioned shared library, or gives the
 * compiled-in program version for an empty path. It also formats versions as dotted text or in the
 * caption form.
 */
#include "platform/FileVersion.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tervano {

QString FileVersion::dotted() const {
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

bool readFileProductVersion(const QString& path, FileVersion& version) {
    if (path.isEmpty()) {
        version = {TERVANO_VERSION_MAJOR, TERVANO_VERSION_MINOR, TERVANO_VERSION_PATCH,
                   TERVANO_VERSION_BUILD};
        return true;
    }
    const QFileInfo info(path);
    // A missing file gives false and leaves version as it was.
    if (!info.exists()) {
        return false;
    }
    // Links are followed first, so libodbcmyob.so linked to libodbcmyob.so.1.2.3 gives 1.2.3.0.
    // Absent parts read 0, because an unmatched group captures an empty string.
    const QString name = QFileInfo(info.canonicalFilePath()).fileName();
    static const QRegularExpression kVersioned(
        QStringLiteral("\\.so\\.(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = kVersioned.match(name);
    if (!match.hasMatch()) {
        return false;
    }
    version = {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
               match.captured(4).toInt()};
    return true;
}

QString getFileVersionText(const QString& path) {
    FileVersion version;
    return readFileProductVersion(path, version) ? version.dotted() : QString();
}

QString programVersionCaption(const FileVersion& version) {
    return QStringLiteral("%1.%2.%3 (Build %4)")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.release)
        .arg(version.build);
}

} // namespace tervano
