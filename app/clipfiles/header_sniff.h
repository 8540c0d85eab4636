// A cheap look at the first bytes of a coded picture for stream headers (an
// MPEG-4 VOL, an H.264 SPS or PPS), so that the key frames that may carry
// them can be listed without decoding. Loose: a hit only says where to look.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of a payload the look covers.
inline constexpr size_t kHeaderSniffBytes = 256;

// The first bytes of a picture as the decoders take it: a VOL start code
// (00 00 01 20..2F), or an SPS or PPS behind a four-byte start code (00 00
// 00 01, nal_ref_idc not 0), within kHeaderSniffBytes.
bool MayCarryStreamHeaders(const uint8_t* data, size_t length);

// The same on an export video payload as stored; in family 2 also with
// the reversed 32-bit words turned back (on a copy).
bool PayloadMayCarryStreamHeaders(const uint8_t* payload, size_t length, int family);
