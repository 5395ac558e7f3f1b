#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tervano::test {

// The versioned driver library of this build.
QString driverLibrary();

// A company file in a fresh temporary folder, made with the sandbox's company file code.
class DriverCompanyFile {
public:
    explicit DriverCompanyFile(int edition = 0, bool demo = true);
    QString path() const { return path_; }
    // The connection string as the link builds it, loading the driver by its path.
    QString connectionString(const QString& password = {},
                             const QString& user = QStringLiteral("Administrator"),
                             const QString& extra = QStringLiteral(
                                 "INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;")) const;
    // Reads the company file directly (not through the driver): rows of fields as text.
    std::vector<QStringList> rows(const QString& sql) const;
    QString value(const QString& sql) const;
    void execute(const QString& sql) const;
    TempFolder& folder() { return folder_; }

private:
    TempFolder folder_;
    QString path_;
};

// A QODBC connection that is removed again when the test ends.
class QodbcConnection {
public:
    explicit QodbcConnection(const QString& connectionString);
    ~QodbcConnection();
    QodbcConnection(const QodbcConnection&) = delete;
    QodbcConnection& operator=(const QodbcConnection&) = delete;

    bool isOpen() const { return db_.isOpen(); }
    QString openError() const { return openError_; }
    QSqlDatabase& db() { return db_; }
    // Prepares and executes with the values bound by name; returns the error text, empty on
    // success.
    QString exec(const QString& sql, const QVariantMap& values = {});
    std::vector<QVariantList> select(const QString& sql, const QVariantMap& values = {});

private:
    QString name_;
    QSqlDatabase db_;
    QString openError_;
};

// A statement on a plain ODBC connection (SQLDriverConnect through the driver manager, no Qt);
// the handles are freed however the test ends. ok() says whether every step succeeded.
class PlainOdbcStatement {
public:
    explicit PlainOdbcStatement(const QString& connectionString);
    ~PlainOdbcStatement();
    PlainOdbcStatement(const PlainOdbcStatement&) = delete;
    PlainOdbcStatement& operator=(const PlainOdbcStatement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    void* handle() const { return stmt_; }

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connected_ = false;
    void* stmt_ = nullptr;
};

// Connects through the driver manager with plain ODBC calls (SQLDriverConnect, the A form);
// returns the diagnostic text of a failure, empty when the connection opened.
std::string odbcConnectError(const std::string& connectionString);

} // namespace tervano::test
