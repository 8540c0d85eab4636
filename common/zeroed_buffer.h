// Large zero-filled buffers taken with calloc: the system maps a page only
// when it is first touched, so a buffer sized for the largest picture costs
// only what a smaller picture uses, and nothing is cleared by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct ZeroedBufferFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using ZeroedBuffer = std::unique_ptr<uint8_t[], ZeroedBufferFree>;

// Null when memory is short.
inline ZeroedBuffer MakeZeroedBuffer(size_t size)
{
    return ZeroedBuffer(static_cast<uint8_t*>(std::calloc(size, 1)));
}
