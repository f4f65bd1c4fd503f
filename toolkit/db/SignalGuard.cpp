/*
 * Copies the process's SIGINT and SIGTERM actions on construction and writes those same copies
 * back on each restore, replacing whatever was installed in between.
 */
#include "toolkit/db/SignalGuard.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif

namespace toolkit {

#if defined(Q_OS_UNIX)

struct SignalGuard::Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

SignalGuard::SignalGuard() : m_saved(new Saved)
{
    // With a null new action, sigaction only reports the current one.
    sigaction(SIGINT, nullptr, &m_saved->interrupt);
    sigaction(SIGTERM, nullptr, &m_saved->terminate);
}

SignalGuard::~SignalGuard()
{
    restore();
    delete m_saved;
}

void SignalGuard::restore()
{
    sigaction(SIGINT, &m_saved->interrupt, nullptr);
    sigaction(SIGTERM, &m_saved->terminate, nullptr);
}

#else

struct SignalGuard::Saved {};

SignalGuard::SignalGuard() : m_saved(nullptr) {}

SignalGuard::~SignalGuard() = default;

void SignalGuard::restore() {}

#endif

} // namespace toolkit
