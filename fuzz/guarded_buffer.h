// A buffer the fuzz targets reuse from input to input where they would
// otherwise allocate one of the input's size: its bytes outside the span
// handed out are poisoned for AddressSanitizer, so that a read or write past
// either end is caught as with an exact-size allocation, without the
// allocation (and the fresh pages of the allocator's quarantine) per input.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CGuardedBuffer {
public:
    explicit CGuardedBuffer(size_t capacity)
        : m_capacity(capacity), m_storage(new uint8_t[capacity + 2 * kGuard])
    {
        ASAN_POISON_MEMORY_REGION(m_storage.get(), capacity + 2 * kGuard);
    }
    ~CGuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(m_storage.get(), m_capacity + 2 * kGuard); }
    CGuardedBuffer(const CGuardedBuffer&) = delete;
    CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;

    // size bytes (at most the capacity; their contents are left as they
    // were), valid until the next call. Every other byte is poisoned.
    uint8_t* Take(size_t size)
    {
        if (size > m_capacity)
            __builtin_trap();
        uint8_t* span = m_storage.get() + kGuard;
        ASAN_POISON_MEMORY_REGION(span, m_taken);
        ASAN_UNPOISON_MEMORY_REGION(span, size);
        m_taken = size;
        return span;
    }

private:
    // Aligned to the shadow's granule, so that the span's start is exact.
    static constexpr size_t kGuard = 64;
    size_t m_capacity;
    size_t m_taken = 0;
    std::unique_ptr<uint8_t[]> m_storage;
};
