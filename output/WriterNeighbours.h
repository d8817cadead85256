// What the output writer reads of the job pipeline and the layout that has no
// header of its own yet: the run-state globals of the RTL copy, the
// separation files and the copies, the alternate job path, the current tile
// area, and the two pipeline services the writer calls. Declared as their
// owners declare them; each moves to its owner's header as that lands.
#pragma once
#include <windows.h>
#include <stdint.h>

// RTL copy of the run.
extern char gRtlFilePath[256];   // the RTL copy file's path
extern char gRtlFileTitle[256];  // its title
extern int32_t gRtlFileOnly;     // an "rtl" output run: the copy file is the output
extern int32_t gRtlCopyWritten;  // the writer keeps an RTL copy of this run (for later copies)

// Separation files: bit 0 write separation files, bits 2-3 force the RTL
// copy, bit 6 the files open later.
extern int32_t gSeparationOutputFlags;
extern int32_t gSeparationIndex;   // file of the next write; negative all; 8 and up none
extern HANDLE gSeparationFiles[8]; // 0 or INVALID_HANDLE_VALUE when not open

extern int32_t gQuorelFileOutput; // the Quorel printer writes files: no port, no trailer
extern uint16_t gCopiesToPrint;   // copies still to print of the current print
extern int32_t gLayoutRunState;   // 0 idle, 1 layout items being processed, 2 layout page ready
extern char gAlternateJobPath[256]; // stands for the job file while the output opens, when set
extern uint16_t gCurrentTileArea[4]; // x, y, width, height of the tile being printed (1/100 %)

// Writes to the current separation file (all open ones for a negative
// index); 0 when a write fails or is short or the indexed file is not open.
int WriteToSeparationFiles(const void* data, uint32_t length);

// Output file name templates: mode 2 a run's output, 3 a tile's output.
enum { TEMPLATE_LAYOUT = 1, TEMPLATE_OUTPUT = 2, TEMPLATE_TILE = 3, TEMPLATE_SAVE_AS = 4 };
// fullPath receives folder\name; name receives the expanded name with the
// extension; folder the template's own folder when it has one. 1 when a file
// named fullPath exists.
int ExpandFileNameTemplate(char* fullPath, char* name, char* folder, const char* extension, int mode);
