// CPlaybackClock over COneShotTimer.
#include "app/playback/playback_clock.h"

CPlaybackClock::CPlaybackClock(uint32_t delayMs) : m_delay(delayMs) {}

CPlaybackClock::~CPlaybackClock() { Close(); }

void CPlaybackClock::Restart(uint32_t delayMs)
{
    m_delay.store(delayMs);
    if (m_closed.load())
        return;
    // A tick that fires at once must still find its id stored: the callback
    // passes the arm mutex only after Restart has published the id.
    std::lock_guard<std::mutex> lk(m_armMutex);
    m_running.store(1);
    const uint32_t id = m_timer.Arm(delayMs, [this](uint32_t firedId) {
        { std::lock_guard<std::mutex> published(m_armMutex); }
        CClockOwner* owner = m_owner.load();
        if (owner)
            owner->OnClockTick(firedId);
    });
    m_timerId.store(id);
}

void CPlaybackClock::Stop()
{
    const uint32_t id = m_timerId.exchange(0);
    if (id)
        m_timer.Cancel(id);
    m_running.store(0);
}

void CPlaybackClock::Close()
{
    m_closed.store(true);
    Stop();
    m_timer.Shutdown();  // waits for a tick that is being handled
}
