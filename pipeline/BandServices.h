// What the page start and band rendering call of their neighbours: the
// printer drivers and output files, the layout's crop, tile and cut-mark
// services, the slug page, the progress window and the spot channels of the
// colour stage. Each is declared as its owner declares it and marked weak,
// so that the program links while an owner's module is still missing: the
// band path tests the address before a call and takes its own least form (or
// reports that the destination is missing) when there is none. Values of
// complete types have weak definitions (pipeline/BandNeighbours.cpp) that the
// owner's own definition replaces. When an owner's definition lands, drop its
// weak mark here: a weak reference does not pull an archive member in by
// itself.
#pragma once
#include <windows.h>
#include <stdint.h>

struct BandBuffer;
struct PlaneRow;
struct ImageCropBox;
struct TileTable;

#define QM_NEIGHBOUR __attribute__((weak))

// ---- printer drivers and output files ----
// Opens the output destination and sends the family's job header; 0 on failure
// (reported by the driver).
int OpenOutputJob(int lengthAdjustment, int adjust) QM_NEIGHBOUR;
// Waits for the band in flight, sends the trailer, flushes and closes the output.
void CloseOutputJob(int status, int stop) QM_NEIGHBOUR;
int WritePrinterBand(PlaneRow* row, int slug, int printerReady, int packed, int unexpanded, int reserved,
                     int screened) QM_NEIGHBOUR;
int WriteRasterFileBand(BandBuffer* band, PlaneRow* row) QM_NEIGHBOUR;
int JobHasTwoBitDots() QM_NEIGHBOUR;
// Bits per printed dot (0: of the printer, 1: of the job's own raster data).
int GetDotSizeBits(int which) QM_NEIGHBOUR;
int JobHasFourBitDots() QM_NEIGHBOUR;
extern int32_t gSeparationOutputFlags; // bit 0 separation files, bit 1 separations only
extern int32_t gContonePrinter;        // the printer is a continuous-tone photo printer
extern int32_t gContoneRendering;      // the printer takes contone samples (nibbles)

// ---- interpreter colour hooks and pre-separated pages ----
extern int32_t gColorManagedOnPage; // the hooks colour-managed the page's colours
extern int32_t gFastSeparationsOn;  // separated plates go out plane by plane

// ---- display preview ----
int WriteDisplayRow(PlaneRow* row) QM_NEIGHBOUR;

// ---- layout: tiles ----
// The tile's crop rectangle into crop (zero without a tile table).
void GetTileCropRect(TileTable* table, int32_t tile, ImageCropBox* crop, int rotation, int withOverlap,
                     int rotated, int reserved) QM_NEIGHBOUR;

// ---- slug page ----
extern int32_t gSlugFlags;    // bit 1 the page gets a slug, bit 2 no slugs for the run
extern int32_t gSlugHeightPx; // rows of the slug
// The slug rows of the current item (outputWidth pixels wide); null when they cannot be made.
uint8_t* AllocSlugItemBuffer(int item, int32_t width) QM_NEIGHBOUR;
void FreeSlugItemBuffer(uint8_t* buffer) QM_NEIGHBOUR;

// ---- progress window ----
int RequestProgressPercent(HWND window, uint32_t done, uint32_t total) QM_NEIGHBOUR;

// ---- spot channels and plate rows ----
void CombinePlateRow(PlaneRow* row, uint8_t* dst, int usePlateFlags, int extended) QM_NEIGHBOUR;
void MergeSpotChannelsToProcess(PlaneRow* row, int count) QM_NEIGHBOUR;
void MergeSpotChannelsToRgb(PlaneRow* row, int minChannels) QM_NEIGHBOUR;
