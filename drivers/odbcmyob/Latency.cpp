/*
 * Reads a latency for each kind of call from odbcmyob_faults rows and environment variables into a
 * LatencyPlan, and wait sleeps for the kind's latency. load reads the table first and the
 * variables second, so a valid variable replaces the row's value. A value that is out of range or
 * unreadable is ignored, which leaves the earlier value, or zero when there is none.
 */
#include "Latency.h"

#include <cctype>
#include <cstdlib>
#include <thread>

#include "Text.h"

namespace odbcmyob {

namespace {

// The same order as LatencyKind; both the name lookup and the variable loop walk this list.
constexpr LatencyKind kAllKinds[] = {LatencyKind::Connect, LatencyKind::Prepare,
                                     LatencyKind::Insert, LatencyKind::Select, LatencyKind::Commit};

const std::string kRowPrefix = "latency-";

// A latency longer than this is taken for a typing error, not a slow MYOB.
constexpr std::int64_t kLongestMs = 600000;

// Accepts a trimmed whole number of milliseconds from 0 to 600000; " 250 " gives 250 ms, while
// "-1" and "600001" give nullopt.
std::optional<std::chrono::milliseconds> milliseconds(std::string_view text) {
    const auto value = parseInteger(trimmed(text));
    if (!value || *value < 0 || *value > kLongestMs) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(*value);
}

} // namespace

const char* latencyKindName(LatencyKind kind) {
    switch (kind) {
    case LatencyKind::Connect:
        return "connect";
    case LatencyKind::Prepare:
        return "prepare";
    case LatencyKind::Insert:
        return "insert";
    case LatencyKind::Select:
        return "select";
    case LatencyKind::Commit:
        return "commit";
    }
    return "";
}

std::optional<LatencyKind> latencyKindFromName(const std::string& name) {
    for (const LatencyKind kind : kAllKinds) {
        if (equalsNoCase(name, latencyKindName(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

LatencyPlan LatencyPlan::load(SqliteDb& db) {
    LatencyPlan plan;
    // Rows are read in FaultID order, so when two rows name the same kind, the one with the higher
    // FaultID wins.
    auto st = db.prepare("select Kind, Nth from odbcmyob_faults order by FaultID");
    while (st.step()) {
        const std::string kind = st.text(0);
        // Kind must start with the prefix in any letter case and have something after it;
        // "Latency-Insert" maps to Insert, and an unknown suffix is dropped by
        // latencyKindFromName.
        if (kind.size() <= kRowPrefix.size() || !startsWithNoCase(kind, kRowPrefix)) {
            continue;
        }
        const auto latencyKind = latencyKindFromName(kind.substr(kRowPrefix.size()));
        const std::int64_t ms = st.integer(1);
        if (latencyKind && ms >= 0 && ms <= kLongestMs) {
            plan.latencies_[static_cast<std::size_t>(*latencyKind)] = std::chrono::milliseconds(ms);
        }
    }
    for (const LatencyKind kind : kAllKinds) {
        // For example, "ODBCMYOB_LATENCY_commit" is upper-cased to "ODBCMYOB_LATENCY_COMMIT".
        std::string variable = std::string("ODBCMYOB_LATENCY_") + latencyKindName(kind);
        for (char& c : variable) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const char* value = std::getenv(variable.c_str());
        // An unset or empty variable keeps the value from the table.
        if (value == nullptr || *value == '\0') {
            continue;
        }
        if (const auto ms = milliseconds(value)) {
            plan.latencies_[static_cast<std::size_t>(kind)] = *ms;
        }
    }
    return plan;
}

void LatencyPlan::wait(LatencyKind kind) const {
    const std::chrono::milliseconds latency = of(kind);
    // A zero latency skips the sleep call entirely.
    if (latency.count() > 0) {
        std::this_thread::sleep_for(latency);
    }
}

} // namespace odbcmyob
