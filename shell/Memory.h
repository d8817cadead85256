// The long-lived work memory, allocated once while the main window is
// created and freed at shut-down: palette, layout buffer, spooler queues with
// the job lists, output buffers, label-text pool, display-file headers, the
// enciphered-file work area and the pool of row buffers; and the start-up
// step that loads the common controls and the label texts.
#pragma once
#include <windows.h>
#include <cstddef>

enum {
  kSpoolQueueCapacity = 5,    // load-time number of spooler queues
  kJobListBytes = 144384,     // head and 256 slots of 564 bytes
  kTextPoolBytes = 4096,
  kBitmapHeaderHalf = 1248,
  kRowBufferCount = 28,
};

struct RowBufferPool {
  unsigned char* buffers[kRowBufferCount];
  int count;      // 28
  int sizeLow;    // bytes of buffers 0 to 17
  int sizeMiddle; // bytes of buffers 18 to count - 3
  int sizeLast;   // bytes of the last two buffers
  unsigned char* secondLast;
  unsigned char* last;
};

struct CipherWorkArea {
  unsigned char* block;   // one block of 512 + 3n bytes
  unsigned char* table;   // = block
  int tableSize;          // 512
  unsigned char* buffers[3]; // block + 512, + 512 + n, + 512 + 2n
  int bufferSize;         // n
};

extern RowBufferPool gRowBufferPool;
extern CipherWorkArea gCipherWorkArea;
struct SpoolQueue; // shell/SpoolerFile.h
extern SpoolQueue* gSpoolQueues; // the queue records, then gJobList and gDoneList
extern short gSpoolQueueCount;
extern char* gTextPool;

extern HMODULE gComctl32Module;
extern int gThemedControls;

// The label texts of the text table, set by LoadTextTable.
enum LabelText {
  // file-dialog filter labels, each followed by " ("
  LT_ILLUSTRATIONS, LT_CT_FILES, LT_TIFF_FILES, LT_TARGA_FILES, LT_BMP_FILES, LT_PDF_FILES,
  LT_PPM_FILES, LT_PCT_FILES, LT_PS_PDF_FILES, LT_LAYOUTS, LT_ALL_FILES, LT_ENV_FILES,
  LT_SPT_FILES, LT_LIN_FILES, LT_SPECTRAL_FILES, LT_ICC_PROFILES, LT_RTL_FILES, LT_JPEG_FILES,
  // file-dialog patterns ("*.ct"); the extension starts at the third character
  LT_PATTERN_CT, LT_PATTERN_TIF, LT_PATTERN_BMP, LT_PATTERN_TGA, LT_PATTERN_PDF, LT_PATTERN_PPM,
  LT_PATTERN_PCT, LT_PATTERN_EPS, LT_PATTERN_PS, LT_PATTERN_DCS, LT_PATTERN_PRN, LT_PATTERN_QLF,
  LT_PATTERN_ALL, LT_PATTERN_ENV, LT_PATTERN_SPT, LT_PATTERN_LIN, LT_PATTERN_CIE, LT_PATTERN_ICC,
  LT_PATTERN_ICM, LT_PATTERN_CCM, LT_PATTERN_PF, LT_PATTERN_RTL, LT_PATTERN_JPG,
  // ink names and ink kinds
  LT_CYAN, LT_MAGENTA, LT_YELLOW, LT_BLACK, LT_BRIGHTNESS,
  LT_LIGHT_INK, LT_SPOT_INK, LT_CONVERTED_INK,
  // words
  LT_CMYK_1, LT_CMYK_2, LT_CMYK_3, LT_NOT_INSTALLED, LT_UNDEFINED, LT_FROM, LT_TO, LT_OF,
  // display fit labels
  LT_BEST_FIT, LT_BEST_FIT_HORIZONTAL, LT_BEST_FIT_VERTICAL,
  LT_COUNT
};
extern const char* gLabelText[LT_COUNT];

// Test seam: the allocation primitive of the work buffers (malloc); the
// blocks are freed with free().
extern void* (*gWorkBufferAllocator)(size_t bytes);

// Allocates every block in order; 0 after message 204 when one fails (the
// blocks already made stay until FreeWorkBuffers).
int AllocateWorkBuffers(HINSTANCE instance, HWND window);
int AllocateCipherBuffers();
void FreeWorkBuffers();
// Loads comctl32 and registers its classes; 0 on failure.
int InitCommonControlsLibrary();
// Loads the label texts into the text pool; 0 when they do not fit.
int LoadTextTable();
// Bytes the label texts take in the pool (test and diagnostics).
int TextTableBytes();
