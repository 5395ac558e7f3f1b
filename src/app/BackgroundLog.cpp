#include "app/BackgroundLog.h"

#include "common/AnsiCodec.h"
#include "common/LinkError.h"

#include <QDir>
#include <QFileInfo>

namespace tervano {

namespace {

QByteArray entryBytes(const QString& entry) {
    return encodeAnsi(entry) + "\r\n";
}

void makeLogFolder(const QString& linkFolder) {
    if (!QDir(linkFolder).mkpath(QStringLiteral("Background_Logs"))) {
        throw LinkError(QStringLiteral("Cannot create the folder Background_Logs in ") +
                        linkFolder);
    }
}

void appendBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        throw LinkError(QStringLiteral("Cannot write the background log ") + path +
                        QStringLiteral(": ") + file.errorString());
    }
}

} // namespace

BackgroundLog::BackgroundLog() = default;
BackgroundLog::~BackgroundLog() = default;

void BackgroundLog::add(const QString& entry) {
    entries_.append(entry);
    if (kept_) {
        append(entry);
    }
}

void BackgroundLog::append(const QString& entry) {
    const QByteArray bytes = entryBytes(entry);
    // A failed write loses this entry in the file only; the run goes on, and the close
    // reports the trouble when it cannot write either.
    if (kept_->write(bytes) == bytes.size()) {
        kept_->flush();
    }
}

void BackgroundLog::keepFrom(const QString& linkFolder, const QDateTime& startedAt) {
    makeLogFolder(linkFolder);
    auto file = std::make_unique<QFile>(filePath(linkFolder, startedAt));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw LinkError(QStringLiteral("Cannot write the background log ") + file->fileName() +
                        QStringLiteral(": ") + file->errorString());
    }
    keptFrom_ = file->size();
    kept_ = std::move(file);
    for (const QString& entry : std::as_const(entries_)) {
        append(entry);
    }
}

QString BackgroundLog::filePath(const QString& linkFolder, const QDateTime& now) {
    return QDir(linkFolder)
        .filePath(QStringLiteral("Background_Logs/") +
                  now.toString(QStringLiteral("ddMMyyyy_HHmm")) + QStringLiteral(".log"));
}

QString BackgroundLog::writeFile(const QString& linkFolder, const QDateTime& now) {
    const QString path = filePath(linkFolder, now);
    if (!kept_) {
        writeFile(linkFolder, path);
        return path;
    }
    const QString keptPath = kept_->fileName();
    kept_->close();
    kept_.reset();
    if (QFileInfo(keptPath) == QFileInfo(path)) {
        return path;
    }
    // The run ended in a later minute than it started: its entries belong to the file of the
    // close. They are appended there first and only then taken out of the start's file, so
    // that a crash in between leaves them twice rather than nowhere.
    QFile started(keptPath);
    if (!started.open(QIODevice::ReadOnly)) {
        throw LinkError(QStringLiteral("Cannot read the background log ") + keptPath);
    }
    started.seek(keptFrom_);
    appendBytes(path, started.readAll());
    started.close();
    if (keptFrom_ == 0) {
        QFile::remove(keptPath);
    } else {
        QFile::resize(keptPath, keptFrom_);
    }
    return path;
}

void BackgroundLog::writeFile(const QString& linkFolder, const QString& path) const {
    makeLogFolder(linkFolder);
    QByteArray bytes;
    for (const QString& entry : entries_) {
        bytes += entryBytes(entry);
    }
    appendBytes(path, bytes);
}

} // namespace tervano
