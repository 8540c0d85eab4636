// Fuzzes the RIFF AVI reader and CAviReader on top of it: the input is
// written to a memory file, opened, and every frame read; each chunk is
// parsed, checked and prepared as the AVI step does; then the frames'
// first bytes are read as the exact seek reads them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/avi_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A memory file: no disk traffic per input.
    static int fd = memfd_create("clip", 0);
    if (fd < 0)
        return 0;
    // Written over the last input, then cut: its pages are reused.
    if (pwrite(fd, data, size, 0) != ssize_t(size) || ftruncate(fd, off_t(size)) != 0)
        return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static std::vector<uint8_t> video(1 << 20), audio(64001);
    // One index source per input (by its size), so that an input costs one pass.
    const auto source = size % 2 ? CRiffAviFile::IndexSource::Auto : CRiffAviFile::IndexSource::ScanOnly;
    CAviReader reader;
    reader.SetIndexSourceForTest(source);
    if (!reader.Open(path))
        return 0;
    EXT1_RECORD ext;
    const uint32_t block = reader.GetExtension(&ext) ? ext.checkBlockSize : 16;
    for (int n = 0; n < 64; ++n) {
        size_t vs = video.size() - 64, as = audio.size();
        uint32_t duration;
        if (!reader.ReadFrame(video.data(), &vs, audio.data(), &as, &duration))
            break;
        AVI_PREPARED_FRAME p;
        PrepareAviFrame(video.data(), vs, reader.GetVariant(), block, n % 2 == 0, &p);
    }
    // The short reads the exact seek makes to find stream headers.
    for (uint32_t n = 0; n < 64; ++n) {
        uint8_t prefix[256];
        size_t got = sizeof prefix;
        if (!reader.ReadFramePrefix(n, prefix, &got))
            break;
    }
    return 0;
}
