/*
 * Builds a list of injected-failure rules from a company table and from environment variables,
 * then throws a DriverError when a counted event matches a rule. load reads the table rows first,
 * in FaultID order, and appends the environment rules after them; rows with an unknown kind are
 * dropped. onConnect counts connections in a process-wide map keyed by the canonical company path,
 * while onEvent counts statements, inserts, commits and locks in the plan's own fields. Both then
 * scan the rules of that kind, and the first one that fires throws, so later rules are not
 * reached.
 */
#include "Faults.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "DriverError.h"

namespace odbcmyob {

namespace {

// Matching ignores case, so "Commit" and "COMMIT" both give Commit; any other name yields nullopt
// and load skips that row.
std::optional<FaultKind> kindFromName(const std::string& name) {
    if (equalsNoCase(name, "connect")) {
        return FaultKind::Connect;
    }
    if (equalsNoCase(name, "statement")) {
        return FaultKind::Statement;
    }
    if (equalsNoCase(name, "insert")) {
        return FaultKind::Insert;
    }
    if (equalsNoCase(name, "commit")) {
        return FaultKind::Commit;
    }
    if (equalsNoCase(name, "lock")) {
        return FaultKind::Lock;
    }
    return std::nullopt;
}

// A count starts at 1, so nth 3 fires on the third event only, nth 0 fires on every event, and a
// negative nth never fires.
bool fires(const FaultRule& rule, int count) {
    return rule.nth == 0 || rule.nth == count;
}

const char* const kLockedMessage =
    "[MYOB ODBC] The record is locked by another user; the company file is in use";

// Both kinds report SQLSTATE HY000; only the native code and the default message tell a lock apart
// from an injected failure.
[[noreturn]] void raise(const FaultRule& rule) {
    if (rule.kind == FaultKind::Lock) {
        throw DriverError("HY000", rule.message.empty() ? kLockedMessage : rule.message,
                          native::kLocked);
    }
    throw DriverError("HY000", rule.message.empty() ? "Injected failure" : rule.message,
                      native::kInjected);
}

} // namespace

FaultPlan FaultPlan::load(SqliteDb& db) {
    FaultPlan plan;
    auto st = db.prepare("select Kind, Nth, Message from odbcmyob_faults order by FaultID");
    while (st.step()) {
        if (const auto kind = kindFromName(st.text(0))) {
            plan.rules_.push_back({*kind, static_cast<int>(st.integer(1)), st.text(2)});
        }
    }
    static const std::pair<const char*, FaultKind> kVariables[] = {
        {"ODBCMYOB_FAIL_CONNECT", FaultKind::Connect},
        {"ODBCMYOB_FAIL_STATEMENT", FaultKind::Statement},
        {"ODBCMYOB_FAIL_INSERT", FaultKind::Insert},
        {"ODBCMYOB_FAIL_COMMIT", FaultKind::Commit},
        {"ODBCMYOB_FAIL_LOCK", FaultKind::Lock}};
    for (const auto& [name, kind] : kVariables) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const std::string text(value);
        // For "3:disk full" the rule fires on the third event with the message "disk full".
        // Without a colon, substr takes the whole text as the number and the message is empty, so
        // raise uses its default. A number that does not parse falls back to 1.
        const auto colon = text.find(':');
        const auto nth = parseInteger(text.substr(0, colon));
        plan.rules_.push_back(
            {kind, nth ? static_cast<int>(*nth) : 1,
             colon == std::string::npos ? std::string() : text.substr(colon + 1)});
    }
    return plan;
}

void FaultPlan::onConnect(const std::string& companyPath) const {
    bool any = false;
    for (const FaultRule& rule : rules_) {
        any = any || rule.kind == FaultKind::Connect;
    }
    if (!any) {
        return;
    }
    // Function statics shared by every plan in the process; the mutex guards only the map
    // increment, not the rule scan.
    static std::mutex mutex;
    static std::map<std::string, int> connections;
    int count = 0;
    {
        std::error_code ec;
        const auto canonical = std::filesystem::weakly_canonical(companyPath, ec).string();
        const std::lock_guard<std::mutex> lock(mutex);
        count = ++connections[canonical];
    }
    for (const FaultRule& rule : rules_) {
        if (rule.kind == FaultKind::Connect && fires(rule, count)) {
            raise(rule);
        }
    }
}

// Connect events are counted by onConnect instead, so they return here without touching any
// counter.
void FaultPlan::onEvent(FaultKind kind) {
    int count = 0;
    switch (kind) {
    case FaultKind::Statement:
        count = ++statements_;
        break;
    case FaultKind::Insert:
        count = ++inserts_;
        break;
    case FaultKind::Commit:
        count = ++commits_;
        break;
    case FaultKind::Lock:
        count = ++locks_;
        break;
    case FaultKind::Connect:
        return;
    }
    for (const FaultRule& rule : rules_) {
        if (rule.kind == kind && fires(rule, count)) {
            raise(rule);
        }
    }
}

} // namespace odbcmyob
