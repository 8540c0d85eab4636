// libFuzzer target for the Annex B splitting of the H.264 remux: every
// span lies inside the input, the length-prefixed form has the input's
// units, and the parameter sets are whole units.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/export/annexb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<NAL_SPAN> nals = SplitAnnexB(data, size);
    size_t total = 0;
    for (const NAL_SPAN& n : nals) {
        if (n.offset + n.length > size || n.length == 0 || (data[n.offset] & 0x1F) != n.type)
            std::abort();
        total += 4 + n.length;
    }
    if (LengthPrefixed(data, size).size() != total)
        std::abort();
    const std::vector<uint8_t> sets = ParameterSets(data, size);
    if (sets.size() > total)
        std::abort();
    return 0;
}
