// What the spot colour list's bulk operations (SpotColorList.cpp) and the
// spot colour sheet (SpotColorSheet.cpp) share behind the dialogs' door.
#pragma once
#include <windows.h>

struct SpotImportCounts {
  int added;   // colours added to the list
  int changed; // colours whose definition the file changed
};
// Reads another program's spot-colour file into the list (the import of
// command 859 after its file dialog). overwrite: existing definitions are
// replaced without asking. page (or null) gets the names added in combo 810.
// 1 when the file was read, 0 when it was refused (after its message).
int ReadSpotImportFile(const char* path, int overwrite, HWND page, SpotImportCounts* counts);

// Refills (refill) or keeps combo 810 of the Spot Color Definitions page,
// selects name (item 0 when null or not listed) and runs the combo's
// phase-1 handler.
void RefreshSpotNameCombo(HWND page, const char* name, bool refill);

// After "Search all PostScript files for separations" was switched on: the
// PostScript items of the current layout not yet looked over are identified
// again (nothing without the layout window).
void SearchLayoutForSeparations();

// The CMYK swatch's inks of colour: its process inks plus, for each extra
// channel among the count named ones whose name is a defined spot colour,
// that colour's process inks scaled by the extra ink's amount (each at most 255).
struct SpotColor;
void FoldExtraInksIntoSwatch(const SpotColor* colour, const char (*names)[64], int count, uint8_t cmyk[4]);
