// Interim definitions of the run state and printer services that the band
// path reads, for linking the tests and the benchmark; each goes when its
// owner's real definition lands. The ink-set answers are steered by the
// gInterim* values below.
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// Run state: goes when the job thread and page start define it.
int32_t gJobInkGroup[4];
int32_t gPageLightInks[4];
int32_t gJobInkLimit = 1024;

// Printer family state and services: go when output/Output.h defines them.
int16_t RolandMode;
int gMarloDpiX = 720, gMarloDpiY = 720;
int gMarloVariableDots;
int gRolandFlags;
int gRolandDpiY = 720;
int gMimakiFlags;
int gZelkoExtraChannels;
int gInterimSpotInks;   // spot inks HasSpotInks reports (0..4)
int gInterimHexachrome; // IsHexachromeInkSet answer
int gInterimLightSources[4] = {-1, -1, -1, -1};

int QueryInkSetGroup(int32_t *extended, int32_t *seven, int32_t *eight, int32_t *alternative, int) {
  *extended = gJobInkGroup[0];
  *seven = gJobInkGroup[1];
  *eight = gJobInkGroup[2];
  *alternative = gJobInkGroup[3];
  return *extended;
}
int IsZelkoAltInkMode() { return 0; }
int HasSpotInks(int, int, int, int, int, int *one, int *two, int *three, int *four) {
  if (one) *one = gInterimSpotInks == 1;
  if (two) *two = gInterimSpotInks == 2;
  if (three) *three = gInterimSpotInks == 3;
  if (four) *four = gInterimSpotInks == 4;
  return gInterimSpotInks > 0;
}
int IsHexachromeInkSet(int, int, int, int) { return gInterimHexachrome; }
int GetLightInkConversions(int, int, int, int, int *src1, int *src2, int *src3, int *src4,
                           int *share2, int *share3, int *share4) {
  int *src[4] = {src1, src2, src3, src4};
  for (int i = 0; i < 4; i++) *src[i] = gInterimLightSources[i];
  *share2 = *src2 >= 0 && *src2 == *src1;
  *share3 = *src3 >= 0 && (*src3 == *src1 || *src3 == *src2);
  *share4 = *src4 >= 0 && (*src4 == *src1 || *src4 == *src2 || *src4 == *src3);
  return 1;
}
int IsRasterWidthDoubled(int) { return 0; }

// Colour stage services: go when the linearisation reader and the CMYK-to-RGB
// row conversion land.
int ReadLinearizationFile(int, int) { return 0; }
int ConvertCmykPlaneRowToRgb(PlaneRow *, uint8_t *, int, int, int) { return 0; }
