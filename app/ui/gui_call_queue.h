// CGuiCallQueue: runs functions on the thread that owns it (the window's
// thread), on behalf of other threads. Call waits until the function has
// run; Post returns at once. The functions travel through a queue under a
// mutex of our own and the owner is woken through an eventfd, so the
// hand-off is plain to ThreadSanitizer (Qt's own cross-thread events are
// not instrumented).
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

class CGuiCallQueue : public QObject {
    Q_OBJECT
public:
    explicit CGuiCallQueue(QObject* parent = nullptr);
    ~CGuiCallQueue() override;

    // On the owner's thread fn runs at once; elsewhere it runs when the
    // owner next serves its events, and Call returns after that.
    void Call(const std::function<void()>& fn);
    void Post(std::function<void()> fn);

private:
    void Wake();
    void RunPending();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
};
