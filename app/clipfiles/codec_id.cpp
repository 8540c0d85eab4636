// Codec-name table lookup.
#include "app/clipfiles/codec_id.h"

#include <cstring>

namespace {

struct NamedCodec {
    const char* name;
    int id;
};

// Searched in this order; the first match wins.
const NamedCodec kNames[] = {
    {"H264", CODEC_H264},   {"MPEG4", CODEC_MPEG4}, {"MJPEG", CODEC_MJPEG},
    {"PCM", CODEC_PCM},     {"ADPCM", CODEC_ADPCM}, {"G726", CODEC_G726},
    {"PCMU", CODEC_PCMU},   {"PCMA", CODEC_PCMA},   {"AAC", CODEC_AAC},
    {"MPA", CODEC_MPA},     {"I_ADPCM", CODEC_I_ADPCM}, {"UNKNOWN", CODEC_UNKNOWN},
};

}  // namespace

int CodecIdFromName(const char name[8])
{
    for (const NamedCodec& c : kNames) {
        if (std::strncmp(name, c.name, 7) == 0)
            return c.id;
    }
    return CODEC_UNKNOWN_NAME;
}

int PayloadCodec(const char codecName[8], int family)
{
    const int named = CodecIdFromName(codecName);
    return named > 0 ? named : family;
}
