#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tervano {

// What a silent run would have shown in dialogs, written to a file when the program closes.
class BackgroundLog {
public:
    void Add(const QString& entry) { entries_.append(entry); }
    const QStringList& entries() const { return entries_; }

    // Background_Logs/DDMMYYYY_HHMM.log in the link folder, at the given local time.
    static QString FilePath(const QString& linkFolder, const QDateTime& now);
    // Writes one entry per line, each ended by CR LF, in the ANSI code page; creates the
    // Background_Logs folder when it is missing. Returns the path written. Throws LinkError.
    QString WriteFile(const QString& linkFolder, const QDateTime& now) const;
    // The same to a given path inside the link folder's Background_Logs.
    void WriteFile(const QString& linkFolder, const QString& path) const;

private:
    QStringList entries_;
};

} // namespace tervano
