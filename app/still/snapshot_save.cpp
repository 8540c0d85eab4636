// Saving the snapshot. The file is opened by its folder and name (the
// process's current directory is never changed) and is closed on every path.
#include "app/still/snapshot_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "app/still/jpeg_encoder.h"
#include "app/still/snapshot_comment.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"

namespace {

// Storage smaller than this is not tried in place.
constexpr size_t kInPlaceLeast = 4096;

SnapshotResult Fail(FILE* messages, SnapshotResult r)
{
    if (messages)
        std::fprintf(messages, "%s\n", SnapshotResultMessage(r));
    return r;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const char* SnapshotResultMessage(SnapshotResult r)
{
    switch (r) {
    case SnapshotResult::NoEncoder: return "Error: Unable to create encoder";
    case SnapshotResult::EncodeFailed: return "Error: Unable to encode frame";
    case SnapshotResult::OpenFailed: return "Error: Unable to open output file";
    case SnapshotResult::WriteFailed: return "Error: Unable to write output file";
    case SnapshotResult::Saved:
    case SnapshotResult::Exists: break;
    }
    return "";
}

std::string SnapshotTargetPath(const std::string& folder, const std::string& typedName)
{
    const std::string name = SnapshotSaveName(typedName);
    if (!SnapshotNameStaysInFolder(name))
        return std::string();
    std::string path = folder.empty() ? "." : folder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

SnapshotResult EncodeSnapshot(const CSnapshotPicture& picture, std::string* jpeg, uint8_t* scratch)
{
    std::unique_ptr<CJpegEncoder> encoder(new (std::nothrow) CJpegEncoder);
    std::unique_ptr<uint8_t[]> own(scratch ? nullptr : new (std::nothrow) uint8_t[JPEG_OUTPUT_BUFFER_SIZE]);
    uint8_t* out = scratch ? scratch : own.get();
    if (!encoder || !out)
        return SnapshotResult::NoEncoder;
    encoder->Init();
    if (!picture.Ready())
        return SnapshotResult::EncodeFailed;
    // In place: resizing within the capacity clears only what lies past the
    // old size, and saves copying the file out of scratch.
    const bool inPlace = jpeg->capacity() >= JPEG_HEADER_SIZE + 2 + kInPlaceLeast;
    if (inPlace) {
        jpeg->resize(jpeg->capacity());
        const int size = encoder->Encode(reinterpret_cast<uint8_t*>(jpeg->data()), jpeg->size(), picture.Source());
        if (size > 0) {
            jpeg->resize(static_cast<size_t>(size));
            return SnapshotResult::Saved;
        }
    }
    const int size = encoder->Encode(out, JPEG_OUTPUT_BUFFER_SIZE, picture.Source());
    if (size <= 0)
        return SnapshotResult::EncodeFailed;
    // Room to spare, should the storage be handed round for the next file.
    jpeg->clear();
    jpeg->reserve(static_cast<size_t>(size) + static_cast<size_t>(size) / 4);
    jpeg->assign(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
    return SnapshotResult::Saved;
}

SnapshotResult WriteSnapshot(const std::string& jpeg, const std::string& folder, const std::string& typedName,
                             FILE* messages, SnapshotOverwrite overwrite)
{
    const std::string path = SnapshotTargetPath(folder, typedName);
    if (path.empty())
        return Fail(messages, SnapshotResult::OpenFailed);
    const int mode = overwrite == SnapshotOverwrite::KeepExisting ? O_EXCL : O_TRUNC;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST && overwrite == SnapshotOverwrite::KeepExisting)
        return SnapshotResult::Exists;
    if (fd < 0)
        return Fail(messages, SnapshotResult::OpenFailed);
    const bool written = WriteAll(fd, reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        return Fail(messages, SnapshotResult::WriteFailed);
    return SnapshotResult::Saved;
}

SnapshotResult SaveSnapshot(const CSnapshotPicture& picture, const std::string& folder,
                            const std::string& typedName, FILE* messages, SnapshotOverwrite overwrite,
                            const std::string& comment)
{
    std::string jpeg;
    const SnapshotResult encoded = EncodeSnapshot(picture, &jpeg);
    if (encoded != SnapshotResult::Saved)
        return Fail(messages, encoded);
    return WriteSnapshot(JpegWithComment(jpeg, comment), folder, typedName, messages, overwrite);
}
