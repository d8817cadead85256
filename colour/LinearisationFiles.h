// Linearisation measurement files: the measured target charts of several
// instrument dialects read into the settings tables, and at job start the
// stored measurements and the operator's targets turned into the
// per-channel linearisation tables gLinTables8 and gLinTables16.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { LIN_STATUS_TEXT_SIZE = 512, LIN_MAX_POINTS = 127, LIN_TARGETS = 5 };

extern char gLinStatusText[LIN_STATUS_TEXT_SIZE]; // messages of the last call, lines ended by LF
extern int32_t gLinStatusFlags;                   // bit 0 the text holds messages for the job
// Test seam: allocates a call's work area (zeroed, process heap by default).
extern void* (*gLinWorkAllocator)(size_t bytes);

// The linearisation page (interactive 1, readFile: LinFile is to be read)
// or the job start (0, 0). 1 on success.
int ReadLinearizationFile(int interactive, int readFile);
// The largest of the values of an i32 list (count, then values); 0 for a
// count of 0 or less, never below 0.
int32_t GetLargestListValue(const int32_t* list);
// Chroma (black: 100 - L*) and the distance from the first point of each
// channel's stored L*a*b* points, into gLinChromaTables and gLinChroma2Tables.
void ComputeChromaLinearization();

// One channel's values: a count and up to 127 values (a negative value is
// a point left out).
struct LinCurve {
  int32_t count;
  double value[LIN_MAX_POINTS];
};
// Builds gLinTables8/16 of every channel with measured points and targets
// (five targets at 0, 25, 50, 75 and 100 %; unset ones negative).
void BuildLinearizationTables(const LinCurve measured[8], const LinCurve targets[8]);
// At pass start: sends the status text to the messages window when it holds
// messages, and clears the flags.
void ShowLinearizationStatus();
