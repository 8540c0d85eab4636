// libFuzzer target: arbitrary bytes as an export clip, read to the end in
// one of the count and limit modes (picked by the input's size, so that one
// input costs one pass), then skipped and rewound; the record index of the
// same bytes must lead where the skips lead.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/integrity.h"
#include "app/clipfiles/record_index.h"
#include "app/playback/frame_queue.h"
#include "app/playback/player_window.h"

namespace {

class QuietWindow : public CPlayerWindow {
public:
    std::string GetString(const std::string&, const std::string&, const std::string& d) override
    {
        return d;
    }
    void ShowPlaybackNotice(const std::string&, int) override {}
};

void Drain(CFrameQueue& q, const CExportReader& r)
{
    while (const FRAME_RECORD* v = q.PeekVideo()) {
        CheckExportFrame(v->header, v->payload, v->payloadLength, v->checkBlock, v->checkValue,
                         r.KeyCheckBlockSize(), r.FormatVersion());
        q.PopVideo();
    }
    while (q.PeekAudio())
        q.PopAudio();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietWindow window;
    static CFrameQueue queue;
    static CExportReader reader(&window, &queue);
    static int fd = memfd_create("clip", 0);
    if (fd < 0)
        return 0;
    // Written over the last input, then cut: its pages are reused.
    if (pwrite(fd, data, size, 0) != ssize_t(size) || ftruncate(fd, off_t(size)) != 0)
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    static const int kModes[][3] = {{3, 0, 0}, {1, 1, 1}, {2, 2, 0}, {1000, 0, 2}};
    const auto& m = kModes[size % 4];
    reader.Reset();
    queue.Flush();
    if (!reader.Open(path))
        return 0;
    for (int i = 0; i < 64; ++i) {
        const int n = reader.ReadRecords(m[0], m[1], m[2]);
        Drain(queue, reader);
        if (n == 0 && reader.Position() >= reader.FileSize())
            break;
        if (!reader.ErrorDetail().empty())
            break;
    }
    CRecordIndex index;
    index.Build(path, reader.Layout());
    const uint64_t count = index.RecordCount();
    // One walk from the start, checked at each stop (a skip goes on from
    // where the last ended), until the first that fails.
    uint64_t stops[] = {0, 1, 3, count / 2, count, count + 1};
    std::sort(std::begin(stops), std::end(stops));
    reader.Rewind();
    uint64_t at = 0;
    for (uint64_t n : stops) {
        const bool walked = reader.SkipRecords(int(n - at));
        at = n;
        uint64_t offset = 0;
        const bool indexed = index.PositionAfter(n, &offset);
        if (walked != indexed || (walked && offset != reader.Position()))
            __builtin_trap();
        if (!walked)
            break;
    }
    index.KeyFrameAtOrBefore(count / 2);
    index.VideoFrameAtTime(uint32_t(size));
    reader.Rewind();
    reader.SkipRecords(3);
    reader.ReadRecords(2, 0, 1);
    Drain(queue, reader);
    reader.SeekToEnd();
    reader.Close();
    return 0;
}
