// Fuzzes the INI reader from memory: a few keys are looked up through
// CIniFile, then straight in the text. No file I/O per input.
#include <cstdint>
#include <string>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CIniFile ini;
    ini.SetText(text);
    static const char* const kKeys[][2] = {{"MAIN", "TITLE2"}, {"mode", "normal"}, {"", ""}, {"A", "B"}};
    for (const auto& k : kKeys) {
        const std::string v = ini.GetString(k[0], k[1], "def");
        if (v.size() > CIniFile::kMaxValueChars * 4)
            __builtin_trap();
    }
    std::string value;
    FindIniValue(text, "MAIN", "TITLE2", &value);
    return 0;
}
