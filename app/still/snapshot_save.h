// Saving the snapshot: encode the prepared picture at quality 99 and write it
// as <folder>/<name>[.jpg]. Failures print one line to the given stream (the
// standard output by default) and are returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CSnapshotPicture;

enum class SnapshotResult {
    Saved,
    NoEncoder,    // "Error: Unable to create encoder"
    EncodeFailed, // "Error: Unable to encode frame"
    OpenFailed,   // "Error: Unable to open output file" (also a name that would leave the folder)
    WriteFailed,  // "Error: Unable to write output file"
    Exists,       // KeepExisting and the file is there (no message)
};

enum class SnapshotOverwrite {
    ReplaceExisting,
    KeepExisting,  // created only when no file of that name exists
};

// The path the typed name is saved under in folder ("" when the name would
// leave the folder).
std::string SnapshotTargetPath(const std::string& folder, const std::string& typedName);

// The failure's one-line message ("" for Saved and Exists).
const char* SnapshotResultMessage(SnapshotResult r);

// The two halves of SaveSnapshot, for callers that encode on one thread and
// write on another: the prepared picture encoded into *jpeg (Saved,
// NoEncoder or EncodeFailed; nothing printed), then the encoded picture
// written as SaveSnapshot writes it, with its messages. scratch, when given,
// holds JPEG_OUTPUT_BUFFER_SIZE bytes for the encoder (else it takes its own).
// A *jpeg that already has room (storage handed round for reuse) is encoded
// into in place; other files go through scratch and get a quarter more
// room than they need, for the next file in reused storage.
SnapshotResult EncodeSnapshot(const CSnapshotPicture& picture, std::string* jpeg, uint8_t* scratch = nullptr);
SnapshotResult WriteSnapshot(const std::string& jpeg, const std::string& folder, const std::string& typedName,
                             FILE* messages = stdout, SnapshotOverwrite overwrite = SnapshotOverwrite::ReplaceExisting);

// comment: the JPEG's COM text ("" for none).
SnapshotResult SaveSnapshot(const CSnapshotPicture& picture, const std::string& folder,
                            const std::string& typedName, FILE* messages = stdout,
                            SnapshotOverwrite overwrite = SnapshotOverwrite::ReplaceExisting,
                            const std::string& comment = std::string());
