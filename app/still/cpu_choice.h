// CPU feature checks for the still-picture kernels, and the QUORVEX_CPU=none
// switch that forces the scalar code.
#pragma once

bool StillCpuHasAvx2();
// AVX2 together with BMI2 and LZCNT (every AVX2 CPU in practice).
bool StillCpuHasAvx2Bmi2();
// False when QUORVEX_CPU is "none".
bool StillSimdAllowed();
