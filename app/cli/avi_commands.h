// The per-clip work of quorvex-cli's commands on a recorder's AVI clip; the
// commands hand over to these when IsAviClip says the file is one. Each
// fills json when it is not null, else prints text, and returns the exit code.
#pragma once

#include <string>

#include "app/cli/json_out.h"
#include "app/cli/recording_times.h"

int InfoAvi(const std::string& path, Json* json, const TIME_OPTIONS& times);
int AudioAvi(const std::string& clip, const std::string& out);
