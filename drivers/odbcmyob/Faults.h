#pragma once

#include <string>
#include <vector>

#include "Sqlite.h"

namespace odbcmyob {

enum class FaultKind { Connect, Statement, Insert, Commit, Lock };

struct FaultRule {
    FaultKind kind;
    int nth = 1; // fires when the count reaches nth; 0 fires every time
    std::string message;
};

// Failures on purpose, for tests that prove nothing partial reaches MYOB. Rules come from the
// company file's table odbcmyob_faults (Kind, Nth, Message) and from the environment
// variables ODBCMYOB_FAIL_CONNECT, ODBCMYOB_FAIL_STATEMENT, ODBCMYOB_FAIL_INSERT,
// ODBCMYOB_FAIL_COMMIT and ODBCMYOB_FAIL_LOCK, each "N:message". Both are read when a
// connection opens. A lock refuses an insert the way MYOB does while another user holds the
// record or the company file: a state and message of its own, not the injected failure's.
class FaultPlan {
public:
    static FaultPlan load(SqliteDb& db);

    // countsText one event of the kind and throws the rule's message when a rule fires.
    // Connections are counted per process and company file, everything else per connection.
    void onConnect(const std::string& companyPath) const;
    void onEvent(FaultKind kind);

private:
    std::vector<FaultRule> rules_;
    int statements_ = 0;
    int inserts_ = 0;
    int commits_ = 0;
    int locks_ = 0;
};

} // namespace odbcmyob
