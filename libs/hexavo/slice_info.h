// Parameter-set bookkeeping inside the hexavo bridge: remembers what each SPS
// and PPS of the stream says about frame_num, and reads frame_num from a slice.
#pragma once

#include <cstddef>
#include <cstdint>

class CSliceInfo {
public:
    CSliceInfo();

    struct FRAME_SLICES {
        bool hasSlice = false;  // a NAL unit of type 1 or 5
        int frameNum = -1;      // of the first slice; -1 when its parameter sets are unknown
    };

    // Looks at every NAL unit of an Annex B frame and stores the SPS and
    // PPS fields it finds.
    FRAME_SLICES Scan(const uint8_t* data, size_t length);

private:
    struct Sps {
        bool valid = false;
        bool separateColourPlane = false;
        int frameNumBits = 0;
    };
    struct Pps {
        bool valid = false;
        int spsId = 0;
    };

    void ParseSps(const uint8_t* nal, size_t length);
    void ParsePps(const uint8_t* nal, size_t length);
    int ReadFrameNum(const uint8_t* nal, size_t length) const;

    Sps m_sps[32];
    Pps m_pps[256];
};
