// CPU feature checks through the compiler's cpuid helpers.
#include "platform/cpu_features.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

SimdLevel CpuSimdLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    static const SimdLevel level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            return SimdLevel::Avx2;
        if (__builtin_cpu_supports("ssse3"))
            return SimdLevel::Ssse3;
        if (__builtin_cpu_supports("sse2"))
            return SimdLevel::Sse2;
        return SimdLevel::None;
    }();
    return level;
#else
    return SimdLevel::None;
#endif
}

SimdLevel SimdLevelCap(const char* value)
{
    if (!value)
        return SimdLevel::Avx2;
    if (std::strcmp(value, "none") == 0)
        return SimdLevel::None;
    if (std::strcmp(value, "sse2") == 0)
        return SimdLevel::Sse2;
    if (std::strcmp(value, "ssse3") == 0)
        return SimdLevel::Ssse3;
    return SimdLevel::Avx2;
}

SimdLevel AllowedSimdLevel()
{
    static const SimdLevel level = [] {
        const SimdLevel cap = SimdLevelCap(std::getenv("QUORVEX_CPU"));
        const SimdLevel cpu = CpuSimdLevel();
        return int(cap) < int(cpu) ? cap : cpu;
    }();
    return level;
}

bool CpuHasBmi2Lzcnt()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        unsigned a = 0, b = 0, c = 0, d = 0;
        const bool lzcnt = __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
        return __builtin_cpu_supports("bmi2") && lzcnt;
    }();
    return has;
#else
    return false;
#endif
}
