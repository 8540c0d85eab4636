// verify --manifest FILE.jsonl: one JSON line per clip as it finishes
// (written and flushed at once), so that a check of a large store can stop
// and resume: a clip already in the manifest with the same size,
// modification time and edge hash is skipped and keeps its line.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "app/cache/file_identity.h"
#include "app/cli/json_out.h"

class CVerifyManifest {
public:
    ~CVerifyManifest();

    // Reads the lines already there (lines that do not parse are passed
    // over) and opens the file for appending; false with error set.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return m_file != nullptr; }

    // The clip's line when the manifest has it for this identity.
    const Json* Find(const std::string& clip, const FILE_IDENTITY& id) const;
    // Appends the clip's line: path, size, mtime_ns, edge_sha256, code and
    // the verify object. False when it cannot be written.
    bool Append(const std::string& clip, const FILE_IDENTITY& id, int code, const Json& result);

private:
    std::FILE* m_file = nullptr;
    std::map<std::string, Json> m_lines;  // by path
};
