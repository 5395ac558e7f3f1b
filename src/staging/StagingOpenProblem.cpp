/*
 * Turns the engine's text for a failed opening into advice a user can act on. stagingOpenProblem
 * picks one explanation by searching the lowercased engine text for known phrases. Only in the
 * lock case does it ask fileLockHolder, which on Linux matches the file's device and inode against
 * /proc/locks and names the process from /proc/<pid>/comm. On other systems no holder is found,
 * and the message falls back to a general description.
 */
#include "staging/StagingOpenProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace tervano {

QString fileLockHolder(const QString& path) {
#ifdef Q_OS_LINUX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    // The kernel's list of locks names each locked file as major:minor:inode in hex/decimal.
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(info.st_ino);
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    while (!locks.atEnd()) {
        const QStringList fields =
            QString::fromLatin1(locks.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "1: POSIX  ADVISORY  WRITE 4711 08:01:1234 0 EOF" or with "->" for a waiting lock
        const qsizetype at = fields.indexOf(device);
        // indexOf gives -1 when the file is not on this line, and 0 leaves no field before it to
        // hold the process id. A line for a lock still being waited on is skipped, so only a
        // granted lock names a holder.
        if (at < 1 || fields.contains(QStringLiteral("->"))) {
            continue;
        }
        const QString pid = fields.at(at - 1);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        QString program;
        if (comm.open(QIODevice::ReadOnly | QIODevice::Text)) {
            program = QString::fromLocal8Bit(comm.readAll()).trimmed();
        }
        // The first granted lock found decides. A process whose name cannot be read is still
        // reported by its id, as "a program (process 4711)".
        return (program.isEmpty() ? QStringLiteral("a program") : program) +
               QStringLiteral(" (process %1)").arg(pid);
    }
#else
    Q_UNUSED(path);
#endif
    return {};
}

QString stagingOpenProblem(const QString& databasePath, const QString& engineText) {
    const QString file = QDir::toNativeSeparators(databasePath);
    const QString engine = engineText.toLower();
    QString text =
        QStringLiteral("The accounting link database %1 could not be opened. ").arg(file);
    // The branches are tried in this order and the first match wins. The phrases are matched
    // against the lowered text, so "Operating system directive access failed" lands in the access
    // branch below.
    if (engine.contains(QLatin1String("already opened")) ||
        engine.contains(QLatin1String("\"lock\" operation"))) {
        const QString holder = fileLockHolder(databasePath);
        text += QStringLiteral("Another program has it open: %1. ")
                    .arg(holder.isEmpty() ? QStringLiteral("another copy of the link on this "
                                                           "link folder, or a database tool")
                                          : holder);
        text += QStringLiteral("Close that program, or wait until its posting run has "
                               "finished, then try again.");
    } else if (engine.contains(QLatin1String("permission")) ||
               engine.contains(QLatin1String("directive access"))) {
        text += QStringLiteral("This user may not read and write it, or the database engine's "
                               "lock folder. Ask whoever looks after this computer to give this "
                               "user access to the link folder and the file.");
    } else if (engine.contains(QLatin1String("shutdown")) ||
               engine.contains(QLatin1String("network request"))) {
        text += QStringLiteral("The database engine was stopping. Start the program again.");
    } else if (!QFileInfo(databasePath).isReadable()) {
        text += QStringLiteral("The file cannot be read. Check that the link folder is "
                               "reachable and the file is in place.");
    } else {
        text += QStringLiteral("The file may be damaged or made by another version of the "
                               "database engine. Put back the last good copy, or ask support.");
    }
    // The engine's text keeps its original case and follows a carriage return.
    return text + QStringLiteral("\rDatabase engine: ") + engineText;
}

} // namespace tervano
