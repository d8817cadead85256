// What the settings store uses of modules whose headers have not landed yet,
// declared as their owners declare them: the dialogs' colour adjustment block,
// the environment file selection and the Windows printer list rebuild. The
// profile slots, colour curves, units, main window, Windows printer atoms and
// job error report come from their own headers. Each block goes once its owner's header has landed.
#pragma once
#include <windows.h>
#include <stdint.h>

// Dialogs: the colour adjustment record, zeroed at every settings read.
struct ColorAdjustmentBlock {
    int16_t InkDensity[10];  // channel maxima in 1/100 %
};
extern ColorAdjustmentBlock gColorAdjustmentBlock;

// Environment files: set around a read or write of an environment file.
extern int32_t gEnvironmentFileMode;
extern char gEnvironmentFile[256];

// Output: rebuilds gWindowsPrinterAtoms from the local Windows printers.
void ListWindowsPrinters();
