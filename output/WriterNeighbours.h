// What the output writer reads of the job pipeline and the layout that has no
// header of its own yet: the separation file handles, the current tile area,
// and the two pipeline services the writer calls. Declared as their
// owners declare them; each moves to its owner's header as that lands.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/Output.h"

// The RTL copy, separation, copies and alternate-path values of the run are
// declared with the output job (output/Output.h).
extern HANDLE gSeparationFiles[8]; // 0 or INVALID_HANDLE_VALUE when not open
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
