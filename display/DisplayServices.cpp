// Globals of the display services (the status bars are in
// display/StatusBars.cpp, the display, ruler and splash windows in
// display/PreviewWindows.cpp and display/PreviewRulers.cpp). The display
// slots' bitmaps are DIB sections in memory DCs of their own (see
// "the slot bitmaps").
#include "display/Display.h"
#include "shell/MainWindow.h"
#include <string.h>
#include <commctrl.h>

HWND gDisplayWindow;
HWND gRulerWindows[4];
int gLayoutHoverIndex = -1;
const char* gDisplayFitLabels[3];
unsigned char* gBitmapHeaderBuffers;

// ---- the slot bitmaps ----
// Each slot's bitmap is a DIB section selected into a memory DC of its own,
// so that the loader and the turning reach its pixels; the job display
// stretches it onto its window. gDisplayBitmapPixelLimit makes larger ones
// fail, as they hardly ever do under wine.

int CreateDisplaySlotBitmap(int slot, int width, int height, int bitCount, const uint8_t* palette) {
  if (width <= 0 || height <= 0) return 0;
  if (gDisplayBitmapPixelLimit > 0 && (int64_t)width * height > gDisplayBitmapPixelLimit) return 0;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = (WORD)bitCount;
  info.header.biCompression = BI_RGB;
  if (bitCount <= 8 && palette) memcpy(info.colours, palette, (size_t)(4 << bitCount));
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, (BITMAPINFO*)&info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return 0;
  }
  FreeDisplaySlotBitmap(slot);
  SelectObject(dc, bitmap);
  DisplaySlot& s = gDisplaySlots[slot];
  s.dc = dc;
  s.bitmap = bitmap;
  s.bits = (uint8_t*)bits;
  s.width = width;
  s.height = height;
  s.bitCount = bitCount;
  memset(bits, 255, (size_t)DisplayRowBytes(bitCount, width) * height);
  return 1;
}

void FreeDisplaySlotBitmap(int slot) {
  DisplaySlot& s = gDisplaySlots[slot];
  if (s.dc) DeleteDC(s.dc);
  if (s.bitmap) DeleteObject(s.bitmap);
  s.dc = nullptr;
  s.bitmap = nullptr;
  s.bits = nullptr;
  s.width = s.height = 0;
}
