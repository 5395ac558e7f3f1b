#pragma once

#include "intake/BatchLoader.h"
#include "intake/BatchRunRecord.h"
#include "intake/PendingQueue.h"
#include "journal/JournalMemo.h"
#include "posting/RunControl.h"

#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tervano {

struct Batch;
class MatchRecorder;
class MYOBLink;
class MYOBQuery;
class StagingDatabase;
class UserInterface;

// What disposing of a batch did with it.
struct BatchDisposal {
    enum class Kind {
        Archived,                 // acknowledged, and the file is no longer pending
        AcknowledgedStillPending, // acknowledged, but the file could not be moved
        ComposedOnly              // nothing to dispose of: the run changes nothing
    };
    Kind kind = Kind::ComposedOnly;
    QString acknowledgement; // the acknowledgement file, when one was written
};

// Where a run's composed transactions go, and so what kind of run it is: posting into MYOB,
// reconciling against an export, or previewing. It is chosen once where the run starts; the
// batch's steps and the poster compose and check every transaction alike and hand it here,
// and the destination decides what happens to it (sent and committed, handed to the matcher,
// or only counted) and to the batch around it.
class PostingDestination {
public:
    virtual ~PostingDestination();

    // Whether composed memos carry the record tags MYOB's journals are found again by; only
    // tagged journals can be checked against what MYOB holds.
    virtual RecordTags recordTags() const { return RecordTags::Written; }
    // What the loader does with a batch file it cannot read.
    virtual BatchLoader::UnreadableBatch unreadableBatch() const {
        return BatchLoader::UnreadableBatch::Reported;
    }
    // Whether the batch is validated after its modules (nothing to validate in a preview).
    virtual bool validatesBatches() const { return true; }
    // Whether a statement MYOB is known to refuse is refused here, in the link's words: where
    // nothing reaches MYOB to say it in its own.
    virtual bool saysWhatMYOBRefuses() const { return false; }

    // The history check before anything else is done with a batch.
    // checkpoint is called while the files are read (see FileContentHash).
    virtual PendingQueue::History checkHistory(const Batch& batch, UserInterface& ui,
                                               const std::function<void()>& checkpoint);
    // A batch is taken up: what an earlier, interrupted run of it committed is read.
    void beginBatch(const Batch& batch, UserInterface& ui,
                    const std::function<void()>& checkpoint = {});
    // A module of the batch begins.
    virtual void beginModule(const QString& table);
    // Whether an earlier run of this batch file committed the transaction that MYOB holds.
    bool postedEarlier(const QString& table, const QString& key) const;
    // The batch's modules are done; statusMessage: the acknowledgement's status beside
    // "Batch Failed", when the batch failed for more than its transactions.
    virtual BatchDisposal dispose(const Batch& batch, bool batchFailed,
                                  const QString& statusMessage);

    // A source transaction begins; open() until it is committed or dropped.
    virtual void begin() { open_ = true; }
    virtual bool open() const { return open_; }
    // A composed statement of the transaction in hand; journalLine: no supplier card.
    virtual void send(MYOBQuery& statement, bool journalLine);
    // A purchase invoice row, composed into the purchase in hand.
    virtual void purchaseRow(const QSqlRecord& row);
    // The finished purchase statement.
    virtual void sendPurchase(MYOBQuery& statement);
    // The transaction was composed whole: it goes. keysAhead names the module's transactions
    // that may be committed after it (for the run record). Returns whether it went.
    virtual bool commit(const QString& table, const QString& key,
                        const std::function<QStringList()>& keysAhead);
    // The transaction in hand goes no further; nothing of it may remain.
    virtual void drop() { open_ = false; }

protected:
    // runRecordFolder: where the batches' run records are kept; empty: none is read.
    explicit PostingDestination(QString runRecordFolder = {});

    QString runRecordFolder_;
    std::optional<BatchRunRecord> runRecord_;
    bool open_ = false;
};

// Posting into MYOB: each transaction sent in a MYOB transaction of its own and committed,
// noted in the batch's run record before; the batch acknowledged and archived at its end.
class PostingIntoMYOB : public PostingDestination {
public:
    PostingIntoMYOB(const StagingDatabase& staging, MYOBLink& myob, UserInterface& ui,
                    RunControl control, QString inPath, QString outPath, QString runRecordFolder,
                    bool debugLogMode);

    BatchLoader::UnreadableBatch unreadableBatch() const override {
        return BatchLoader::UnreadableBatch::OfferToDelete;
    }
    PendingQueue::History checkHistory(const Batch& batch, UserInterface& ui,
                                       const std::function<void()>& checkpoint) override;
    void beginModule(const QString& table) override;
    BatchDisposal dispose(const Batch& batch, bool batchFailed,
                          const QString& statusMessage) override;

    void begin() override;
    bool open() const override;
    void send(MYOBQuery& statement, bool journalLine) override;
    void sendPurchase(MYOBQuery& statement) override;
    bool commit(const QString& table, const QString& key,
                const std::function<QStringList()>& keysAhead) override;
    void drop() override;

private:
    const StagingDatabase& staging_;
    MYOBLink& myob_;
    UserInterface& ui_;
    RunControl control_;
    QString inPath_;
    QString outPath_;
    bool debugLogMode_;
    bool statementSent_ = false; // by this run
    QSet<QString> notedAhead_;   // of the module in hand
};

// Reconciling against MYOB's export: composed without record tags, each transaction's lines
// handed to the matcher once it is composed whole; nothing is written anywhere.
class ReconcilingWithExport : public PostingDestination {
public:
    explicit ReconcilingWithExport(MatchRecorder& recorder) : recorder_(recorder) {}

    RecordTags recordTags() const override { return RecordTags::LeftOut; }
    void send(MYOBQuery& statement, bool journalLine) override;
    void purchaseRow(const QSqlRecord& row) override;
    bool commit(const QString& table, const QString& key,
                const std::function<QStringList()>& keysAhead) override;
    void drop() override;

private:
    MatchRecorder& recorder_;
};

// Previewing a run: composed and checked as a posting run does (what an interrupted run of
// the batch committed included), counted, and sent nowhere.
class PreviewingRun : public PostingDestination {
public:
    explicit PreviewingRun(QString runRecordFolder)
        : PostingDestination(std::move(runRecordFolder)) {}

    bool validatesBatches() const override { return false; }
    bool saysWhatMYOBRefuses() const override { return true; }
};

} // namespace tervano
