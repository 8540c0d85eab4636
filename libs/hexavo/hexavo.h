// hexavo: the H.264 bridge. One coded frame in, its 4:2:0 picture out, over
// libavcodec's h264 decoder (single thread, low delay). Used by CH264Decoder.
#pragma once

#include <cstdint>

#include "common/picture.h"

struct HEXAVO_DECODER;  // opaque
using HEXAVO_HANDLE = HEXAVO_DECODER*;

// Returns nullptr when the decoder cannot be built.
HEXAVO_HANDLE hexavo_create_decoder();
void hexavo_delete_decoder(HEXAVO_HANDLE decoder);

// Drops the references and pictures (avcodec_flush_buffers). Not a new
// decoder: the parameter sets stay (a PPS repeating the last one is not
// handed to libavcodec again), and so does state a damaged slice can leave
// behind, so the next IDR need not decode as in a new decoder. Frees the
// pictures' memory between uses.
void hexavo_flush_decoder(HEXAVO_HANDLE decoder);

// The flush, and the bridge's own bookkeeping of parameter sets forgotten
// as in a new decoder (the next SPS and PPS all go to libavcodec). For a
// decoder that is handed on after clean frames only: libavcodec still holds
// its parameter sets, but the next IDR with its own (or handed-in) SPS and
// PPS decodes as in a new decoder, whose frame pool is set up already.
void hexavo_reset_decoder(HEXAVO_HANDLE decoder);

// flag 1: the caller hands plain Annex B frames; 0: frames whose length
// header the caller has already removed. Both decode the same way.
void hexavo_set_stuffing(HEXAVO_HANDLE decoder, int flag);
int hexavo_get_stuffing(HEXAVO_HANDLE decoder);

// Decodes the NAL units of one frame. > 0: a picture was decoded and
// picture is filled (planes valid until the next decode or delete call;
// frameNum is the frame_num of the first slice of data). 0: no picture came
// out (parameter sets or SEI only). < 0: the decoder rejected the frame.
int hexavo_decode_frame(HEXAVO_HANDLE decoder, PICTURE_PLANES* picture, const uint8_t* data, int length);
