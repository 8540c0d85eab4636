// MPEG-4 video for export clips: family-2 multi-stream payloads (prefix and
// word reversal included) or plain "MPEG4" frames with VOL headers on key
// frames. Called by MakeExportClip in place of the H.264 encoder.
#pragma once

#include <string>
#include <vector>

#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/test_pattern.h"

// Encodes frames pictures of the test pattern. family2 selects the
// multi-stream form (sizes 352 or 704 wide, 240/288 lines, or 704 x 480/576
// for four sub-streams); otherwise plain frames of any size. False with
// *error set when the size does not fit or the encoder fails.
// headersOnce: the stream headers (VOL) only in the first frame.
bool EncodeMpeg4ClipFrames(bool family2, int width, int height, int frames, int gop, int fps,
                           std::vector<EncodedFrame>& out, std::string* error, bool headersOnce = false,
                           const PictureSource& source = {});

// Family-2 multi-stream frames as the encoder gives them, without the
// export payload's prefix and word reversal; *standard gets 1 for 288 lines.
// headersOnce as for CMultiStreamEncoder::Open.
bool EncodeFamily2Frames(int width, int height, int frames, int gop, int fps, std::vector<EncodedFrame>& out,
                         std::string* error, int* standard = nullptr, bool headersOnce = false,
                         const PictureSource& source = {});

// Whether a picture size has a multi-stream layout (family 2).
bool IsFamily2PictureSize(int width, int height);

// The coded-length field of a family-2 record: the payload after its prefix.
size_t Family2CodedLength(size_t payloadLength, int videoStandard);
