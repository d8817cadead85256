// Band composition of a layout page: every row of the composed page is built
// from the rows of the items that cross it, each item read from its own
// raster file in its own slot of one composition buffer, converted into the
// page's row format, placed at its x offset and given its cut marks.
#pragma once
#include <stdint.h>

struct PlaneRow;
struct JobHeader;

// Divides the composition buffer among the items by the largest number of
// items that share a row; 1, or 0 (after a message) when the overlapping
// items cannot each have a slot of at least one row.
int PlanLayoutBandBuffers(uint8_t* buffer, uint32_t size);
// Fills output row r (0 = the page's first row); 1, or 0 when an item's
// raster could not be opened or read.
int ComposeLayoutBand(uint8_t* row, int32_t r);
// Closes item n's raster and resets its read state (every item with all).
void ResetItemRenderState(int n, int all);

// Interleaves `channels` channel bytes per pixel into out, padding each pixel
// with zeros to outBytes; with moveBlack the fourth byte goes to the fifth
// and the first four are 0.
void InterleavePlaneRows(const PlaneRow* row, uint8_t* out, int outBytes, int channels, int moveBlack);
// Widens every pixel of each channel to 2 (shift 1) or 4 (shift 2) copies in
// place, from the last pixel backwards.
void ReplicateRowPixels(PlaneRow* row, int shift);
// Copies a printer-ready row (planes of `bits` per pixel) into the packed
// output planes of outPlaneBytes each, from bit offset bitOffset of the first
// output byte; with moveBlack the black plane goes to the fifth plane.
void CopyPackedPlaneRows(const PlaneRow* row, uint8_t* out, uint32_t outPlaneBytes, int bits, int bitOffset,
                         int moveBlack);
// How many times a raster's rows are widened for the printer (0, 1 or 2):
// once for two pixels a printed dot (the double-width modes), once more for
// two-bit dots. For a composed page, the shift of its items' places.
int RowWidening(const JobHeader* header);
// The doublings of a composed page of ink rows (0, 1 or 2): its pixels are
// widened to the printer's dots once for the double-width mode and once for
// the variable-dot mode, unless the run error-diffuses (its two-bit dots come
// from one pixel each).
int InkRowWidening(const JobHeader* header);
