// quorvex-cli framemd5 on damaged H.264 clips of every form that carries
// it: from the key frame after a damaged delta or key frame, every picture's
// MD5 is that of libavcodec's decode of the records from that key frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/h264/h264_test_streams.h"
#include "tests/support/cli_run.h"
#include "tests/support/md5_hex.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

struct Form {
    const char* name;
    const char* model;  // export clips; nullptr: AVI
    bool named = false;
    int variant = 0;
    uint32_t kind = 2;
    bool strayBytes = false;
    bool headersOnce = false;
};

// A clip of 12 frames (key frames 0, 4, 8), no audio, as written: where
// each frame's access unit starts in the file, and the units.
struct Clip {
    std::string path;
    std::vector<AccessUnit> units;
    // Each entry is the file offset of that frame's first unit byte. A byte of the unit at
    // position k therefore sits at unitOffsets[frame] + k in the file, which is where the flip is
    // made.
    std::vector<uint64_t> unitOffsets;
    std::vector<long long> records;  // framemd5's record column of each frame
    // Empty when the clip was written. Otherwise it holds the writer's message and the vectors are
    // left empty.
    std::string error;
};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// Returns the offset of the first copy of the unit at or after from. If the unit is not found, it
// returns file.size().
uint64_t Find(const std::vector<uint8_t>& file, uint64_t from, const AccessUnit& unit)
{
    const auto at = std::search(file.begin() + static_cast<long>(from), file.end(), unit.begin(), unit.end());
    return static_cast<uint64_t>(at - file.begin());
}

// Writes the clean clip and recovers each frame's Annex B unit from the file itself, so the damage
// offsets point at the bytes framemd5 will read.
Clip Make(const Form& form, const std::string& path)
{
    Clip c;
    c.path = path;
    if (form.model) {
        CLIP_OPTIONS o;
        o.file.model = form.model;
        o.named = form.named;
        o.width = 352, o.height = 288, o.frames = 12, o.gop = 4;
        o.audio = false;
        o.headersOnce = form.headersOnce;
        CLIP_RESULT res;
        if (!MakeExportClip(path, o, &res)) {
            c.error = res.error;
            return c;
        }
        const std::vector<uint8_t> file = ReadFile(path);
        for (size_t i = 0; i < res.records.size(); ++i) {
            const WRITTEN_RECORD& r = res.records[i];
            // Only unnamed clips of this model put an 8-byte header before the unit. Its first
            // three bytes, little-endian, with the low four bits cleared, divided by four and less
            // the 8 header bytes, give the unit length. For example, 0x000120 gives 288 / 4 - 8 =
            // 64.
            const bool header = std::string(form.model) == "VM3300" && !form.named;
            const uint8_t* p = file.data() + r.payloadOffset + (header ? 8 : 0);
            size_t n = r.payloadLength - (header ? 8 : 0);
            if (header)
                n = ((file[r.payloadOffset] | file[r.payloadOffset + 1] << 8 | file[r.payloadOffset + 2] << 16) &
                     0xFFFFF0) / 4 - 8;
            while (n > 0 && p[n - 1] == 0)  // the padding to a whole word
                --n;
            c.units.emplace_back(p, p + n);
            c.unitOffsets.push_back(r.payloadOffset + (header ? 8 : 0));
            // Export records are numbered from 1 in framemd5's record column. The AVI frames below
            // are numbered from 0.
            c.records.push_back(static_cast<long long>(i + 1));
        }
    } else {
        AVI_CLIP_OPTIONS o;
        o.variant = form.variant;
        o.kind = form.kind;
        o.frames = 12, o.gop = 4;
        o.audio = 0;
        o.strayBytes = form.strayBytes;
        o.headersOnce = form.headersOnce;
        AVI_CLIP_RESULT res;
        if (!MakeAviClip(path, o, &res)) {
            c.error = res.error;
            return c;
        }
        const std::vector<uint8_t> file = ReadFile(path);
        for (size_t i = 0; i < res.pictures.size(); ++i) {
            c.units.push_back(res.pictures[i]);
            // The writer's video offset is searched from, not taken as the unit's start, so bytes
            // the AVI form puts before the picture are skipped.
            c.unitOffsets.push_back(Find(file, res.videoOffsets[i], res.pictures[i]));
            c.records.push_back(static_cast<long long>(i));
        }
    }
    return c;
}

// Inverts every bit of one byte in place. An ASSERT here returns only from this helper, so the
// caller goes on after a failure.
void FlipByte(const std::string& path, uint64_t at)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, long(at), SEEK_SET), 0);
    const int c = std::fgetc(f);
    ASSERT_EQ(std::fseek(f, long(at), SEEK_SET), 0);
    std::fputc(c ^ 0xFF, f);
    std::fclose(f);
}

// framemd5's MD5 by clip and record, from one run over every clip.
std::map<std::string, std::map<long long, std::string>> Md5ByRecord(const std::vector<std::string>& paths)
{
    // One single-threaded run over all clips. Lines after a "# path" line belong to that clip.
    std::string args = "framemd5 --threads 1";
    for (const std::string& p : paths)
        args += " " + p;
    std::map<std::string, std::map<long long, std::string>> out;
    // With one clip there may be no "# " line, so lines are filed under its path from the start.
    std::string clip = paths.size() == 1 ? paths[0] : "";
    for (const std::string& line : TextLines(RunCli(args).out)) {
        if (line.rfind("# ", 0) == 0) {
            clip = line.substr(2);
            continue;
        }
        std::istringstream in(line);
        long long n = 0, record = 0;
        std::string size, md5;
        // Lines that do not parse as index, record, size and MD5 are skipped. A repeated record
        // keeps its last MD5.
        if (in >> n >> record >> size >> md5)
            out[clip][record] = md5;
    }
    return out;
}

void CopyFile(const std::string& from, const std::string& to)
{
    const std::vector<uint8_t> data = ReadFile(from);
    std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
}

TEST(Framemd5Resync, DamagedFrameLeavesTheNextGroupsAsDecodedFromTheirKeyFrame)
{
    // The fields are positional: name, model, named, variant, kind, stray bytes and headers once.
    const Form forms[] = {
        {"export, length header", "VM3300"},
        {"export, plain", "QM2070"},
        {"export, named", "QM2080", true},
        {"export, headers once", "QM2070", false, 0, 2, false, true},
        {"AVI 2", nullptr, false, 2},
        {"AVI 3", nullptr, false, 3},
        {"AVI 3, kind 4", nullptr, false, 3, 4},
        {"AVI 2, stray bytes", nullptr, false, 2, 2, true},
        {"AVI 3, stray bytes", nullptr, false, 3, 3, true},
        {"AVI 3, stray bytes, headers once", nullptr, false, 3, 3, true, true},
    };
    // Delta frame 2 and key frame 4, bytes of their slice data.
    const std::pair<size_t, size_t> damages[] = {{2, 58}, {2, 121}, {4, 58}, {4, 247}};
    // Each run keeps its own copy of the Clip, so the units and record numbers outlive the clean
    // file removed below.
    struct Damaged {
        const Form* form;
        size_t frame, offset;
        Clip clip;
        std::string path;
    };
    std::vector<Damaged> runs;
    std::vector<std::string> paths;
    // The process id keeps the files of parallel test processes apart.
    const std::string base = "/tmp/qv_framemd5_resync_" + std::to_string(getpid()) + "_";
    for (const Form& form : forms) {
        const std::string ext = form.model ? ".exp" : ".avi";
        const Clip clip = Make(form, base + "clean" + ext);
        ASSERT_TRUE(clip.error.empty()) << form.name << ": " << clip.error;
        ASSERT_EQ(clip.units.size(), 12u) << form.name;
        for (auto [frame, offset] : damages) {
            // Copies are numbered by their place in runs, so ten forms times four damages give
            // forty distinct files.
            Damaged d{&form, frame, offset, clip, base + std::to_string(runs.size()) + ext};
            CopyFile(clip.path, d.path);
            // The offset counts from the frame's first slice, so the flip lands in slice data and
            // not in the parameter sets before it.
            const size_t at = FirstSliceOffset(clip.units[frame]) + offset;
            ASSERT_LT(at, clip.units[frame].size()) << form.name;
            FlipByte(d.path, clip.unitOffsets[frame] + at);
            paths.push_back(d.path);
            runs.push_back(std::move(d));
        }
        std::remove(clip.path.c_str());
    }
    const auto md5 = Md5ByRecord(paths);
    for (const Damaged& d : runs) {
        SCOPED_TRACE(testing::Message() << d.form->name << ", frame " << d.frame << " offset " << d.offset);
        std::remove(d.path.c_str());
        // libavcodec from the key frame on, with the parameter sets in front
        // where the clip sent them once.
        const size_t key = d.frame < 4 ? 4 : 8;
        std::vector<AccessUnit> tail(d.clip.units.begin() + long(key), d.clip.units.end());
        if (d.form->headersOnce) {
            const AccessUnit& first = d.clip.units[0];
            // The parameter sets are frame 0's bytes before the slice's start code. If a zero
            // precedes that code, it is dropped as well. For example, a slice at 40 gives end 37,
            // then 36 if byte 36 is zero.
            size_t end = FirstSliceOffset(first) - 3;  // its start code
            end -= end > 0 && first[end - 1] == 0 ? 1 : 0;
            tail[0].insert(tail[0].begin(), first.begin(), first.begin() + long(end));
        }
        const std::vector<RefPicture> refs = ReferenceDecode(tail);
        ASSERT_EQ(refs.size(), tail.size());
        const auto clip = md5.find(d.path);
        ASSERT_NE(clip, md5.end());
        // Only frames from the key frame on are compared. Pictures before it are not checked.
        for (size_t i = key; i < d.clip.units.size(); ++i) {
            const auto it = clip->second.find(d.clip.records[i]);
            ASSERT_NE(it, clip->second.end()) << "frame " << i;
            EXPECT_EQ(it->second, Md5Hex(refs[i - key].planar)) << "frame " << i;
        }
    }
}

}  // namespace
