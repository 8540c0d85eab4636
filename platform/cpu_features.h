// What the processor offers the SIMD kernels, and the QUORVEX_CPU switch
// that caps it ("none" forces the scalar code; "sse2", "ssse3", "avx2").
#pragma once

enum class SimdLevel : int { None = 0, Sse2 = 1, Ssse3 = 2, Avx2 = 3 };

// The best level the CPU has.
SimdLevel CpuSimdLevel();
// The CPU's level capped by QUORVEX_CPU (read once).
SimdLevel AllowedSimdLevel();
// The cap named by a QUORVEX_CPU value; an unknown or null value caps nothing.
SimdLevel SimdLevelCap(const char* value);
// BMI2 and LZCNT, which every AVX2 processor has in practice.
bool CpuHasBmi2Lzcnt();
