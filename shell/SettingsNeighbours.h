// What the settings store uses of other modules, declared as their owners
// declare them: the colour records bound to keys (profile slots, colour
// curves, linearisation tables), the dialogs' colour adjustment block, the
// shell's program folder, resource instance and message box, the environment
// file selection, the job error report and the Windows printer list. This
// header goes once those modules' own headers have landed.
#pragma once
#include <windows.h>
#include <stdint.h>

// Colour: one ICC profile slot (13 of them: gProfileSlots active, gProfileSlotsEdit working).
struct ProfileSlot {
  uint32_t flags;       // change, cache and classification bits
  int32_t inUse;        // 1 = switched on
  int32_t intent;       // rendering intent 1..4
  char path[256];       // profile file name as the setting holds it
  char cachedPath[256]; // path of the deciphered profile cached in this slot
  void* buffer;         // cached deciphered profile
  uint32_t size;        // its size in bytes
};
extern ProfileSlot gProfileSlots[13];

// Colour: tone curves, 21 points each (value bits 0-15, flags 16-23, shift 24-31).
typedef uint32_t CurvePoint;
struct ColorCurve {
  CurvePoint points[21];
};
extern ColorCurve gColorCurves[19];

// Colour: linearisation settings tables (count, then values), 8 channels each.
extern int32_t* gLinDataTables[8];
extern int32_t* gLinChromaTables[8];
extern int32_t* gLinChroma2Tables[8];
extern int32_t* gLinLabTables[8];

// Dialogs: the colour adjustment record that holds InkDensity; zeroed at every settings read.
struct ColorAdjustmentBlock {
  int16_t InkDensity[10]; // channel maxima in 1/100 %
};
extern ColorAdjustmentBlock gColorAdjustmentBlock;

// Shell.
extern char gProgramDir[256];
extern HINSTANCE gResourceInstance;
int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId,
                   const char* extraText, UINT type);

// Environment files.
extern int32_t gEnvironmentFileMode;
extern char gEnvironmentFile[256];

// Pipeline: reports a job error once per job.
int ReportJobError(uint16_t textId, uint16_t captionId, int force, int quiet);

// Output: local Windows printers (atoms in the low 16 bits) and their count.
extern uint32_t gWindowsPrinterAtoms[10];
extern uint16_t gWindowsPrinterCount;
void ListWindowsPrinters();

// Units: lengths as text and back.
enum {
  LENGTH_POINTS = 0x2, LENGTH_PICAS = 0x4, LENGTH_INCHES = 0x8, LENGTH_MILLIMETRES = 0x10,
  LENGTH_FEET = 0x100, LENGTH_CENTIMETRES = 0x200, LENGTH_METRES = 0x400,
  LENGTH_APPEND = 0x10000, LENGTH_SPACE_AFTER = 0x40000,
};
void FormatLength(int32_t value, uint16_t divisor, char* text, uint32_t flags);
int ParseLength(char* text, int32_t* value, int16_t divisor, uint32_t defaultUnit,
                bool allowCountMarker, bool keepDivisor);
