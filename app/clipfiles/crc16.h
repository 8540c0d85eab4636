// CRC-16/ARC (reflected polynomial 0xA001, no final XOR).
#pragma once

#include <cstddef>
#include <cstdint>

// Continues the CRC value over data; start from 0 for the CRC of the data.
uint16_t Crc16(uint16_t initial, const uint8_t* data, size_t length);

// Byte-at-a-time form with the 256-entry table: the reference Crc16 equals.
uint16_t Crc16Bytewise(uint16_t initial, const uint8_t* data, size_t length);
