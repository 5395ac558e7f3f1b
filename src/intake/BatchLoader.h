#pragma once

#include "catalogue/ModuleCatalogue.h"
#include "common/LinkError.h"
#include "intake/TableStream.h"
#include "tablefile/MemTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace tervano {

struct Batch;
class StagingDatabase;
class UserInterface;

// Raised when a table stream could not be read even the second time. The failure has been
// reported to the user already; the run ends without a further message.
class BatchLoadAbandoned : public LinkError {
public:
    using LinkError::LinkError;
};

// Copies one batch file into the staging database: the batch container MDData_, one table
// stream per staging table, each table emptied and filled in transactions of its own. The
// streams are not held: each is read from its place in the batch file in pieces of a bounded
// size, so that a batch of any size loads in the same memory.
//
// Table and column names in the statements come only from the container's own field list
// and from the database's metadata, never from the file; every value from the file is
// bound as a parameter.
class BatchLoader {
public:
    // What becomes of a batch file that cannot be read: a posting run offers to delete it;
    // a run that changes nothing reports it with its error text alone.
    enum class UnreadableBatch { OfferToDelete, Reported };

    BatchLoader(StagingDatabase& database, UserInterface& ui,
                UnreadableBatch unreadable = UnreadableBatch::OfferToDelete);

    // Notes the batch file's name (with its extension) in FINANCIALMASTER.
    void recordBatchFile(const Batch& batch);

    // Reads the batch file into MDData_. When it cannot be read, the failure is
    // reported (with the offer to delete the file in an interactive posting run), MDData_
    // is left without a record, so that the loads that follow empty every staging table
    // and fill none, and false is returned. A table file that holds none of the module
    // fields is no batch: that is reported with the fields it holds (NotABatch()), and false
    // is returned without the offer.
    bool loadBatchFile(const Batch& batch);
    // Whether the last LoadBatchFile deleted the unreadable file on the user's request.
    bool batchFileDeleted() const { return batchFileDeleted_; }

    // After LoadBatchFile: why the file is not a batch file at all; empty when it is one.
    const QString& notABatch() const { return notABatch_; }

    // A field of the batch file that the link does not know, and whether it holds rows
    // (rows that would never reach MYOB).
    struct UnreadField {
        QString name;
        bool holdsRows = false;
    };
    const QList<UnreadField>& unreadFields() const { return unreadFields_; }
    // "Batch No: N carries fields the link does not read: X (holds rows), Y (empty)".
    QString unreadFieldsMessage(const QString& batchNumber) const;
    // For the acknowledgement, when an unread field holds rows: which field was not read.
    // Empty otherwise.
    QString unreadRowsStatus() const;

    // Empties every staging table the container names and fills those whose stream is not
    // empty, in the container's order, with "Loading data from batch file..." shown
    // meanwhile. Returns LoadedModules. Errors of the staging database and wrong stream
    // heads end the load with their text; a stream that fails twice throws
    // BatchLoadAbandoned after reporting it.
    QStringList loadBatchTables(const Batch& batch);

    // "delete from " + table, committed on its own.
    void emptyStagingTable(const QString& table);

    struct TableLoad {
        bool ok = false;
        qsizetype streamSize = 0;
    };
    // Reads the table stream of one container field into the loader, a second time when the
    // first read fails (StreamRetried then 1).
    TableLoad loadStagingTable(const QString& table, int field, const Batch& batch);

    // "Select " + columns + " from " + table: every column of the table, or, when the table
    // has more columns than the stream has fields, those that match the stream's field
    // descriptors in order.
    QString buildStreamSelect(const QByteArray& stream, const QString& table);

    // Inserts the rows held by the loader into the table: one prepared insert over all
    // columns, executed once per row, in one transaction. A column the stream has no field
    // for is stored empty.
    void copyRowsToStaging(const QString& table);

    const QStringList& loadedModules() const { return loadedModules_; }
    StreamRead streamRetried() const { return streamRetried_; }
    // The container MDData_ as read, each table stream's bytes read whole from the batch file
    // now: for looking at a small batch. The load itself reads each stream in pieces.
    MemTable mdData() const;

    // Called before every read of a table stream with the table's name; throwing LinkError
    // makes that read fail. Lets tests reproduce the dataset component's failing first
    // reads, which our reader never has.
    void setBeforeStreamRead(std::function<void(const QString&)> hook) {
        beforeStreamRead_ = std::move(hook);
    }

    // Called every few hundred rows read or stored, so that a stop asked for while a large
    // batch loads ends the load by throwing (a transaction in hand is rolled back).
    void setCheckpoint(std::function<void()> checkpoint) { checkpoint_ = std::move(checkpoint); }

    // The texts of a batch file that cannot be used.
    static QString unusableBatchQuestion(const QString& error, const QString& batchNumber);
    static QString unusableBatchLogLine(const QString& error, const QString& batchNumber);

private:
    QStringList streamColumns(const ByteRegion& stream, const QString& table) const;
    // Prepares a table load: the select over the matching columns, and the loader opened on
    // the table.
    void openLoader(const QString& table, const ByteRegion& stream);
    // Reads the stream into the loader; throws LinkError when it cannot.
    void readStream(const QString& table);
    void closeLoader();
    void checkpoint() const;
    // Offers to delete the batch file (background mode logs the line instead).
    void reportUnusableBatch(const QString& error, const Batch& batch);

    void forgetBatchFile();
    static bool holdsRows(const ByteRegion& stream);

    StagingDatabase& database_;
    UserInterface& ui_;
    UnreadableBatch unreadable_;
    bool batchFileDeleted_ = false;
    // MDData_: where each container field's table stream lies, in container order (an empty
    // region for an empty stream); recordRead_ once a batch file's record has been read.
    QList<ByteRegion> streams_;
    bool recordRead_ = false;
    QString notABatch_;
    QList<UnreadField> unreadFields_;
    QStringList loadedModules_;
    StreamRead streamRetried_ = StreamRead::FirstAttempt;
    std::function<void(const QString&)> beforeStreamRead_;
    std::function<void()> checkpoint_;

    // The loader dataset qryFBLoader_: the table, its select's columns and the stream read.
    struct Loader {
        QString table;
        QStringList columns;
        ByteRegion stream;
        bool read = false;
    } loader_;
};

} // namespace tervano
