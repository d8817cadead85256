// What the band path reads of the settings store, the job run and the printer
// families. Settings come from the settings store's own header; the rest is
// declared here as its owners declare it, until their headers land. The hot
// loops never read these: each stage copies what it needs into its own plan
// or tables at job, page or row start.
#pragma once
#include <stdint.h>
#include "pipeline/JobFile.h"         // gJobRecord, JOB_LAYOUT_PAGE
#include "shell/SettingsVariables.h"  // Finish, CMYK, InkLimit, curves, ...
#include "layout/Layout.h"            // gCalibrationMode

// Dialogs: the colour adjustment record that holds InkDensity (channel
// maxima in 1/100 %).
struct ColorAdjustmentBlock {
  int16_t InkDensity[10];
};
extern ColorAdjustmentBlock gColorAdjustmentBlock;

// Run state of the job thread and the page start.
// gCalibrationMode: layout/Layout.h
extern int32_t gDisplayMode;      // the run renders for the display
extern int32_t gJobAntialias;     // the pass's copy of Antialias
extern int32_t gJobInkGroup[4];   // extended, seven-colour, eight-colour, alternative
extern int32_t gPageLightInks[4]; // light inks in use, three, one, four light inks
extern int32_t gJobInkLimit;      // the job's total ink limit in 1/256 of one channel
extern uint32_t gOutputResolution[2]; // output resolution of the run, dpi

// Printer family state and ink-set queries.
extern int gMarloDpiX, gMarloDpiY; // resolution of the Marlo model
extern int gMarloVariableDots;     // the Marlo model prints variable dot sizes
extern int gRolandFlags;           // 0x40: variable dots
extern int gRolandDpiY;
extern int gMimakiFlags;           // bit 1: variable dots
extern int gZelkoExtraChannels;    // Zelko extra-channel keyword: 1264, 1263 or other
int QueryInkSetGroup(int32_t* extended, int32_t* seven, int32_t* eight, int32_t* alternative,
                     int honourOutputMode);
int IsZelkoAltInkMode();
int HasSpotInks(int kind, int six, int seven, int eight, int alternative, int* one, int* two, int* three,
                int* four);
int IsHexachromeInkSet(int six, int seven, int eight, int alternative);
int GetLightInkConversions(int six, int seven, int eight, int alternative, int* src1, int* src2, int* src3,
                           int* src4, int* share2, int* share3, int* share4);
int IsRasterWidthDoubled(int which);

// Colour stage: the linearisation measurement file into the linearisation tables.
int ReadLinearizationFile(int a, int b);
// Messages window: one line from any thread.
void ShowMessageLine(int flags, const char* text);

// Roland print mode keywords that give variable dots on the FJ-500.
enum { ROLAND_MODE_VNORMAL = 1231, ROLAND_MODE_HIGHV = 1232, ROLAND_MODE_PHOTOV = 1233 };
