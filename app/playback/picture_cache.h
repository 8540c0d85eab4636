// CPictureCache: decoded pictures of one group of frames (from one key
// frame), kept so that stepping back through the group shows them without
// decoding the group again. Bounded in bytes; the oldest picture goes first.
// Used on the playback thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/frame_header.h"
#include "app/clipfiles/integrity.h"

struct CACHED_PICTURE {
    int64_t frame = -1;         // video frame number in the clip
    uint32_t width = 0, height = 0;
    bool fallback = false;      // Bgr24 for the drawing fallback, else Yuy2
    FRAME_HEADER header{};      // for the information panel (export clips)
    bool hasAviInfo = false;    // an AVI frame's information block
    AVI_FRAME_INFO aviInfo{};
    uint32_t recordIndex = 0;   // slider position of the frame
    // The frame's own integrity check, made when it was read: a picture
    // shown again from here with the check on is judged by it.
    FrameCheck check = FrameCheck::Unchecked;
    std::vector<uint8_t> bytes;
};

class CPictureCache {
public:
    explicit CPictureCache(size_t budgetBytes = size_t(96) << 20) : m_budget(budgetBytes) {}

    // Starts the group of key frame `key` (drops every picture of another).
    void BeginGroup(int64_t key);
    int64_t Group() const { return m_group; }
    // Keeps a copy of the picture (bytes of its format and size).
    void Put(const CACHED_PICTURE& meta, const uint8_t* picture, size_t bytes);
    const CACHED_PICTURE* Find(int64_t frame) const;
    void Clear();
    size_t Bytes() const { return m_bytes; }
    size_t Count() const { return m_pictures.size(); }

private:
    size_t m_budget;
    size_t m_bytes = 0;
    int64_t m_group = -1;
    std::deque<CACHED_PICTURE> m_pictures;
    // Buffers of dropped pictures, reused so that filling a group again
    // touches no fresh memory; together with the pictures within budget.
    std::vector<std::vector<uint8_t>> m_spare;
};
