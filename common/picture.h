// Picture formats, the picture record a bridge fills for one decoded picture,
// and the decoders' status codes. Shared by the bridges, the decoder objects
// and the kernels.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PictureFormat : int {
    Planar420,  // Y (w*h), U (w/2*h/2), V (w/2*h/2)
    Yuy2,       // packed 4:2:2: Y0 U Y1 V, pitch 2w
    Bgr24,      // B G R per pixel, pitch 3w
};

// One decoded 4:2:0 picture as a bridge hands it over. The planes belong to
// the bridge and stay valid until its next decode or delete call.
struct PICTURE_PLANES {
    int width = 0;
    int height = 0;
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    intptr_t reserved = 0;
    int strideY = 0;
    int strideU = 0;
    int strideV = 0;
    int frameNum = 0;  // H.264: frame_num of the decoded picture
};

// Points picture at a decoder's three planes (frameNum is left alone).
inline void SetPicturePlanes(PICTURE_PLANES* picture, int width, int height,
                             const uint8_t* const planes[3], const int strides[3]) {
    picture->width = width;
    picture->height = height;
    picture->y = planes[0];
    picture->u = planes[1];
    picture->v = planes[2];
    picture->reserved = 0;
    picture->strideY = strides[0];
    picture->strideU = strides[1];
    picture->strideV = strides[2];
}

// Bytes of a w x h picture in the given format (0 for a negative size).
inline constexpr size_t PictureBytes(PictureFormat format, int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (format) {
    case PictureFormat::Planar420: return pixels * 3 / 2;
    case PictureFormat::Yuy2: return pixels * 2;
    case PictureFormat::Bgr24: return pixels * 3;
    }
    return 0;
}

// Decoder status, left in the thread's last-error value.
enum : int {
    DECODE_OK = 0,
    DECODE_NO_DECODER = 8,    // bridge decoder could not be created
    DECODE_REJECTED = -1,     // bridge rejected the frame
    DECODE_MALFORMED = -2,    // too short, bad length or header value
    DECODE_OUT_OF_SYNC = -3,  // needs a picture that was not decoded
    DECODE_NO_MMX = -4,       // MPEG-4 creation only
};

// Every picture buffer of the playback thread: a 2048 x 1536 Bgr24 picture
// plus one byte.
inline constexpr size_t PICTURE_BUFFER_SIZE = 9437185;
