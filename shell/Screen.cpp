// Screen device context, screen resolution and the shared display palette.
#include "shell/Screen.h"
#include "shell/MainWindow.h"
#include "shell/PendingServices.h"
#include "resources/plovadlg.h"
#include <cstdlib>

// Reads what the screen can do, works out its resolution, fills the shared display palette and
// loads pictures recoloured to a system colour. ReadDisplayPaletteCaps must run before each
// BuildDisplayPalette, which uses its results and lowers gPaletteSize. The entry table
// gPaletteEntries has to exist by then, or no palette is built. AddPaletteColor later hands out
// indexes from the same table and count.
int gPaletteDevice;
int gPaletteSize;
int gPaletteReserved;
LOGPALETTE* gPaletteEntries;
HPALETTE gDisplayPalette;
int gPaletteUsed;
int gPaletteBaseCount;
int gScreenDpiX, gScreenDpiY;
int gScreenDpiStep;
int gScreenPointsPerInch;

// Gets a device context if none is passed in, and the caller must release one obtained this way.
// Null is returned after the user has been told.
HDC AcquireWindowDC(HWND window, HDC dc, int resetOrigin) {
  if (!dc) {
    dc = GetDC(window);
    if (!dc) {
      ShowMessageBox(gResourceInstance, window, IDS_DC_NOT_AVAILABLE, IDS_CAPTION_ERROR, nullptr, MB_OK);
      return nullptr;
    }
  }
  if (resetOrigin) SetViewportOrgEx(dc, 0, 0, nullptr);
  return dc;
}

void ReadDisplayPaletteCaps(HWND window) {
  HDC dc = AcquireWindowDC(window, nullptr, 0);
  if (!dc) return;
  gPaletteDevice = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  gPaletteSize = gPaletteDevice ? GetDeviceCaps(dc, SIZEPALETTE) : 0;
  gPaletteReserved = gPaletteDevice ? GetDeviceCaps(dc, NUMRESERVED) : 0;
  ReleaseDC(window, dc);
}

// Rounds to the nearest multiple of 24: 107 has remainder 11 and gives 96, 110 has remainder 14
// and gives 120.
static int RoundToDpiStep(int dpi) { return (dpi / 24 + (dpi % 24 >= 12 ? 1 : 0)) * 24; }

// Multiplying by 254 gives tenths of a dpi, so the last division can round: 1920 pixels on 508 mm
// give 960, then 96.
void ComputeScreenResolution(int pixelsX, int millimetresX, int pixelsY, int millimetresY) {
  // A screen that reports no physical size counts as 96 dpi.
  gScreenDpiX = millimetresX > 0 ? DivideRounded(pixelsX * 254 / millimetresX, 10) : 96;
  gScreenDpiY = millimetresY > 0 ? DivideRounded(pixelsY * 254 / millimetresY, 10) : 96;
  gScreenDpiStep = RoundToDpiStep(gScreenDpiX);
  gScreenPointsPerInch = 72;
}

void MeasureScreenResolution(HWND window) {
  HDC dc = AcquireWindowDC(window, nullptr, 0);
  // Without a device context the sizes stay 0, which leads to the 96 dpi default.
  int millimetresX = dc ? GetDeviceCaps(dc, HORZSIZE) : 0;
  int millimetresY = dc ? GetDeviceCaps(dc, VERTSIZE) : 0;
  if (dc) ReleaseDC(window, dc);
  ComputeScreenResolution(GetSystemMetrics(SM_CXSCREEN), millimetresX, GetSystemMetrics(SM_CYSCREEN),
                          millimetresY);
}

// Neighbouring levels differ by at least 25, more than the tolerance of 14 in IsNear, so no two of
// the 216 cube colours merge.
static const int kCubeLevels[6] = {255, 230, 192, 128, 64, 0};

void BuildDisplayPalette(HWND window) {
  if (!gPaletteEntries) return;
  gPaletteEntries->palVersion = 0x0300;
  gPaletteEntries->palNumEntries = 256;
  int firstFree = 0;
  if (gPaletteDevice && gPaletteReserved) {
    HDC dc = AcquireWindowDC(window, nullptr, 0);
    if (dc) {
      // Copies the system's colours so that the reserved entries at both ends hold true values
      // when AddPaletteColor searches them.
      GetSystemPaletteEntries(dc, 0, gPaletteSize, gPaletteEntries->palPalEntry);
      ReleaseDC(window, dc);
    }
    firstFree = 10;
    // Keeps the last ten entries free as well: a size of 256 becomes 246, leaving indexes 10 to
    // 245.
    gPaletteSize -= 10;
  }
  gPaletteUsed = firstFree;
  // AnimatePalette changes just those entries that carry this flag, so it must be set before the
  // palette is created.
  for (int i = firstFree; i < gPaletteSize && i < 256; ++i) gPaletteEntries->palPalEntry[i].peFlags = PC_RESERVED;
  gDisplayPalette = CreatePalette(gPaletteEntries);
  for (int i = 0; i < 8; ++i)
    AddPaletteColor(i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0, 1);
  for (int red : kCubeLevels)
    for (int green : kCubeLevels)
      for (int blue : kCubeLevels) AddPaletteColor(red, green, blue, 1);
  gPaletteBaseCount = gPaletteUsed;
}

static bool IsNear(const PALETTEENTRY& entry, int red, int green, int blue) {
  return abs(entry.peRed - red) <= 14 && abs(entry.peGreen - green) <= 14 && abs(entry.peBlue - blue) <= 14;
}

// Returns the index of a near enough existing colour, otherwise takes the next free entry. The
// result is -1 without a palette or when it is full, and callers may share an index.
int AddPaletteColor(int red, int green, int blue, int fixed) {
  if (!gDisplayPalette || !gPaletteEntries) return -1;
  PALETTEENTRY* entries = gPaletteEntries->palPalEntry;
  for (int i = 0; i < gPaletteUsed; ++i)
    if (IsNear(entries[i], red, green, blue)) return i;
  if (gPaletteReserved)
    for (int i = 246; i < 256; ++i)
      if (IsNear(entries[i], red, green, blue)) return i;
  if (gPaletteUsed >= gPaletteSize || gPaletteUsed >= 256) return -1;
  int index = gPaletteUsed++;
  entries[index].peRed = (BYTE)red;
  entries[index].peGreen = (BYTE)green;
  entries[index].peBlue = (BYTE)blue;
  entries[index].peFlags = fixed ? 0 : PC_RESERVED;
  AnimatePalette(gDisplayPalette, index, 1, &entries[index]);
  return index;
}

HBITMAP LoadToolPicture(int id, int colourIndex) {
  // A null instance would name the system's own pictures.
  HINSTANCE module = gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
  HBITMAP bitmap = (HBITMAP)LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  DIBSECTION dib;
  // Pictures below 24 bits per pixel have no direct colour bytes to replace and are returned as
  // loaded; a failed load returns null. The caller owns the bitmap.
  if (!bitmap || GetObjectA(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel < 24)
    return bitmap;
  // Pending GDI work must finish before the bitmap's memory is accessed directly.
  GdiFlush();
  int bytes = dib.dsBm.bmBitsPixel / 8, stride = dib.dsBm.bmWidthBytes, height = dib.dsBm.bmHeight;
  BYTE* bits = (BYTE*)dib.dsBm.bmBits;
  const BYTE* topLeft = bits + (size_t)(height - 1) * stride; // bottom-up rows
  // Copied rather than pointed to, because the loop overwrites the top left pixel too and would
  // lose the colour to compare with.
  BYTE key[3] = {topLeft[0], topLeft[1], topLeft[2]};
  COLORREF colour = GetSysColor(colourIndex);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < dib.dsBm.bmWidth; ++x) {
      // Bytes are stored blue, green, red; at 32 bits the fourth byte is left unchanged.
      BYTE* p = bits + (size_t)y * stride + (size_t)x * bytes;
      if (p[0] == key[0] && p[1] == key[1] && p[2] == key[2])
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
    }
  return bitmap;
}
