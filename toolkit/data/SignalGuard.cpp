/*
 * Remembers how the process handles SIGINT and SIGTERM when constructed and puts that back when
 * destroyed, so handlers installed in between do not outlast the guard. Outside Unix it does
 * nothing.
 */
#include "toolkit/data/SignalGuard.h"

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
    sigaction(SIGINT, nullptr, &m_saved->interrupt);
    sigaction(SIGTERM, nullptr, &m_saved->terminate);
}

SignalGuard::~SignalGuard()
{
    sigaction(SIGINT, &m_saved->interrupt, nullptr);
    sigaction(SIGTERM, &m_saved->terminate, nullptr);
    delete m_saved;
}

#else

struct SignalGuard::Saved {};

SignalGuard::SignalGuard() : m_saved(nullptr) {}

SignalGuard::~SignalGuard() = default;

#endif

} // namespace toolkit
