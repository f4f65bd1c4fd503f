#include "toolkit/db/ServerWatchdog.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#endif

namespace toolkit {

ServerWatchdog::~ServerWatchdog()
{
    stop();
}

void ServerWatchdog::arm(std::chrono::milliseconds bound, std::function<void()> action)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_action = std::move(action);
        m_deadline = std::chrono::steady_clock::now() + bound;
        m_armed = true;
        m_fired = false;
        m_quit = false;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    m_wake.notify_all();
}

bool ServerWatchdog::disarm()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_armed = false;
    m_wake.wait(lock, [this] { return !m_acting; });
    m_action = nullptr;
    const bool fired = m_fired;
    m_fired = false;
    return fired;
}

void ServerWatchdog::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_armed = false;
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_action = nullptr;
}

void ServerWatchdog::loop()
{
#if defined(Q_OS_LINUX)
    // Seen by name in the host's thread list while a connection is open.
    pthread_setname_np(pthread_self(), "vantrel-watch");
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < m_deadline) {
            m_wake.wait_until(lock, m_deadline);
            continue;
        }
        // The bound passed while the call still waits: act, without the lock, so that the
        // waiting side can see that it is acting.
        m_armed = false;
        m_acting = true;
        std::function<void()> action = std::move(m_action);
        lock.unlock();
        if (action)
            action();
        lock.lock();
        m_acting = false;
        m_fired = true;
        m_wake.notify_all();
    }
}

} // namespace toolkit
