/*
 * Keeps the run record of one batch file: a header naming the SHA-256 of the batch's content, then
 * one compact JSON line per noted transaction. load reads an earlier record into a set of
 * table-and-key entries, and takes it over only when the header's hash equals this content's hash.
 * notePostings writes the header atomically on the first note, then appends and syncs lines
 * through a file kept open. fileContentHash supplies the hash for a run and for
 * removeRecordsOfArchivedBatches, which deletes a record only when the archived batch's content
 * matches the record's header.
 */
#include "intake/BatchRunRecord.h"

#include "common/LinkError.h"
#include "intake/PendingQueue.h"
#include "tablefile/TableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tervano {

namespace {

// The header is this prefix followed directly by the hex hash, so a header is checked by comparing
// it with kHeader + hash.
const QByteArray kHeader = QByteArrayLiteral("tervano-run 1 ");

// Builds the form of each entry in earlier_; load and postedEarlier must both build it the same
// way, or a lookup never matches.
QString entryKey(const QString& table, const QString& key) {
    return table + QLatin1Char('\n') + key;
}

// Compact JSON keeps each entry on one line even when a key holds quotes or line ends, because
// those are escaped; the trailing '\n' marks the line as complete.
QByteArray entryLine(const QString& table, const QString& key) {
    return QJsonDocument(QJsonArray{table, key}).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray fileContentHash(const QString& path, const std::function<void()>& checkpoint) {
    // Only a file has an end: a pipe or a device would be read for ever.
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // 1 << 20 is 1048576 bytes; the buffer is reused for every piece, so memory stays the same for
    // a file of any size.
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        if (checkpoint) {
            checkpoint();
        }
        const qint64 read = file.read(piece.data(), kPiece);
        // A read error returns an empty hash rather than a hash of only the part read so far.
        if (read < 0) {
            return {};
        }
        if (read == 0) {
            break;
        }
        hash.addData(QByteArrayView(piece.constData(), read));
    }
    return hash.result().toHex();
}

BatchRunRecord::BatchRunRecord(QString folder, const QString& batchFileName, QByteArray contentHash)
    : folder_(std::move(folder)),
      path_(QDir(folder_).filePath(batchFileName + QStringLiteral(".run"))),
      hash_(std::move(contentHash)) {}

BatchRunRecord::~BatchRunRecord() = default;

QString BatchRunRecord::load() {
    // Cleared first so that a missing or rejected record leaves the object as new, with started_
    // false so that the next note writes a fresh header.
    file_.reset();
    earlier_.clear();
    started_ = false;
    QFile file(path_);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("The run record %1 could not be read (%2); it is not used")
            .arg(path_, file.errorString());
    }
    const QByteArray text = file.readAll();
    // For "H\nA\nB" the split gives H, A and B, and the cut-short B is dropped; for "H\nA\n" it
    // gives H, A and an empty piece, and only the empty piece is dropped.
    QList<QByteArray> lines = text.split('\n');
    // The part after the last line end is a line whose append was cut short (or nothing).
    lines.removeLast();
    if (lines.isEmpty() || !lines.first().startsWith(kHeader)) {
        return QStringLiteral("The run record %1 is damaged; it is not used").arg(path_);
    }
    // An empty hash never matches, so a batch whose content could not be hashed never takes over a
    // record.
    if (hash_.isEmpty() || lines.first().mid(kHeader.size()) != hash_) {
        return QStringLiteral("The run record %1 is for other content of the batch file; it is "
                              "not used")
            .arg(path_);
    }
    QSet<QString> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QJsonArray entry = QJsonDocument::fromJson(lines.at(i)).array();
        if (entry.size() != 2 || !entry.at(0).isString() || !entry.at(1).isString()) {
            return QStringLiteral("The run record %1 is damaged; it is not used").arg(path_);
        }
        entries.insert(entryKey(entry.at(0).toString(), entry.at(1).toString()));
    }
    // Set only after every line has parsed, so a damaged line leaves earlier_ empty and started_
    // false.
    earlier_ = std::move(entries);
    started_ = true;
    return {};
}

bool BatchRunRecord::postedEarlier(const QString& table, const QString& key) const {
    return earlier_.contains(entryKey(table, key));
}

void BatchRunRecord::notePostings(const QString& table, const QStringList& keys) {
    if (keys.isEmpty()) {
        return;
    }
    if (!started_) {
        if (!QDir().mkpath(folder_)) {
            throw LinkError(QStringLiteral("Cannot create the folder %1").arg(folder_));
        }
        // Replaces whatever an earlier run of other content left, in one step.
        writeFileAtomically(path_, kHeader + hash_ + '\n', FileAccess::Shared);
        started_ = true;
    }
    if (!file_) {
        file_ = std::make_unique<QFile>(path_);
        if (!file_->open(QIODevice::WriteOnly | QIODevice::Append)) {
            const QString error = file_->errorString();
            file_.reset();
            throw LinkError(QStringLiteral("Cannot write the run record %1: %2").arg(path_, error));
        }
    }
    QByteArray lines;
    for (const QString& key : keys) {
        lines += entryLine(table, key);
    }
    // A short write counts as a failure. On Unix, fdatasync also has to succeed, so the lines are
    // on disk before the caller commits.
    bool written = file_->write(lines) == lines.size() && file_->flush();
#ifdef Q_OS_UNIX
    written = written && ::fdatasync(file_->handle()) == 0;
#endif
    if (!written) {
        const QString error = file_->errorString();
        file_.reset(); // opened afresh for the next note
        throw LinkError(QStringLiteral("Cannot write the run record %1: %2").arg(path_, error));
    }
}

void BatchRunRecord::remove() {
    file_.reset();
    QFile::remove(path_);
}

int removeRecordsOfArchivedBatches(const QString& folder, const QString& pendingFolder) {
    int removed = 0;
    const QString extension = QStringLiteral(".run");
    const QDir records(folder);
    const PendingQueue queue(pendingFolder);
    for (const QString& name :
         records.entryList({QLatin1Char('*') + extension}, QDir::Files | QDir::Hidden)) {
        const QString batchFileName = name.chopped(extension.size());
        if (!findBatchFile(pendingFolder, batchFileName).isEmpty()) {
            continue; // the run that takes the batch up decides
        }
        const QString archived = findBatchFile(queue.historyFolder(), batchFileName);
        if (archived.isEmpty()) {
            continue;
        }
        QFile record(records.filePath(name));
        if (!record.open(QIODevice::ReadOnly)) {
            continue;
        }
        // trimmed drops the line end, so the header compares exactly with kHeader + hash.
        const QByteArray header = record.readLine().trimmed();
        record.close();
        const QByteArray hash = fileContentHash(archived);
        if (hash.isEmpty() || header != kHeader + hash) {
            continue;
        }
        removed += QFile::remove(record.fileName()) ? 1 : 0;
    }
    return removed;
}

} // namespace tervano
