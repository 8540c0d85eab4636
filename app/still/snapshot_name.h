// The snapshot's file names: the proposed name from the channel and the
// recording-time text, and the name a typed one is saved under.
#pragma once

#include <string>

// "[IPnn]" for an IP camera 1..8, otherwise "[CHnn]" with the number the
// camera text begins with (0 when it begins with no digits).
std::string SnapshotChannelTag(int ipCamera, const std::string& cameraText);

// "yymmdd_hhmmss" from the 20-character time text " dd/mm/yyyy hh:mm:ss"
// (day and month in the order shown); a piece that is not a number gives 0.
std::string SnapshotTimeStamp(const std::string& timeText);

// Channel tag + time stamp + ".jpg".
std::string SnapshotDefaultName(int ipCamera, const std::string& cameraText, const std::string& timeText);

// The name as typed, with ".jpg" appended unless it already ends with
// exactly ".jpg".
std::string SnapshotSaveName(const std::string& typed);

// True when name names a file directly inside its folder: not empty, not "."
// or "..", no '/' and no NUL.
bool SnapshotNameStaysInFolder(const std::string& name);
