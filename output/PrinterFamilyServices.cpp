// Printer family state that the colour stage and the drivers read
// (resolutions and dot modes of the Marlo, Roland and Mimaki printers, the
// Zelko settings and the option bits recomputed at every output open).
#include "output/Output.h"

int gMarloDpiX, gMarloDpiY;
int gMarloVariableDots;
uint32_t gMarloModeFlags;
// Nothing in the model tables gives other codes: the variable-dot models'
// 1 for the small dot and 2 for the large one, so that a variable-dot row
// keeps its ink (codes of 0 would turn every dot blank).
uint32_t gMarloDotCodes = 1 | (2 << 2);
int gRolandFlags;
int gRolandDpiY;
int gMimakiFlags;
int32_t gMimakiDpiX = 360, gMimakiDpiY = 360;
// The Mimaki media values a first start has.
int32_t gMimakiDotSelection = 4904;
int32_t gMimakiHeadByte = 2;
int32_t gMimakiUnidirectional = 0;
int32_t gMimakiSecondSwitch = 0;
int32_t gQuorelDpiX = 600, gQuorelDpiY = 360;
int32_t gQuorelFlags;
int gZelkoExtraChannels = 1261;

int32_t gZelkoFlags = 0;
int32_t gZelkoSeries = ZELKO_FIRST_SERIES;
int32_t gZelkoRowCompression = 0;
int32_t gZelkoExtraChannelOption = 0;
int32_t gZelkoSeriesInkCodes[13] = {1256, 1256, 1256, 1256, 1256, 1256, 1256, 1256, 1256, 1256, 1256, 1256, 1256}; // ZELKO_INK_CODE_4
int32_t gZelkoMutohDotOption = 0;
int32_t gZelkoMutohInkOption = 1270;

enum {
  INK_TYPE_SIX = 1263,
  ZELKO_FRAMED = 0x01,
  ZELKO_5_PLANES = 0x02,
  ZELKO_6_PLANES_ALT = 0x04,
  ZELKO_7_PLANES = 0x08,
  ZELKO_6_PLANES = 0x10,
  ZELKO_8_PLANES = 0x20,
  ZELKO_KEPT = 0xC0
};

void ComputeZelkoFlags(int oddEvenMode) {
  int32_t flags = gZelkoFlags & ZELKO_KEPT;
  if ((gZelkoRowCompression || gZelkoSeries == ZELKO_MUTOH_SERIES) && gZelkoSeries != ZELKO_K750_SERIES &&
      !oddEvenMode)
    flags |= ZELKO_FRAMED;
  if (gZelkoSeries == ZELKO_STAMPJET_UV_330_SERIES && gZelkoExtraChannelOption) {
    // The ink type of the extra channels decides between five and six planes.
    flags |= gZelkoExtraChannels == INK_TYPE_SIX ? ZELKO_6_PLANES_ALT : ZELKO_5_PLANES;
  } else {
    int index = gZelkoSeries - ZELKO_FIRST_SERIES;
    int code = index >= 0 && index < 13 ? gZelkoSeriesInkCodes[index] : 1256;
    if (code == ZELKO_INK_CODE_6) flags |= ZELKO_6_PLANES;
    if (code == ZELKO_INK_CODE_8 && gZelkoSeries != ZELKO_STAMPJET_UV_330_SERIES &&
        gZelkoSeries != ZELKO_GLIDEJET_110_SERIES &&
        gZelkoSeries != ZELKO_MUTOH_SERIES)
      flags |= ZELKO_8_PLANES;
  }
  gZelkoFlags = flags;
}
