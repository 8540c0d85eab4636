// Small hand-made AVI clips for the reader and engine tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/clipfiles/avi_reader.h"
#include "tests/clipfiles/small_clips.h"
#include "tools/clipwriter/avi_writer.h"
#include "tools/clipwriter/clip_maker.h"

// A picture-carrying chunk of the given kind: a kind word and n bytes.
inline std::vector<uint8_t> PlainChunk(size_t n, uint8_t seed, uint32_t kind = 0)
{
    AVI_FRAME_FIELDS f;
    f.kind = kind;
    return BuildAviFrameChunk(f, 3, 16, Bytes(n, seed));
}

// frames: chunks in order (empty vector = empty sample); audioPerFrame bytes
// of audio after each frame (pattern bytes, counting up).
inline bool WriteAvi(const std::string& path, const AVI_WRITER_OPTIONS& opt,
                     const std::vector<std::vector<uint8_t>>& frames, size_t audioPerFrame = 0,
                     std::vector<uint8_t>* audioOut = nullptr)
{
    CAviWriter w;
    if (!w.Create(path, opt))
        return false;
    std::vector<uint8_t> all;
    for (const auto& f : frames) {
        w.AddVideo(f);
        if (audioPerFrame) {
            std::vector<uint8_t> a(audioPerFrame);
            for (auto& b : a)
                b = uint8_t(all.size() * 7 / 3 + (&b - a.data()));
            all.insert(all.end(), a.begin(), a.end());
            w.AddAudio(a.data(), a.size());
        }
    }
    if (audioOut)
        *audioOut = all;
    return w.Finish();
}
