// A small evidence set made by the clip writer for the set tests: three
// cameras, a gap, an overlap, a clip with a failed frame, a damaged clip,
// an AVI clip, a file that is not a clip, in a folder made read-only.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

inline constexpr uint32_t kSetStart = 1767323045;  // 2026-01-02 03:04:05 UTC

// An export clip of frames at 5 fps from start; flipFrame >= 0 breaks that
// video frame's check. Returns the clip's records.
inline bool WriteSetClip(const std::string& path, const std::string& model, uint32_t camera, uint32_t start,
                         int frames, int flipFrame = -1)
{
    CLIP_OPTIONS o;
    o.file.model = model;
    o.width = 176, o.height = 144, o.fps = 5, o.frames = frames, o.gop = 10;
    o.camera = camera, o.startTime = start;
    CLIP_RESULT r;
    if (!MakeExportClip(path, o, &r))
        return false;
    if (flipFrame < 0)
        return true;
    int video = 0;
    for (const WRITTEN_RECORD& w : r.records)
        if (w.type == 1 && video++ == flipFrame)
            return FlipPayloadByte(path, w, w.payloadLength / 2);
    return false;
}

// Name and modification time of every file below a folder.
inline std::map<std::string, int64_t> FolderState(const std::string& folder)
{
    std::map<std::string, int64_t> state;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        state[e.path().string()] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return state;
}

class EvidenceSet {
public:
    EvidenceSet()
    {
        namespace fs = std::filesystem;
        root = m_dir / "evidence";
        for (const char* sub : {"cam1", "cam2", "cam3"})
            fs::create_directories(root + "/" + sub);
        ok = WriteSetClip(root + "/cam1/a.exp", "QM2070", 0, kSetStart, 10) &&
             WriteSetClip(root + "/cam1/b.exp", "QM2070", 0, kSetStart + 2, 10) &&
             WriteSetClip(root + "/cam1/c.exp", "QM2070", 0, kSetStart + 30, 10, 2) &&
             WriteSetClip(root + "/cam2/d.exp", "QM2080", 1, kSetStart, 20) &&
             WriteSetClip(root + "/cam2/e.exp", "QM2080", 1, kSetStart + 2, 10) &&
             WriteSetClip(root + "/cam3/g.exp", "QM2070", 2, kSetStart + 12, 20);
        AVI_CLIP_OPTIONS avi;
        avi.width = 176, avi.height = 144, avi.fps = 5, avi.frames = 10, avi.gop = 10;
        avi.camera = 2, avi.startTime = kSetStart + 10;
        AVI_CLIP_RESULT ar;
        ok = ok && MakeAviClip(root + "/cam3/f.avi", avi, &ar);
        // g.exp cut two thirds in: damaged.
        std::error_code ec;
        const auto size = fs::file_size(root + "/cam3/g.exp", ec);
        fs::resize_file(root + "/cam3/g.exp", size * 2 / 3, ec);
        ok = ok && !ec;
        if (std::FILE* f = std::fopen((root + "/notes.exp").c_str(), "wb")) {
            std::fputs("not a clip\n", f);
            std::fclose(f);
        }
        if (std::FILE* f = std::fopen((root + "/readme.txt").c_str(), "wb"))
            std::fclose(f);
        cache = m_dir / "cache";
        ::setenv("QUORVEX_CACHE_DIR", cache.c_str(), 1);
        SetReadOnly(true);
    }
    ~EvidenceSet() { SetReadOnly(false); }

    // Folders and files of the evidence without write permission (or back).
    void SetReadOnly(bool readOnly)
    {
        namespace fs = std::filesystem;
        const auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        const auto how = readOnly ? fs::perm_options::remove : fs::perm_options::add;
        std::error_code ec;
        fs::permissions(root, perms, how, ec);
        for (const auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), perms, how, ec);
    }

    bool ok = false;
    std::string root, cache;

private:
    TempDir m_dir;
};
