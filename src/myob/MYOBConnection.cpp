/*
 * Owns a named QODBC connection to the MYOB company file and tracks what Qt does not hold for it:
 * whether it is open, whether a link transaction is open, the file's edition, and the data sets
 * using it. connect opens the connection, reads the driver's commit behaviour, then works out the
 * edition from the listed tables and columns. close closes every registered data set, rolls back
 * and disconnects. MYOBDataSet attaches on construction and detaches on destruction; the
 * connection's destructor clears the pointer of each data set still attached.
 */
#include "myob/MYOBConnection.h"

#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "myob/MYOBConnectionString.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace tervano {

namespace {

const QString kImportGeneralJournals = QStringLiteral("Import_General_Journals");

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// Asks the driver behind Qt's ODBC plugin; a driver that cannot say is taken to drop them.
bool driverKeepsPreparedStatementsOnCommit(const QSqlDatabase& db) {
    // The ODBC connection handle arrives as a QVariant holding an SQLHANDLE. Any other type, or a
    // null handle, gives false.
    const QVariant handle = db.driver() != nullptr ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        return false;
    }
    const SQLHDBC connection = *static_cast<const SQLHANDLE*>(handle.constData());
    if (connection == nullptr) {
        return false;
    }
    SQLUSMALLINT behaviour = 0;
    const SQLRETURN result =
        SQLGetInfo(connection, SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, nullptr);
    // Only SQL_CB_PRESERVE counts as keeping prepared statements. A failing SQLGetInfo counts as
    // not keeping them.
    return SQL_SUCCEEDED(result) && behaviour == SQL_CB_PRESERVE;
}

} // namespace

QString driverMessage(const QSqlError& error) {
    const QString fromDriver = error.databaseText().trimmed();
    return fromDriver.isEmpty() ? error.text().trimmed() : fromDriver;
}

bool isLockRefusal(const QString& driverMessage) {
    return driverMessage.contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

int myobEditionFor(bool hasImportGeneralJournals, const QStringList& columns) {
    if (!hasImportGeneralJournals) {
        // Examples: an Import_General_Journals table with both GSTReporting and GSTBASReporting
        // gives 1, because the BAS column is checked first. A table with neither column gives 3.
        return 2;
    }
    if (containsName(columns, QStringLiteral("GSTBASReporting"))) {
        return 1;
    }
    return containsName(columns, QStringLiteral("GSTReporting")) ? 0 : 3;
}

MYOBConnection::MYOBConnection()
    : name_(QStringLiteral("MYOBConnection-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {
    QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
}

MYOBConnection::~MYOBConnection() {
    close();
    // Data sets that outlive the connection have their pointer cleared. Their destructors then
    // skip detach, and connection() throws instead of using a freed object.
    for (MYOBDataSet* dataSet : dataSets_) {
        dataSet->connection_ = nullptr;
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase MYOBConnection::database() const {
    // The false argument keeps Qt from opening the connection merely because it is fetched.
    return QSqlDatabase::database(name_, false);
}

bool MYOBConnection::isOpen() const {
    return open_;
}

bool MYOBConnection::open(const MYOBConnectionSettings& settings, UserInterface& ui) {
    closeMYOBDataSets();
    close();
    QString errorText;
    if (!connect(myobConnectionString(settings), errorText)) {
        ui.showError(errorText);
        ui.showSettingsTab();
        return false;
    }
    return true;
}

bool MYOBConnection::connect(const QString& connectionString, QString& errorText) {
    close();
    // Qt's ODBC driver reads any name holding ".dsn" as a file data source and would send
    // the driver something else entirely; refuse plainly instead.
    if (connectionString.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
        errorText = QStringLiteral(
            "The MYOB connection cannot be made: the driver name, company file, MYOB application, "
            "user name or password contains \".dsn\", which the ODBC layer takes for a data "
            "source file.");
        return false;
    }
    QSqlDatabase db = database();
    db.setDatabaseName(connectionString);
    const bool opened = db.open();
    // The string holds the password; the open connection no longer needs it.
    db.setDatabaseName(QString());
    if (!opened) {
        errorText = driverMessage(db.lastError());
        db.close();
        return false;
    }
    // Read once per connection. commitTrans uses it to decide whether a commit counts as a
    // transaction end.
    keepsPreparedOnCommit_ = driverKeepsPreparedStatementsOnCommit(db);
    open_ = true;
    myobConnectionAfterConnect();
    return true;
}

void MYOBConnection::close() {
    closeMYOBDataSets();
    QSqlDatabase db = database();
    if (db.isOpen()) {
        if (inTransaction_) {
            // Disconnecting with a transaction open is refused; nothing of it may remain.
            db.rollback();
        }
        db.close();
    }
    open_ = false;
    inTransaction_ = false;
}

void MYOBConnection::myobConnectionAfterConnect() {
    // The edition comes from the driver's table list. A company file without the import table
    // gives 2, and its columns are never asked for.
    const bool hasImport = myobTableExists(kImportGeneralJournals);
    edition_ = myobEditionFor(hasImport,
                              hasImport ? myobColumnNames(kImportGeneralJournals) : QStringList());
}

QStringList MYOBConnection::myobTableNames() const {
    return database().tables(QSql::Tables);
}

QString MYOBConnection::listedTableName(const QString& table) const {
    const QStringList tables = myobTableNames();
    // Returns the name as the driver spells it, or a null string when it is not listed.
    // myobColumnNames needs that spelling to ask for the record.
    const auto found = std::find_if(tables.begin(), tables.end(), [&](const QString& listed) {
        return listed.compare(table, Qt::CaseInsensitive) == 0;
    });
    return found == tables.end() ? QString() : *found;
}

bool MYOBConnection::myobTableExists(const QString& table) const {
    return !listedTableName(table).isEmpty();
}

QStringList MYOBConnection::myobColumnNames(const QString& table) const {
    // Asked under the name the driver lists, whatever case the caller used.
    const QString listed = listedTableName(table);
    if (listed.isEmpty()) {
        return {};
    }
    const QSqlRecord record = database().record(listed);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        columns.append(record.fieldName(i));
    }
    return columns;
}

void MYOBConnection::closeMYOBDataSets() {
    // Iterates a copy, so that any change to dataSets_ while a data set closes does not disturb
    // the loop.
    const std::vector<MYOBDataSet*> dataSets = dataSets_;
    for (MYOBDataSet* dataSet : dataSets) {
        dataSet->close();
    }
}

void MYOBConnection::beginTrans() {
    if (!isOpen()) {
        throw LinkError(QStringLiteral("The MYOB connection is not open"));
    }
    if (inTransaction_) {
        throw LinkError(QStringLiteral("A MYOB transaction is already open"));
    }
    QSqlDatabase db = database();
    if (!db.transaction()) {
        throw LinkError(driverMessage(db.lastError()));
    }
    inTransaction_ = true;
}

void MYOBConnection::commitTrans() {
    if (!inTransaction_) {
        throw LinkError(QStringLiteral("No MYOB transaction is open"));
    }
    QSqlDatabase db = database();
    if (!db.commit()) {
        throw LinkError(driverMessage(db.lastError()));
    }
    // The flag is cleared only after a successful commit, so a failing commit leaves the
    // transaction open for rollbackTrans.
    inTransaction_ = false;
    if (!keepsPreparedOnCommit_) {
        // With a driver that preserves cursors, a commit is not counted, so callers comparing this
        // counter keep their prepared statements.
        ++transactionsEnded_;
    }
    if (commitTransComplete_) {
        // The handler runs after the state has been updated. Any exception it throws propagates
        // out of commitTrans.
        commitTransComplete_();
    }
}

void MYOBConnection::rollbackTrans() {
    // Error paths roll back whatever state they are in; with nothing open there is nothing
    // to undo.
    if (!inTransaction_) {
        return;
    }
    QSqlDatabase db = database();
    // Counted before the rollback, so a rollback that throws still counts. In that case
    // inTransaction_ stays true.
    ++transactionsEnded_; // whatever the driver said, the statements are prepared again
    if (!db.rollback()) {
        throw LinkError(driverMessage(db.lastError()));
    }
    inTransaction_ = false;
}

void MYOBConnection::attach(MYOBDataSet* dataSet) {
    dataSets_.push_back(dataSet);
}

void MYOBConnection::detach(MYOBDataSet* dataSet) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}

MYOBDataSet::MYOBDataSet(MYOBConnection& connection) : connection_(&connection) {
    // Registering lets close and closeMYOBDataSets reach this query; the destructor undoes the
    // registration.
    connection.attach(this);
}

MYOBDataSet::~MYOBDataSet() {
    if (connection_ != nullptr) {
        connection_->detach(this);
    }
}

MYOBConnection& MYOBDataSet::connection() const {
    if (connection_ == nullptr) {
        throw LinkError(QStringLiteral("The MYOB connection no longer exists"));
    }
    return *connection_;
}

} // namespace tervano
