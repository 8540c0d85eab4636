// CodecId: one number space for the audio and video codings of a clip's
// payloads, and the lookup of the codec name in a 64-byte frame header.
#pragma once

enum CodecId : int {
    CODEC_UNKNOWN_NAME = -1,
    CODEC_FAMILY2 = 2,   // multi-stream MPEG-4, 8-bit ADPCM
    CODEC_FAMILY4 = 4,   // H.264 with length header, IMA ADPCM 16-byte blocks
    CODEC_FAMILY5 = 5,   // H.264 Annex B, G.726 32 kbit/s
    CODEC_H264 = 6,
    CODEC_MPEG4 = 7,
    CODEC_MJPEG = 8,
    CODEC_PCM = 9,
    CODEC_ADPCM = 10,
    CODEC_UNKNOWN = 11,
    CODEC_G726 = 12,
    CODEC_PCMU = 13,
    CODEC_PCMA = 14,
    CODEC_AAC = 15,
    CODEC_MPA = 16,
    CODEC_I_ADPCM = 17,
};

// name: the 8-byte codec-name field, NUL-padded (need not be terminated).
// Compares at most 7 characters, stopping at the first NUL of either side.
// Returns -1 when no name matches.
int CodecIdFromName(const char name[8]);

// The coding of a record's payload: the codec name's id when it is above 0,
// else the recorder family's default.
int PayloadCodec(const char codecName[8], int family);
