// DCT stage of the JPEG encoder: the accurate integer forward DCT (Loeffler-
// Ligtenberg-Moschytz, 13-bit constants), rows then columns, in place. The
// outputs are 8 times the T.81 coefficients of the (unshifted) samples.
#pragma once

#include <cstdint>

void JpegFdctScalar(int16_t block[64]);
