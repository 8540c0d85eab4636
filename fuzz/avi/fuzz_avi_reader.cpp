// Fuzzes the RIFF AVI reader and CAviReader on top of it: the input is
// written to a file, opened, and every frame read; each chunk is parsed,
// checked and prepared as the AVI step does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/avi_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_avi_" + std::to_string(getpid()) + ".avi";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    static std::vector<uint8_t> video(1 << 20), audio(64001);
    for (auto source : {CRiffAviFile::IndexSource::Auto, CRiffAviFile::IndexSource::ScanOnly}) {
        CAviReader reader;
        reader.SetIndexSourceForTest(source);
        if (!reader.Open(path))
            continue;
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
    }
    std::remove(path.c_str());
    return 0;
}
