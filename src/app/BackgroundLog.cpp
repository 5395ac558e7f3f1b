#include "app/BackgroundLog.h"

#include "common/AnsiCodec.h"
#include "common/LinkError.h"
#include "tablefile/TableFile.h"

#include <QDir>

namespace tervano {

QString BackgroundLog::FilePath(const QString& linkFolder, const QDateTime& now) {
    return QDir(linkFolder).filePath(QStringLiteral("Background_Logs/") +
                                     now.toString(QStringLiteral("ddMMyyyy_HHmm")) +
                                     QStringLiteral(".log"));
}

QString BackgroundLog::WriteFile(const QString& linkFolder, const QDateTime& now) const {
    const QString path = FilePath(linkFolder, now);
    WriteFile(linkFolder, path);
    return path;
}

void BackgroundLog::WriteFile(const QString& linkFolder, const QString& path) const {
    if (!QDir(linkFolder).mkpath(QStringLiteral("Background_Logs"))) {
        throw LinkError(QStringLiteral("Cannot create the folder Background_Logs in ") + linkFolder);
    }
    QByteArray bytes;
    for (const QString& entry : entries_) {
        bytes += encodeAnsi(entry);
        bytes += "\r\n";
    }
    writeFileAtomically(path, bytes, FileAccess::Shared);
}

} // namespace tervano
