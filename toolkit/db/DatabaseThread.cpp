#include "toolkit/db/DatabaseThread.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#endif

namespace toolkit {

namespace {

using Clock = std::chrono::steady_clock;

// After a call the thread looks for the next one this long before it sleeps: the steps of one
// action (the months of a press) come closer together than that, and a sleeping thread takes tens
// of microseconds to wake.
constexpr std::chrono::microseconds IdleSpin{100};

// One turn of a spin: a pause, which leaves the core's other hardware thread (perhaps the one
// painting) nearly all of the core, and no system call.
inline void relax()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

DatabaseThread::~DatabaseThread()
{
    finish();
}

void DatabaseThread::begin(Call& call)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = false;
        m_queue.push_back(&call);
        m_queued.fetch_add(1, std::memory_order_release);
    }
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
        m_id.store(m_thread.get_id());
    }
    m_work.notify_one();
}

bool DatabaseThread::waitFor(Call& call, std::chrono::microseconds spin, std::chrono::microseconds block)
{
    const Clock::time_point spinUntil = Clock::now() + spin;
    while (!call.done() && Clock::now() < spinUntil)
        relax();
    if (call.done())
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, block, [&call] { return call.done(); });
}

void DatabaseThread::wait(Call& call)
{
    if (call.done())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [&call] { return call.done(); });
}

bool DatabaseThread::setWaker(Call& call, std::function<void()> wake)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (call.done())
        return false;
    call.m_waker = std::move(wake);
    return true;
}

bool DatabaseThread::whileRunning(const std::function<void()>& f)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
        return false;
    f();
    return true;
}

void DatabaseThread::wake()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_work.notify_one();
}

void DatabaseThread::finish()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    m_thread.join();
    m_id.store(std::thread::id());
}

void DatabaseThread::run()
{
    // Before any call runs: a call asks whether it is on this thread.
    m_id.store(std::this_thread::get_id());
#if defined(Q_OS_LINUX)
    // Seen by name in the host's thread list while a connection is open.
    pthread_setname_np(pthread_self(), "vantrel-db");
#endif
    for (;;) {
        const Clock::time_point spinUntil = Clock::now() + IdleSpin;
        while (m_queued.load(std::memory_order_acquire) == 0 && Clock::now() < spinUntil)
            relax();
        Call* call = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [this] { return !m_queue.empty() || m_quit || m_woken; });
            m_woken = false;
            if (m_queue.empty()) {
                if (m_quit)
                    return;
                continue; // woken ahead of a call: look for it
            }
            call = m_queue.front();
            m_queue.pop_front();
            m_queued.fetch_sub(1, std::memory_order_relaxed);
            m_running = true;
        }
        try {
            call->m_function();
        } catch (...) {
            call->m_failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
            // Under the lock: the caller cannot see the call done, and go, while its waker runs.
            if (call->m_waker) {
                call->m_waker();
                call->m_waker = nullptr;
            }
            call->m_done.store(true, std::memory_order_release);
        }
        m_ended.notify_all();
    }
}

} // namespace toolkit
