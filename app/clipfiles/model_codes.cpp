// Model-code table of the export container.
#include "app/clipfiles/model_codes.h"

#include <cstring>

namespace {

const EXPORT_MODEL kModels[] = {
    {{'K', 'V', 'R', 'T', '9', '0', '0', 0}, 2, 48},
    {{'V', 'M', '3', '3', '0', '0', 0, 0}, 4, 48},
    {{'V', 'M', '3', '3', '0', '8', 'R', 0}, 4, 64},
    {{'Q', 'M', '2', '0', '7', '0', 0, 0}, 5, 64},
    {{'Q', 'M', '2', '0', '8', '0', 0, 0}, 5, 64},
    {{'Q', 'M', '2', '0', '1', '0', 0, 0}, 4, 48},
};

}  // namespace

const EXPORT_MODEL* FindExportModel(const uint8_t code[8])
{
    for (const EXPORT_MODEL& m : kModels) {
        if (std::memcmp(m.code, code, 8) == 0)
            return &m;
    }
    return nullptr;
}

const EXPORT_MODEL* FindExportModelByName(const char* name)
{
    uint8_t code[8] = {};
    const size_t n = strnlen(name, 9);
    if (n > 8)
        return nullptr;
    std::memcpy(code, name, n);
    return FindExportModel(code);
}
