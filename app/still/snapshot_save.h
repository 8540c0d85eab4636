// Saving the snapshot: encode the prepared picture at quality 99 and write it
// as <folder>/<name>[.jpg]. Failures print one line to the given stream (the
// standard output by default) and are returned.
#pragma once

#include <cstdio>
#include <string>

class CSnapshotPicture;

enum class SnapshotResult {
    Saved,
    NoEncoder,    // "Error: Unable to create encoder"
    EncodeFailed, // "Error: Unable to encode frame"
    OpenFailed,   // "Error: Unable to open output file" (also a name that would leave the folder)
    WriteFailed,  // "Error: Unable to write output file"
};

SnapshotResult SaveSnapshot(const CSnapshotPicture& picture, const std::string& folder,
                            const std::string& typedName, FILE* messages = stdout);
