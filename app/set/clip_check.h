// The integrity check of one clip, as `quorvex-cli verify` makes it: every
// video frame that carries a check value is checked (export clips: key
// frames by MD5, delta frames by CRC-16; AVI clips: digests and CRCs).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "app/set/set_clip.h"

// Told the bytes read so far and the file's size, now and then.
using CheckProgressFn = std::function<void(uint64_t done, uint64_t total)>;

// Checks the clip at path. Returns false when stop turned true before the
// end (result then says nothing); else fills result.
bool CheckClip(const std::string& path, const std::atomic<bool>* stop, const CheckProgressFn& progress,
               CLIP_CHECK* result);
