// The G.726 decoder step: inverse quantiser, scale factor adaptation,
// adaptation speed control, tone and transition detection, and the
// two-pole six-zero predictor, in 16-bit fixed point.
#include "app/audio/g726_state.h"

namespace {

// Per-rate tables indexed by the full code word (negative code words are
// the one's complement of their magnitude). DQLN is the inverse quantiser
// output in the 12-bit log domain (2048 is minus infinity); W the scale
// factor multiplier; F the speed-control value.
struct G726_TABLES {
    const int16_t* dqln;
    const int16_t* w;
    const uint8_t* f;
};

const int16_t kDqln16[4] = {116, 365, 365, 116};
const int16_t kW16[4] = {-22, 439, 439, -22};
const uint8_t kF16[4] = {0, 7, 7, 0};

const int16_t kDqln24[8] = {2048, 135, 273, 373, 373, 273, 135, 2048};
const int16_t kW24[8] = {-4, 30, 137, 582, 582, 137, 30, -4};
const uint8_t kF24[8] = {0, 1, 2, 7, 7, 2, 1, 0};

const int16_t kDqln32[16] = {2048, 4, 135, 213, 273, 323, 373, 425,
                             425, 373, 323, 273, 213, 135, 4, 2048};
const int16_t kW32[16] = {-12, 18, 41, 64, 112, 198, 355, 1122,
                          1122, 355, 198, 112, 64, 41, 18, -12};
const uint8_t kF32[16] = {0, 0, 0, 1, 1, 1, 3, 7, 7, 3, 1, 1, 1, 0, 0, 0};

const int16_t kDqln40[32] = {2048, 4030, 28, 104, 169, 224, 274, 318, 358, 395, 429,
                             459, 488, 514, 539, 566, 566, 539, 514, 488, 459, 429,
                             395, 358, 318, 274, 224, 169, 104, 28, 4030, 2048};
const int16_t kW40[32] = {14, 14, 24, 39, 40, 41, 58, 100, 141, 179, 219,
                          280, 358, 440, 529, 696, 696, 529, 440, 358, 280, 219,
                          179, 141, 100, 58, 41, 40, 39, 24, 14, 14};
const uint8_t kF40[32] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6,
                          6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};

const G726_TABLES kTables[4] = {
    {kDqln16, kW16, kF16}, {kDqln24, kW24, kF24}, {kDqln32, kW32, kF32}, {kDqln40, kW40, kF40}};

// Number of significant bits of a 15-bit magnitude (0 for 0).
inline int32_t BitLength(int32_t magnitude)
{
    return magnitude == 0 ? 0 : 32 - __builtin_clz(static_cast<uint32_t>(magnitude));
}

inline int32_t Wrap16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// 11-bit floating format of a sign and a 15-bit magnitude.
inline int32_t ToFloat(int32_t sign, int32_t magnitude)
{
    int32_t exponent = BitLength(magnitude);
    int32_t mantissa = magnitude == 0 ? 32 : (magnitude << 6) >> exponent;
    return (sign << 10) | (exponent << 6) | mantissa;
}

// FMULT: a 16-bit predictor coefficient times a floating-format value.
inline int32_t FloatMultiply(int32_t coefficient, int32_t value)
{
    int32_t an = coefficient >> 2;  // 14-bit coefficient
    int32_t anSign = an < 0 ? 1 : 0;
    int32_t anMag = anSign ? (-an) & 8191 : an;
    int32_t anExp = BitLength(anMag);
    int32_t anMant = anMag == 0 ? 32 : (anMag << 6) >> anExp;
    int32_t exponent = anExp + ((value >> 6) & 15);
    int32_t mantissa = ((anMant * (value & 63)) + 48) >> 4;
    int32_t magnitude = exponent <= 26 ? (mantissa << 7) >> (26 - exponent)
                                       : ((mantissa << 7) << (exponent - 26)) & 32767;
    return (anSign ^ ((value >> 10) & 1)) ? -magnitude : magnitude;
}

}  // namespace

void G726ResetState(G726_STATE* state)
{
    *state = {};
    state->YU = 544;
    state->YL = 34816;
    state->Y = 544;
    for (int32_t& dq : state->DQ)
        dq = 32;
    state->SR1 = 32;
    state->SR2 = 32;
}

int32_t G726DecodeCode(G726_STATE* s, uint32_t code, int codeSize)
{
    const G726_TABLES& t = kTables[codeSize - 2];
    code &= (1u << codeSize) - 1;
    const int32_t dqs = static_cast<int32_t>(code >> (codeSize - 1));

    // Inverse quantiser: log magnitude plus the scale factor, then antilog.
    int32_t dql = (t.dqln[code] + (s->Y >> 2)) & 4095;
    int32_t dqMag = 0;
    if ((dql >> 11) == 0) {
        int32_t dex = (dql >> 7) & 15;
        int32_t dqt = 128 + (dql & 127);
        dqMag = dex <= 14 ? (dqt << 7) >> (14 - dex) : (dqt << 8) & 32767;
    }
    const int32_t dq = dqs ? -dqMag : dqMag;

    const int32_t sr = Wrap16(s->SE + dq);
    const int32_t dqsez = Wrap16(s->SEZ + dq);
    const int32_t pk0 = dqsez < 0 ? 1 : 0;
    const bool sigpk = dqsez == 0;

    // Transition detector, from the old YL and TD.
    const int32_t ylint = s->YL >> 15;
    const int32_t ylfrac = (s->YL >> 10) & 31;
    const int32_t thr2 = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
    const int32_t dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = s->TD == 1 && dqMag > dqthr;

    // Predictor coefficients.
    int32_t a2p = s->A2;
    if (tr) {
        s->A1 = 0;
        s->A2 = 0;
        for (int32_t& b : s->B)
            b = 0;
    } else {
        const int32_t pks1 = pk0 ^ s->PK1;
        const int32_t pks2 = pk0 ^ s->PK2;
        // UPA2
        a2p = s->A2 - (s->A2 >> 7);
        if (!sigpk) {
            int32_t fa1 = s->A1 < -8191 ? -8191 : (s->A1 > 8191 ? 8191 : s->A1);
            fa1 <<= 2;
            int32_t fa = pks1 ? fa1 : -fa1;
            a2p += ((pks2 ? -16384 : 16384) + fa) >> 7;
        }
        a2p = a2p < -12288 ? -12288 : (a2p > 12288 ? 12288 : a2p);
        // UPA1
        int32_t a1p = s->A1 - (s->A1 >> 8);
        if (!sigpk)
            a1p += pks1 ? -192 : 192;
        const int32_t a1ul = 15360 - a2p;
        a1p = a1p < -a1ul ? -a1ul : (a1p > a1ul ? a1ul : a1p);
        // UPB
        const int leak = codeSize == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) {
            int32_t b = s->B[i] - (s->B[i] >> leak);
            if (dqMag != 0)
                b += (dqs ^ ((s->DQ[i] >> 10) & 1)) ? -128 : 128;
            s->B[i] = Wrap16(b);
        }
        s->A1 = a1p;
        s->A2 = a2p;
    }

    // Delays of the floating-format history.
    for (int i = 5; i > 0; --i)
        s->DQ[i] = s->DQ[i - 1];
    s->DQ[0] = ToFloat(dqs, dqMag);
    s->SR2 = s->SR1;
    s->SR1 = ToFloat(sr < 0 ? 1 : 0, sr < 0 ? (-sr) & 32767 : sr);
    s->PK2 = s->PK1;
    s->PK1 = pk0;

    // Tone detector.
    s->TD = (!tr && a2p < -11776) ? 1 : 0;

    // Adaptation speed control.
    const int32_t fi = t.f[code];
    s->DMS += ((fi << 9) - s->DMS) >> 5;
    s->DML += ((fi << 11) - s->DML) >> 7;
    if (tr) {
        s->AP = 256;
    } else {
        int32_t dif = (s->DMS << 2) - s->DML;
        if (dif < 0)
            dif = -dif;
        const int32_t ax = (s->Y >= 1536 && dif < (s->DML >> 3) && s->TD == 0) ? 0 : 1;
        s->AP += ((ax << 9) - s->AP) >> 4;
    }

    // Quantiser scale factors.
    int32_t yu = s->Y + (((t.w[code] << 5) - s->Y) >> 5);
    yu = yu < 544 ? 544 : (yu > 5120 ? 5120 : yu);
    s->YU = yu;
    s->YL += yu + ((-s->YL) >> 6);

    // Mixed scale factor for the next code word (rounded toward zero).
    const int32_t al = s->AP >= 256 ? 64 : s->AP >> 2;
    const int32_t ylShort = s->YL >> 6;
    const int32_t dif = s->YU - ylShort;
    const int32_t prod = dif >= 0 ? (dif * al) >> 6 : -((-dif * al) >> 6);
    s->Y = ylShort + prod;

    // Signal estimate for the next code word.
    int32_t sezi = 0;
    for (int i = 0; i < 6; ++i)
        sezi += FloatMultiply(s->B[i], s->DQ[i]);
    sezi = Wrap16(sezi);
    int32_t sei = Wrap16(sezi + FloatMultiply(s->A1, s->SR1) + FloatMultiply(s->A2, s->SR2));
    s->SEZ = sezi >> 1;
    s->SE = sei >> 1;
    return sr;
}
