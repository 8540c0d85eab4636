// CPU feature checks for the still-picture kernels.
#include "app/still/cpu_choice.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool StillCpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

bool StillCpuHasAvx2Bmi2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        unsigned a = 0, b = 0, c = 0, d = 0;
        const bool lzcnt = __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
        return StillCpuHasAvx2() && __builtin_cpu_supports("bmi2") && lzcnt;
    }();
    return has;
#else
    return false;
#endif
}

bool StillSimdAllowed()
{
    const char* v = std::getenv("QUORVEX_CPU");
    return v == nullptr || std::strcmp(v, "none") != 0;
}
