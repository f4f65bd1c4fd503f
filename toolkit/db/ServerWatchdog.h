#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace toolkit {

// Ends a wait on the database server that lasts too long. The wait runs on the connection's
// thread (DatabaseThread); this thread of its own only sleeps until the bound of the call in
// progress passes and then runs that call's action, which makes the wait end (it cancels the
// attachment's operation).
// The thread is started by the first arm() and ended by stop() or the destructor.
class ServerWatchdog {
public:
    ServerWatchdog() = default;
    ~ServerWatchdog();
    ServerWatchdog(const ServerWatchdog&) = delete;
    ServerWatchdog& operator=(const ServerWatchdog&) = delete;

    // action runs on the watchdog's thread if disarm() is not called within bound.
    void arm(std::chrono::milliseconds bound, std::function<void()> action);
    // True when the action ran; it has finished when this returns.
    bool disarm();
    // Ends the thread (after disarming).
    void stop();
    bool running() const { return m_thread.joinable(); }

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::function<void()> m_action;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_acting = false;
    bool m_fired = false;
    bool m_quit = false;
};

} // namespace toolkit
