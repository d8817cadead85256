// Screen services for every window that draws: a device context with a fixed
// origin, the screen's real resolution, and on 256-colour palette displays a
// shared logical palette (system colours, eight primaries, a 6 x 6 x 6 cube)
// to which the preview adds colours on demand.
#pragma once
#include <windows.h>

enum { kPaletteBufferBytes = 1032 }; // LOGPALETTE header and 256 entries

extern int gPaletteDevice;      // the screen is a palette device
extern int gPaletteSize;        // SIZEPALETTE; after BuildDisplayPalette the end of the free entries
extern int gPaletteReserved;    // NUMRESERVED
extern LOGPALETTE* gPaletteEntries; // 256 entries, allocated with the work buffers
extern HPALETTE gDisplayPalette;
extern int gPaletteUsed;        // entries in use
extern int gPaletteBaseCount;   // entries in use right after BuildDisplayPalette
extern int gScreenDpiX, gScreenDpiY; // screen pixels per inch
extern int gScreenDpiStep;      // gScreenDpiX rounded to a multiple of 24 (halves up)
extern int gScreenPointsPerInch; // 72

// The given dc, or GetDC(window) (message 203 and null when there is none);
// with resetOrigin the viewport origin is set to 0, 0. A dc obtained here is
// released by the caller.
HDC AcquireWindowDC(HWND window, HDC dc, int resetOrigin);
void ReadDisplayPaletteCaps(HWND window);
void MeasureScreenResolution(HWND window);
// Resolution of a screen of the given size in pixels and millimetres.
void ComputeScreenResolution(int pixelsX, int millimetresX, int pixelsY, int millimetresY);
void BuildDisplayPalette(HWND window);
// Index of a palette entry within 14 of the colour in every channel, a new
// entry, or -1 without a palette or when it is full.
int AddPaletteColor(int red, int green, int blue, int fixed);

// A tool-bar picture (bitmap resource id of the program) with the pixels of
// its top-left colour made the system colour colourIndex (COLOR_MENU,
// COLOR_BTNFACE): its background takes the bar's. Null when it cannot be
// loaded.
HBITMAP LoadToolPicture(int id, int colourIndex);
