// Thread-local storage behind SetLastError/GetLastError.
#include "platform/last_error.h"

namespace {
thread_local int t_lastError = 0;
}

void SetLastError(int error) { t_lastError = error; }
int GetLastError() { return t_lastError; }
