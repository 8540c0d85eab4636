// The video frame chunk of a recorder's AVI clip: kind word, optional codec
// and length words, the 8-byte information block, the check value and the
// coded picture. Parsing only locates the parts; it never reads past the chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/clipfiles/integrity.h"

// The frame information block (8 bytes).
struct AVI_FRAME_INFO {
    uint32_t time = 0;   // seconds since 1970-01-01 UTC
    uint8_t camera = 0;  // from 0
    uint8_t mode = 0;
    uint8_t unused = 0;
    uint8_t flags = 0;
};

enum : uint8_t {
    AVI_INFO_PAL = 1,
    AVI_INFO_DIGEST = 2,  // a digest of the check block size follows
    AVI_INFO_CRC = 8,     // variant 3, digest clear: a big-endian CRC-16 follows
};

enum class AviCheck { None, Md5, Crc16 };

struct AVI_FRAME_CHUNK {
    uint32_t kind = 0;
    uint32_t codec = 0;        // kinds 3 and 4
    uint32_t codedLength = 0;  // kind 4
    bool hasInfo = false;      // kinds 2 to 4
    AVI_FRAME_INFO info;
    AviCheck check = AviCheck::None;
    size_t checkOffset = 0;    // of the stored value in the chunk
    size_t checkSize = 0;      // bytes stepped over for it
    size_t dataOffset = 0;     // what the check covers: the rest of the chunk
    size_t pictureOffset = 0;  // the coded picture as it goes to the decoder
    size_t pictureLength = 0;  // (variant-1 prefix skip and kind-4 cut applied)
    bool reverseWords = false; // variant 1 with a digest: words of the data are byte-reversed
    size_t chunkSize = 0;
};

// Locates the parts of a chunk of size bytes. Returns false for a chunk with
// no picture (under 4 bytes or nothing after the kind word), an unknown
// kind, or one shorter than its fixed fields, information block and check
// value (or the variant-1 prefix): such a chunk shows nothing.
bool ParseAviFrameChunk(const uint8_t* chunk, size_t size, int variant, uint32_t checkBlockSize,
                        AVI_FRAME_CHUNK* out);

// Checks the stored value against the chunk's data. A digest block is
// compared over at most 16 bytes (the digest's own length).
FrameCheck CheckAviFrame(const uint8_t* chunk, const AVI_FRAME_CHUNK& parsed);

// Reverses the byte order of every whole 32-bit word of the data when the
// chunk asks for it (after the check, before decoding).
void PrepareAviPicture(uint8_t* chunk, const AVI_FRAME_CHUNK& parsed);

// A chunk as the AVI step takes it: located, checked when check is set,
// prepared (variant-1 word reversal) and its picture's codec chosen.
enum class AviFramePrep {
    NoPicture,    // nothing to decode (empty, unknown kind or too short)
    CheckFailed,  // the stored value did not match: neither decode nor show
    Ready,        // picture/length/codec are set
};
struct AVI_PREPARED_FRAME {
    AVI_FRAME_CHUNK parsed;
    const uint8_t* picture = nullptr;
    size_t length = 0;
    int codec = 0;
};
// The chunk is changed in place (words of a variant-1 picture reversed).
// parsed is filled whenever the chunk could be located, also on CheckFailed.
AviFramePrep PrepareAviFrame(uint8_t* chunk, size_t size, int variant, uint32_t checkBlockSize,
                             bool check, AVI_PREPARED_FRAME* out);

// The recorder family of a variant's frames (1 -> 2, 2 -> 4, 3 -> 5).
int AviFamily(int variant);
// The codec id of a chunk's picture: its codec word in family 5, else the family.
int AviPictureCodec(const AVI_FRAME_CHUNK& parsed, int variant);
