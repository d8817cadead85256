// What the page start and band rendering call of their neighbours whose
// modules have not landed: the raster file writer and the tile rectangles
// (the slug page, the progress window, the spot channels of the colour
// stage, the printer drivers and the layout's crop box and cut marks come
// from their own headers). Each is declared as its owner will
// declare it and marked weak, so that the program links while the owner's
// module is missing: the band path tests the address before a call and takes
// its own least form (or reports that the destination is missing) when there
// is none. Values have weak definitions (pipeline/BandNeighbours.cpp) that
// the owner's own definition replaces. When an owner's definition lands,
// drop its weak mark here and include the owner's header: a weak reference
// does not pull an archive member in by itself.
#pragma once
#include <windows.h>
#include <stdint.h>

struct BandBuffer;
struct PlaneRow;
struct ImageCropBox;
struct TileTable;

#define QM_NEIGHBOUR __attribute__((weak))

// ---- raster output files ----
int WriteRasterFileBand(BandBuffer* band, PlaneRow* row) QM_NEIGHBOUR;

// ---- interpreter colour hooks and pre-separated pages ----
extern int32_t gColorManagedOnPage; // the hooks colour-managed the page's colours
#include "pipeline/RipPass.h" // gFastSeparationsOn: separated plates go out plane by plane

// ---- display preview ----
// Defined by the display cache (display/DisplayCache.cpp), which the band
// path does not include: it lies on a higher floor.
int WriteDisplayRow(PlaneRow* row);
// Ends the page's cache file (after the last band of a display pass).
void CloseDisplayFile(void);
// The start of a display pass: 1 when the page's cache file is shown without rendering.
int PrepareDisplayPass(char* jobPath);

// ---- layout: tiles ----
// The tile's crop box (asCropBox) or rectangle into destination (a zero box
// without a tile table).
int GetTileCropRect(TileTable* table, int32_t tile, void* destination, int rotation, int asCropBox, int withMargins,
                    int unrotated) QM_NEIGHBOUR;

// ---- slug page ----
#include "pipeline/SlugPage.h" // gSlugFlags, gSlugHeightPx, AllocSlugItemBuffer

// ---- progress window ----
#include "pipeline/Progress.h" // RequestProgressPercent

// ---- spot channels and plate rows ----
#include "colour/SpotMerge.h"
