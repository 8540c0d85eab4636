// libFuzzer target: arbitrary bytes as an export clip, read to the end in
// one of the count and limit modes (picked by the input's size, so that one
// input costs one pass), each frame checked as playback checks it, then
// rewound, skipped and read again. fuzz_export_index checks the record
// index of the same bytes against the reader's walk.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/integrity.h"
#include "app/playback/frame_queue.h"
#include "app/playback/player_window.h"
#include "fuzz/clipfiles/memory_clip.h"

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
    const std::string path = MemoryClip(data, size);
    if (path.empty())
        return 0;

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
    reader.Rewind();
    reader.SkipRecords(3);
    reader.ReadRecords(2, 0, 1);
    Drain(queue, reader);
    reader.SeekToEnd();
    reader.Close();
    return 0;
}
