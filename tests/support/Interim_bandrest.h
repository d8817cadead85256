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
    int slugAllocations = 0;
    int32_t markMargin[2] = {0, 0};             // what GetCutMarkMargin answers: horizontal, vertical
    int markComputations = 0;
    int32_t markedWidth = 0, markedLines = 0;   // the image size the marks were laid out for
    int stamps = 0, lastStampRow = -1;          // StampCutMarksInJobBand calls and the last row index
    int32_t lastStampWidth = 0;
    uint32_t lastStampFormat = 0;
};
extern BandrestInterim gBandrestInterim;

// Clears the records and installs the output job recorders in the band
// path's open and close hooks.
void ResetBandrestInterim();
int RecordOutputJobOpen(int lengthAdjustment, int adjust);
void RecordOutputJobClose(int status, int stop);
// The job's crop box, in 1/100 % of the image.
void SetInterimJobCrop(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
