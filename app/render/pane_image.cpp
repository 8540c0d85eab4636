// CPaneImage.
#include "app/render/pane_image.h"

#include <algorithm>

void CPaneImage::Resize(int width, int height)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // Negative sizes become 0 and leave an empty buffer; every fourth byte from offset 3 is alpha,
    // set to 0xFF so the cleared pane is opaque black.
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
    m_pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = 0xFF;
    // The version bump tells a DrawCounted caller that its earlier drawing is gone, and the whole
    // new area is marked changed.
    ++m_version;
    MarkChanged(PANE_RECT{0, 0, m_width, m_height});
}

void CPaneImage::MarkChanged(const PANE_RECT& r)
{
    // Empty rectangles are ignored; otherwise the region grows to the bounding box of both, so two
    // separate updates are reported as one rectangle covering them.
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    if (m_changed.Width() <= 0 || m_changed.Height() <= 0) {
        m_changed = r;
        return;
    }
    m_changed = PANE_RECT{std::min(m_changed.left, r.left), std::min(m_changed.top, r.top),
                          std::max(m_changed.right, r.right), std::max(m_changed.bottom, r.bottom)};
}

PANE_RECT CPaneImage::TakeChanged()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const PANE_RECT r = m_changed;
    // Reset to empty so the next call reports only later changes.
    m_changed = PANE_RECT{};
    return r;
}

int CPaneImage::Width() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_width;
}

int CPaneImage::Height() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_height;
}

std::vector<uint8_t> CPaneImage::Snapshot(int* width, int* height, uint64_t* version) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
    if (version)
        *version = m_version;
    return m_pixels;
}

uint64_t CPaneImage::Version() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_version;
}
