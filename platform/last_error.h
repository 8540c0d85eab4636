// The calling thread's last-error value: readers leave system error numbers
// in it (5, 13, 14, 38), decoders their status (0, 8, -1 .. -4).
#pragma once

void SetLastError(int error);
int GetLastError();

// System error numbers the readers report.
enum : int {
    ERROR_ACCESS = 5,
    ERROR_INVALID_DATA = 13,
    ERROR_OUT_OF_MEMORY = 14,
    ERROR_END_OF_FILE = 38,
};
