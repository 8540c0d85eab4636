// Fuzzes the INI reader: the input is written to a file and a few keys are
// looked up through CIniFile, then straight in the text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_ini_" + std::to_string(getpid()) + ".ini";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CIniFile ini;
    ini.SetPath(path);
    static const char* const kKeys[][2] = {{"MAIN", "TITLE2"}, {"mode", "normal"}, {"", ""}, {"A", "B"}};
    for (const auto& k : kKeys) {
        const std::string v = ini.GetString(k[0], k[1], "def");
        if (v.size() > CIniFile::kMaxValueChars * 4)
            __builtin_trap();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string value;
    FindIniValue(text, "MAIN", "TITLE2", &value);
    std::remove(path.c_str());
    return 0;
}
