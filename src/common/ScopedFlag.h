#pragma once

namespace tervano {

// Sets a flag for as long as a piece of work runs and clears it however the work is left, so
// that a second start from inside the first (a click taken while events are pumped) can be
// refused by looking at the flag.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

} // namespace tervano
