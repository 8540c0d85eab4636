// libFuzzer target: arbitrary bytes as an export clip, its record index
// built as playback builds it; the reader's walk over the records (the
// header walk of a seek without the index) must stop where the index says
// each record ends, and fail where the index has no such record.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/record_index.h"
#include "fuzz/clipfiles/memory_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CExportReader reader(nullptr, nullptr);
    const std::string path = MemoryClip(data, size);
    if (path.empty() || !reader.Open(path))
        return 0;
    CRecordIndex index;
    index.Build(path, reader.Layout());
    const uint64_t count = index.RecordCount();
    // One walk from the start, checked at each stop (a skip goes on from
    // where the last ended), until the first that fails.
    uint64_t stops[] = {0, 1, 3, count / 2, count, count + 1};
    std::sort(std::begin(stops), std::end(stops));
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
    reader.Close();
    return 0;
}
