// Interim definitions of the settings, run state and printer services that the
// band path reads, for linking the colour tests and the benchmark; each goes
// when its owner's real definition lands.
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// Settings variables: go when shell/SettingsVariables.h lands.
int Finish = 604;
int CMYK = 354;
int ColorBlind;
int Printer = 226;
int InkLimit[2] = {0, 400};
int InkLimitBlack[2] = {0, 5000};
short InkDensity[10] = {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
int EvenBetterGamma[2];
int EvenBetterNoise[2];
int CyanUseCurve, MagentaUseCurve, YellowUseCurve, BlackUseCurve;
int Spot1UseCurve, Spot2UseCurve, Spot1UseCurve8Color, Spot2UseCurve8Color;
int BrightnessUseCurve;
short CyanCurveValue = 100, MagentaCurveValue = 100, YellowCurveValue = 100, BlackCurveValue = 100;
short Spot1CurveValue = 100, Spot2CurveValue = 100, Spot1CurveValue8Color = 100,
      Spot2CurveValue8Color = 100;
short BrightnessCurveValue = 100;

// Run state: goes when the job thread and page start land.
int gCalibrationMode;
int gDisplayMode;
int gJobAntialias;
int gJobInkGroup[4];
int gPageLightInks[4];
int gJobInkLimit = 1024;
int gLayoutPageJob;
int gOutputResolution[2] = {720, 720};

// Printer family state and services: go when output/Output.h lands. The test
// ink set is chosen through these values.
int MarloModel = 907;
int RolandType = 1224;
int RolandMode;
int gMarloDpiX = 720, gMarloDpiY = 720;
int gMarloVariableDots;
int gRolandFlags;
int gRolandDpiY = 720;
int gMimakiFlags;
int gZelkoExtraChannels;
int gInterimSpotInks;           // spot inks HasSpotInks reports (0..4)
int gInterimHexachrome;         // IsHexachromeInkSet answer
int gInterimLightSources[4] = {-1, -1, -1, -1};

int QueryInkSetGroup(int *extended, int *seven, int *eight, int *alternative, int) {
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
  *share2 = src2 && *src2 >= 0 && *src2 == *src1;
  *share3 = *src3 >= 0 && (*src3 == *src1 || *src3 == *src2);
  *share4 = *src4 >= 0 && (*src4 == *src1 || *src4 == *src2 || *src4 == *src3);
  return 1;
}
int IsRasterWidthDoubled(int) { return 0; }

// Colour stage services: go when the colour conversion and linearisation land.
int ReadLinearizationFile(int, int) { return 0; }
int ConvertCmykPlaneRowToRgb(PlaneRow *, uint8_t *, int, int, int) { return 0; }

// Messages line: goes when the messages window lands.
void ShowMessageLine(int, const char *) {}
