// Slug pages: the one-line job information printed in a strip above an image
// or above a whole layout. Once per layout run every slug is written as a
// small PostScript job (the "kvlslug.ps" prologue of the Lib folder and a
// string show), rendered through the fileband device in capture mode, and its
// rows stored in a slug capture file; the layout loads the file back into its
// items and band rendering copies the rows into the strip above each item.
//
// Capture file: a 48-byte header ("KVL Slug", version 1, the item count),
// then per slug a 36-byte little-endian record followed by its rows of
// width x 4 bytes.
#pragma once
#include <windows.h>
#include <stdint.h>

// gSlugFlags bits
enum : int32_t {
    SLUG_CAPTURING = 0x1,     // a slug is being rendered: bands go to WriteSlugBandLines
    SLUG_PENDING = 0x2,       // the page being output gets a slug
    SLUG_NONE_FOR_JOB = 0x4,  // no slugs for the interpreted job
    SLUG_CUT_EXTENSION = 0x8, // the file name loses its extension (separation passes)
};

enum : int32_t {
    SLUG_HEADER_BYTES = 48,
    SLUG_RECORD_BYTES = 36,
    SLUG_ITEM_LAYOUT = -1, // the slug of the whole layout
    SLUG_ITEM_NONE = -2,   // no capture (or, while writing, a failed write)
    SLUG_VERSION = 1,
};

// One captured slug as the capture file and the layout items hold it.
struct SlugCaptureRecord {
    int32_t item;      // layout item index, SLUG_ITEM_LAYOUT or SLUG_ITEM_NONE
    int16_t pageCount; // pages of the item when the layout shows one image per layout, else 0
    int16_t page;      // 0-based page under the same condition, else 0
    int16_t zero[2];
    int32_t rowBytes;  // width x 4 once loaded (0 in the file)
    int32_t offset;    // file offset of the first row once loaded (0 in the file)
    int32_t size;      // bytes of rows to use once loaded (0 in the file)
    int32_t firstLine; // first captured row inside the strip, pixels from its top
    int32_t lastLine;  // firstLine + rows - 1
    int32_t width;     // pixels of each row
};
static_assert(sizeof(SlugCaptureRecord) == SLUG_RECORD_BYTES, "the record fills the item's slug words");

extern int32_t gSlugFlags;         // SLUG_* bits
extern int32_t gSlugHeightPx;      // the slug strip, device pixels (ComputeSlugHeight)
extern int32_t gSlugHeightInForce; // working copy of SlugHeight, 1/100 pt, 600..14400
extern HANDLE gSlugCaptureFile;    // the capture file being written
extern int32_t gSlugCaptureStarting; // 1 from a slug's start until its first band
extern int32_t gSlugCaptureLine;     // rows of the current slug received so far
extern SlugCaptureRecord gSlugCaptureRecord;

// Renders every slug of the current layout (itemCount items) into a new
// capture file; its path (gJobFilePath), or null after a reported failure.
const char* RenderSlugPage(int itemCount);
// Writes the slug text of layout item index (-1: the layout) into out (size
// bytes), escaped for a PostScript string.
void SlugText(int index, char* out, int size, int pageCount, int page, int tiles, int tile, int row, int column);
// The capture hand-off of the fileband device's bands: startLine is the band's
// end, endLine its start. 1, or 0 after a write failure.
int WriteSlugBandLines(int32_t startLine, int32_t endLine, const uint8_t* data);
// Loads the capture file of the slug item into the items' slug records; the
// item count, or the result of the 259 report.
int LoadSlugCapture(int limitToBuffers);
int SkipSlugRows(HANDLE file, const SlugCaptureRecord* record);
// The slug rows of item index for a band of width pixels (freed with
// FreeSlugItemBuffer), or null.
uint8_t* AllocSlugItemBuffer(int index, int32_t width);
void FreeSlugItemBuffer(uint8_t* buffer);
struct LayoutItem;
LayoutItem* FindSlugLayoutItem(void);
int FindSlugLayoutItemIndex(void);
int32_t ComputeSlugHeight(void);
int32_t GetSlugReservedHeight(void);

// ---- parts shown on their own ----
// Puts the type size (SlugHeight, 1/100 pt) before the "ptsize" and "setwid"
// markers of the template text (length bytes, capacity bytes of room);
// returns the new length, or -1 when the text would not fit.
int32_t SetSlugTypeSize(char* text, int32_t length, int32_t capacity, int32_t slugHeight);
// Appends text to out escaped for a PostScript string: "\", "(" and ")" get a
// backslash, bytes outside 32-126 become \ooo; lower-cased with lower. false
// (out cut at a whole escape) when it does not fit.
bool AppendSlugString(char* out, int size, const char* text, bool lower);
