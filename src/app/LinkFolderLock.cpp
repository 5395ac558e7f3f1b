#include "app/LinkFolderLock.h"

#include <QDir>

namespace tervano {

LinkFolderLock::LinkFolderLock(const QString& linkFolder) : file_(FilePath(linkFolder)) {
    // A run may take hours: only a lock whose process is gone counts as stale, never an old one.
    file_.setStaleLockTime(0);
}

QString LinkFolderLock::FilePath(const QString& linkFolder) {
    return QDir(linkFolder).filePath(QStringLiteral("posting-run.lock"));
}

bool LinkFolderLock::TryAcquire() {
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    if (!file_.tryLock(0)) {
        if (file_.error() == QLockFile::LockFailedError) {
            return false;
        }
        // No lock file can be made (a link folder that is missing or read-only): such a folder
        // cannot hold a staging database either, and the run reports that itself.
        depth_ = 1;
        ownsFile_ = false;
        return true;
    }
    depth_ = 1;
    ownsFile_ = true;
    return true;
}

void LinkFolderLock::Release() {
    if (depth_ > 0 && --depth_ == 0 && ownsFile_) {
        file_.unlock();
        ownsFile_ = false;
    }
}

} // namespace tervano
