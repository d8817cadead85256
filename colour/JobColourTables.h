// The job's colour tables: the operator's tone curves, channel maxima,
// brightness and linearisation compiled into 8-bit and 12-bit lookup tables
// once per job, read by the row corrections and the colour hooks.
#pragma once
#include <stdint.h>

// A curve point: bits 0..15 value in 1/100 % (above 15000 = unset), bits
// 16..23 flags, bits 24..31 the shift amount of the shift flags.
typedef uint32_t CurvePoint;
enum {
  CURVE_POINT_UNSET = 15001,
  CURVE_HOLD_BACK = 0x1,  // "<": hold this value back to the previous set point
  CURVE_HOLD_UP = 0x2,    // ">": hold the previous set point's value up to this point
  CURVE_SHIFT_RIGHT = 0x4, // "+n": move the point right by n table steps
  CURVE_SHIFT_LEFT = 0x8,  // "-n": move it left by n table steps
  CURVE_CHANNEL_BRIGHTNESS = 18,
  CURVE_CHANNELS = 19
};
inline CurvePoint MakeCurvePoint(unsigned value, unsigned flags = 0, unsigned shift = 0) {
  return (CurvePoint)((value & 0xFFFF) | (flags & 0xFF) << 16 | (shift & 0xFF) << 24);
}

// 21 points at 0 %, 5 %, ... 100 %.
struct ColorCurve {
  CurvePoint points[21];
};

extern ColorCurve gColorCurves[CURVE_CHANNELS];
extern uint8_t gCurveTables8[18][256];
extern uint16_t *gCurveTables16[18]; // 4096 entries each, 0..4095
extern uint8_t gLinTables8[8][256];
extern uint16_t *gLinTables16[8];
extern uint16_t gCurveMax8[4];
extern uint16_t gCurveMax16[4];

// The curve at input x (a table index 0..255 or 0..4095 with twelveBit, or a
// percentage with percentSteps) in 1/1000 % (0..100000). nudgeInner lowers the
// inner point positions by one step (the light-ink curves).
int EvaluateCurve(int x, const CurvePoint *points, int percentSteps, int nudgeInner, int twelveBit);

// One curve channel as compiled: the power form when useCurve (exponent in
// 1/100), else the points; scaled by channelMax (1/100 %) unless it is negative.
int CompileCurveValue(int x, const CurvePoint *points, int useCurve, int exponent, int channelMax,
                      int nudgeInner, int twelveBit);
// The same for curve channel `channel` of gColorCurves with its settings.
int BuildCurveTable(int x, int channel, int channelMax, int twelveBit);

// Compiles every table of the job from the settings and the ink set.
void BuildJobColorTables();

// Light and dark ink tables follow the compiled maximum m of their source
// channel: rescaled and resampled onto inputs 0..m.
void FitLightInkTable8(uint8_t *table, int m);
void FitLightInkTable16(uint16_t *table, int m);

// Everything the compilation takes from the settings and the ink set, so that
// the tables can be built from explicit values (the ink balance preview, the
// benchmark, the tests).
struct JobCurveSettings {
  int useCurve[CURVE_CHANNELS];   // power form switch per channel
  int exponent[CURVE_CHANNELS];   // power-form exponent in 1/100
  int channelMax[CURVE_CHANNELS]; // 1/100 %, negative = unscaled
  int lightSource[4];             // process channel of light ink slots 0..3, -1 none
};
void ReadJobCurveSettings(JobCurveSettings *out);
void CompileJobColorTables(const JobCurveSettings &settings);
