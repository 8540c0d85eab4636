// MD5 (RFC 1321) over one buffer; stateless between calls.
#pragma once

#include <cstddef>
#include <cstdint>

void ComputeMd5(const uint8_t* data, size_t length, uint8_t digest[16]);
