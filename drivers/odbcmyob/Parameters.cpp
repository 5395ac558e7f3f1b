// Preparing and executing statements, and the parameters they take: bound with
// SQLBindParameter, read from the application's buffers at execute.
#include "DriverApi.h"

#include "DriverError.h"

namespace odbcmyob {

namespace {

// Reads one bound parameter value at execute time; Qt frees its buffers afterwards.
Value parameterValue(const ParameterBinding& b, SQLUSMALLINT number) {
    // A null indicator pointer is read as SQL_NTS, so the value is converted exactly as if the
    // application had passed SQL_NTS as its length.
    const SQLLEN indicator = b.indicator != nullptr ? *b.indicator : SQL_NTS;
    // SQL_LEN_DATA_AT_EXEC(n) gives values at or below SQL_LEN_DATA_AT_EXEC_OFFSET, so the <= test
    // catches every length-qualified data-at-execution request; for example,
    // SQL_LEN_DATA_AT_EXEC(10) is -110. The check applies only when a value buffer is bound.
    if (b.value != nullptr &&
        (indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
        throw DriverError("HYC00", "Parameter data at execution is not supported");
    }
    // valueFromC yields no value for a C type it cannot convert, and that case becomes HY003,
    // naming both the parameter number and the raw C type code.
    std::optional<Value> value = valueFromC(CInput{b.cType, b.sqlType, b.value, indicator});
    if (!value) {
        throw DriverError("HY003", "Parameter " + integerText(number) +
                                       " has a C data type the driver does not take (" +
                                       integerText(b.cType) + ")");
    }
    return std::move(*value);
}

} // namespace

namespace api {

SQLRETURN prepare(Statement& stmt, const std::string& sql) {
    // The open result is discarded before preparing, so no cursor from the previous statement can
    // still be fetched. A rowCount of -1 means no count is known.
    closeResult(stmt);
    stmt.rowCount = -1;
    // Session::prepare hands back a statement even when it refuses the SQL (kind Refused, with the
    // error kept), so this call succeeds and the refusal is raised at execute.
    stmt.prepared = sessionOf(stmt).prepare(sql);
    return SQL_SUCCESS;
}

SQLRETURN execute(Statement& stmt) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.rowCount = -1;
    if (!stmt.prepared) {
        throw DriverError("HY010", "Function sequence error: no statement was prepared");
    }
    std::vector<Value> values;
    // A refused statement skips reading its parameters, so the caller sees the refusal held from
    // prepare rather than a 07002 for an unbound parameter.
    if (stmt.prepared->kind != PreparedStatement::Kind::Refused) {
        // Values are collected in order from parameter 1, so values[0] is parameter 1. A gap is an
        // error: with a count of 3 and only 1 and 3 bound, parameter 2 raises 07002.
        for (int i = 1; i <= stmt.prepared->parameterCount; ++i) {
            const auto number = static_cast<SQLUSMALLINT>(i);
            const auto found = stmt.parameters.find(number);
            if (found == stmt.parameters.end()) {
                throw DriverError("07002", "Parameter " + integerText(i) + " was not bound");
            }
            values.push_back(parameterValue(found->second, number));
        }
    }
    ExecuteOutcome outcome = session.execute(*stmt.prepared, values);
    stmt.rowCount = static_cast<SQLLEN>(outcome.rowCount);
    // Only a select's outcome carries rows; an insert only sets rowCount. Position -1 means before
    // the first row, so the first SQL_FETCH_NEXT lands on row 0.
    if (outcome.result) {
        stmt.result = std::move(outcome.result);
        stmt.position = -1;
    }
    return SQL_SUCCESS;
}

SQLRETURN bindParameter(Statement& stmt, SQLUSMALLINT number, const ParameterBinding& binding) {
    if (number < 1) {
        throw DriverError("07009", "Invalid descriptor index");
    }
    if (binding.ioType != SQL_PARAM_INPUT) {
        throw DriverError("HYC00", "Only input parameters are supported");
    }
    // Binding the same number again replaces the earlier binding. The application's buffers are
    // only read at execute, so they must stay valid until then.
    stmt.parameters[number] = binding;
    return SQL_SUCCESS;
}

SQLRETURN numParams(Statement& stmt, SQLSMALLINT* count) {
    const int n = stmt.prepared ? stmt.prepared->parameterCount : 0;
    if (count != nullptr) {
        *count = static_cast<SQLSMALLINT>(n);
    }
    return SQL_SUCCESS;
}

} // namespace api

} // namespace odbcmyob
