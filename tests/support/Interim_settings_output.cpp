// Interim Windows printer list (always empty), for linking the settings tests; goes when the output module's lands.
#include "shell/SettingsNeighbours.h"

uint32_t gWindowsPrinterAtoms[10];
uint16_t gWindowsPrinterCount;

void ListWindowsPrinters() {}
