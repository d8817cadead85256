// Controls and records of the band path's interim stand-ins
// (tests/support/Interim_bandrest.cpp); goes with that file.
#pragma once
#include <windows.h>
#include <stdint.h>

struct BandrestInterim {
    int opens = 0, closes = 0, lastCloseStatus = -1;
    int openResult = 1;                          // what OpenOutputJob answers
    int progressCalls = 0;
    uint32_t progressDone = 0, progressTotal = 0; // the last progress request
};
extern BandrestInterim gBandrestInterim;

// Clears the records and installs the output job recorders in the band
// path's open and close hooks.
void ResetBandrestInterim();
// A window that records in gBandrestInterim the progress steps sent to it as
// the main window.
HWND ProgressRecorderWindow();
int RecordOutputJobOpen(int lengthAdjustment, int adjust);
void RecordOutputJobClose(int status, int stop);
// Sets the job's crop box, in 1/100 % of the image.
void SetInterimJobCrop(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
