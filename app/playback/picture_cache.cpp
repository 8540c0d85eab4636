// CPictureCache.
#include "app/playback/picture_cache.h"

void CPictureCache::BeginGroup(int64_t key)
{
    if (key != m_group)
        Clear();
    m_group = key;
}

void CPictureCache::Put(const CACHED_PICTURE& meta, const uint8_t* picture, size_t bytes)
{
    if (bytes > m_budget || Find(meta.frame))
        return;
    while (!m_pictures.empty() && m_bytes + bytes > m_budget) {
        m_bytes -= m_pictures.front().bytes.size();
        m_spare.push_back(std::move(m_pictures.front().bytes));
        m_pictures.pop_front();
    }
    std::vector<uint8_t> storage;
    if (!m_spare.empty()) {
        storage = std::move(m_spare.back());
        m_spare.pop_back();
    }
    storage.assign(picture, picture + bytes);
    CACHED_PICTURE& p = m_pictures.emplace_back(meta);
    p.bytes = std::move(storage);
    m_bytes += bytes;
}

const CACHED_PICTURE* CPictureCache::Find(int64_t frame) const
{
    for (const auto& p : m_pictures) {
        if (p.frame == frame)
            return &p;
    }
    return nullptr;
}

void CPictureCache::Clear()
{
    // Spare buffers stay within the budget: at most as many as the
    // pictures that were held.
    size_t spareBytes = 0;
    for (const auto& b : m_spare)
        spareBytes += b.capacity();
    for (auto& p : m_pictures) {
        if (spareBytes + p.bytes.capacity() > m_budget)
            break;
        spareBytes += p.bytes.capacity();
        m_spare.push_back(std::move(p.bytes));
    }
    m_pictures.clear();
    m_bytes = 0;
    m_group = -1;
}
