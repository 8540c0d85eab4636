// Fuzzes the case-file reader from memory. A text it accepts must write
// back, and the written text must read back to the same text.
#include <cstdint>
#include <string>

#include "app/case/case_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CASE_FILE c;
    std::string error;
    if (!ParseCaseJson(text, &c, &error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    std::string written, again;
    CASE_FILE back;
    if (!CaseToJson(c, &written, &error) || !ParseCaseJson(written, &back, &error) ||
        !CaseToJson(back, &again, &error) || again != written)
        __builtin_trap();
    return 0;
}
