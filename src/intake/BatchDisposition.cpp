#include "intake/BatchDisposition.h"

#include "intake/BatchFile.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "common/LinkError.h"
#include "intake/PendingQueue.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"
#include "tablefile/TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tervano {

namespace {

QList<FieldDef> makeAcknowledgementFields() {
    // The ERP declares these four as memo fields and every other module as a blob.
    const QStringList memoFields{
        QStringLiteral("FINANCIALAPPLYDEPOSIT"), QStringLiteral("FINANCIALAPPLYPAYMENT"),
        QStringLiteral("FINANCIALBANKDEPOSITS"), QStringLiteral("FINANCIALCUSTPAYMENT")};
    QList<FieldDef> fields;
    for (const QString& table : moduleTables()) {
        fields.append(
            FieldDef{table, memoFields.contains(table) ? FieldType::Memo : FieldType::Blob, 0});
    }
    fields.append(FieldDef{column::kBatchStatus, FieldType::String, 20});
    return fields;
}

std::filesystem::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Makes a rename in the folder durable. Without it a power failure could keep the batch's
// move into the history folder yet lose the acknowledgement written just before it, and the
// ERP would never hear of the batch. Windows orders these metadata changes itself.
bool syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

} // namespace

const QList<FieldDef>& acknowledgementFields() {
    static const QList<FieldDef> kFields = makeAcknowledgementFields();
    return kFields;
}

const QList<FieldDef>& receivedTemplateFields() {
    static const QList<FieldDef> kFields{
        {column::kBatchFileNo, FieldType::Float, 8},
        {column::kSysUniqueId, FieldType::Float, 8},
        {column::kTransactionStatus, FieldType::String, 20},
        {column::kTransactionMessage, FieldType::String, status::kMessageLength},
    };
    return kFields;
}

QString rebuiltBatchName(const QString& batchNumber, const QString& prefix) {
    return prefix + QLatin1Char('_') + batchNumber + QStringLiteral(".dat");
}

BatchDisposition::BatchDisposition(const StagingDatabase& database, const QString& inPath,
                                   const QString& outPath)
    : database_(database), inPath_(withTrailingSeparator(inPath)),
      outPath_(withTrailingSeparator(outPath)) {}

MemTable BatchDisposition::invalidRows(const QString& table) const {
    MemTable rows(receivedTemplateFields());
    QStringList columns;
    for (const FieldDef& field : rows.fields()) {
        columns.append(field.name);
    }
    QSqlQuery query = database_.select(
        QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
            table + QLatin1Char('\n') + QStringLiteral("where TRANSACTIONSTATUS=:STATUS"),
        {{QStringLiteral("STATUS"), status::kTransactionInvalid}});
    while (query.next()) {
        const int row = rows.appendRow();
        for (int field = 0; field < rows.fieldCount(); ++field) {
            rows.setValue(row, field, query.value(field));
        }
    }
    return rows;
}

MemTable BatchDisposition::buildAcknowledgement(bool batchFailed,
                                                const QString& statusMessage) const {
    QList<FieldDef> fields = acknowledgementFields();
    if (!statusMessage.isEmpty()) {
        fields.append(FieldDef{kBatchMessageField, FieldType::String, status::kMessageLength});
    }
    MemTable acknowledgement(fields);
    const int record = acknowledgement.appendRow();
    if (!statusMessage.isEmpty()) {
        acknowledgement.setValue(record, kBatchMessageField, statusMessage);
    }
    acknowledgement.setValue(record, column::kBatchStatus,
                             batchFailed ? kBatchFailed : kBatchSucceeded);
    // Table names come from the catalogue alone, never from the batch.
    for (const QString& table : moduleTables()) {
        acknowledgement.setValue(record, table, saveTableFile(invalidRows(table)));
    }
    return acknowledgement;
}

bool BatchDisposition::disposeBatch(const Batch& batch, bool batchFailed,
                                    const QString& statusMessage) const {
    const QString name = rebuiltBatchName(batch.number, batch.prefix);
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator())) {
        throw LinkError(QStringLiteral("%1 is not a batch file name").arg(name));
    }
    const MemTable acknowledgement = buildAcknowledgement(batchFailed, statusMessage);

    // The acknowledgement goes first: a crash before the move leaves the batch pending, to be
    // posted again (and found in MYOB) and acknowledged again, while the reverse order could
    // archive a batch the ERP never hears about.
    if (outPath_.isEmpty() || !QFileInfo(outPath_).isDir()) {
        throw LinkError(QStringLiteral("The processed folder %1 does not exist: the "
                                       "acknowledgement of Batch No: %2 cannot be written")
                            .arg(outPath_, batch.number));
    }
    saveTableFile(acknowledgement, outPath_ + name);
    if (!syncFolder(outPath_)) {
        throw LinkError(QStringLiteral("Cannot write %1: the folder did not reach the disk")
                            .arg(outPath_ + name));
    }
    return moveToHistory(name);
}

bool BatchDisposition::moveToHistory(const QString& name) const {
    const QString source = findBatchFile(inPath_, name);
    const QString historyFolder = PendingQueue(inPath_).historyFolder();
    // Nothing to move (a name without underscore rebuilds to a file that is not there; the
    // user may have deleted an unreadable batch), or nowhere to move it: the older copy in
    // the history folder stays, and the batch file stays pending.
    if (source.isEmpty() || historyFolder.isEmpty() || !QFileInfo(historyFolder).isDir()) {
        return false;
    }
    const QString target = historyFolder + name;
    const QString older = findBatchFile(historyFolder, name);
    if (!older.isEmpty() && older != target) {
        QFile::remove(older);
    }
    // Renaming over the older copy replaces it in one step, so a crash never leaves the
    // history without the batch. Between file systems only a copy will do.
    std::error_code error;
    std::filesystem::rename(nativePath(source), nativePath(target), error);
    if (error) {
        QFile::remove(target);
        if (!QFile::rename(source, target)) {
            return false;
        }
    }
    syncFolder(historyFolder);
    syncFolder(inPath_);
    return true;
}

} // namespace tervano
