// Cut marks and registration dots: the geometry of the marks of one image
// (into the item's CutMarkSettings copy, layout/LayoutModel.h), the mark
// bitmaps captured from the interpreter's rendering of the mark page
// (gCutMarkBitmapCache, layout/Layout.h), and the stamping of marks into
// raster rows.
#pragma once
#include <stdint.h>
#include "layout/LayoutModel.h"

struct PlaneRow;

// Further CutMarkSettings.flags bits of the mark code.
enum : uint32_t {
    CUTMARK_DOT_BITS = 0xFu << 10,  // round-dot mode (set by the computation)
    CUTMARK_SKIP_TOP_LEFT = 1u << 14, // leave out one mark of the top or bottom mark rows
    CUTMARK_SKIP_TOP_RIGHT = 1u << 15,
    CUTMARK_SKIP_BOTTOM_LEFT = 1u << 16,
    CUTMARK_SKIP_BOTTOM_RIGHT = 1u << 17,
    CUTMARK_SKIP_BITS = 0xFu << 14,
};

// CropCutOrCorner codes
enum { CUT_STYLE_CIRCLES = 1310, CUT_STYLE_CORNER = 1309, CUT_STYLE_CORNER_ALT = 1312 };

// gCutMarkBitmapCache.flags
enum : uint32_t {
    MARKCACHE_BUILDING = 1u << 0,      // a mark page is being built
    MARKCACHE_BARS_CMYK = 1u << 1,     // bars built for CMYK output
    MARKCACHE_BARS_RGB = 1u << 2,      // bars built for RGB output
    MARKCACHE_DOT_RGB = 1u << 3,       // the dot was built for RGB output
    MARKCACHE_DOT_SCREENED = 1u << 4,  // the dot has been screened
    MARKCACHE_BLACK_BUILD = 1u << 5,   // a black-only build is running
    MARKCACHE_BARS_BLACK = 1u << 6,    // the bars were built black-only
    MARKCACHE_DOT_BLACK = 1u << 7,     // the dot was built black-only
};
// Index of a bitmap's width and rows in the cache.
enum { MARK_HBAR_CMYK = 0, MARK_VBAR_CMYK, MARK_HBAR_RGB, MARK_VBAR_RGB, MARK_DOT, MARK_DOT2 };
enum { MARK_COUNTER_HORIZONTAL = 0, MARK_COUNTER_VERTICAL, MARK_COUNTER_BOX };

extern CutMarkSettings gCutMarkSettings; // the active settings

// Row formats of the stamping. The low byte is the channel count of the row
// (interleaved: bytes per pixel; planar: planes).
enum : uint32_t {
    MARKFMT_CHANNELS_MASK = 0xFF,
    MARKFMT_RGB = 0x100,    // 3 additive bytes per pixel
    MARKFMT_PLANAR = 0x200, // one plane per channel (row->channel[k]), one byte per pixel
    MARKFMT_1BIT = 0x400,   // planar, 1 bit per pixel, most significant bit first
};

// Copies the cut-mark settings variables into the record (computed fields untouched).
void LoadCutMarkSettings(CutMarkSettings* settings);
// Mark length in device pixels on one axis (0 x, 1 y); x rounded to a multiple of 8.
int32_t GetCutMarkSize(const CutMarkSettings* settings, int axis);
// Pixels the marks add on one axis: both marks and both spaces, never negative.
int32_t GetCutMarkMargin(const CutMarkSettings* settings, int horizontal);
// Lays out the marks of an image of width x height pixels (its top band
// starting at row top, the slug above the image) into the record.
void ComputeItemCutMarks(CutMarkSettings* settings, int32_t width, int32_t height, int32_t top, int32_t slugHeight,
                         int doubleX, int doubleAgain);

// Renders the mark page through the interpreter and fills the cache; nonzero
// when the cache already held what is asked.
int BuildCutMarkBitmaps(int cmyk, int roundDots);
// 1 when the dot bitmap fits the current set-up, else frees it and answers 0.
int CheckCutMarkCache(void);
void FreeCutMarkBitmaps(int bars, int dot);
// The output device's rows of the mark page (HostOutputBand); 1, or 0.
int StoreCutMarkRows(int lastLine, int firstLine, const uint8_t* data, uint32_t bytes, int cmyk);
void ScreenCutMarkRows(void);

// Stamps the marks of item row r (0 = the first row of the item's top band)
// into a row that holds the whole item, its bands included.
void StampItemMarkRow(const CutMarkSettings* settings, PlaneRow* row, int32_t width, int32_t r, uint32_t format,
                      int sixteenBit);
// Places one row of a single job between its mark bands (unless it is a mark
// row) and stamps the marks of that row; with sixteenBit the planar samples
// are 16-bit (the 12-bit road into error diffusion).
void StampCutMarksInJobBand(PlaneRow* out, const CutMarkSettings* settings, const PlaneRow* job, int32_t width,
                            int32_t rowIndex, uint32_t format, int sixteenBit = 0);
// The two vertical lines of a row: the left one ends at leftColumn, the right
// one starts at rightColumn; bitmapRow -1 takes the next row of the bitmap.
void StampCutMarksInRows(PlaneRow* row, int32_t width, int32_t leftColumn, int32_t rightColumn, int32_t thickness,
                         int32_t bitmapRow, uint32_t format, int dotBitmap, int inkOn, int skipLeft, int skipRight,
                         int sixteenBit);
// A horizontal mark row: a mark of markLength pixels at each end of the span
// from startColumn, with the box dashes (dash, gap pixels) between.
void StampCutMarksInBand(PlaneRow* row, int32_t width, int32_t span, int32_t startColumn, int32_t markLength,
                         int32_t bitmapRow, uint32_t format, int box, int roundDots, int skipLeft, int skipRight,
                         int sixteenBit, int32_t dash, int32_t gap);
