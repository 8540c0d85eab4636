// The grid's clock thread: commands, the common time and the views' picks.
#include "app/grid/grid_player.h"

#include <algorithm>
#include <utility>

namespace {

// A view further ahead of its pipeline than this many frames seeks anew.
constexpr int64_t kMaxLead = 50;
constexpr auto kTick = std::chrono::milliseconds(10);

}  // namespace

CGridPlayer::CGridPlayer(CGridSink& sink, CAudioSink* audio) : m_sink(sink)
{
    if (audio)
        m_audio = std::make_unique<CGridAudio>(*audio);
    // The thread starts only after m_audio is set, because Loop's ticks read it. m_nextWake starts
    // at the clock's epoch, so the first wait ends at once.
    m_thread = std::thread(&CGridPlayer::Loop, this);
}

CGridPlayer::~CGridPlayer() { Shutdown(); }

void CGridPlayer::Shutdown()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        // A repeated call, such as the destructor's after an explicit Shutdown, finds the thread
        // quit and joined, and returns.
        if (m_quit && !m_thread.joinable())
            return;
        m_quit = true;
        m_wake.notify_all();
    }
    // The thread is joined outside m_lock, which Loop takes to wait. The pipelines and audio
    // belong to the clock thread, so they are stopped only after it has ended.
    if (m_thread.joinable())
        m_thread.join();
    for (VIEW_STATE& v : m_views)
        v.source->Stop();
    if (m_audio)
        m_audio->Stop();
}

void CGridPlayer::Post(Command command)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_quit)
        return;
    m_commands.push_back(std::move(command));
    m_wake.notify_all();
}

void CGridPlayer::Loop()
{
    for (;;) {
        std::deque<Command> commands;
        {
            std::unique_lock<std::mutex> g(m_lock);
            // Wakes at the m_nextWake that Tick set, on a new command, or on quit; quitting drops
            // any commands still queued.
            m_wake.wait_until(g, m_nextWake, [this] { return m_quit || !m_commands.empty(); });
            if (m_quit)
                return;
            // Commands run without m_lock held, so other threads can post meanwhile; each batch is
            // followed by one tick.
            commands.swap(m_commands);
        }
        for (Command& c : commands)
            c();
        Tick();
        m_ticks.fetch_add(1);
    }
}

void CGridPlayer::SetTime(int64_t t)
{
    m_t = t;
    // m_t0 and m_wall0 anchor playback, and Tick measures elapsed time from here; m_soundMoved
    // makes the sound restart at the new time.
    m_t0 = t;
    m_wall0 = std::chrono::steady_clock::now();
    m_time.store(t);
    m_soundMoved = true;
}

void CGridPlayer::PauseHere()
{
    m_playing = false;
    m_sink.GridTime(m_t, false);
}

void CGridPlayer::Tick()
{
    if (m_playing) {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_wall0);
        // Speed is in quarters: at 8, 500 ms of wall time moves t by 500 * 8 / 4 = 1000 ms.
        m_t = m_t0 + int64_t(wall.count()) * m_speed / 4;
        if (m_t >= m_endMs) {
            // Playback stops on the span's last millisecond, but never before the point this run
            // was anchored at.
            m_t = std::max<int64_t>(m_endMs - 1, m_t0);
            m_playing = false;
        }
        m_time.store(m_t);
        m_sink.GridTime(m_t, m_playing);
    }
    for (int v = 0; v < int(m_views.size()); ++v)
        ShowView(v);
    FollowSound();
    // The next tick: in 10 ms, or when a view's next frame falls due, if sooner.
    const auto now = std::chrono::steady_clock::now();
    m_nextWake = now + kTick;
    if (!m_playing)
        return;
    for (int v = 0; v < int(m_views.size()); ++v) {
        const int64_t due = m_model.Step(v, m_t, +1);
        // Step returns t itself when the view cannot move, so such views set no wake.
        if (due <= m_t)
            continue;
        // Converts back to wall time, rounded up: at speed 3, due 40 ms after m_t0 gives (160 + 2)
        // / 3 = 54 ms. The 500 µs margin lets the truncated elapsed milliseconds reach due on
        // waking; only wakes in the future and sooner than any chosen so far count.
        const auto wall = m_wall0 + std::chrono::milliseconds(((due - m_t0) * 4 + m_speed - 1) / m_speed);
        if (wall > now && wall < m_nextWake)
            m_nextWake = wall + std::chrono::microseconds(500);
    }
}

void CGridPlayer::FollowSound()
{
    if (!m_audio)
        return;
    const int view = m_active.load();
    GRID_PICK pick;
    const GRID_CLIP* clip = nullptr;
    // Sound plays only while playing at normal speed, for an active view that has a camera and a
    // recording at t.
    if (m_playing && m_speed == 4 && view >= 0 && view < int(m_views.size()) && m_model.View(view).camera >= 0) {
        pick = m_model.Pick(view, m_t);
        const GRID_CAMERA& camera = m_model.Cameras()[size_t(m_model.View(view).camera)];
        if (pick.recording)
            clip = &camera.clips[size_t(pick.pos.clip)];
    }
    // AVI clips and gaps play silent; so do pauses and other speeds.
    if (!clip || clip->avi) {
        if (m_audio->Running())
            m_audio->Stop();
        m_soundView = -1;
        return;
    }
    // Sound goes on from where it is unless the view, its clip or the time
    // changed under it.
    const bool same = m_audio->Running() && m_soundView == view && m_audio->Path() == clip->path &&
                      !m_soundMoved && pick.pos.frame >= m_audio->From();
    // A t that has gone back before the frame the sound started at also restarts it.
    if (!same) {
        m_audio->Start(clip->path, pick.pos.frame);
        m_soundView = view;
    }
    // Cleared only once sound runs, so a jump made during a pause or a gap still forces a fresh
    // Start when sound resumes.
    m_soundMoved = false;
    m_audio->Follow(pick.pos.frame);
}

void CGridPlayer::Restart(int view)
{
    VIEW_STATE& s = m_views[size_t(view)];
    // Called only from ShowView after a recording was picked, so the clip and camera indexes are
    // valid.
    const GRID_PICK pick = m_model.Pick(view, m_t);
    const GRID_CAMERA& camera = m_model.Cameras()[size_t(m_model.View(view).camera)];
    const GRID_CLIP& clip = camera.clips[size_t(pick.pos.clip)];
    s.source->Start(clip.path, clip.avi, pick.pos.frame);
    s.shown = {};
}

void CGridPlayer::ShowView(int view)
{
    VIEW_STATE& s = m_views[size_t(view)];
    GRID_SHOWN shown;
    shown.view = view;
    shown.t = m_t;
    shown.offset = m_model.View(view).offset;
    shown.pick = m_model.Pick(view, m_t);
    const GRID_PICK& pick = shown.pick;
    if (!pick.recording) {
        if (s.source->Running())
            s.source->Stop();
        s.shown = {};
        // Without a recording, the sink hears once on entering the gap, after a change, or
        // whenever a paused t moves.
        if (!s.noRecording || s.dirty || (s.lastT != m_t && !m_playing)) {
            s.noRecording = true, s.dirty = false, s.lastT = m_t;
            m_sink.GridShown(shown);
        }
        return;
    }
    const GRID_CAMERA& camera = m_model.Cameras()[size_t(m_model.View(view).camera)];
    const GRID_CLIP& clip = camera.clips[size_t(pick.pos.clip)];
    const bool sameClip = s.source->Path() == clip.path && s.source->Running();
    // How far the walk is known to have got: its start, or the frame shown from this clip if that
    // is later.
    const int64_t reached = std::max(s.source->From(), s.shown.clip == pick.pos.clip ? s.shown.frame : -1);
    // A new walk starts for another clip, for a stopped pipeline, for a frame before the walk's
    // start or before the one shown, or for a lead over kMaxLead: shown 100 and due 160 restart at
    // 160 rather than decode 60 frames.
    if (!sameClip || pick.pos.frame < s.source->From() ||
        (s.shown.clip == pick.pos.clip && pick.pos.frame < s.shown.frame) || pick.pos.frame - reached > kMaxLead)
        Restart(view);
    GRID_PICTURE picture;
    // picture is local, so the pointer the sink gets is valid only during GridShown.
    if (s.source->TakeUpTo(pick.pos.frame, &picture)) {
        s.shown = {pick.pos.clip, picture.frame};
        s.noRecording = false, s.dirty = false, s.lastT = m_t;
        shown.picture = &picture;
        m_sink.GridShown(shown);
    } else if (s.noRecording || s.dirty) {
        s.noRecording = false, s.dirty = false;
        m_sink.GridShown(shown);
    }
}

void CGridPlayer::Load(const CGridModel& model, int64_t t)
{
    // The model is captured by value. Every view gets a fresh, dirty state, and its first ShowView
    // starts its pipeline.
    Post([this, model, t] {
        for (VIEW_STATE& v : m_views)
            v.source->Stop();
        m_model = model;
        m_views.clear();
        m_views.resize(size_t(m_model.ViewCount()));
        int64_t start = 0, end = 0;
        if (m_model.Span(&start, &end))
            m_endMs = end;
        m_playing = false;
        SetTime(t >= 0 ? t : start);
        m_active = std::clamp(m_active.load(), 0, m_model.ViewCount() - 1);
        m_sink.GridTime(m_t, false);
    });
}

void CGridPlayer::Play()
{
    Post([this] {
        int64_t start = 0, end = 0;
        if (!m_model.Span(&start, &end))
            return;
        m_endMs = end;
        if (m_t >= end - 1 || m_t < start)
            SetTime(start);
        // Re-anchors the wall clock at t, so elapsed play counts from now and not from an earlier
        // seek.
        SetTime(m_t);
        m_playing = true;
        m_sink.GridTime(m_t, true);
    });
}

void CGridPlayer::Pause()
{
    Post([this] { PauseHere(); });
}

void CGridPlayer::Seek(int64_t t)
{
    Post([this, t] {
        SetTime(t);
        m_sink.GridTime(m_t, m_playing);
    });
}

void CGridPlayer::Step(int dir)
{
    Post([this, dir] {
        SetTime(m_model.Step(m_active.load(), m_t, dir));
        PauseHere();
    });
}

void CGridPlayer::StepAlone(int view, int dir)
{
    Post([this, view, dir] {
        if (view < 0 || view >= int(m_views.size()))
            return;
        // Pausing keeps t fixed while the offset changes; dirty tells the sink the new offset even
        // when the picture is the same.
        PauseHere();
        if (m_model.StepAlone(view, m_t, dir))
            m_views[size_t(view)].dirty = true;
    });
}

void CGridPlayer::SetActive(int view)
{
    Post([this, view] {
        if (view >= 0 && view < m_model.ViewCount())
            m_active = view;
    });
}

void CGridPlayer::SetCamera(int view, int camera)
{
    Post([this, view, camera] {
        if (view < 0 || view >= int(m_views.size()))
            return;
        m_model.SetCamera(view, camera);
        // Stopping the pipeline and clearing shown makes the next ShowView start a walk on the new
        // camera. The span end is recomputed because playback stops there.
        m_views[size_t(view)].source->Stop();
        m_views[size_t(view)].shown = {};
        m_views[size_t(view)].dirty = true;
        m_soundMoved = true;
        int64_t start = 0;
        m_model.Span(&start, &m_endMs);
    });
}

void CGridPlayer::SetOffset(int view, const GRID_OFFSET& offset)
{
    Post([this, view, offset] {
        if (view < 0 || view >= int(m_views.size()))
            return;
        m_model.SetOffset(view, offset);
        m_views[size_t(view)].dirty = true;
        m_soundMoved = true;
        int64_t start = 0;
        m_model.Span(&start, &m_endMs);
    });
}

void CGridPlayer::SetViewCount(int views)
{
    Post([this, views] {
        m_model.SetViewCount(views);
        while (int(m_views.size()) > m_model.ViewCount()) {
            m_views.back().source->Stop();
            m_views.pop_back();
        }
        m_views.resize(size_t(m_model.ViewCount()));
        m_active = std::clamp(m_active.load(), 0, m_model.ViewCount() - 1);
        int64_t start = 0;
        m_model.Span(&start, &m_endMs);
    });
}

void CGridPlayer::SetSpeed(int quarters)
{
    Post([this, quarters] {
        // Re-anchoring first makes the time already played count at the old speed; the clamp
        // allows quarter speed up to 8 times.
        SetTime(m_t);
        m_speed = std::clamp(quarters, 1, 32);
    });
}

void CGridPlayer::Inspect(std::function<void(const CGridModel&)> fn)
{
    // fn runs after every command posted before it.
    Post([this, fn = std::move(fn)] { fn(m_model); });
}
