// CBackgroundJob: the worker thread and its progress dialog.
#include "app/ui/background_job.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <algorithm>

#include "app/ui/gui_call_queue.h"
#include "app/ui/qt_translations.h"

CBackgroundJob::CBackgroundJob(QWidget* parent, CGuiCallQueue& calls, const QString& title, const QString& label,
                               const QString& cancelText, Work work, std::function<void()> finished)
    : m_finished(std::move(finished))
{
    m_dialog = new QProgressDialog(label, cancelText, 0, 1000, parent);
    m_dialog->setObjectName("progress");
    m_dialog->setWindowTitle(title);
    // Not modal: the window's close box must reach the window (it asks
    // before it stops the work); the window refuses a second job itself.
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumWidth(360);
    MakeRoomForTitle(m_dialog);
    // The bar is set directly: a modal dialog's setValue serves events,
    // which could end this job inside it.
    m_bar = new QProgressBar(m_dialog);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_dialog->setBar(m_bar);
    // The Cancel button, the close box and Escape all stop the work.
    QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this] { Cancel(); });
    QObject::connect(m_dialog, &QDialog::rejected, m_dialog, [this] { Cancel(); });
    m_dialog->show();

    std::shared_ptr<STATE> state = m_state;
    CGuiCallQueue* queue = &calls;
    m_thread = std::thread([this, state, queue, work = std::move(work)] {
        work(state->cancel, [state, queue, this](double done) {
            state->permille = int(std::clamp(done, 0.0, 1.0) * 1000);
            if (!state->refreshPending.exchange(true))
                queue->Post([state, this] {
                    state->refreshPending = false;
                    if (state->alive)
                        Refresh();
                });
        });
        state->done = true;
        queue->Post([state, this] {
            if (state->alive)
                Finish();
        });
    });
}

CBackgroundJob::~CBackgroundJob()
{
    m_state->alive = false;
    m_state->cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    delete m_dialog;
}

void CBackgroundJob::Cancel()
{
    if (m_state->cancel.exchange(true))
        return;
    // The work stops at its next check; the dialog stays until it has.
    m_dialog->setCancelButtonText(QString());
    m_dialog->setLabelText(m_dialog->labelText() + "\n…");
}

bool CBackgroundJob::Done() const { return m_state->done.load(); }

void CBackgroundJob::Refresh()
{
    if (!m_state->cancel.load())
        m_bar->setValue(m_state->permille.load());
}

void CBackgroundJob::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    m_dialog->hide();
    // The handler may destroy this job: it runs from a copy.
    const std::function<void()> finished = std::move(m_finished);
    if (finished)
        finished();
}
