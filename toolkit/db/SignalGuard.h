#pragma once

namespace toolkit {

// Firebird's client library takes SIGINT and SIGTERM for itself when it starts (an embedded engine
// then no longer ends on them). The host's handling of those signals is the host's: this keeps
// what was there before, puts it back on restore() and again when it goes. No-op off POSIX.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    void restore();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    struct Saved;
    Saved* m_saved;
};

} // namespace toolkit
