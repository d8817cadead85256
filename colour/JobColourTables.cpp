// Job colour tables: evaluates the operator's 21-point tone curves (or their
// power form), scales them by the channel maxima, composes the brightness
// curve, fits the light and dark ink curves to their source channel's
// compiled maximum, and resets the linearisation to the identity before the
// measurement file fills it.
#include "colour/JobColourTables.h"
#include <math.h>
#include <string.h>
#include "colour/BandExternals.h"
#include "shell/Units.h"
#include "colour/InkCorrection.h"
#include "colour/Screening.h"

ColorCurve gColorCurves[CURVE_CHANNELS];
uint8_t gCurveTables8[18][256];
uint16_t *gCurveTables16[18];
uint8_t gLinTables8[8][256];
uint16_t *gLinTables16[8];
uint16_t gCurveMax8[4];
uint16_t gCurveMax16[4];

// Storage behind the 12-bit table pointers.
static uint16_t sCurveStore16[18][4096];
static uint16_t sLinStore16[8][4096];

// Truncate and add 1 when the fraction is at least one half.
static int RoundHalfUp(double v) {
  double t = trunc(v);
  return (int)t + (v - t >= 0.5 ? 1 : 0);
}

static void PointTables() {
  for (int k = 0; k < 18; k++) gCurveTables16[k] = sCurveStore16[k];
  for (int k = 0; k < 8; k++) gLinTables16[k] = sLinStore16[k];
}

int EvaluateCurve(int x, const CurvePoint *points, int percentSteps, int nudgeInner, int twelveBit) {
  int max = twelveBit ? 4095 : 255;
  int p0 = 0, i0 = 0;
  double result = -1;
  int lastSet = -1;
  for (int i = 0; i <= 20; i++) {
    unsigned value = points[i] & 0xFFFF;
    if (value > 15000) continue;
    unsigned flags = points[i] >> 16 & 0xFF, n = points[i] >> 24;
    uint16_t pos = (uint16_t)(percentSteps ? 5 * i : DivideRounded(5 * i * max, 100));
    if (!percentSteps) {
      if (flags & CURVE_SHIFT_RIGHT) pos = (uint16_t)(pos + n);
      else if (flags & CURVE_SHIFT_LEFT) pos = (uint16_t)(pos - n);
      if (nudgeInner && pos > 0 && pos < max) pos--;
    }
    lastSet = i;
    if (pos < x) {
      p0 = pos;
      i0 = i;
      continue;
    }
    double a = points[i0] & 0xFFFF, b = value;
    if (pos == x) result = b;
    else if (flags & CURVE_HOLD_BACK) result = b;
    else if (flags & CURVE_HOLD_UP) result = a;
    else result = a + (b - a) * (x - p0) / (double)(pos - p0);
    break;
  }
  // Beyond the last set point (a last point shifted left): its value holds.
  if (result < 0) result = lastSet >= 0 ? (points[i0] & 0xFFFF) : 0;
  if (result > 10000) result = 10000;
  return RoundHalfUp(result * 10);
}

int CompileCurveValue(int x, const CurvePoint *points, int useCurve, int exponent, int channelMax,
                      int nudgeInner, int twelveBit) {
  int max = twelveBit ? 4095 : 255;
  double v = useCurve ? pow((double)x / max, exponent * 0.01) * 100000.0
                      : EvaluateCurve(x, points, 0, nudgeInner, twelveBit);
  double y = max * v;
  y = channelMax < 0 ? y * 1e-5 : y * channelMax * 1e-9;
  int r = RoundHalfUp(y);
  return r < 0 ? 0 : r > max ? max : r;
}

// Curve channels whose inner points sit one step lower (light inks 1..4).
static int IsNudgedChannel(int channel) {
  return channel == 10 || channel == 11 || channel == 14 || channel == 15;
}

static int UsesPowerForm(const JobCurveSettings &s, int channel) {
  return (channel < 8 || s.channelMax[channel] < 0) && s.useCurve[channel];
}

int BuildCurveTable(int x, int channel, int channelMax, int twelveBit) {
  JobCurveSettings s;
  ReadJobCurveSettings(&s);
  int power = (channel < 8 || channelMax < 0) && s.useCurve[channel];
  return CompileCurveValue(x, gColorCurves[channel].points, power, s.exponent[channel], channelMax,
                           IsNudgedChannel(channel), twelveBit);
}

void FitLightInkTable8(uint8_t *table, int m) {
  if (m >= 255) return;
  if (m <= 0) {
    memset(table, 0, 256);
    return;
  }
  uint8_t scaled[256];
  for (int e = 0; e < 256; e++) scaled[e] = (uint8_t)DivideRounded(table[e] * m * 10 / 255, 10);
  for (int i = 0; i < 256; i++) table[DivideRounded(i * m * 10 / 255, 10)] = scaled[i];
  for (int i = m + 1; i < 256; i++) table[i] = (uint8_t)m;
}

void FitLightInkTable16(uint16_t *table, int m) {
  if (m >= 4095) return;
  if (m <= 0) {
    memset(table, 0, 4096 * sizeof *table);
    return;
  }
  static uint16_t scaled[4096]; // job thread only
  const double r = 1.0 / 4095;
  for (int e = 0; e < 4096; e++) scaled[e] = (uint16_t)DivideRounded((int)(table[e] * m * 10.0 * r), 10);
  for (int i = 0; i < 4096; i++) table[DivideRounded((int)(i * m * 10.0 * r), 10)] = scaled[i];
  for (int i = m + 1; i < 4096; i++) table[i] = (uint16_t)m;
}

void ReadJobCurveSettings(JobCurveSettings *out) {
  // Power-form switch and exponent of curve channels 0..7 and brightness.
  static int32_t *const useCurve[9] = {&CyanUseCurve, &MagentaUseCurve, &YellowUseCurve,
                                   &BlackUseCurve, &Spot1UseCurve, &Spot2UseCurve,
                                   &Spot1UseCurve8Color, &Spot2UseCurve8Color, &BrightnessUseCurve};
  static int16_t *const exponent[9] = {&CyanCurveValue, &MagentaCurveValue, &YellowCurveValue,
                                     &BlackCurveValue, &Spot1CurveValue, &Spot2CurveValue,
                                     &Spot1CurveValue8Color, &Spot2CurveValue8Color,
                                     &BrightnessCurveValue};
  memset(out, 0, sizeof *out);
  for (int k = 0; k < CURVE_CHANNELS; k++) {
    int slot = k < 8 ? k : k == CURVE_CHANNEL_BRIGHTNESS ? 8 : -1;
    out->useCurve[k] = slot >= 0 ? *useCurve[slot] != 0 : 0;
    out->exponent[k] = slot >= 0 ? *exponent[slot] : 100;
    // A channel maximum of 0 comes only from a settings file without
    // InkDensity (the editor allows 10..125 %): it means full ink, not none.
    int density = k < 10 ? (uint16_t)InkDensity[k] : 10000;
    out->channelMax[k] = k < 18 ? (density ? density : 10000) : -1;
  }
  for (int s = 0; s < 4; s++) out->lightSource[s] = s;
  if (gJobInkGroup[0]) {
    int share[3];
    GetLightInkConversions(gJobInkGroup[0], gJobInkGroup[1], gJobInkGroup[2], gJobInkGroup[3],
                           &out->lightSource[0], &out->lightSource[1], &out->lightSource[2],
                           &out->lightSource[3], &share[0], &share[1], &share[2]);
  }
}

void CompileJobColorTables(const JobCurveSettings &s) {
  PointTables();
  memset(gCurveMax8, 0, sizeof gCurveMax8);
  memset(gCurveMax16, 0, sizeof gCurveMax16);
  for (int k = 0; k < 8; k++) {
    for (int i = 0; i < 256; i++) gLinTables8[k][i] = (uint8_t)i;
    for (int i = 0; i < 4096; i++) gLinTables16[k][i] = (uint16_t)i;
  }
  BuildInkBalanceTables(1);

  uint8_t bright8[256];
  static uint16_t bright16[4096]; // job thread only
  for (int k = 0; k < CURVE_CHANNELS; k++) {
    CurvePoint *points = gColorCurves[k].points;
    if ((points[0] & 0xFFFF) > 15000) points[0] = MakeCurvePoint(0);
    if ((points[20] & 0xFFFF) > 15000) points[20] = MakeCurvePoint(10000);
    uint8_t *t8 = k < 18 ? gCurveTables8[k] : bright8;
    uint16_t *t16 = k < 18 ? gCurveTables16[k] : bright16;
    int power = UsesPowerForm(s, k), nudge = IsNudgedChannel(k);
    for (int e = 0; e < 256; e++)
      t8[e] = (uint8_t)CompileCurveValue(e, points, power, s.exponent[k], s.channelMax[k], nudge, 0);
    for (int e = 0; e < 4096; e++)
      t16[e] = (uint16_t)CompileCurveValue(e, points, power, s.exponent[k], s.channelMax[k], nudge, 1);
  }

  // Brightness applies to the input, before the channel curve.
  for (int k = 0; k < 10; k++) {
    uint8_t old8[256];
    memcpy(old8, gCurveTables8[k], sizeof old8);
    for (int i = 0; i < 256; i++) gCurveTables8[k][i] = old8[bright8[i]];
    static uint16_t old16[4096];
    memcpy(old16, gCurveTables16[k], sizeof old16);
    for (int i = 0; i < 4096; i++) gCurveTables16[k][i] = old16[bright16[i]];
    if (k < 4) {
      for (int i = 0; i < 256; i++)
        if (gCurveTables8[k][i] > gCurveMax8[k]) gCurveMax8[k] = gCurveTables8[k][i];
      for (int i = 0; i < 4096; i++)
        if (gCurveTables16[k][i] > gCurveMax16[k]) gCurveMax16[k] = gCurveTables16[k][i];
    }
  }

  // Light and dark channels 10..17 and the light ink slot each serves.
  static const int lightSlot[8] = {0, 1, 0, 1, 2, 3, 2, 3};
  for (int k = 10; k < 18; k++) {
    int src = s.lightSource[lightSlot[k - 10]];
    if (src < 0 || src > 3) continue; // no light ink there: never used for output
    FitLightInkTable8(gCurveTables8[k], gCurveMax8[src]);
    FitLightInkTable16(gCurveTables16[k], gCurveMax16[src]);
  }
  NoteJobTablesChanged();
}

void BuildJobColorTables() {
  JobCurveSettings s;
  ReadJobCurveSettings(&s);
  CompileJobColorTables(s);
  if (!gDisplayMode) ReadLinearizationFile(0, 0);
  NoteJobTablesChanged();
  ResetScreenRowCounters();
}
