// The snapshot's JPEG comment (a COM segment): which clip, frame, recording
// time and camera the picture comes from, and the name a second snapshot of
// the same second is saved under.
#pragma once

#include <cstdint>
#include <string>

// The comment's text, lines of "name: value":
//   Quorvex snapshot
//   clip SHA-256: <64 hex digits, or "unknown">
//   frame: <n>
//   recorded: <time as the panel shows it> (<timeNote>)
//   camera: <camera>
//   time offset: <offset>   (only when offset is not empty)
std::string SnapshotComment(const std::string& clipSha256, int64_t frame, const std::string& timeText,
                            const std::string& timeNote, const std::string& cameraText,
                            const std::string& offset = std::string());

// jpeg with a COM segment holding comment after its SOI and APPn segments
// (the comment cut to the segment's 65533 bytes); jpeg unchanged when it
// does not start with SOI or comment is empty.
std::string JpegWithComment(const std::string& jpeg, const std::string& comment);

// The first COM segment's text of a JPEG (markers walked up to the first
// scan, every length bounded by the data); false when there is none.
bool ReadJpegComment(const std::string& jpeg, std::string* comment);

// The default name with "_<frame>" before ".jpg", for a snapshot whose
// default name is taken already (another frame of the same second).
std::string SnapshotNameWithFrame(const std::string& defaultName, int64_t frame);
