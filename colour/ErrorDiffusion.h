// Multi-level error-diffusion screening: up to 8 ink planes, 2..4 dot levels
// per pixel, a coverage gamma, dots of one ink kept apart by tracking the
// squared distance to the nearest dot, a noise matrix that perturbs the
// decision, and white 16-pixel blocks skipped. Planes run in groups of four in
// portable single-precision code; two-level screens take an SSE2 forward pass
// with the same arithmetic (the same dots) and a shorter chain per pixel. The noise matrix comes from a generator
// seeded when the page's screen is made, so the same job gives the same dots.
#pragma once
#include <stdint.h>
#include "pipeline/PlaneRow.h"

struct ErrorDiffusionParams {
  int32_t sourceWidth;           // page width in pixels
  int32_t destinationWidth;      // the same
  int32_t planes;                // 4..8
  int32_t levels;                // dot levels 2..4
  const int32_t *const *transfer; // per plane 4096 remaining-lightness values, 8.24
  double aspect;                 // 0: the default of the aspect ratio
  int32_t aspectRatio;           // horizontal / vertical resolution, at least 1
  const int32_t *strengths;      // per plane
  int32_t noise;                 // noise adjustment (higher = more noise)
  const void *planeShifts;       // none
  int32_t shadowMode;            // 0
  int32_t reserved[3];
  double gamma;                  // coverage gamma the transfer tables carry
  const void *noiseShiftOverride; // none
};

struct ErrorDiffusionScreen; // opaque: colour/ErrorDiffusion.cpp

extern ErrorDiffusionScreen *gDiffusionScreen;
extern int32_t *gDiffusionLut;          // 4096 entries, 8.24 remaining lightness
extern int gDiffusionChannelOrder[8];   // row channel of each plane
extern int gDiffusionPixelsPerByte;     // 8 for 2 levels, 4 for 3 or 4
extern int gDiffusionPixelShifts[8];
extern int8_t gDiffusionNoiseMatrix[256 * 256];

// Everything the screen of a page depends on, from the printer and settings.
struct DiffusionSetup {
  int width;       // pixels
  int planes;      // 4..8
  int levels;      // 2..4
  double gamma;    // 0 = linear
  int aspectRatio; // at least 1
  int noise;
};

// The printer family state that chooses the dot levels.
struct DiffusionPrinterState {
  int printerType;       // PRINTER_* code
  int layoutPage;        // a composed layout page: always 2 levels
  int marloVariableDots, marloModel, marloDpiX, marloDpiY;
  int rolandType, rolandMode, rolandFlags, rolandDpiY;
  int mimakiFlags;
};

void ReadDiffusionPrinterState(DiffusionPrinterState *out);
int GetDiffusionDotLevels(const DiffusionPrinterState &state);
int GetDiffusionDotLevels();
double GetDiffusionGamma(const DiffusionPrinterState &state, int gammaSwitch, int gammaTenths);
int GetDiffusionAspectRatio();
int ComputeNoiseShift(int l, int base, int shadows, int levels);
void ReadDiffusionSetup(int width, DiffusionSetup *out);

// Fills gDiffusionLut for a gamma (0 = linear).
int BuildDiffusionLut(double gamma);
// Makes gDiffusionScreen from explicit values / from the printer and settings;
// 1 when it exists. A failure is reported on the messages line.
int CreateDiffusionScreenFrom(const DiffusionSetup &setup);
int CreateDiffusionScreen(int width);

ErrorDiffusionScreen *NewErrorDiffusionScreen(const ErrorDiffusionParams *params);
void FreeErrorDiffusionScreen(ErrorDiffusionScreen *screen);
int GetScreenPlaneCount(const ErrorDiffusionScreen *screen);
int GetScreenLevels(const ErrorDiffusionScreen *screen);

// One screen row for all planes: sampleRows[p] holds 0..4095, levelRows[p]
// receives 0..levels-1; both padded to a multiple of 16 pixels.
void DiffuseRows(ErrorDiffusionScreen *screen, uint8_t *const *levelRows, const uint16_t *const *sampleRows);

// Screens one row in place: widens it to 12-bit when needed, diffuses it and
// packs each plane's levels into its channel. 0, the row unchanged, without a
// screen or when the screen has more planes than the row has channels.
int ScreenRowErrorDiffusion(PlaneRow *row);
