// CGuiCallQueue over an eventfd.
#include "app/ui/gui_call_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QThread>
#include <condition_variable>
#include <memory>

CGuiCallQueue::CGuiCallQueue(QObject* parent) : QObject(parent)
{
    // Nonblocking, so RunPending's read cannot stall on a counter that is already zero. The
    // notifier fires on the owner's thread whenever the counter is nonzero.
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CGuiCallQueue::RunPending);
}

CGuiCallQueue::~CGuiCallQueue()
{
    // The notifier is deleted before the descriptor is closed, so it never watches a closed
    // descriptor.
    delete m_notifier;
    if (m_fd >= 0)
        close(m_fd);
}

void CGuiCallQueue::Wake()
{
    // Each write adds 1 to the eventfd counter, so several posts made before the owner wakes
    // collapse into one wakeup.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

void CGuiCallQueue::Post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_pending.push_back(std::move(fn));
    }
    Wake();
}

void CGuiCallQueue::Call(const std::function<void()>& fn)
{
    // On the owner's thread the function runs directly; waiting for its own event loop would never
    // end.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    struct DONE {
        std::mutex m;
        std::condition_variable cv;
        bool ran = false;
    };
    auto done = std::make_shared<DONE>();
    // Capturing fn by reference holds because Call does not return until ran is set. DONE is
    // shared, so waiter and runner each keep it alive.
    Post([&fn, done] {
        fn();
        std::lock_guard<std::mutex> lk(done->m);
        done->ran = true;
        done->cv.notify_one();
    });
    std::unique_lock<std::mutex> lk(done->m);
    done->cv.wait(lk, [&] { return done->ran; });
}

void CGuiCallQueue::RunPending()
{
    uint64_t count = 0;
    // One read resets the counter to zero, and the loop then drains the whole queue, so a single
    // wakeup runs every pending call.
    [[maybe_unused]] const ssize_t n = read(m_fd, &count, sizeof count);
    for (;;) {
        std::function<void()> fn;
        {
            // The lock is held only to pop an entry; fn runs unlocked, so it may Post or Call
            // again without deadlocking.
            std::lock_guard<std::mutex> lk(m_mutex);
            if (m_pending.empty())
                return;
            fn = std::move(m_pending.front());
            m_pending.pop_front();
        }
        fn();  // may serve events itself (a message box): later calls run there
    }
}
