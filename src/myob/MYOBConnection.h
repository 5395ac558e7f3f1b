#pragma once

#include "common/LinkError.h"
#include "myob/MYOBConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

class QSqlError;

namespace tervano {

class MYOBDataSet;
class UserInterface;

// The text of an ODBC failure as the driver gave it (its diagnostic messages), falling back
// to Qt's own description when the driver said nothing.
QString driverMessage(const QSqlError& error);

// Whether the driver refused because another user holds the record or the company file for
// the moment: MYOB's driver says "locked" in such refusals, whatever its state.
bool isLockRefusal(const QString& driverMessage);

// A statement that MYOB refused because of such a lock. The statement left nothing; trying
// the transaction again later may succeed. Thrown for statements only: a refused commit is
// never reported as one, since the link cannot tell whether the commit had taken place.
class MYOBLockedError : public LinkError {
public:
    using LinkError::LinkError;
};

// The edition a company file's import tables show: 2 without Import_General_Journals;
// otherwise 1 when its columns include GSTBASReporting, 0 when they include GSTReporting, and
// 3 with neither. Column names are compared case-insensitively and whole.
int myobEditionFor(bool hasImportGeneralJournals, const QStringList& columns);

// MYOBConnection: the one ODBC connection to the MYOB company file, through Qt's QODBC
// driver, which every MYOB query uses. Each instance has a connection name of its own, so
// several can live side by side; it may be opened, closed and reopened at will.
class MYOBConnection {
public:
    MYOBConnection();
    ~MYOBConnection();
    MYOBConnection(const MYOBConnection&) = delete;
    MYOBConnection& operator=(const MYOBConnection&) = delete;

    // The MYOB part of opening the links, for complete settings: closes every MYOB query and
    // the connection, builds the connection string and connects. A refused connection shows
    // the driver's text and asks for the settings tab. Returns whether the connection is open.
    bool open(const MYOBConnectionSettings& settings, UserInterface& ui);
    // Connects with a ready attribute string; false with the driver's text in errorText.
    bool connect(const QString& connectionString, QString& errorText);
    // Closes every MYOB query, rolls back a transaction still open, then disconnects.
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;

    // 0: Import_General_Journals with GSTReporting; 1: with GSTBASReporting; 2: no
    // Import_General_Journals; 3: the table without either reporting column. Set after every
    // successful connection; kept as it was when a connection fails.
    int myobEdition() const { return edition_; }
    // Works out MYOBEdition from the tables and columns the driver lists.
    void myobConnectionAfterConnect();

    // What the driver lists; names are compared case-insensitively and whole.
    QStringList myobTableNames() const;
    bool myobTableExists(const QString& table) const;
    // The columns of a listed table, or nothing when the driver does not list it.
    QStringList myobColumnNames(const QString& table) const;

    // Closes every query that uses this connection.
    void closeMYOBDataSets();

    // The link's own transaction calls. Each failure throws LinkError with the driver's
    // text. A commit that fails leaves the transaction open, for the caller to roll back.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return inTransaction_; }
    // countsText the transaction ends after which a prepared statement is prepared again: every
    // rollback, and every commit unless the driver says it keeps prepared statements across
    // commits (SQL_CURSOR_COMMIT_BEHAVIOR). An ODBC driver may drop them otherwise.
    quint64 transactionsEnded() const { return transactionsEnded_; }
    // What the driver said when the connection was made.
    bool keepsPreparedStatementsOnCommit() const { return keepsPreparedOnCommit_; }
    // Called after every commit that succeeded (the debug log hangs on it).
    void setCommitTransComplete(std::function<void()> handler) {
        commitTransComplete_ = std::move(handler);
    }

private:
    friend class MYOBDataSet;
    void attach(MYOBDataSet* dataSet);
    void detach(MYOBDataSet* dataSet);
    QString listedTableName(const QString& table) const;

    QString name_;
    int edition_ = 0;
    bool inTransaction_ = false;
    // Kept apart from the database object, which only the thread using the connection may
    // ask: the window asks while a run on another thread has it.
    std::atomic<bool> open_{false};
    quint64 transactionsEnded_ = 0;
    bool keepsPreparedOnCommit_ = false;
    std::vector<MYOBDataSet*> dataSets_;
    std::function<void()> commitTransComplete_;
};

// A query on the MYOB connection. It registers itself so that closing the connection closes
// it first; it must not be used after its connection is gone.
class MYOBDataSet {
public:
    explicit MYOBDataSet(MYOBConnection& connection);
    virtual ~MYOBDataSet();
    MYOBDataSet(const MYOBDataSet&) = delete;
    MYOBDataSet& operator=(const MYOBDataSet&) = delete;

    // Frees whatever the query holds on the connection; its text and parameters stay.
    virtual void close() = 0;

protected:
    // Throws LinkError when the connection was destroyed before the query.
    MYOBConnection& connection() const;

private:
    friend class MYOBConnection;
    MYOBConnection* connection_;
};

} // namespace tervano
