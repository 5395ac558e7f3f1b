#include "app/LinkFolderLock.h"

#include <QDir>

namespace tervano {

LinkFolderLock::LinkFolderLock(const QString& linkFolder)
    : linkFolder_(linkFolder), file_(filePath(linkFolder)) {
    // A run may take hours: only a lock whose process is gone counts as stale, never an old one.
    file_.setStaleLockTime(0);
}

QString LinkFolderLock::filePath(const QString& linkFolder) {
    return QDir(linkFolder).filePath(QStringLiteral("posting-run.lock"));
}

bool LinkFolderLock::tryAcquire() {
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

void LinkFolderLock::release() {
    if (depth_ <= 0 || --depth_ > 0) {
        return;
    }
    // Before the lock file goes: a program that finds the lock free must find the staging
    // database free as well.
    if (onReleased_) {
        onReleased_();
    }
    if (ownsFile_) {
        file_.unlock();
        ownsFile_ = false;
    }
}

QString LinkFolderLock::holderText() const {
    qint64 pid = 0;
    QString host;
    QString program;
    if (!file_.getLockInfo(&pid, &host, &program) || pid <= 0) {
        return {};
    }
    QString text = program.isEmpty() ? QStringLiteral("a program") : program;
    text += QStringLiteral(", process %1").arg(pid);
    if (!host.isEmpty()) {
        text += QStringLiteral(" on host ") + host;
    }
    return text;
}

QString LinkFolderLock::refusalText() const {
    const QString holder = holderText();
    const QString folder = QDir::toNativeSeparators(linkFolder_);
    return kAnotherRunInProgress +
           QStringLiteral(": the link folder %1 is held by %2. ")
               .arg(folder, holder.isEmpty() ? QStringLiteral("another program") : holder) +
           QStringLiteral("Nothing was done. Wait until that run has finished (a window "
                          "running \"Process\" shows its progress; a scheduled run ends by "
                          "itself), then start again. Lock file: ") +
           QDir::toNativeSeparators(filePath(linkFolder_));
}

} // namespace tervano
