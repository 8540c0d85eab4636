// CPaneImage: the video pane's pixels (32-bit B, G, R, A per pixel, top row
// first), drawn by the render path on the playback side and read by
// whatever shows the pane (the Qt widget, snapshots of the headless tool).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

struct PANE_RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PANE_RECT&) const = default;
};

class CPaneImage {
public:
    // The pane's client size; the pixels start black.
    void Resize(int width, int height);
    int Width() const;
    int Height() const;

    // Runs fn(pixels, stride, width, height) under the image's lock.
    template <typename Fn>
    void Draw(Fn&& fn)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        fn(m_pixels.data(), m_width * 4, m_width, m_height);
        ++m_version;
        MarkChanged(PANE_RECT{0, 0, m_width, m_height});
    }

    // As Draw, with fn(pixels, stride, width, height, changes): the count
    // of draws and resizes before this one. A drawer that finds the count
    // its own last draw left knows the pixels are as it left them. fn
    // returns the rectangle it changed.
    template <typename Fn>
    void DrawCounted(Fn&& fn)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const PANE_RECT changed = fn(m_pixels.data(), m_width * 4, m_width, m_height, m_version);
        ++m_version;
        MarkChanged(changed);
    }

    // The bounds of what changed since the last call (empty for nothing).
    PANE_RECT TakeChanged();

    // Runs fn(pixels, stride, width, height) under the image's lock, to read.
    template <typename Fn>
    void Read(Fn&& fn) const
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        fn(static_cast<const uint8_t*>(m_pixels.data()), m_width * 4, m_width, m_height);
    }

    // A copy of the pixels and the number of draws so far.
    std::vector<uint8_t> Snapshot(int* width, int* height, uint64_t* version = nullptr) const;
    uint64_t Version() const;

private:
    void MarkChanged(const PANE_RECT& r);  // under the lock

    mutable std::mutex m_mutex;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_version = 0;
    std::vector<uint8_t> m_pixels;
    PANE_RECT m_changed;
};
