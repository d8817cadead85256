// Services of the option dialogs that the shell calls: the settings copy
// routines run at start-up and the working copies they keep.
#pragma once
#include <windows.h>
#include <stdint.h>

// The colour adjustment record of the active settings that holds InkDensity;
// the settings reader clears it at every read.
struct ColorAdjustmentBlock {
  int16_t InkDensity[10]; // channel maxima in 1/100 %
};
extern ColorAdjustmentBlock gColorAdjustmentBlock;

extern HWND gScaleRotDialog;           // the modeless SCALEROT dialog, or null
extern int gLayoutResolutionWork[2];   // working copy of LayoutResolution

void ExchangeMarloSettings(int load);
void ExchangeRolandSettings(int load);
void ExchangeQuorelSettings(int load);
void ExchangeOutOptsSettings(int load);
