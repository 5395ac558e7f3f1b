#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;

namespace tervano {

// The SHA-256 of a file's content as hex text; empty when it cannot be read or is no file.
// Read in pieces of 1 MB; checkpoint, when given, is called before each piece, so that a stop
// asked for meanwhile can end the reading by throwing.
QByteArray fileContentHash(const QString& path, const std::function<void()>& checkpoint = {});

// What a posting run of one batch file has committed to MYOB, kept in the link folder from
// the batch's first MYOB commit until the batch is disposed of. A run that is interrupted after
// posting (killed, or stopped by an acknowledgement that could not be written) leaves it
// behind; the next run of the same file with the same content then knows which transactions
// found in MYOB are its own, and acknowledges the batch as the interrupted run would have.
//
// The file is a header line "tervano-run 1 <sha256>" written atomically, then one JSON line
// [table, key] per transaction, appended and synced before that transaction is committed
// (several at a time may be noted ahead of their commits, with one sync). A line for a commit
// that never happened only names a transaction MYOB does not hold, which is then posted as
// usual; a last line without its line end is such a line cut short. A transaction that MYOB
// already held before the run must never be noted: the next run would take it for its own.
class BatchRunRecord {
public:
    // folder: where the records are kept (created when needed); contentHash: FileContentHash
    // of the batch file.
    BatchRunRecord(QString folder, const QString& batchFileName, QByteArray contentHash);
    ~BatchRunRecord();
    BatchRunRecord(const BatchRunRecord&) = delete;
    BatchRunRecord& operator=(const BatchRunRecord&) = delete;

    // Takes over the record an earlier run of this file left. Returns a message for the log
    // when a record was there but cannot serve (damaged, or for other content): it is then
    // treated as absent and replaced at the next commit. Empty otherwise.
    QString load();

    // Whether an earlier run of this file committed the transaction.
    bool postedEarlier(const QString& table, const QString& key) const;

    // Notes transactions of a table, with one sync, before the first of them is committed.
    // Raises LinkError when the record cannot be written: a commit the record cannot vouch
    // for must not be made.
    void notePostings(const QString& table, const QStringList& keys);

    // The batch is disposed of: the record has served.
    void remove();

    const QString& path() const { return path_; }

private:
    QString folder_;
    QString path_;
    QByteArray hash_;
    QSet<QString> earlier_;
    bool started_ = false; // the header of this content is on disk
    // Open for appending from the first note on, so that a note costs a write and a sync.
    std::unique_ptr<QFile> file_;
};

// Removes the run records in folder whose batch file is no longer in the pending folder but
// archived in its history folder with the very content the record was made for: a run ended
// between archiving the batch and removing its record, and no later run would ever take the
// batch up to remove it. Returns how many were removed.
int removeRecordsOfArchivedBatches(const QString& folder, const QString& pendingFolder);

} // namespace tervano
