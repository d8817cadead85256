// Work memory allocated once at start-up (palette buffer, layout buffer,
// spooler queues and job lists, output buffers, text pool, display-file
// headers, enciphered-file work area, row buffer pool), freed at shut-down,
// and the start-up step that loads the common controls and the label texts.
#include "shell/Memory.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SpoolerFile.h"
#include "shell/PendingServices.h"
#include "output/Output.h"
#include "layout/Layout.h"
#include "display/Display.h"
#include "queue/Queue.h"
#include <commctrl.h>
#include "resources/plovadlg.h"
#include <cstdlib>
#include <cstring>

// Start-up buffers are taken in one pass, published through globals and released together at
// shut-down. AllocateWorkBuffers stops at the first block that cannot be had; blocks made before
// it stay in their globals until FreeWorkBuffers. Several globals are only views into a larger
// block (cipher buffers, curve and linearisation tables, label texts), so they are valid only
// while that block lives. LoadTextTable therefore has to run after the allocation, while
// InitCommonControlsLibrary uses none of these buffers.
RowBufferPool gRowBufferPool;
CipherWorkArea gCipherWorkArea;
SpoolQueue* gSpoolQueues;
short gSpoolQueueCount = kSpoolQueueCapacity;
char* gTextPool;
HMODULE gComctl32Module;
int gThemedControls;
const char* gLabelText[LT_COUNT];

// Blocks obtained through this pointer are released with free, so a replacement must return memory
// that free accepts, or null to signal failure.
void* (*gWorkBufferAllocator)(size_t bytes) = malloc;

static void* AllocateBlock(size_t bytes, bool zeroed) {
  void* block = gWorkBufferAllocator(bytes);
  if (block && zeroed) memset(block, 0, bytes);
  return block;
}

// Tries smaller sizes until one fits: the first request is 512 + 3 * 32768 = 98816 bytes, the
// sixteenth and last 512 + 3 * 2048 = 6656. Users must therefore read bufferSize instead of
// assuming 32768. The reset drops the old pointer without freeing it, so no block may be held on
// entry.
int AllocateCipherBuffers() {
  gCipherWorkArea = CipherWorkArea();
  for (int n = 32768; n >= 2048; n -= 2048) {
    unsigned char* block = (unsigned char*)AllocateBlock(512 + 3 * (size_t)n, false);
    if (!block) continue;
    gCipherWorkArea.block = block;
    gCipherWorkArea.table = block;
    gCipherWorkArea.tableSize = 512;
    // Only block is owned; these point into it behind the 512-byte table. With n = 32768 they
    // start at offsets 512, 33280 and 66048.
    for (int i = 0; i < 3; ++i) gCipherWorkArea.buffers[i] = block + 512 + i * n;
    gCipherWorkArea.bufferSize = n;
    return 1;
  }
  return 0;
}

// The row pool: 18 small buffers (the curve tables), then middle ones (the
// linearisation tables), the last two large.
static int AllocateRowBufferPool() {
  RowBufferPool& pool = gRowBufferPool;
  // Clearing the pool first, and setting count before the loop, lets FreeWorkBuffers walk every
  // slot after a partial failure: slots not reached are null.
  pool = RowBufferPool();
  pool.count = kRowBufferCount;
  pool.sizeLow = 8192;
  pool.sizeMiddle = 8192;
  pool.sizeLast = 32768;
  for (int i = 0; i < pool.count; ++i) {
    // The last two indexes are count - 2 and count - 1, which secondLast and last name below.
    int size = i < 18 ? pool.sizeLow : i < pool.count - 2 ? pool.sizeMiddle : pool.sizeLast;
    pool.buffers[i] = (unsigned char*)AllocateBlock(size, false);
    if (!pool.buffers[i]) return 0;
  }
  pool.secondLast = pool.buffers[pool.count - 2];
  pool.last = pool.buffers[pool.count - 1];
  return 1;
}

static int AllocateBlocks() {
  if (gPaletteDevice) {
    gPaletteEntries = (LOGPALETTE*)AllocateBlock(kPaletteBufferBytes, true);
    if (!gPaletteEntries) return 0;
  }
  // The setting is in kilobytes; zero or a negative value gives 128, that is 131072 bytes.
  int kilobytes = InitialBuffer > 0 ? InitialBuffer : 128;
  gLayoutBuffer = (unsigned char*)AllocateBlock((size_t)kilobytes * 1024, false);
  if (!gLayoutBuffer) return 0;
  // The counts follow the buffer actually made, also when the setting was 0.
  gLayoutBufferKB = gLayoutBlocksLeft = kilobytes;
  gLayoutBufferFill = gLayoutBuffer;

  gSpoolQueueCount = kSpoolQueueCapacity;
  // The queue array and 2 * kJobListBytes of further room share one block, so a single free
  // releases both.
  gSpoolQueues = (SpoolQueue*)AllocateBlock(
      (size_t)gSpoolQueueCount * sizeof(SpoolQueue) + 2 * kJobListBytes, true);
  if (!gSpoolQueues) return 0;

  int n = RTLBuffer != 0 ? RTLBuffer : 262144;
  // This is the size of one half: with RTLBuffer 0 it is 262144, and the block holds 524288 bytes.
  gOutputBufferSize = n;
  gOutputBuffers = (unsigned char*)AllocateBlock(2 * (size_t)n, false);
  if (!gOutputBuffers) return 0;

  gTextPool = (char*)AllocateBlock(kTextPoolBytes, true);
  if (!gTextPool) return 0;
  gBitmapHeaderBuffers = (unsigned char*)AllocateBlock(2 * kBitmapHeaderHalf, true);
  if (!gBitmapHeaderBuffers) return 0;
  if (!AllocateCipherBuffers()) return 0;
  if (!AllocateRowBufferPool()) return 0;
  // The tables borrow pool buffers 0 to 17 and 18 to 25. kRowBufferCount must stay at 28 or more
  // to keep them apart from the two large buffers at the end.
  for (int i = 0; i < 18; ++i) gCurveTables16[i] = (unsigned short*)gRowBufferPool.buffers[i];
  for (int i = 0; i < 8; ++i) gLinTables16[i] = (unsigned short*)gRowBufferPool.buffers[18 + i];
  return 1;
}

int AllocateWorkBuffers(HINSTANCE instance, HWND window) {
  if (AllocateBlocks()) return 1;
  ShowMessageBox(instance, window, IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, nullptr, MB_OK);
  return 0;
}

// Takes the pointer by reference so that it can be nulled; freeing null does nothing, so blocks
// never allocated and repeated calls need no test.
template <typename T> static void FreeBlock(T*& block) {
  free((void*)block);
  block = nullptr;
}

void FreeWorkBuffers() {
  FreeBlock(gPaletteEntries);
  // The palette is a GDI object, so it goes through DeleteObject and not through FreeBlock.
  if (gDisplayPalette) {
    DeleteObject(gDisplayPalette);
    gDisplayPalette = nullptr;
  }
  FreeBlock(gLayoutBuffer);
  gLayoutBufferFill = nullptr;
  FreeBlock(gSpoolQueues);
  gJobList = gDoneList = nullptr;
  FreeBlock(gOutputBuffers);
  FreeBlock(gTextPool);
  FreeBlock(gBitmapHeaderBuffers);
  FreeBlock(gCipherWorkArea.block);
  // Clears the table and buffer pointers too, which pointed into the block just freed.
  gCipherWorkArea = CipherWorkArea();
  for (int i = 0; i < gRowBufferPool.count; ++i) FreeBlock(gRowBufferPool.buffers[i]);
  gRowBufferPool = RowBufferPool();
  // These tables own nothing; their memory went with the row pool, so they are only cleared.
  for (auto& table : gCurveTables16) table = nullptr;
  for (auto& table : gLinTables16) table = nullptr;
}

// ---- Common controls ----

int InitCommonControlsLibrary() {
  // On success the library stays loaded and its handle is kept; on failure it is released and the
  // handle returns to null.
  gComctl32Module = LoadLibraryA("comctl32.dll");
  if (!gComctl32Module) return 0;
  gThemedControls = 0;
  struct VersionInfo { DWORD size, major, minor, build, platform; DWORD pad[3]; };
  typedef HRESULT(WINAPI * GetVersionProc)(VersionInfo*);
  // A library without DllGetVersion is no failure: gThemedControls just stays 0. Major version 6
  // is the first with themed controls.
  if (auto getVersion = (GetVersionProc)(void*)GetProcAddress(gComctl32Module, "DllGetVersion")) {
    VersionInfo info = {};
    // Eight DWORDs make 32 bytes, the size of DLLVERSIONINFO2; pad keeps room for the members
    // behind the platform field.
    info.size = 32;
    if (SUCCEEDED(getVersion(&info)) && info.major >= 6) gThemedControls = 1;
  }
  struct InitInfo { DWORD size, classes; };
  typedef BOOL(WINAPI * InitProc)(const InitInfo*);
  auto init = (InitProc)(void*)GetProcAddress(gComctl32Module, "InitCommonControlsEx");
  static const DWORD kClassSets[] = {ICC_BAR_CLASSES, ICC_USEREX_CLASSES, ICC_PROGRESS_CLASS,
                                     ICC_COOL_CLASSES, ICC_LISTVIEW_CLASSES};
  bool ok = init != nullptr;
  // Each class set is registered by its own call, and the first one refused ends the loop and
  // fails the whole step.
  for (DWORD classes : kClassSets) {
    if (!ok) break;
    InitInfo info = {8, classes};
    ok = init(&info) != FALSE;
  }
  if (ok) return 1;
  FreeLibrary(gComctl32Module);
  gComctl32Module = nullptr;
  return 0;
}

// ---- Label texts ----

enum {
  kFilterLabel = 0x01,  // append " (": the text starts a file-dialog filter label
  kAppendBlank = 0x02,  // append " "
  kUpperFirst = 0x04,   // first letter upper-case
  kEveryWord = 0x08,    // first letter of every word (case by kUpperFirst)
};

// The text table: flags, string id, label slot; in pool order.
static const struct {
  int flags;
  UINT stringId;
  LabelText slot;
} kTextTable[] = {
    {kFilterLabel, 2301, LT_ILLUSTRATIONS}, {kFilterLabel, 2302, LT_CT_FILES},
    {kFilterLabel, 2303, LT_TIFF_FILES},    {kFilterLabel, 2304, LT_TARGA_FILES},
    {kFilterLabel, 2305, LT_BMP_FILES},     {kFilterLabel, 2306, LT_PDF_FILES},
    {kFilterLabel, 2307, LT_PPM_FILES},     {kFilterLabel, 2308, LT_PCT_FILES},
    {kFilterLabel, 2309, LT_PS_PDF_FILES},  {kFilterLabel, 2310, LT_LAYOUTS},
    {kFilterLabel, 2311, LT_ALL_FILES},     {kFilterLabel, 2312, LT_ENV_FILES},
    {kFilterLabel, 2313, LT_SPT_FILES},     {kFilterLabel, 2314, LT_LIN_FILES},
    {kFilterLabel, 2315, LT_SPECTRAL_FILES}, {kFilterLabel, 2316, LT_ICC_PROFILES},
    {kFilterLabel, 2317, LT_RTL_FILES},     {kFilterLabel, 2318, LT_JPEG_FILES},
    {0, 2319, LT_PATTERN_CT},  {0, 2320, LT_PATTERN_TIF}, {0, 2321, LT_PATTERN_BMP},
    {0, 2322, LT_PATTERN_TGA}, {0, 2323, LT_PATTERN_PDF}, {0, 2324, LT_PATTERN_PPM},
    {0, 2325, LT_PATTERN_PCT}, {0, 2326, LT_PATTERN_EPS}, {0, 2327, LT_PATTERN_PS},
    {0, 2328, LT_PATTERN_DCS}, {0, 2329, LT_PATTERN_PRN}, {0, IDS_PATTERN_QLF, LT_PATTERN_QLF},
    {0, IDS_PATTERN_ALL, LT_PATTERN_ALL}, {0, IDS_PATTERN_ENV, LT_PATTERN_ENV},
    {0, 2332, LT_PATTERN_SPT}, {0, 2333, LT_PATTERN_LIN}, {0, 2334, LT_PATTERN_CIE},
    {0, 2335, LT_PATTERN_ICC}, {0, 2336, LT_PATTERN_ICM}, {0, 2337, LT_PATTERN_CCM},
    {0, 2338, LT_PATTERN_PF},  {0, 2339, LT_PATTERN_RTL}, {0, 2340, LT_PATTERN_JPG},
    {0, IDS_INK_CYAN, LT_CYAN}, {0, IDS_INK_MAGENTA, LT_MAGENTA}, {0, IDS_INK_YELLOW, LT_YELLOW},
    {0, IDS_INK_BLACK, LT_BLACK}, {0, IDS_INK_BRIGHTNESS, LT_BRIGHTNESS},
    {kAppendBlank | kEveryWord, IDS_INK_KIND_LIGHT, LT_LIGHT_INK},
    {kAppendBlank | kEveryWord, IDS_INK_KIND_SPOT, LT_SPOT_INK},
    {kAppendBlank | kEveryWord, IDS_INK_KIND_CONVERTED, LT_CONVERTED_INK},
    {0, IDS_CMYK, LT_CMYK_1}, {0, IDS_CMYK, LT_CMYK_2}, {0, IDS_CMYK, LT_CMYK_3},
    {0, IDS_NOT_INSTALLED, LT_NOT_INSTALLED}, {kAppendBlank, IDS_UNDEFINED, LT_UNDEFINED},
    {0, IDS_WORD_FROM, LT_FROM}, {0, IDS_WORD_TO, LT_TO}, {0, IDS_WORD_OF, LT_OF},
    {0, IDS_FIT_BEST, LT_BEST_FIT}, {0, IDS_FIT_BEST_HORIZONTAL, LT_BEST_FIT_HORIZONTAL},
    {0, IDS_FIT_BEST_VERTICAL, LT_BEST_FIT_VERTICAL},
};
// Checks only the number of rows: a slot named twice would still pass and leave another label
// unset.
static_assert(sizeof kTextTable / sizeof kTextTable[0] == LT_COUNT, "one row per label text");

static int gTextTableBytes;

// Packs the texts end to end, each with its terminator: a filter text of 4 characters takes 4 + 2
// + 1 = 7 bytes. A string that cannot be loaded becomes an empty text plus its suffix, not a
// failure.
int LoadTextTable() {
  if (!gTextPool) return 0;
  char* next = gTextPool;
  char* end = gTextPool + kTextPoolBytes;
  for (const auto& row : kTextTable) {
    int room = (int)(end - next);
    if (room < 2) return 0;
    int length = LoadStringA(gResourceInstance, row.stringId, next, room);
    if (length < 0) length = 0;
    next[length] = '\0';
    // Both suffixes together, " (" and " ", are 3 characters and fill this array exactly with the
    // terminator.
    char suffix[4] = "";
    if (row.flags & kFilterLabel) strcat(suffix, " (");
    if (row.flags & kAppendBlank) strcat(suffix, " ");
    int suffixLength = (int)strlen(suffix);
    // Tested before the suffix is copied, so nothing is written past the pool: 8 characters plus 2
    // need 11 bytes and fail with room 10.
    if (length + suffixLength + 1 > room) return 0;
    memcpy(next + length, suffix, suffixLength + 1);
    // The ink-kind rows set kEveryWord without kUpperFirst, so they pass false for the case and
    // true for every word.
    if (row.flags & (kUpperFirst | kEveryWord))
      SetFirstLetterCase(next, (row.flags & kUpperFirst) != 0, (row.flags & kEveryWord) != 0);
    gLabelText[row.slot] = next;
    next += length + suffixLength + 1;
  }
  // Reached only after every row fitted; a failed load leaves the earlier total, though labels
  // already stored stay set.
  gTextTableBytes = (int)(next - gTextPool);
  return 1;
}

int TextTableBytes() { return gTextTableBytes; }
