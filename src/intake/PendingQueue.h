#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tervano {

struct Batch;
class UserInterface;

// The pattern batch files are listed by. The extension is matched without regard to letter
// case, as the Windows file system does, so that ACC_12.DAT is taken up on every platform.
inline const QString kBatchFilePattern = QStringLiteral("*.dat");

// The number of batch files in the folder: the entries that match "*.dat", whatever their
// attributes (hidden, system, read-only), that a run takes up as a batch
// (InspectPendingEntry); a folder, a named pipe or a link out of the folder is not counted.
// A folder that is missing or not given has none.
int countPendingFiles(const QString& folder);

// The text of the pending count on the "Process" page and whether "Process" may be clicked.
struct PendingCount {
    int count = 0;
    QString label;
    bool processEnabled = false;
};

// UpdatePendingCount for the pending folder inPath: "There is [1] file waiting to be
// processed" for exactly one file, "There are [N] files waiting to be processed" otherwise
// (also for none); "Process" enabled when there is at least one file.
PendingCount updatePendingCount(const QString& inPath);

// The folder path with a trailing separator; empty stays empty. Folders from the settings
// end with one already; either separator counts on Windows.
QString withTrailingSeparator(const QString& folder);

// The pending folder (the setting InPath, ending with a separator) and its history folder.
class PendingQueue {
public:
    explicit PendingQueue(const QString& inPath);

    const QString& pendingFolder() const { return inPath_; }
    // InPath + "History" + separator. A posting run creates it when it is missing.
    QString historyFolder() const;

    // The names of the pending entries matching "*.dat", in the order the file system lists
    // them (never sorted): the order batches are taken up in.
    QStringList pendingFiles() const;

    // Whether a batch of that file name is in the history folder.
    bool isBatchInHistory(const QString& fileName) const;

    // What the history check found of a pending batch file.
    enum class History {
        NotArchived,         // no batch of its name was archived: it is to be posted
        SkippedAsArchived,   // archived with the same content; the pending copy was deleted
        ArchivedCopyKept,    // archived with the same content, but the pending copy stays
        DiffersFromArchived, // archived with other content; left pending
    };
    // The history check a posting run makes before anything else for each pending file: when
    // the batch is already in the history folder with the same content, says "Batch No: " +
    // batch number + " has already been processed and will be skipped" and deletes the
    // pending file; with other content, says so and leaves the file pending. checkpoint is
    // called while the files are read (see FileContentHash).
    History skipBatchInHistory(const Batch& batch, UserInterface& ui,
                               const std::function<void()>& checkpoint = {}) const;

private:
    QString inPath_;
};

// What an entry of the pending folder named like a batch file is. Only a regular file (after
// following links) that lies in the pending folder is a batch file; anything else is left
// alone, since reading it could block for ever (a named pipe), never end (a device) or read
// files the ERP never wrote there (a link that leads out of the folder).
struct PendingEntry {
    enum class Kind {
        BatchFile,
        Directory,
        NamedPipe,
        Device,
        Socket,
        BrokenLink,  // a link whose target does not exist
        LinkOutside, // a link to a file outside the pending folder
        Other
    };
    QString fileName;
    Kind kind = Kind::Other;
    bool viaLink = false; // the entry is a link; target names where it leads
    QString target;

    bool isBatchFile() const { return kind == Kind::BatchFile; }
    // The entry's kind in words: "a named pipe", "a link to a directory (/srv/x)".
    QString describe() const;
    // The report of an entry that is no batch file: its name, its kind, and that it was left.
    QString notABatchMessage() const;
};

// Looks at the entry fileName of the pending folder without opening it.
PendingEntry inspectPendingEntry(const QString& folder, const QString& fileName);

// The path of the batch file fileName in folder as it exists there: the name itself, or,
// when that is missing, the name with its ".dat" written in other letter case. Empty when
// there is none, or only a folder of that name.
QString findBatchFile(const QString& folder, const QString& fileName);

} // namespace tervano
