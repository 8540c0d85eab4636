// CBackgroundJob: one long piece of work (a clip export, a report) on a
// thread of its own, with a progress dialog on the window's thread whose
// Cancel button stops it. The worker reaches the window only through the
// call queue's Post, so the window never waits on the worker's behalf.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QProgressBar;
class QProgressDialog;
class QWidget;
class CGuiCallQueue;

class CBackgroundJob {
public:
    // The work: polls cancel, reports progress between 0 and 1 (any thread).
    using Work = std::function<void(const std::atomic<bool>& cancel, const std::function<void(double)>& progress)>;

    // Starts work at once and shows the progress dialog over parent;
    // finished runs on the window's thread once the work has returned.
    CBackgroundJob(QWidget* parent, CGuiCallQueue& calls, const QString& title, const QString& label,
                   const QString& cancelText, Work work, std::function<void()> finished);
    // Cancels the work and waits for it; finished is not run then.
    ~CBackgroundJob();
    CBackgroundJob(const CBackgroundJob&) = delete;
    CBackgroundJob& operator=(const CBackgroundJob&) = delete;

    void Cancel();
    // The worker has returned.
    bool Done() const;
    QProgressDialog* Dialog() const { return m_dialog; }

private:
    struct STATE {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<int> permille{0};
        std::atomic<bool> refreshPending{false};
        bool alive = true;  // window's thread only: the job still exists
    };
    void Refresh();
    void Finish();

    std::shared_ptr<STATE> m_state = std::make_shared<STATE>();
    QProgressDialog* m_dialog = nullptr;
    QProgressBar* m_bar = nullptr;
    std::function<void()> m_finished;
    std::thread m_thread;
};
