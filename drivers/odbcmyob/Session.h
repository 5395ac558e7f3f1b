#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionString.h"
#include "DriverError.h"
#include "Faults.h"
#include "ImportEngine.h"
#include "ImportTables.h"
#include "InsertStatement.h"
#include "Latency.h"
#include "ResultSet.h"
#include "Sqlite.h"

namespace odbcmyob {

// A statement as the driver understood it at prepare. What it cannot run is kept as the
// error to raise at execute, so that callers see every refusal where they expect results.
struct PreparedStatement {
    enum class Kind { Select, Import, Refused };
    Kind kind = Kind::Refused;
    std::string sql;
    std::optional<DriverError> error;
    std::optional<SqliteStatement> select;
    InsertStatement insert;
    const ImportTable* table = nullptr;
    int parameterCount = 0;
};

struct ExecuteOutcome {
    std::optional<ResultSet> result; // a select's rows
    std::int64_t rowCount = -1;      // rows taken by an insert
};

// One open company file, as a connection handle holds it: who is logged on, the options of
// the connection string, the import rows waiting for commit.
class Session {
public:
    explicit Session(const ConnectionAttributes& attributes);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SqliteDb& db() { return db_; }
    int edition() const { return edition_; }
    const std::string& companyPath() const { return path_; }
    const std::string& user() const { return user_; }

    std::unique_ptr<PreparedStatement> prepare(const std::string& sql);
    ExecuteOutcome execute(PreparedStatement& statement, const std::vector<Value>& parameters);

    bool autocommit() const { return autocommit_; }
    // Turning autocommit on commits what the open transaction holds.
    void setAutocommit(bool on);
    void commit();
    void rollback();

private:
    static int authorize(void* session, int action, const char* a, const char* b,
                         const char* database, const char* trigger);
    ResultSet runSelect(PreparedStatement& statement, const std::vector<Value>& parameters);

    std::string path_;
    std::string user_;
    SqliteDb db_;
    int edition_ = 0;
    bool readOnly_ = false;
    bool autocommit_ = true;
    bool restricted_ = false;
    std::vector<ImportTable> importTables_;
    FaultPlan faults_;
    LatencyPlan latency_;
    std::unique_ptr<ImportEngine> engine_;
};

} // namespace odbcmyob
