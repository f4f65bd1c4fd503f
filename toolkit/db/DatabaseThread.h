#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace toolkit {

// The thread on which one connection's database work runs: the attach, every statement and fetch,
// letting go of statements, the detach. Qt SQL's connections belong to the thread that made them,
// so they are made and used here only. The caller starts a call and waits for it; a call that
// comes back quickly is handed over and back without either side going to sleep, so that a quick
// statement costs about what it cost on the caller's own thread. A thread of the standard library
// (Qt adopts it for the objects made on it), so that once finish() returns it is gone.
class DatabaseThread {
public:
    // One call: its function and, once done, what it threw. Lives with its caller until done.
    class Call {
    public:
        explicit Call(const std::function<void()>& f) : m_function(f) {}
        bool done() const { return m_done.load(std::memory_order_acquire); }
        std::exception_ptr failure() const { return m_failure; }

    private:
        friend class DatabaseThread;
        const std::function<void()>& m_function;
        std::exception_ptr m_failure;
        std::function<void()> m_waker;
        std::atomic<bool> m_done{false};
    };

    DatabaseThread() = default;
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // Queues call (the thread starts on first use); calls run one after another, in order.
    void begin(Call& call);
    // Waits for call to end, spinning for spin, then sleeping up to block; true when it has ended.
    bool waitFor(Call& call, std::chrono::microseconds spin, std::chrono::microseconds block);
    // Waits for call to end however long it takes.
    void wait(Call& call);
    // wake runs on this thread when call ends (keep it short: it holds the lock). False when the
    // call has ended already, and wake is not kept.
    bool setWaker(Call& call, std::function<void()> wake);
    // Runs f (from another thread) while a call is running, so that what f ends is that call's;
    // false when none is.
    bool whileRunning(const std::function<void()>& f);
    // A call is coming soon: a sleeping thread wakes and looks for it (waking takes tens of
    // microseconds, which the caller's own work until then hides). Nothing when not started.
    void wake();
    // Ends the thread once the queued calls are done.
    void finish();
    // The caller is on this thread.
    bool isCurrent() const { return std::this_thread::get_id() == m_id.load(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_ended;
    std::deque<Call*> m_queue;
    std::atomic<int> m_queued{0};
    bool m_running = false;
    bool m_quit = false;
    bool m_woken = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_id{};
};

} // namespace toolkit
