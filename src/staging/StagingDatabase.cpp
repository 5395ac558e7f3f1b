/*
 * Wraps one Qt connection, named per object, to the Firebird staging database through the QIBASE
 * driver. It opens and closes the file, reads the system tables for table and column names, and
 * runs statements. StagingQuery and StagingCursor prepare forward-only selects, StagingStatement
 * prepares any statement for repeated runs, and StagingTransaction groups statements on the same
 * connection. Each needs the database open when built and throws LinkError with the engine's text
 * on failure.
 */
#include "staging/StagingDatabase.h"

#include "common/LinkError.h"
#include "common/TextHelpers.h"
#include "common/UserInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace tervano {

const QString StagingDatabase::kFileName = QStringLiteral("zudavo.fdb");
const QString StagingDatabase::kReportedFileName = QStringLiteral("ZUDAVO.FDB");

namespace {

const QString kDriverName = QStringLiteral("QIBASE");

void bindAll(QSqlQuery& query, const QVariantMap& parameters) {
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const QString& name = it.key();
        // A leading colon is added when missing: the key DN binds the placeholder :DN.
        query.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name,
                        it.value());
    }
}

void requireOpen(const StagingDatabase& database) {
    if (!database.isOpen()) {
        throw LinkError(QStringLiteral("The accounting link database is not open"));
    }
}

// A select read forward only, prepared on the open database.
void prepareSelect(QSqlQuery& query, const StagingDatabase& database, const QString& sql) {
    requireOpen(database);
    // Forward only: rows are read once, in order, so the driver need not keep earlier ones.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        throw LinkError(StagingDatabase::errorText(query.lastError()));
    }
}

void executeOrThrow(QSqlQuery& query, const QVariantMap& parameters) {
    bindAll(query, parameters);
    if (!query.exec()) {
        throw LinkError(StagingDatabase::errorText(query.lastError()));
    }
}

} // namespace

StagingDatabase::StagingDatabase()
    : connectionName_(
          QStringLiteral("tervano-staging-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {}

StagingDatabase::~StagingDatabase() {
    close();
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

void StagingDatabase::open(const QString& path, const StagingLogin& login) {
    // Any earlier file is closed first, so open also switches from one file to another.
    close();
    // The engine reads its lock and temporary folders once, at its first use in the process.
    prepareFirebirdEnvironment();
    // The connection is registered once per object and reused by later opens; the driver check
    // happens only then.
    if (!QSqlDatabase::contains(connectionName_)) {
        if (!QSqlDatabase::isDriverAvailable(kDriverName)) {
            throw LinkError(
                QStringLiteral("The Firebird database driver (QIBASE) is not installed"));
        }
        QSqlDatabase::addDatabase(kDriverName, connectionName_);
    }
    // Fetched without opening, so the file name and login below take effect on the open that
    // follows.
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // A plain file path, no host: the embedded engine opens the file in this process.
    db.setHostName(QString());
    db.setDatabaseName(QDir::toNativeSeparators(path));
    db.setUserName(login.user);
    db.setPassword(login.password);
    if (!db.open()) {
        // The engine's message is read before close, then the connection is closed and the message
        // thrown.
        const QString text = errorText(db.lastError());
        db.close();
        throw LinkError(text);
    }
    // Set only on success and cleared by close.
    filePath_ = path;
}

void StagingDatabase::close() {
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    filePath_.clear();
}

bool StagingDatabase::isOpen() const {
    // Checked in this order: before the first open there is no connection to ask, so the answer is
    // false.
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase StagingDatabase::connection() const {
    return QSqlDatabase::database(connectionName_, false);
}

QString StagingDatabase::missingDatabaseMessage(const QString& linkFolder) {
    // An absolute native path with exactly one trailing separator, placed after a carriage return
    // and followed by the reported file name.
    QString folder = QDir::toNativeSeparators(QDir(linkFolder).absolutePath());
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    return QStringLiteral("The accounting link database was not found") + QLatin1Char('\r') +
           folder + kReportedFileName;
}

int StagingDatabase::pageBuffers() const {
    QSqlQuery query = select(QStringLiteral("select MON$PAGE_BUFFERS from MON$DATABASE"));
    // 0 when the monitoring table returns no row.
    return query.next() ? query.value(0).toInt() : 0;
}

void StagingDatabase::execute(const QString& sql, const QVariantMap& parameters) {
    StagingStatement statement(*this, sql);
    statement.bindValues(parameters);
    statement.execute();
}

QSqlQuery StagingDatabase::select(const QString& sql, const QVariantMap& parameters) const {
    QSqlQuery query(connection());
    prepareSelect(query, *this, sql);
    executeOrThrow(query, parameters);
    return query;
}

QList<QSqlRecord> StagingDatabase::selectRows(const QString& sql,
                                              const QVariantMap& parameters) const {
    QSqlQuery query = select(sql, parameters);
    return readAllRows(query);
}

bool StagingDatabase::domainExists(const QString& name) const {
    QSqlQuery query = select(QStringLiteral("Select RDB$VALIDATION_SOURCE from RDB$FIELDS") +
                                 QLatin1Char('\n') + QStringLiteral("where RDB$FIELD_NAME=:DN"),
                             {{QStringLiteral("DN"), name}});
    return query.next();
}

bool StagingDatabase::stagingTableExists(const QString& name) const {
    return indexOfText(name, tableNames()) >= 0;
}

bool StagingDatabase::stagingColumnExists(const QString& table, const QString& column) const {
    return indexOfText(column, columnNames(table)) >= 0;
}

QStringList StagingDatabase::tableNames() const {
    QSqlQuery query =
        select(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                              "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                              "order by RDB$RELATION_NAME"));
    QStringList names;
    while (query.next()) {
        names.append(query.value(0).toString().trimmed());
    }
    return names;
}

QList<StagingColumn> StagingDatabase::columns(const QString& table) const {
    // Names are stored upper-cased; the tables are created without quoted names.
    QSqlQuery query = select(
        QStringLiteral(
            "select rf.RDB$FIELD_NAME, rf.RDB$FIELD_SOURCE, f.RDB$FIELD_TYPE, "
            "f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE, "
            "f.RDB$FIELD_PRECISION, f.RDB$CHARACTER_LENGTH, rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG "
            "from RDB$RELATION_FIELDS rf "
            "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "where rf.RDB$RELATION_NAME = :T "
            "order by rf.RDB$FIELD_POSITION"),
        {{QStringLiteral("T"), table.trimmed().toUpper()}});
    QList<StagingColumn> result;
    while (query.next()) {
        StagingColumn column;
        column.name = query.value(0).toString().trimmed();
        // Numbered 1, 2, 3 in the order read, which follows RDB$FIELD_POSITION, rather than the
        // stored position itself.
        column.position = static_cast<int>(result.size()) + 1;
        column.fieldSource = query.value(1).toString().trimmed();
        column.fieldType = query.value(2).toInt();
        column.fieldSubType = query.value(3).toInt();
        column.fieldLength = query.value(4).toInt();
        column.fieldScale = query.value(5).toInt();
        column.fieldPrecision = query.value(6).toInt();
        column.characterLength = query.value(7).toInt();
        // Nullable only when neither the column nor its domain carries the not-null flag; a null
        // flag reads as 0.
        column.nullable = query.value(8).toInt() == 0 && query.value(9).toInt() == 0;
        result.append(column);
    }
    return result;
}

QStringList StagingDatabase::columnNames(const QString& table) const {
    QStringList names;
    for (const StagingColumn& column : columns(table)) {
        names.append(column.name);
    }
    return names;
}

QString StagingDatabase::errorText(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    // The engine's own message when there is one, Qt's general text otherwise.
    return text.isEmpty() ? error.text().trimmed() : text;
}

namespace {

QList<QSqlRecord> readRows(QSqlQuery& query, QSqlRecord& record) {
    QList<QSqlRecord> rows;
    const int columns = record.count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i) {
            // One record is refilled for each row; each append keeps a shared copy that the next
            // setValue detaches from, so every row keeps its own values.
            record.setValue(i, query.value(i));
        }
        rows.append(record);
    }
    return rows;
}

} // namespace

QList<QSqlRecord> readAllRows(QSqlQuery& query) {
    QSqlRecord record = query.record();
    return readRows(query, record);
}

StagingTransaction::StagingTransaction(const StagingDatabase& database)
    : connection_(database.connection()) {
    requireOpen(database);
    // The driver refuses a second transaction on a connection that has one.
    owned_ = connection_.transaction();
}

StagingTransaction::~StagingTransaction() {
    // Leaving the scope commits rather than rolls back, even during an exception; a rollback
    // follows only a failed commit.
    if (owned_ && !connection_.commit()) {
        // Nothing of it has to outlive the run: the staging rows are loaded again from the
        // batch file by every run that takes the batch up.
        connection_.rollback();
    }
}

void StagingTransaction::commit() {
    if (!owned_) {
        return;
    }
    // Cleared before committing, so after a failed commit the destructor neither commits nor rolls
    // back again.
    owned_ = false;
    if (!connection_.commit()) {
        const QString text = StagingDatabase::errorText(connection_.lastError());
        connection_.rollback();
        throw LinkError(text);
    }
}

StagingQuery::StagingQuery(const StagingDatabase& database, const QString& sql)
    : query_(database.connection()) {
    prepareSelect(query_, database, sql);
}

QList<QSqlRecord> StagingQuery::rows(const QVariantMap& parameters) {
    executeOrThrow(query_, parameters);
    // The column layout is taken at the first execution and refilled on every later one.
    if (record_.isEmpty()) {
        record_ = query_.record();
    }
    return readRows(query_, record_);
}

StagingCursor::StagingCursor(const StagingDatabase& database, const QString& sql,
                             const QVariantMap& parameters)
    : query_(database.connection()) {
    prepareSelect(query_, database, sql);
    executeOrThrow(query_, parameters);
    record_ = query_.record();
}

bool StagingCursor::next() {
    if (query_.next()) {
        return true;
    }
    // next also returns false on a fetch error; a valid last error tells that apart from the end
    // of the rows.
    if (query_.lastError().isValid()) {
        throw LinkError(StagingDatabase::errorText(query_.lastError()));
    }
    return false;
}

StagingStatement::StagingStatement(const StagingDatabase& database, const QString& sql)
    : sql_(sql), query_(database.connection()) {
    requireOpen(database);
    // Prepared once, so each bindValues and execute pair reuses the prepared statement.
    if (!query_.prepare(sql_)) {
        throw LinkError(StagingDatabase::errorText(query_.lastError()));
    }
}

void StagingStatement::bindValue(const QString& name, const QVariant& value) {
    query_.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
}

void StagingStatement::bindValues(const QVariantMap& values) {
    bindAll(query_, values);
}

void StagingStatement::execute() {
    // Without a transaction of the connection the driver starts one for the statement and
    // commits it as soon as the statement has run; on failure the engine has already undone
    // the statement, and the empty transaction ends with the next execution or the query.
    if (!query_.exec()) {
        throw LinkError(StagingDatabase::errorText(query_.lastError()));
    }
}

} // namespace tervano
