// What the output writer reads of the job pipeline and the layout that has no
// header of its own yet: the separation file handles and the separation
// file writer. Declared as their
// owners declare them; each moves to its owner's header as that lands.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/Output.h"

// The RTL copy, separation, copies and alternate-path values of the run are
// declared with the output job (output/Output.h).
extern HANDLE gSeparationFiles[8]; // 0 or INVALID_HANDLE_VALUE when not open

// Writes to the current separation file (all open ones for a negative
// index); 0 when a write fails or is short or the indexed file is not open.
int WriteToSeparationFiles(const void* data, uint32_t length);

