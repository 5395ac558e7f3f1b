#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "Sqlite.h"

namespace odbcmyob {

// The kinds of call that can be made slow, each with its own latency.
enum class LatencyKind { Connect, Prepare, Insert, Select, Commit };

// The name of a kind as rows and variables spell it ("connect", "prepare", "insert", "select",
// "commit"), and back (letter case ignored).
const char* latencyKindName(LatencyKind kind);
std::optional<LatencyKind> latencyKindFromName(const std::string& name);

// A slow MYOB on purpose, so that tests and benchmarks can play a driver that answers in tens of
// milliseconds: every call of a kind waits that kind's latency before it does its work. Rows of
// the company file's table odbcmyob_faults with Kind "latency-<kind>" give the milliseconds in
// Nth; the environment variables ODBCMYOB_LATENCY_CONNECT, ODBCMYOB_LATENCY_PREPARE,
// ODBCMYOB_LATENCY_INSERT, ODBCMYOB_LATENCY_SELECT and ODBCMYOB_LATENCY_COMMIT (milliseconds)
// take the place of the row of their kind. Both are read when a connection opens.
class LatencyPlan {
public:
    static LatencyPlan load(SqliteDb& db);

    std::chrono::milliseconds of(LatencyKind kind) const {
        return latencies_[static_cast<std::size_t>(kind)];
    }
    // Waits the kind's latency (nothing when it has none).
    void wait(LatencyKind kind) const;

private:
    static constexpr std::size_t kKinds = 5;
    std::array<std::chrono::milliseconds, kKinds> latencies_{};
};

} // namespace odbcmyob
