#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace tervano {

// What a silent run would have shown in dialogs. Once it is kept (KeepFrom), every entry is
// appended to the log file and flushed as it is made, so that a run that is killed or crashes
// leaves its log up to that point; the close then only settles the file's name.
class BackgroundLog {
public:
    BackgroundLog();
    ~BackgroundLog();
    BackgroundLog(const BackgroundLog&) = delete;
    BackgroundLog& operator=(const BackgroundLog&) = delete;

    void add(const QString& entry);
    const QStringList& entries() const { return entries_; }

    // From now on (and for the entries made so far) each entry goes to the log file of the
    // minute startedAt. Throws LinkError when the file cannot be opened.
    void keepFrom(const QString& linkFolder, const QDateTime& startedAt);

    // Background_Logs/DDMMYYYY_HHMM.log in the link folder, at the given local time.
    static QString filePath(const QString& linkFolder, const QDateTime& now);
    // The close: the log file of the minute now holds this run's entries, one per line, each
    // ended by CR LF, in the ANSI code page, after whatever an earlier run of that minute
    // wrote there; creates the Background_Logs folder when it is missing. A kept log written
    // under the minute the run started is moved over when the minutes differ. Returns the path
    // written. Throws LinkError.
    QString writeFile(const QString& linkFolder, const QDateTime& now);
    // Appends every entry to a given path inside the link folder's Background_Logs.
    void writeFile(const QString& linkFolder, const QString& path) const;

private:
    void append(const QString& entry);

    QStringList entries_;
    std::unique_ptr<QFile> kept_; // the file each entry goes to, once kept
    qint64 keptFrom_ = 0;         // where this run's entries begin in it
};

} // namespace tervano
