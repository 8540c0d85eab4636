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
        m_pictures.pop_front();
    }
    CACHED_PICTURE& p = m_pictures.emplace_back(meta);
    p.bytes.assign(picture, picture + bytes);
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
    m_pictures.clear();
    m_bytes = 0;
    m_group = -1;
}
