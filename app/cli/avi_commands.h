// The commands of quorvex-cli on a recorder's AVI clip; each Run* command
// hands over to these when IsAviClip says the file is one.
#pragma once

#include <string>

#include "app/cli/recording_times.h"
#include "common/picture.h"

int RunAviInfo(const std::string& path, bool json, const TIME_OPTIONS& times);
int RunAviVerify(const std::string& path, bool json);
// Pictures numbered from..to only are printed (every chunk is decoded).
int RunAviFramemd5(const std::string& path, PictureFormat format, long long from, long long to);
int RunAviAudio(const std::string& clip, const std::string& out);
