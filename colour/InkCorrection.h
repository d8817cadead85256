// Per-pixel ink corrections of the band rows: total ink limit with an optional
// black floor, linearisation, CMYK black generation with under-colour removal
// and ink balance, the compiled tone curves, and the split of process inks into
// light and dark inks. The 8-bit road serves screened rows; the 16-bit road
// (12-bit samples) feeds the error diffusion.
#pragma once
#include <stdint.h>
#include "pipeline/PlaneRow.h"

// One black generation and ink balance set: 0 for RGB input, 1 for CMYK input.
struct InkBalanceSet {
  int32_t EnableBlack;
  int16_t Threshhold;     // start of black generation, %
  int16_t thresholdLevel; // the same on 0..255
  uint16_t BlackMax;      // black at full grey, %
  uint16_t CurveValue;    // exponent of the black curve, 1/100
  int32_t EnableUCR;
  int32_t UCRMax;         // removal in % of the generated black (low 16 bits)
  int32_t EnableBalance;
  uint16_t GreyBalance[3];  // C, M, Y share kept in grey, 1/100 %
  uint16_t RedBalance[2];   // M, Y share kept in red overlaps
  uint16_t GreenBalance[2]; // C, Y share kept in green overlaps
  uint16_t BlueBalance[2];  // C, M share kept in blue overlaps
};

// Ink balance tables of one set: entry v = amount removed from value v.
struct InkBalanceTables {
  uint8_t red[2][256], green[2][256], blue[2][256], grey[3][256];
  int32_t active[4]; // red, green, blue, grey
};

extern InkBalanceSet gInkBalanceSets[2];
extern uint8_t gBlackGenerationTables[4][256]; // set 0 BG, set 0 UCR, set 1 BG, set 1 UCR
extern InkBalanceTables gInkBalanceTables[2];

void BuildBlackGenerationTables();
void BuildInkBalanceTables(int set);
void ApplyInkBalance(int *c, int *m, int *y);
void ApplyInkBalanceRow(PlaneRow *row, int set);
void ApplyCmykBlackAndBalance(int *c, int *m, int *y, int *k);
void ApplyCmykBlackAndBalanceRow(PlaneRow *row);

// The tables of one set built from that set itself rather than the active
// sets, so that a test colour converts without touching the tables a job uses.
struct InkSetTables {
  uint8_t blackGeneration[256];
  uint8_t ucr[256];
  InkBalanceTables balance;
};
void BuildInkSetTables(const InkBalanceSet &set, InkSetTables *tables);
// One pixel converted as print data is, with the set's black generation and
// UCR and without its ink balance: RGB input (fromCmyk 0: a, b, c are R, G, B)
// or CMYK input without black (1: C, M, Y). inks receives C, M, Y, K.
void ConvertPixelWithInkSet(const InkBalanceSet &set, const InkSetTables &tables, int fromCmyk, int a, int b, int c,
                            int *inks);
// The set's ink balance on one pixel's C, M, Y (when the set enables it).
void BalancePixelWithInkSet(const InkBalanceSet &set, const InkSetTables &tables, int *c, int *m, int *y);

// The job's limit in 1/256 of one channel from a percentage clamped to 50..400.
int DeriveInkLimitLevel(int percent);

// Total ink limit: scales C, M, Y, K and the present extra channels down to
// `limit` when their sum exceeds it, keeping black at least at the black floor
// (`InkLimitBlack`) when that is on. The floor is never above the limit.
void ApplyTotalInkLimit(int limit, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k, uint8_t *e5,
                        uint8_t *e6, uint8_t *e7, uint8_t *e8);
void ApplyTotalInkLimit16(int limit, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k,
                          uint16_t *e5, uint16_t *e6, uint16_t *e7, uint16_t *e8);
// The same on an array of n values (C, M, Y, K, extras), black floor explicit
// (1/100 % of K, 0 = off).
void LimitTotalInk(int limit, int floorPercent, int *values, int n);

// What one row's correction depends on besides its pixels.
struct InkRowOptions {
  int channels;       // channels of the row (4..8)
  int keepBlack;      // K passes unchanged (8-bit road)
  int invert;         // samples are additive
  int lightOnly;      // only the light/dark split
  int calibration;    // calibration print: no limit, linearisation, black generation
  int limitOn, limit; // total ink limit (1/256 units of one channel)
  int blackFloor;     // 1/100 % of K, 0 = off
  int sevenOrEight;   // seven- or eight-colour row (spot curves 6, 7)
  int eightWithFourLights;
  int spotInks;       // extra channels that carry spot inks (0..4)
  int lightInks;      // light inks in use (0..4)
  int lightSource[4]; // process channel of light ink 1..4
  int lightShared[4]; // light ink n shares its source with an earlier one
};

// A row correction compiled from the options and the job tables.
struct InkRowPlan {
  int channels, twelveBit, max;
  int invertCmy, invertK;
  int limitOn, limit, blackFloor, limitCount; // limitCount: C..K plus spot extras
  int blackStep;                             // CMYK black generation / balance between lin and curve
  int lightOnly;
  int lutUsed[8];
  // 8-bit: linearisation and curve per channel (composed unless blackStep).
  uint8_t lin8[8][256], curve8[8][256];
  // 12-bit: composed linearisation and curve per channel.
  uint16_t lut16[8][4096];
  int lights;
  int lightDest[4], lightSrc[4], lightCurve[4];
  int darks;
  int darkSrc[4], darkCurve[4];
};

void ReadInkRowOptions(int channels, int keepBlack, int invert, int lightOnly, InkRowOptions *out);
void BuildInkRowPlan(const InkRowOptions &options, int twelveBit, InkRowPlan *plan);
// In place over an 8-bit row (any step) or a 16-bit planar row.
void CorrectInkRowWithPlan(PlaneRow *row, const InkRowPlan &plan);
// The 12-bit road of one row: widens an 8-bit row into the wide row buffer
// (inverted with `invert`) and corrects it with a 12-bit plan; CMYK rows do
// both in one pass. 0 when the wide row buffer is missing or too small.
int CorrectInkRow16WithPlan(PlaneRow *row, int channels, int invert, const InkRowPlan &plan);

// Every writer of the job tables (curves, linearisation, black generation, ink
// balance) calls this so that the cached row plan is compiled again.
void NoteJobTablesChanged();

void CorrectInkRow(PlaneRow *row, int channels, int keepBlack, int invert, int lightOnly);
// Widens the row to 12-bit samples in the wide row buffer first; 0 when it
// cannot (no wide row buffer).
int CorrectInkRow16(PlaneRow *row, int channels, int invert, int lightOnly);
