// What the band path reads of the settings store, the job run and the printer
// families. Settings and the printer family services come from their
// owners' headers; the rest is declared here as its owners declare it, until
// their headers land. The hot
// loops never read these: each stage copies what it needs into its own plan
// or tables at job, page or row start.
#pragma once
#include <stdint.h>
#include "pipeline/JobFile.h"         // gJobRecord, JOB_LAYOUT_PAGE
#include "output/Output.h"            // printer family state and ink-set queries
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

#include "colour/LinearisationFiles.h"
// Messages window: one line from any thread.
void ShowMessageLine(int flags, const char* text);

// FJ-500 print modes (`RolandMode` index) with variable dot sizes: 540 x 540
// ("vnormal"), 720 x 720 ("highv") and 720 x 1440 ("photov").
enum { ROLAND_MODE_VNORMAL = 3, ROLAND_MODE_HIGHV = 4, ROLAND_MODE_PHOTOV = 5 };
