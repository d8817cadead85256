// The display cache files: the header writer, the row writer of display-mode
// bands, the lookup of a valid file for a page and rotation, the loader with
// its power-of-two reduction, the turning of a preview bitmap and the display
// raster size. The file's headers live in the slot's header buffer as the
// bytes the file holds; every field is read and written at its offset, so the
// file is the same on any build.
#include "display/Display.h"
#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "layout/LayoutModel.h"
#include "layout/RenderedPages.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

DisplaySlot gDisplaySlots[2] = {{nullptr, false, INVALID_HANDLE_VALUE}, {nullptr, false, INVALID_HANDLE_VALUE}};
int32_t gDisplayRowIndex;
int32_t gDisplayBitCount;
char gDisplayFilePath[256];
int32_t gPaletteDisplay;
uint8_t gPaletteIndexMap[256];
DisplayCacheRecord gDisplayRecord;
DisplayCacheRecord gSubstituteDisplayRecord;

static_assert(sizeof(DisplayCacheRecord) <= DISPLAY_RECORD_BYTES, "a layout item holds a display record");

// Rows of the page while no cache file could be written: the band thread
// keeps them here and the user-interface thread puts them into the bitmap.
static std::vector<uint8_t> gHeldDisplayRows;
// The rows of a page come top row first, but a bottom-up bitmap stores the
// bottom row first: each row goes to its line from the bottom. A cached
// bitmap shown as a job again hands in its rows as stored, bottom row first.
static bool gRowsBottomFirst;
// The job file the display pass renders: each page of a multipage job gets
// a cache file of its own, named from it.
static char gDisplaySource[256];

static int DisplayRowLine(int32_t row, int height) { return gRowsBottomFirst ? row : height - 1 - row; }

// A raster job's rows reach the display upright whatever the job's rotation
// (only the interpreter turns pages): such a page is held upright, top row
// first, and handed on turned once its last row is in.
struct UprightPage {
  int turns = 0; // quarter turns still to make, 0 when the rows come turned
  int width = 0, height = 0, bits = 0;
  uint32_t rowBytes = 0;
  int32_t rows = 0;
  std::vector<uint8_t> pixels;
};
static UprightPage gUprightPage;

// ---- header fields ----

static void PutField(uint8_t* at, uint32_t value, int size) {
  for (int i = 0; i < size; i++) at[i] = (uint8_t)(value >> (8 * i));
}

static uint32_t GetField(const uint8_t* at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; i--) value = value << 8 | at[i];
  return value;
}

// Bitmap file header and info header offsets.
enum {
  BF_TYPE = 0, BF_SIZE = 2, BF_OFF_BITS = 10,
  BI_SIZE = 14, BI_WIDTH = 18, BI_HEIGHT = 22, BI_PLANES = 26, BI_BIT_COUNT = 28, BI_COMPRESSION = 30,
  BI_SIZE_IMAGE = 34, BI_X_PELS = 38, BI_Y_PELS = 42, BI_CLR_USED = 46, BI_CLR_IMPORTANT = 50,
};

uint32_t DisplayHeaderField(int slot, int offset, int size) {
  return GetField(gDisplaySlots[slot].header + offset, size);
}

static void SetHeaderField(int slot, int offset, uint32_t value, int size) {
  PutField(gDisplaySlots[slot].header + offset, value, size);
}

uint32_t DisplayRowBytes(int bitCount, int width) {
  return (uint32_t)(((int64_t)bitCount * width + 31) / 32 * 4);
}

static int PaletteBytes(int bitCount) { return bitCount <= 8 ? DISPLAY_PALETTE_FULL : DISPLAY_PALETTE_SMALL; }

// value / 10, halves away from zero.
static int32_t TenthsToWhole(int64_t tenths) {
  return (int32_t)(tenths >= 0 ? (tenths + 5) / 10 : (tenths - 5) / 10);
}

int32_t DisplayPixelsPerMetre(int32_t dpi) { return TenthsToWhole((int64_t)dpi * 100000 / 254); }

// Quarter turns 0..3 of a rotation given in quarter turns or degrees.
static int QuarterTurns(int32_t rotation, bool) { return (NormalizeQuarterTurns(rotation, true) % 4 + 4) % 4; }

static void PutStamp(uint8_t* at, const DisplayFileStamp& s) {
  const uint32_t fields[7] = {s.valid, s.creationLow, s.creationHigh, s.sizeHigh, s.sizeLow, s.rotation, s.page};
  for (int i = 0; i < 7; i++) PutField(at + 4 * i, fields[i], 4);
}

static DisplayFileStamp GetStamp(const uint8_t* at) {
  DisplayFileStamp s;
  uint32_t* fields[7] = {&s.valid, &s.creationLow, &s.creationHigh, &s.sizeHigh, &s.sizeLow, &s.rotation, &s.page};
  for (int i = 0; i < 7; i++) *fields[i] = GetField(at + 4 * i, 4);
  return s;
}

static uint8_t* SlotHeader(int slot) {
  DisplaySlot& s = gDisplaySlots[slot];
  if (!s.header && gBitmapHeaderBuffers) s.header = gBitmapHeaderBuffers + slot * DISPLAY_HEADER_BUFFER;
  return s.header;
}

static uint32_t SlotTrailerOffset(int slot) {
  return DISPLAY_PALETTE_OFFSET + PaletteBytes((int)DisplayHeaderField(slot, BI_BIT_COUNT, 2));
}

// ---- messages ----

static void ReportDisplayError(UINT textId, UINT captionId) {
  ShowMessageBox(gResourceInstance, gMainWindow, textId, captionId, nullptr, MB_OK | MB_ICONEXCLAMATION);
  char text[256];
  if (LoadStringA(gResourceInstance, textId, text, sizeof text) > 0) ShowMessageLine(0, text);
}

// ---- files ----

static bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

static bool ReadAll(HANDLE file, void* bytes, DWORD count) {
  DWORD read = 0;
  return ReadFile(file, bytes, count, &read, nullptr) && read == count;
}

static void CloseSlotFile(int slot) {
  DisplaySlot& s = gDisplaySlots[slot];
  if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
}

// A cache file that could not be written completely is not left behind.
static void DropDisplayFile(void) {
  CloseSlotFile(0);
  if (gOutputFilePath[0]) DeleteFileA(gOutputFilePath);
}

void MakeDisplayFileName(char* path, const char* source, int page, int rotation) {
  char name[MAX_PATH];
  lstrcpynA(name, GetFileNamePart(source), sizeof name);
  char* dot = strrchr(name, '.');
  if (dot) *dot = 0;
  char suffix[32] = "";
  int used = 0;
  if (page > 0) used = wsprintfA(suffix, "(%d)", page);
  if (rotation) wsprintfA(suffix + used, "r%d", rotation);
  wsprintfA(path, "%s%s%s.bmp", gBitmapsFolder, name, suffix);
}

// ---- the header ----

static int CurrentStampPage(void) {
  return gJobPageInfo.pageCount >= 2 ? (int)gJobPageInfo.currentPage + 1 : 0;
}

// Whether the row loop hands a palette image's rows in as RGB, three bytes
// a pixel (it expands the indexes of every raster row of a palette job).
static bool PaletteRowsExpanded(void) {
  return (gJobRecord.kind & JOB_PALETTE) && !(gJobRecord.kind & JOB_PAGE_DESCRIPTION) && gJobHeader.palette;
}

int WriteDisplayFileHeader(void) {
  uint8_t* h = SlotHeader(0);
  if (!h) return 0;
  DisplaySlot& slot = gDisplaySlots[0];
  memset(h, 0, DISPLAY_HEADER_BUFFER);
  int width = (int)gJobRecord.outputWidth, height = (int)gJobRecord.outputLines;
  // Deep samples reach the display narrowed to bytes (the row loop reduces
  // 9..16-bit rows first): such a plane counts 8 bits. A palette image's
  // rows come expanded to RGB.
  int bits = 0;
  for (int i = 0; i < 4; i++) {
    int depth = gJobHeader.bitsPerPlane[i];
    bits += depth > 8 && (gJobHeader.flags2 & JOBHDR_DEEP) ? 8 : depth > 0 ? depth : 0;
  }
  if (PaletteRowsExpanded()) bits = 24;
  gDisplayBitCount = bits;
  int32_t xDpi = gJobRecord.xDpi, yDpi = gJobRecord.yDpi;
  UprightPage& upright = gUprightPage;
  upright = UprightPage{};
  if (gDisplayMode && !(gJobRecord.kind & JOB_PAGE_DESCRIPTION) && width > 0 && height > 0) {
    upright.turns = QuarterTurns(gJobRotation, true);
    upright.width = width, upright.height = height, upright.bits = bits > 24 ? 24 : bits;
    upright.rowBytes = DisplayRowBytes(upright.bits, width);
    if (upright.turns & 1) {
      int t = width;
      width = height, height = t;
      int32_t d = xDpi;
      xDpi = yDpi, yDpi = d;
    }
  }
  // Info header.
  SetHeaderField(0, BI_SIZE, 40, 4);
  SetHeaderField(0, BI_WIDTH, (uint32_t)width, 4);
  SetHeaderField(0, BI_HEIGHT, (uint32_t)height, 4);
  SetHeaderField(0, BI_PLANES, 1, 2);
  SetHeaderField(0, BI_X_PELS, (uint32_t)DisplayPixelsPerMetre(xDpi), 4);
  SetHeaderField(0, BI_Y_PELS, (uint32_t)DisplayPixelsPerMetre(yDpi), 4);
  // Palette, decided on the uncapped sum.
  int paletteBytes = PaletteBytes(bits);
  uint8_t* palette = h + DISPLAY_PALETTE_OFFSET;
  if (bits <= 8) {
    if (gJobHeader.palette) {
      // (the job's palette holds its own entries only; the rest stay black)
      int entries = gJobHeader.paletteCount > 0 && gJobHeader.paletteCount < 256 ? gJobHeader.paletteCount : 256;
      memset(palette, 0, DISPLAY_PALETTE_FULL);
      memcpy(palette, gJobHeader.palette, (size_t)entries * 4);
    } else {
      // A grey ramp over the rows' levels (the first 2^bits entries), white
      // at 0: rows hold ink values. A grey raster file's rows of 2 or more
      // bits that keep its black-is-zero values (the row loop turns only
      // bilevel rows into ink) run from black.
      int levels = bits < 8 ? 1 << bits : 256;
      bool blackFirst = (gJobHeader.flags & JOBHDR_GREY) && gJobHeader.photometric == 1 && bits > 1 &&
                        !(gJobRecord.kind & JOB_PAGE_DESCRIPTION);
      for (int i = 0; i < 256; i++) {
        int level = i < levels ? i * 255 / (levels - 1) : 255;
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = (uint8_t)(blackFirst ? level : 255 - level);
      }
    }
  }
  if (bits > 24) bits = 24;
  SetHeaderField(0, BI_BIT_COUNT, (uint32_t)bits, 2);
  // File header and trailer.
  h[0] = 'B', h[1] = 'M';
  uint32_t offBits = DISPLAY_PALETTE_OFFSET + (uint32_t)paletteBytes;
  DisplayFileStamp stamp{};
  if (gSubstituteDisplayRecord.flags & DISPLAY_RECORD_SUBSTITUTE) {
    stamp = gSubstituteDisplayRecord.stamp;
  } else {
    FileStamp source{};
    GetFileStamp(gJobFilePath, &source);
    stamp = {source.valid, source.creationLow, source.creationHigh, source.sizeHigh, source.sizeLow, 0, 0};
  }
  stamp.rotation = (uint32_t)QuarterTurns(gJobRotation, true);
  stamp.page = (uint32_t)CurrentStampPage();
  slot.rotation = (int32_t)stamp.rotation;
  PutStamp(h + offBits, stamp);
  offBits += DISPLAY_TRAILER_BYTES;
  SetHeaderField(0, BF_OFF_BITS, offBits, 4);
  SetHeaderField(0, BF_SIZE, offBits + DisplayRowBytes(bits, width) * (uint32_t)height, 4);
  slot.described = true;
  gDisplayRowIndex = 0;
  gHeldDisplayRows.clear();
  gRowsBottomFirst = (gJobRecord.kind & JOB_BMP) != 0;

  CloseSlotFile(0);
  if (!gOutputFilePath[0]) return 0;
  // (the pass named its first page's file)
  if (gLaterPageBegun && stamp.page > 0 && gDisplaySource[0] &&
      !(gSubstituteDisplayRecord.flags & DISPLAY_RECORD_SUBSTITUTE))
    MakeDisplayFileName(gOutputFilePath, gDisplaySource, (int)stamp.page, (int)stamp.rotation);
  slot.file = OpenFileWithWarning(gOutputFilePath, 1, 1, 0);
  if (slot.file == INVALID_HANDLE_VALUE) return 0;
  if (!WriteAll(slot.file, h, offBits)) {
    DropDisplayFile();
    return 0;
  }
  return 1;
}

// ---- rows ----

static int PutDisplayRow(const uint8_t* dst);
static int HoldUprightRow(const uint8_t* row);

int WriteDisplayRow(PlaneRow* row) {
  DisplaySlot& slot = gDisplaySlots[0];
  if (!slot.described) return 1;
  bool held = gUprightPage.turns != 0;
  int width = held ? gUprightPage.width : (int)DisplayHeaderField(0, BI_WIDTH, 4);
  int bits = (int)DisplayHeaderField(0, BI_BIT_COUNT, 2);
  uint32_t rowBytes = DisplayRowBytes(bits, width);
  int step = row->step ? row->step : 1;
  uint8_t* dst = step == 4 || !gRowWorkBuffers[0] ? row->channel[0] : gRowWorkBuffers[0];
  int advance = step >= 4 || gJobHeader.planes == 4 ? step : gJobHeader.planes;
  // An RGB job's rows come as read, three bytes a pixel, under the band's
  // four-byte step; so do the interpreter's RGB pages, which count 4 planes.
  if (gDisplayBitCount == 24 && (gJobHeader.planes == 3 || gJobRecord.bitsPerPixel == 24) && step == 4 &&
      row->channel[1] == row->channel[0] + 1)
    advance = 3;
  if (gDisplayBitCount == 24 && step == 3 && PaletteRowsExpanded()) advance = 3;
  bool convert = !(gJobHeader.flags & JOBHDR_GREY);
  bool mapPalette = gPaletteDisplay && bits <= 8 && convert;
  const uint8_t *c = row->channel[0], *m = row->channel[1], *y = row->channel[2], *k = row->channel[3];
  int pixels = row->pixelCount < width ? row->pixelCount : width;
  if (gDisplayBitCount > 24 && c && m && y && k) {
    for (int x = 0; x < pixels; x++, c += advance, m += advance, y += advance, k += advance) {
      int b = *y + *k, g = *m + *k, r = *c + *k;
      dst[3 * x] = (uint8_t)(255 - (b > 255 ? 255 : b));
      dst[3 * x + 1] = (uint8_t)(255 - (g > 255 ? 255 : g));
      dst[3 * x + 2] = (uint8_t)(255 - (r > 255 ? 255 : r));
    }
  } else if (gDisplayBitCount == 24 && c && m && y) {
    for (int x = 0; x < pixels; x++, c += advance, m += advance, y += advance) {
      uint8_t red = *c, green = *m, blue = *y;
      dst[3 * x] = blue, dst[3 * x + 1] = green, dst[3 * x + 2] = red;
    }
  } else if (c) {
    // Rows of 8 bits or fewer stand as delivered, one byte after the other.
    if (c != dst) memcpy(dst, c, rowBytes);
    if (mapPalette && bits == 8)
      for (int x = 0; x < pixels; x++) dst[x] = gPaletteIndexMap[dst[x]];
  }
  return held ? HoldUprightRow(dst) : PutDisplayRow(dst);
}

// One pixel of a row of any bit count up to 24 (a job's planes can add up
// to 12 or 16 bits): whole bytes, pixels packed into a byte, or bit by bit.
static void CopyDisplayPixel(uint8_t* to, int toX, const uint8_t* from, int fromX, int bits) {
  if (bits % 8 == 0) {
    int bytes = bits / 8;
    memcpy(to + (size_t)bytes * toX, from + (size_t)bytes * fromX, (size_t)bytes);
  } else if (8 % bits == 0) {
    int perByte = 8 / bits, mask = (1 << bits) - 1;
    int value = from[fromX / perByte] >> ((perByte - 1 - fromX % perByte) * bits) & mask;
    int shift = (perByte - 1 - toX % perByte) * bits;
    to[toX / perByte] = (uint8_t)((to[toX / perByte] & ~(mask << shift)) | value << shift);
  } else {
    for (size_t b = 0, fromBit = (size_t)fromX * bits, toBit = (size_t)toX * bits; b < (size_t)bits;
         b++, fromBit++, toBit++) {
      uint8_t mask = (uint8_t)(0x80 >> (toBit % 8));
      bool set = from[fromBit / 8] & (0x80 >> (fromBit % 8));
      to[toBit / 8] = (uint8_t)(set ? to[toBit / 8] | mask : to[toBit / 8] & ~mask);
    }
  }
}

// Keeps a row of an upright page; after the last one the page is handed on
// turned as the preview turns a bitmap: one quarter turn puts (x, y), from
// the top, at (y, W-1-x).
static int HoldUprightRow(const uint8_t* row) {
  UprightPage& page = gUprightPage;
  if (page.rows >= page.height) return 1;
  // (a cached bitmap shown as a job hands in its bottom row first)
  int32_t y = gRowsBottomFirst ? page.height - 1 - page.rows : page.rows;
  try {
    if (page.pixels.empty()) page.pixels.resize((size_t)page.height * page.rowBytes);
  } catch (...) {
    ReportDisplayError(IDS_DISPLAY_BITMAP_ERROR, IDS_CAPTION_ERROR);
    if (gDisplayWindow) PostMessageA(gDisplayWindow, WM_CLOSE, 0, 0);
    return 0;
  }
  memcpy(page.pixels.data() + (size_t)y * page.rowBytes, row, page.rowBytes);
  if (++page.rows < page.height) return 1;
  int w = page.width, h = page.height, turns = page.turns;
  int turnedWidth = turns & 1 ? h : w, turnedHeight = turns & 1 ? w : h;
  std::vector<uint8_t> line(DisplayRowBytes(page.bits, turnedWidth));
  int result = 1;
  for (int n = 0; n < turnedHeight && result; n++) {
    int ty = gRowsBottomFirst ? turnedHeight - 1 - n : n;
    std::fill(line.begin(), line.end(), 0);
    for (int tx = 0; tx < turnedWidth; tx++) {
      int x = turns == 1 ? w - 1 - ty : turns == 2 ? w - 1 - tx : ty;
      int sy = turns == 1 ? tx : turns == 2 ? h - 1 - ty : h - 1 - tx;
      CopyDisplayPixel(line.data(), tx, page.pixels.data() + (size_t)sy * page.rowBytes, x, page.bits);
    }
    result = PutDisplayRow(line.data());
  }
  std::vector<uint8_t>().swap(page.pixels);
  return result;
}

// Puts a row of the bitmap as it is shown at its line of the file or of the
// rows held for the bitmap.
static int PutDisplayRow(const uint8_t* dst) {
  DisplaySlot& slot = gDisplaySlots[0];
  int width = (int)DisplayHeaderField(0, BI_WIDTH, 4), height = (int)DisplayHeaderField(0, BI_HEIGHT, 4);
  uint32_t rowBytes = DisplayRowBytes((int)DisplayHeaderField(0, BI_BIT_COUNT, 2), width);
  if (gDisplayRowIndex >= height) {
    // Rows beyond the bitmap's height have no line.
  } else if (slot.file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)DisplayHeaderField(0, BF_OFF_BITS, 4) +
                  (LONGLONG)DisplayRowLine(gDisplayRowIndex, height) * rowBytes;
    if (!SetFilePointerEx(slot.file, at, nullptr, FILE_BEGIN) || !WriteAll(slot.file, dst, rowBytes)) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_WRITE_ERROR, IDS_CAPTION_ERROR, nullptr,
                     MB_OK | MB_ICONEXCLAMATION);
      DropDisplayFile();
    }
  } else {
    // Held for the user-interface thread, which owns the bitmap.
    size_t at = (size_t)gDisplayRowIndex * rowBytes;
    try {
      if (gHeldDisplayRows.size() < at + rowBytes) gHeldDisplayRows.resize((size_t)height * rowBytes);
    } catch (...) {
      ReportDisplayError(IDS_DISPLAY_BITMAP_ERROR, IDS_CAPTION_ERROR);
      if (gDisplayWindow) PostMessageA(gDisplayWindow, WM_CLOSE, 0, 0);
      return 0;
    }
    memcpy(gHeldDisplayRows.data() + at, dst, rowBytes);
  }
  gDisplayRowIndex++;
  return 1;
}

void CloseDisplayFile(void) {
  // A page that ended before its last row leaves no file: its missing rows
  // would stand in it as black lines of a valid-looking bitmap.
  int height = (int)DisplayHeaderField(0, BI_HEIGHT, 4);
  bool written = gDisplaySlots[0].file != INVALID_HANDLE_VALUE;
  bool partial = gDisplayRowIndex > 0 && gDisplayRowIndex < height;
  if (gUprightPage.turns && gUprightPage.rows > 0 && gUprightPage.rows < gUprightPage.height) partial = true;
  if (written && partial) DropDisplayFile(), written = false;
  gUprightPage = UprightPage{};
  CloseSlotFile(0);
  lstrcpynA(gDisplayFilePath, gOutputFilePath, sizeof gDisplayFilePath);
  // A page of a multipage job is found again by its page.
  int page = gDisplaySlots[0].header ? (int)GetStamp(gDisplaySlots[0].header + SlotTrailerOffset(0)).page : 0;
  if (gDisplayMode && written && page > 0 && gDisplaySource[0] && !FindRenderedPage(gDisplaySource, nullptr, page - 1))
    AddRenderedPage(gDisplaySource, gOutputFilePath, page - 1, 0);
}

int FindDisplayPageFile(const char* source, int page, int rotation, char* path) {
  char found[256];
  if (FindRenderedPage(source, found, page)) {
    if (path) lstrcpynA(path, found, 256);
    return 1;
  }
  // After the run: the page's valid cache file (looked up as the layout
  // window's thumbnails are, in slot 1).
  DisplayCacheRecord record;
  if (!FindCachedDisplayFile(source, nullptr, &record, page + 1, rotation, 0, nullptr, nullptr)) return 0;
  if (path) lstrcpynA(path, record.path, 256);
  return 1;
}

// ---- parking the job flags ----

// Option flags that are parked: bits 6..21 and 23..31 of the first word,
// bits 0..8 of the second.
static const uint32_t kParkedFirst = 0xFFBFFFC0u, kParkedSecond = 0x1FFu;

static void ParkJobFlags(DisplayCacheRecord& r, int direction) {
  if (direction) {
    r.kind = gJobRecord.kind;
    r.xDpi = gJobRecord.xDpi, r.yDpi = gJobRecord.yDpi;
    r.resolutionUnit = gJobHeader.resolutionUnit;
    gJobRecord.kind = JOB_BMP;
    uint32_t first = gJobHeader.flags & kParkedFirst, second = gJobHeader.flags2 & kParkedSecond;
    r.flags = (r.flags & 0x7u) | first >> 3 | (second & 0x7u) << 29;
    r.parkedFlags2 = second >> 3;
    gJobHeader.flags &= ~kParkedFirst;
    gJobHeader.flags2 &= ~kParkedSecond;
  } else {
    uint32_t first = (r.flags << 3) & kParkedFirst;
    uint32_t second = ((r.flags >> 29) & 0x7u) | ((r.parkedFlags2 & 0x3Fu) << 3);
    gJobHeader.flags = (gJobHeader.flags & ~kParkedFirst) | first;
    gJobHeader.flags2 = (gJobHeader.flags2 & ~kParkedSecond) | second;
    gJobRecord.kind = r.kind;
  }
}

void ExchangeDisplayFlags(int direction, int recordIndex) {
  ParkJobFlags(recordIndex ? gSubstituteDisplayRecord : gDisplayRecord, direction);
}

// ---- the lookup ----

// Reads a candidate's headers into the slot's buffer; false when it is not a
// complete cache file.
static bool ReadCandidateHeaders(HANDLE file, int slot) {
  uint8_t* h = gDisplaySlots[slot].header;
  if (!ReadAll(file, h, 54) || h[0] != 'B' || h[1] != 'M') return false;
  int paletteBytes = PaletteBytes((int)DisplayHeaderField(slot, BI_BIT_COUNT, 2));
  if (!ReadAll(file, h + DISPLAY_PALETTE_OFFSET, (DWORD)paletteBytes)) return false;
  uint32_t trailer = DISPLAY_PALETTE_OFFSET + (uint32_t)paletteBytes;
  if (!ReadAll(file, h + trailer, DISPLAY_TRAILER_BYTES)) return false;
  return DisplayHeaderField(slot, BF_OFF_BITS, 4) == trailer + DISPLAY_TRAILER_BYTES;
}

// The file's last write time as one number; 0 when it cannot be read.
static uint64_t LastWriteTime(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  return (uint64_t)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
}

int FindCachedDisplayFile(const char* sourcePath, const char* name, DisplayCacheRecord* record, int page,
                          int rotation, int forDisplay, int* otherRotationFound, int* otherRotation) {
  memset(record, 0, sizeof *record);
  int slot = forDisplay ? 0 : 1;
  int foundOther = 0, other = 0;
  uint8_t* h = SlotHeader(slot);
  char pattern[MAX_PATH];
  lstrcpynA(pattern, name ? name : sourcePath, sizeof pattern);
  CompleteFilePath(pattern, gBitmapsFolder, "bmp", COMPLETE_EXTENSION | COMPLETE_FOLDER);
  char* dot = strrchr(pattern, '.');
  char* namePart = GetFileNamePart(pattern);
  if (!dot || dot < namePart) dot = pattern + lstrlenA(pattern);
  memmove(dot + 1, dot, strlen(dot) + 1);
  *dot = '*';
  FileStamp source{};
  bool sourceKnown = GetFileStamp(sourcePath, &source) != 0;
  // A source written after its cache file keeps its creation time and may
  // keep its size: such a file shows a stale picture and is not used.
  uint64_t sourceWritten = LastWriteTime(sourcePath);
  int wanted = QuarterTurns(rotation, true);
  for (int n = 0; h; n++) {
    char match[MAX_PATH];
    lstrcpynA(match, pattern, sizeof match);
    if (!FindNthFile(match, n)) break;
    HANDLE file = OpenFileWithWarning(match, 0, 1, 0);
    if (file == INVALID_HANDLE_VALUE) break;
    bool complete = ReadCandidateHeaders(file, slot);
    CloseHandle(file);
    if (!complete) continue;
    uint32_t trailer = SlotTrailerOffset(slot);
    DisplayFileStamp stamp = GetStamp(h + trailer);
    memset(h + trailer + DISPLAY_STAMP_BYTES, 0, DISPLAY_RESERVED_BYTES);
    if (!sourceKnown || stamp.creationLow != source.creationLow || stamp.creationHigh != source.creationHigh ||
        stamp.sizeHigh != source.sizeHigh || stamp.sizeLow != source.sizeLow || stamp.page != (uint32_t)page ||
        LastWriteTime(match) < sourceWritten)
      continue;
    if ((int)stamp.rotation != wanted) {
      if (!foundOther) other = (int)stamp.rotation;
      foundOther = 1;
      continue;
    }
    int bits = (int)DisplayHeaderField(slot, BI_BIT_COUNT, 2);
    SetHeaderField(slot, BF_SIZE,
                   DisplayHeaderField(slot, BF_OFF_BITS, 4) +
                       DisplayRowBytes(bits, (int)DisplayHeaderField(slot, BI_WIDTH, 4)) *
                           DisplayHeaderField(slot, BI_HEIGHT, 4),
                   4);
    gDisplaySlots[slot].rotation = (int32_t)stamp.rotation;
    gDisplaySlots[slot].described = true;
    record->flags |= DISPLAY_RECORD_FOUND;
    record->stamp = stamp;
    lstrcpynA(record->path, match, sizeof record->path);
    if (!forDisplay) return 1;
    // The cache file becomes the job, as a bitmap job; identified into
    // records of its own first, so that a file that does not identify leaves
    // the job as it was.
    JobHeader header{};
    JobRecord job{};
    JobPageInfo pages{};
    JobPageExtent extent{};
    char path[256];
    lstrcpynA(path, match, sizeof path);
    uint32_t kind = IdentifyJobFile(path, &header, &job, &pages, &extent, 0);
    if (kind & JOB_BMP) {
      ParkJobFlags(*record, 1);
      FreeJobHeader(&gJobHeader);
      gJobHeader = header;
      gJobRecord = job;
      gJobPageSize = extent;
      if (otherRotationFound) *otherRotationFound = 0;
      return 1;
    }
    FreeJobHeader(&header);
    memset(record, 0, sizeof *record);
  }
  if (otherRotationFound) *otherRotationFound = foundOther;
  if (otherRotation) *otherRotation = other;
  memset(record, 0, sizeof *record);
  return 0;
}

// ---- loading ----

// Puts one bottom-up row into the slot's bitmap at scan line.
static bool SetSlotRow(int slot, int line, const uint8_t* pixels, int width) {
  DisplaySlot& s = gDisplaySlots[slot];
  if (!s.bits || line < 0 || line >= s.height) return false;
  int count = width < s.width ? width : s.width;
  memcpy(s.bits + (size_t)line * DisplayRowBytes(s.bitCount, s.width), pixels,
         ((size_t)count * s.bitCount + 7) / 8);
  return true;
}

// The name of the file last loaded into the slot, kept in its reserved bytes.
static char* LastLoadedName(int slot) {
  return (char*)gDisplaySlots[slot].header + DisplayHeaderField(slot, BF_OFF_BITS, 4) - DISPLAY_RESERVED_BYTES;
}

static int ItemRotation(int item) {
  if (item >= 0 && gCurrentLayout && item < gCurrentLayout->itemCount)
    return QuarterTurns(LayoutItemAt(item)->rotation, true);
  return QuarterTurns(gJobRotation, true);
}

int LoadDisplayFile(const char* path, const char*, int, int item, int toDisplay) {
  int slotIndex = toDisplay ? 0 : 1;
  DisplaySlot& slot = gDisplaySlots[slotIndex];
  uint8_t* h = SlotHeader(slotIndex);
  DWORD size = 0;
  if (!h || !FileExists(path, &size, nullptr)) return 0;
  int fileRotation = slot.rotation;
  bool exchanged = false, ok = true, readAgain = true;
  if (toDisplay && slot.described && DisplayHeaderField(0, BF_OFF_BITS, 4) >= DISPLAY_RESERVED_BYTES &&
      lstrcmpiA(LastLoadedName(0), path) == 0 && slot.bits)
    readAgain = false;
  if (readAgain) {
    HANDLE file = OpenFileWithWarning(path, 0, 1, 0);
    if (file == INVALID_HANDLE_VALUE) return 0;
    slot.file = file;
    uint8_t* row = nullptr;
    bool reported = false;
    ok = ReadAll(file, h, 54) && h[0] == 'B' && h[1] == 'M' && DisplayHeaderField(slotIndex, BF_SIZE, 4) == size &&
         DisplayHeaderField(slotIndex, BI_SIZE, 4) == 40;
    int bits = ok ? (int)DisplayHeaderField(slotIndex, BI_BIT_COUNT, 2) : 0;
    uint32_t trailer = DISPLAY_PALETTE_OFFSET + (uint32_t)PaletteBytes(bits);
    ok = ok && ReadAll(file, h + DISPLAY_PALETTE_OFFSET, (DWORD)PaletteBytes(bits)) &&
         ReadAll(file, h + trailer, DISPLAY_STAMP_BYTES);
    int fileWidth = (int)DisplayHeaderField(slotIndex, BI_WIDTH, 4);
    int fileHeight = (int)DisplayHeaderField(slotIndex, BI_HEIGHT, 4);
    if (ok) {
      fileRotation = (int)GetStamp(h + trailer).rotation & 3;
      slot.described = true;
      // A bitmap of the other orientation is made anew for this file.
      if (!slot.bitmap || slot.bitCount != bits)
        ok = CreateHalvedSlotBitmap(slotIndex, fileWidth, fileHeight, bits, h + DISPLAY_PALETTE_OFFSET) != 0;
      else if (((fileRotation - slot.rotation) & 1) != 0) {
        ok = RotatePreviewBitmap(fileRotation - slot.rotation, 0, toDisplay) != 0;
        exchanged = true;
      }
      slot.rotation = fileRotation;
    }
    uint32_t rowBytes = DisplayRowBytes(bits, fileWidth);
    if (ok) {
      row = (uint8_t*)malloc(rowBytes ? rowBytes : 1);
      if (!row) {
        ReportDisplayError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY);
        ok = false;
        reported = true;
      }
    }
    ok = ok && SetFilePointer(file, (LONG)DisplayHeaderField(slotIndex, BF_OFF_BITS, 4), nullptr, FILE_BEGIN) !=
                   INVALID_SET_FILE_POINTER;
    // Power-of-two reduction to the bitmap's size; a width that halving never
    // meets cannot be shown.
    int factor = 1;
    if (ok) {
      int w = fileWidth;
      while (w > slot.width && w > 0) w /= 2, factor *= 2;
      if (w != slot.width) ok = false;
    }
    if (ok) {
      SetHeaderField(slotIndex, BI_WIDTH, (uint32_t)slot.width, 4);
      SetHeaderField(slotIndex, BI_HEIGHT, (uint32_t)slot.height, 4);
      for (int offset : {BI_X_PELS, BI_Y_PELS})
        SetHeaderField(slotIndex, offset,
                       (uint32_t)TenthsToWhole((int64_t)(int32_t)DisplayHeaderField(slotIndex, offset, 4) * 10 /
                                               factor),
                       4);
      int bytes = bits <= 8 ? 1 : 3;
      HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      int line = 0;
      for (int n = 0; n < fileHeight && ok && line < slot.height; n++) {
        if (!ReadAll(file, row, rowBytes)) ok = false;
        else if (n % factor == 0) {
          if (factor > 1)
            for (int x = 0; x < slot.width; x++) memmove(row + x * bytes, row + (size_t)x * factor * bytes, bytes);
          ok = SetSlotRow(slotIndex, line++, row, slot.width);
        }
      }
      SetCursor(cursor);
    }
    if (!ok && !reported) ReportDisplayError(IDS_DISPLAY_BITMAP_ERROR, IDS_CAPTION_ERROR);
    CloseSlotFile(slotIndex);
    free(row);
    if (ok) {
      char* last = LastLoadedName(slotIndex);
      memset(last, 0, DISPLAY_RESERVED_BYTES);
      if (lstrlenA(path) < DISPLAY_RESERVED_BYTES) lstrcpyA(last, path);
    }
  }
  if (!ok) return 1;
  int itemRotation = ItemRotation(item);
  int turn = QuarterTurns(itemRotation - fileRotation, true);
  if (turn && slot.rotation != itemRotation) {
    RotatePreviewBitmap(QuarterTurns(itemRotation - slot.rotation, true), 1, toDisplay);
  }
  if (toDisplay) {
    if (((fileRotation - itemRotation) & 1) || exchanged) FitDisplayWindowToBitmap(slot.width, slot.height);
    gDisplayRecord.flags |= DISPLAY_RECORD_FOUND;
    lstrcpynA(gDisplayRecord.path, path, sizeof gDisplayRecord.path);
    gDisplayRecord.bitmap = slot.bitmap;
  }
  return 1;
}

// ---- turning ----

int RotatePreviewBitmap(int quarterTurns, int copyPixels, int toDisplay) {
  int slotIndex = toDisplay ? 0 : 1;
  DisplaySlot& s = gDisplaySlots[slotIndex];
  int turns = QuarterTurns(quarterTurns, true) & 3;
  if (!s.bitmap) return 0;
  int w = s.width, h = s.height, bytes = s.bitCount / 8;
  if (copyPixels && bytes == 0) return 0; // packed pixels are not turned
  uint32_t oldStride = DisplayRowBytes(s.bitCount, w);
  std::vector<uint8_t> old;
  if (copyPixels) old.assign(s.bits, s.bits + (size_t)oldStride * h);
  uint8_t palette[DISPLAY_PALETTE_FULL] = {};
  if (s.bitCount == 8 && s.dc) GetDIBColorTable(s.dc, 0, 256, (RGBQUAD*)palette);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int nw = turns & 1 ? h : w, nh = turns & 1 ? w : h;
  DisplaySlot kept = s;
  s.bitmap = nullptr, s.bits = nullptr, s.dc = nullptr;
  if (!CreateDisplaySlotBitmap(slotIndex, nw, nh, s.bitCount, palette)) {
    s = kept;
    SetCursor(cursor);
    return 0;
  }
  {
    DisplaySlot created = s;
    s = kept;
    FreeDisplaySlotBitmap(slotIndex);
    s = created;
  }
  if (copyPixels) {
    uint32_t newStride = DisplayRowBytes(s.bitCount, nw);
    // Image rows count from the top; the bitmaps' rows from the bottom.
    for (int y = 0; y < h; y++) {
      const uint8_t* src = old.data() + (size_t)(h - 1 - y) * oldStride;
      for (int x = 0; x < w; x++) {
        int dx, dy;
        switch (turns) {
        case 1: dx = y, dy = w - 1 - x; break;
        case 2: dx = w - 1 - x, dy = h - 1 - y; break;
        case 3: dx = h - 1 - y, dy = x; break;
        default: dx = x, dy = y; break;
        }
        memcpy(s.bits + (size_t)(nh - 1 - dy) * newStride + (size_t)dx * bytes, src + (size_t)x * bytes, bytes);
      }
    }
  }
  s.rotation = (s.rotation + turns) & 3;
  SetCursor(cursor);
  return 1;
}

void FitDisplayWindowToBitmap(int width, int height) {
  if (!gDisplaySlots[0].header) return;
  SetHeaderField(0, BI_WIDTH, (uint32_t)width, 4);
  SetHeaderField(0, BI_HEIGHT, (uint32_t)height, 4);
  if (!gDisplayWindow) return;
  RECT rect;
  ComputePreviewRect(&rect, width, height, 0, 0, 1, 0, GetDisplayFrame(), [] {
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
  }());
  MoveWindow(gDisplayWindow, rect.right, rect.bottom, rect.left, rect.top, TRUE);
}

// ---- standing in for the job ----

int UseCachedDisplayFile(char* jobPath, const char* name, int page, int rotation) {
  if (!FindCachedDisplayFile(jobPath, name, &gDisplayRecord, page, rotation, 1, nullptr, nullptr)) return 0;
  char source[256];
  lstrcpynA(source, jobPath, sizeof source);
  lstrcpynA(jobPath, gDisplayRecord.path, 256);
  lstrcpynA(gDisplayRecord.path, source, sizeof gDisplayRecord.path);
  gSubstituteDisplayRecord = gDisplayRecord;
  gSubstituteDisplayRecord.flags |= DISPLAY_RECORD_SUBSTITUTE;
  memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
  return 1;
}

// ---- the RIP pass in display mode ----

int PrepareDisplayPass(char* jobPath) {
  memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
  memset(&gSubstituteDisplayRecord, 0, sizeof gSubstituteDisplayRecord);
  int page = CurrentStampPage(), rotation = QuarterTurns(gJobRotation, true);
  char source[256];
  lstrcpynA(source, jobPath, sizeof source);
  lstrcpynA(gDisplaySource, jobPath, sizeof gDisplaySource);
  MakeDisplayFileName(gOutputFilePath, source, page, rotation);
  int other = 0, otherRotation = 0;
  if (FindCachedDisplayFile(source, nullptr, &gDisplayRecord, page, rotation, 1, &other, &otherRotation)) {
    // A page of a multipage job is shown from its file only while every
    // page has one, so that the page arrows find them; else all render.
    if (gJobPageInfo.pageCount >= 2 && !MapExistingRenderedPages(source, &gDisplayRecord)) {
      memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
      return 0;
    }
    lstrcpynA(gDisplayFilePath, gDisplayRecord.path, sizeof gDisplayFilePath);
    ExchangeDisplayFlags(0, 0);
    return 1;
  }
  // Only a file of another rotation: with WinRotateBMP its bitmap is shown,
  // turned on loading, rather than rendered again as a job
  // (UseCachedDisplayFile): the turn on loading needs no second pass.
  if (other && WinRotateBMP &&
      FindCachedDisplayFile(source, nullptr, &gDisplayRecord, page, otherRotation, 1, nullptr, nullptr)) {
    lstrcpynA(gDisplayFilePath, gDisplayRecord.path, sizeof gDisplayFilePath);
    ExchangeDisplayFlags(0, 0);
    return 1;
  }
  return 0;
}

// ---- the display raster ----

static int32_t ScaleBy(int32_t value, int32_t scale) {
  return scale != 0 && scale != 10000 ? ApplyScalePercent(value, scale) : value;
}

void ComputeDisplayRaster(int32_t* resolution) {
  if ((int32_t)gJobRecord.pixelWidth <= 0) {
    resolution[0] = resolution[1] = gScreenDpiStep;
    return;
  }
  bool odd = QuarterTurns(gJobRotation, true) & 1;
  int32_t size[2] = {(int32_t)gJobRecord.pixelWidth, (int32_t)gJobRecord.lines};
  int across = 0; // the job's unrotated width
  for (uint32_t flag : {(uint32_t)JOBHDR_PRINTER_FORMAT_27, (uint32_t)JOBHDR_TWO_BIT_DOTS})
    if (gJobHeader.flags & flag) size[across] = (size[across] + 1) / 2;
  size[across] -= gJobHeader.padX;
  bool scalesDiffer = gJobScaleX != gJobScaleY;
  if (scalesDiffer) size[0] = ScaleBy(size[0], gJobScaleX), size[1] = ScaleBy(size[1], gJobScaleY);
  if (gJobRecord.xDpi != gJobRecord.yDpi && gJobRecord.yDpi > 0)
    size[1] = TenthsToWhole((int64_t)size[1] * gJobRecord.xDpi * 10 / gJobRecord.yDpi);
  if (odd) {
    int32_t t = size[0];
    size[0] = size[1], size[1] = t;
  }
  SIZE fitted;
  FitImageToWorkArea(size[0], size[1], &fitted);
  int32_t fit[2] = {odd ? fitted.cy : fitted.cx, odd ? fitted.cx : fitted.cy};
  int32_t job[2] = {odd ? size[1] : size[0], odd ? size[0] : size[1]};
  for (int axis = 0; axis < 2; axis++) {
    int32_t base = (gJobRecord.kind & JOB_PAGE_DESCRIPTION) ? (int32_t)gOutputResolution[axis] : gJobRecord.xDpi;
    if (gJobRecord.widthUnit == JOBUNIT_MM) base = InchesToMillimetres(base);
    if (scalesDiffer) base = ScaleBy(base, axis ? gJobScaleY : gJobScaleX);
    int32_t result = 5;
    if (job[axis] > 0) {
      int64_t product = (int64_t)fit[axis] * base;
      result = (int32_t)(product / job[axis]);
      if ((product % job[axis]) * 2 > job[axis]) result++;
    }
    resolution[axis] = result < 5 ? 5 : result;
  }
  gJobRecord.outputWidth = gJobRecord.pixelWidth;
  gJobRecord.outputLines = gJobRecord.lines;
}

// ---- the main window's display commands ----

LRESULT OpenJobDisplay(void) { return CreateDisplayWindow(1); }

// Puts the page into slot 0's bitmap and shows it in the job display (made
// here when the page came from a cache file without rendering).
LRESULT ShowDisplayPage(void) {
  DisplaySlot& slot = gDisplaySlots[0];
  if (!slot.described && !gDisplayFilePath[0]) return 0;
  // A page found in the cache without rendering is a new job display: the
  // window and bitmap of an earlier job go.
  if ((gDisplayRecord.flags & DISPLAY_RECORD_FOUND) && gDisplayWindow) {
    HWND old = gDisplayWindow;
    gDisplayWindow = nullptr;
    DestroyWindow(old);
    FreeDisplaySlotBitmap(0);
  }
  // A multipage job shows the page of the item displayed (the run ends on
  // its last page).
  if (gJobPageInfo.pageCount >= 2 && !(gDisplayRecord.flags & DISPLAY_RECORD_FOUND)) {
    const LayoutItem* item = ShownDisplayItem();
    int page = item && item->pageIndex >= 0 ? item->pageIndex : (int)gJobPageInfo.currentPage;
    char path[256];
    const char* source = gDisplaySource[0] ? gDisplaySource : gJobFilePath;
    if (FindDisplayPageFile(source, page, QuarterTurns(gJobRotation, true), path)) {
      lstrcpynA(gDisplayFilePath, path, sizeof gDisplayFilePath);
      gJobPageInfo.currentPage = (uint32_t)page;
    }
  }
  return ShowDisplayFile();
}

LRESULT ShowDisplayFile(void) {
  DisplaySlot& slot = gDisplaySlots[0];
  LRESULT shown = 1;
  if (gDisplayFilePath[0] && FileExists(gDisplayFilePath, nullptr, nullptr)) {
    shown = LoadDisplayFile(gDisplayFilePath, gJobFilePath, 0, -1, 1);
  } else if (slot.described) {
    // Rows held while no cache file was written.
    int bits = (int)DisplayHeaderField(0, BI_BIT_COUNT, 2), width = (int)DisplayHeaderField(0, BI_WIDTH, 4);
    uint32_t rowBytes = DisplayRowBytes(bits, width);
    int rows = rowBytes ? (int)(gHeldDisplayRows.size() / rowBytes) : 0;
    int height = (int)DisplayHeaderField(0, BI_HEIGHT, 4);
    for (int n = 0; n < rows && n < gDisplayRowIndex && n < height; n++)
      if (!SetSlotRow(0, DisplayRowLine(n, height), gHeldDisplayRows.data() + (size_t)n * rowBytes, width)) break;
    std::vector<uint8_t>().swap(gHeldDisplayRows);
  }
  if (!slot.bitmap) { // the preview could not be made: no display
    if (gDisplayWindow) DestroyWindow(gDisplayWindow);
    return shown;
  }
  if (!gDisplayWindow && !CreateDisplayWindow(1)) return shown;
  char title[300];
  FormatDisplayTitle(title, 1, gTileEditMode);
  SetWindowTextA(gDisplayWindow, title);
  gDisplayView.flags |= VIEW_RECOMPUTE;
  // The page comes up active, in front of the main window that owns it (a
  // window shown without activation may be left behind the active one).
  ShowWindow(gDisplayWindow, SW_SHOW);
  SendMessageA(gDisplayWindow, WM_SIZE, SIZE_RESTORED, 0);
  InvalidateRect(gDisplayWindow, nullptr, TRUE);
  UpdateWindow(gDisplayWindow);
  return shown;
}
