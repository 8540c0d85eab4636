// The camera grid on D1 H.264 clips at 25 fps.
//   bench_grid make DIR [SECONDS]   writes four cameras' clips (cam0..cam3.exp)
//   bench_grid play DIR VIEWS       plays the first VIEWS cameras to the end at
//                                   normal speed; prints per view the pictures
//                                   shown, frames passed over and the spread of
//                                   the intervals between pictures
//   bench_grid open DIR VIEWS [RUNS]  load to every view's first picture
// CPU and memory are taken from outside (farm-bench, --vs against one view
// or against quorvex-cli play).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/grid/grid_load.h"
#include "app/grid/grid_player.h"
#include "app/set/clip_set_model.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

using Clock = std::chrono::steady_clock;

class CPacingSink : public CGridSink {
public:
    explicit CPacingSink(int views) : m_views(size_t(views)) {}
    void GridShown(const GRID_SHOWN& s) override
    {
        if (!s.picture || s.view >= int(m_views.size()))
            return;
        std::lock_guard<std::mutex> g(m_lock);
        VIEW& v = m_views[size_t(s.view)];
        const auto now = Clock::now();
        if (v.pictures > 0) {
            v.intervals.push_back(std::chrono::duration<double, std::milli>(now - v.last).count());
            if (s.picture->frame > v.frame + 1)
                v.skipped += s.picture->frame - v.frame - 1;
        } else {
            v.first = now;
        }
        v.last = now;
        v.frame = s.picture->frame;
        ++v.pictures;
    }
    void GridTime(int64_t, bool playing) override { m_playing = playing; }

    struct VIEW {
        int pictures = 0;
        int64_t frame = -1, skipped = 0;
        Clock::time_point first, last;
        std::vector<double> intervals;
    };
    bool AllShown()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return std::all_of(m_views.begin(), m_views.end(), [](const VIEW& v) { return v.pictures > 0; });
    }
    std::vector<VIEW> Views()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_views;
    }
    std::atomic<bool> m_playing{false};

private:
    std::mutex m_lock;
    std::vector<VIEW> m_views;
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

CGridModel ModelOf(const std::string& dir, int views)
{
    CClipSet set;
    set.Load({dir}, false);
    CGridModel model;
    model.SetCameras(LoadGridCameras(set.Clips()));
    model.SetViewCount(views);
    return model;
}

int Make(const std::string& dir, int seconds)
{
    for (uint32_t camera = 0; camera < 4; ++camera) {
        CLIP_OPTIONS o;
        o.file.model = "QM2070";
        o.width = 704, o.height = 576, o.fps = 25, o.frames = 25 * seconds, o.gop = 25, o.audio = false;
        o.camera = camera;
        CLIP_RESULT r;
        const std::string path = dir + "/cam" + std::to_string(camera) + ".exp";
        if (!MakeExportClip(path, o, &r)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error.c_str());
            return 1;
        }
    }
    return 0;
}

int Play(const std::string& dir, int views)
{
    CGridModel model = ModelOf(dir, views);
    CPacingSink sink(views);
    CGridPlayer player(sink);
    player.Load(model);
    while (!sink.AllShown())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    player.Play();
    while (!sink.m_playing)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (sink.m_playing)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    player.Shutdown();
    int view = 0;
    for (const auto& v : sink.Views()) {
        std::printf("view %d: pictures %d, skipped %lld, interval ms median %.1f p5 %.1f p95 %.1f max %.1f\n", view++,
                    v.pictures, (long long)v.skipped, Percentile(v.intervals, 0.5), Percentile(v.intervals, 0.05),
                    Percentile(v.intervals, 0.95), Percentile(v.intervals, 1.0));
    }
    return 0;
}

int Open(const std::string& dir, int views, int runs)
{
    const CGridModel model = ModelOf(dir, views);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        CPacingSink sink(views);
        CGridPlayer player(sink);
        const auto start = Clock::now();
        player.Load(model, -1);
        while (!sink.AllShown())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("open to %d pictures, ms: min %.1f median %.1f max %.1f\n", views, Percentile(ms, 0),
                Percentile(ms, 0.5), Percentile(ms, 1));
    // The whole open as the window does it: the clips' headers and frame
    // times too.
    const auto start = Clock::now();
    const CGridModel again = ModelOf(dir, views);
    std::printf("frame times of the set, ms: %.1f\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return again.ViewCount() == views ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_grid make|play|open DIR [VIEWS|SECONDS] [RUNS]\n");
        return 2;
    }
    const std::string what = argv[1], dir = argv[2];
    const int n = argc > 3 ? std::atoi(argv[3]) : 4;
    if (what == "make")
        return Make(dir, argc > 3 ? n : 10);
    if (what == "play")
        return Play(dir, std::clamp(n, 1, 4));
    if (what == "open")
        return Open(dir, std::clamp(n, 1, 4), argc > 4 ? std::atoi(argv[4]) : 10);
    return 2;
}
