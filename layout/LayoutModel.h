// The layout model: the current layout (a LayoutState header and its array of
// LayoutItem records) in the start-up layout buffer, the job's other layouts,
// the crop box of an image, the operations that add files to the layout and
// the automatic placement of its images on roll or sheet media.
//
// Items are addressed by index and never moved: a deleted item is marked
// ITEM_REMOVED (or, for the last one, drops the count). Positions and sizes are
// device pixels at gOutputResolution; setting lengths are 1/100 pt; scales are
// 1/100 % (10000 = 100 %, 0 also reads as 100 %).
//
// The records live in memory only; the layout file serialises them field by
// field.
#pragma once
#include "display/PreviewView.h"
#include <stdint.h>
#include "layout/Layout.h"
#include "pipeline/JobFile.h"
#include "pipeline/BandBuffer.h"

struct TileTable; // the tiling of one image, shared by the items printing its tiles

// ---- Crop box ----
// A rectangle cut out of the image in 1/100 % of the unrotated image's width
// and height. No crop: all zero, a width or height of 0, or both 10000.
struct ImageCropBox {
  uint16_t x, y, width, height;
};
enum { CROP_FULL = 10000, CROP_MINIMUM = 100, CROP_MINIMUM_SMALL = 25 };

// ---- Cut-mark settings: the active set and one copy per item ----
struct CutMarkSettings {
  int16_t cropMarks;           // CropMarks: marks on
  int16_t cropBox;             // CropBox: a box round the image
  int16_t useMeasure;          // CropUseMeasure: thickness given as a length
  int16_t autoCutter;          // CropAutoCutter
  int16_t roundDots;           // 1 for the circles style
  int16_t thickness;           // CropMarkThickness, device pixels
  int16_t cutOrCorner;         // CropCutOrCorner, 1308..
  int16_t thicknessPx[2];      // computed thickness x, y (dot bitmap width, rows)
  int32_t measuredThickness;   // CropMeasuredThickness, 1/100 pt
  uint32_t flags;              // CUTMARK_* bits
  int32_t markSize[2];         // CropMarkSize, 1/100 pt
  int32_t markSizePx[2];       // computed mark length x, y, pixels
  int32_t diameter;            // CropDiameter, 1/100 pt
  int32_t topBand, bottomBand, verticalBands;     // pixels
  int32_t leftBand, rightBand, horizontalBands;   // pixels
  int32_t patternWidth, thinPatternWidth;         // bytes of one mark row pattern
  int32_t topMarkRows[2], bottomMarkRows[2];      // first, end
  int32_t topTileRow, bottomTileRow;
  int32_t imageRows[2];                           // first, end row of the image
  int32_t leftMarkColumns[2], rightMarkColumns[2]; // first, end
  int32_t leftTileColumn, rightTileColumn;
  int32_t spacePx[4];          // left, top, right, bottom
  int32_t channelLeftSpace;    // channels x left space
  int32_t boxDashPx, boxGapPx, boxPeriodPx;
  int32_t repeat[4];           // repeat zone: first row, end row, step, length
  int32_t spare[8];            // room for the mark code without changing the record
};
enum : uint32_t {
  CUTMARK_ACTIVE = 0x1,        // marks stamped into the job being output
  CUTMARK_TILE = 0x4,          // the item is a tile: its overlaps decide the inner lines
  CUTMARK_MARK_ROW = 0x8,      // the current row lies between the mark bands
  CUTMARK_VERTICAL_LINES = 0x40,
  CUTMARK_VERTICAL_DOTS = 0x80,
  CUTMARK_BOX = 0x100,
  CUTMARK_CORNER_STYLE = 0x200,
};

// ---- Layout item ----
enum : uint32_t {
  ITEM_RASTER_OPEN = 1u << 0,        // the rendered raster is open for composition
  ITEM_RASTER_DONE = 1u << 1,        // composition finished for the page, or the raster failed
  ITEM_TEMPORARY_FILE = 1u << 2,     // the title holds a temporary file made for the item
  ITEM_POSITIONED = 1u << 3,         // the item has a position that placement keeps
  ITEM_REMOVED = 1u << 4,            // the slot is not part of the layout
  ITEM_HAS_DUPLICATES = 1u << 5,     // owner of a duplicate group
  ITEM_DUPLICATE = 1u << 6,          // identical copy of item duplicateOf
  ITEM_HAS_TITLE = 1u << 7,          // title is valid
  ITEM_SLUG = 1u << 8,               // the slug-line item
  ITEM_CROPPED = 1u << 9,            // the crop box applies
  ITEM_SIZE_CHANGED = 1u << 10,      // rendered size differs from the placed size
  ITEM_TOO_BIG = 1u << 11,           // larger than the usable area (TooBigError)
  ITEM_TILED = 1u << 12,             // prints one tile of a TileTable
  ITEM_SHARES_TILE_TABLE = 1u << 13, // uses the table of item tileTableOwner
  ITEM_TOO_BIG_ACCEPTED = 1u << 14,  // added by the operator although it does not fit
  ITEM_QUEUE_SCALED = 1u << 15,      // the spooler queue's scaling was applied
  ITEM_SPOOLED = 1u << 16,           // added by the spooler from a plain job file
  ITEM_SLUG_SHIFTED = 1u << 17,      // y includes the slug offset
  ITEM_ATTRIBUTE = 1u << 18,         // a File Attributes option bit, carried with the scales
  ITEM_MULTIPAGE = 1u << 19,         // one page of a multipage file
  ITEM_PRINTER_RTL = 1u << 20,       // a printer-ready file
  ITEM_TURNED = 1u << 21,            // turned an extra quarter turn for the LightJet printer
  ITEM_INDEPENDENT_SCALES = 1u << 22, // width and height scaled independently
  ITEM_COLOR_OPTION = 1u << 23,      // a calibration job
};
// LayoutItem.gridFlags
enum : uint32_t {
  GRID_PLACEHOLDER = 0x1, GRID_IN_CELL = 0x2, GRID_CROPPED_TO_FIT = 0x4,
  GRID_SAVED_TILE_CROP = 0x8, GRID_SCALED_TO_FIT = 0x10, GRID_REFIT = 0x20,
};

enum { DISPLAY_RECORD_BYTES = 320, SLUG_RECORD_WORDS = 9 };

struct LayoutItem {
  char path[256];             // job file path; a short title may follow its NUL
  char* title;                // display title (valid with ITEM_HAS_TITLE)
  uint8_t nameOffset;         // index of the file name inside path
  uint32_t flags;             // ITEM_* bits 0-23
  int32_t duplicateOf;        // owner's index for ITEM_DUPLICATE
  int32_t x, y;               // top left, device pixels (mark and slug space included)
  int16_t rotation;           // rotation still to apply (quarter turns or degrees)
  int16_t setRotation;        // rotation as set for the image
  ImageCropBox crop;          // crop box, 1/100 % of the image
  ImageCropBox appliedCrop;   // the same as applied
  int32_t scaleX;             // 1/100 %, still to apply
  int32_t scaleXSet;          // 1/100 %, as set
  JobPageExtent pageExtent;   // 1/100 pt
  TileTable* tileTable;       // table of the tile printed, or null
  int32_t tileTableOwner;     // owner's index with ITEM_SHARES_TILE_TABLE
  int16_t tileTableNumber;    // table number in a layout file
  uint16_t tileIndex;         // the tile printed
  int32_t reserved[2];        // zero in new items, kept on re-add
  int32_t pageCount;          // pages of the file (multipage items)
  int32_t pageIndex;          // 0-based page printed
  int32_t* pageList;          // -1-terminated pages the render pass produces, or null
  uint32_t plateChunkIndex;   // set while a layout file is written
  uint32_t plateChunkSize;    // bytes, 0 no plate set
  int32_t scaleY, scaleYSet;  // 1/100 %
  int32_t slugOffset;         // per-layout slug height added to y, pixels
  int32_t enteredScale[2];    // as typed in the File Attributes dialog
  uint32_t gridFlags;         // GRID_* bits
  int32_t gridCell;           // cell number, -1 none
  ImageCropBox savedCrop;     // crop before fitting into a cell
  int32_t savedScales[2];     // scale x, y before fitting into a cell
  uint32_t sourceFlags;       // bits 0, 1: the job file itself is temporary
  uint8_t separationOptions;  // bit 0 prints as separation files, bit 1 as composite separations
  uint8_t countMark;          // scratch mark while counting multipage files
  int32_t windowRect[4];      // left, top, right, bottom in layout-window pixels
  // Processing state of the item (layout job and band composition).
  int32_t bandBytes;          // the item's share of the composition buffer
  int32_t renderedMark;       // the page has a rendered raster in the map
  int32_t printPage;          // page number (print after save)
  int32_t processing[8];      // further processing words
  JobRecord jobRecord;        // the job's record (after rendering, its raster's)
  JobHeader jobHeader;        // the job's header; its tables are the item's attachments
  BandBuffer band;            // read state of the rendered raster; all 0xFF when idle
  CutMarkSettings cutMarks;   // the item's copy with its mark extents
  int32_t slugRecord[SLUG_RECORD_WORDS]; // the item's 36-byte slug capture record
  alignas(8) uint8_t displayRecord[DISPLAY_RECORD_BYTES]; // the item's cached preview record
};

// Layout flags (LayoutState.flags)
enum : uint32_t {
  LAYOUT_FROM_LIST = 0x1,      // came from the job's layout list
  LAYOUT_SAVED_FROM = 0x2,     // the list holds a layout saved from this one
  LAYOUT_ONE_IMAGE = 0x4,      // every layout of the job holds at most one image
  LAYOUT_KEEP_READDED = 0x8,   // keep a re-added image in the current layout
  LAYOUT_SAVE_BEFORE = 0x10,   // save the current layout before a re-added image is placed
};

struct LayoutState {
  int16_t itemCount;          // slots in use, removed ones included
  int16_t overlapDepth;       // most items sharing one row of the page
  int16_t openItems;          // items whose raster is open during composition
  int16_t layoutXDpi;         // x resolution the positions were computed at
  uint8_t* compositionBuffer; // divided among the items while a page is composed
  int32_t sheetView[4];       // margin x, margin y, width, length in window pixels
  int32_t itemBandBytes;      // composition bytes per item
  int32_t usableWidth;        // pixels (after processing: the composed page's)
  int32_t usableLength;
  int32_t widestRowBytes;     // largest bytes one row of any item needs
  uint32_t flags;             // LAYOUT_* bits
  LayoutItem* items;          // the first item (header + LAYOUT_HEADER_BYTES)
  // Composition state shared with the band composition.
  int32_t composedRowBytes;   // bytes of one composed row
  uint8_t* compositionArea;   // start of the area handed over by the pass
  int32_t compositionSize;    // its bytes
  int32_t compositionFill;    // bytes of it in use
  int32_t separatePlanes;     // the layout delivers separate planes
  void* bandRowTable;         // band row table
};

// The buffer is claimed from its start in blocks of 2048 bytes; the header
// takes the first LAYOUT_HEADER_BYTES of the first block.
enum : int32_t {
  LAYOUT_BLOCK_BYTES = 2048,
  LAYOUT_HEADER_BYTES = (int32_t)((sizeof(LayoutState) + 7) & ~(size_t)7),
  LAYOUT_ITEM_BYTES = (int32_t)sizeof(LayoutItem),
};
static_assert(sizeof(LayoutItem) <= LAYOUT_BLOCK_BYTES - ((sizeof(LayoutState) + 7) & ~(size_t)7),
              "a layout item must fit in the first block beside the header");

// One node of the job's other layouts, followed by its item copies.
struct SavedLayout {
  uint32_t flags;             // bit 0 appended after a head or single item; bit 1 one image per layout
  int32_t itemCount;
  LayoutItem* items;          // the copies after the node
  SavedLayout* next;
};

// A range of 0-based pages, inclusive; a list holds at most 10 and ends with
// first = -1.
struct PageRange {
  int32_t first, last;
};
enum { PAGE_RANGES_MAX = 10 };

// LayoutTop and LayoutOrder values
enum : int16_t {
  LAYOUT_TOP_DOWN = 478, LAYOUT_BOTTOM_UP = 479,
  LAYOUT_ORDER_ENTERED = 480, LAYOUT_ORDER_LARGEST = 481, LAYOUT_ORDER_SMALLEST = 482,
};

// ---- Globals of the layout ----
extern LayoutState* gCurrentLayout;  // the current layout, or null before the first reset
extern int gPreviousLayoutItem;      // the item current before the last change
extern int32_t gLayoutBytesClaimed;  // bytes of the claimed blocks
extern int32_t gLayoutBytesFree;     // free bytes inside the claimed blocks
extern int32_t gLayoutGapPx[2];      // gap between images, x and y, pixels
extern int32_t gLayoutMediaPx[2];    // media width and length, pixels
extern int32_t gLayoutOriginPx[2];   // left and top of the composed page, pixels
extern SavedLayout* gShownSavedLayout; // the node loaded as the current layout, or null
extern int32_t gStepRepeatItem;      // the item to repeat, kept beside gStepRepeat; -1 none

// The current job's crop, tile area, scales, rotation and tile, which the
// layout loads from and stores into its items.
extern ImageCropBox gJobCrop;
extern ImageCropBox gCurrentTileArea;
extern int32_t gJobScaleX, gJobScaleY; // 1/100 %, 0 or 10000 unscaled
extern int16_t gJobRotation;           // quarter turns or degrees
extern TileTable* gCurrentTileTable;
extern int32_t gCurrentTileNumber;

// ---- The model ----
// Item n of the current layout (no check).
inline LayoutItem* LayoutItemAt(int n) { return gCurrentLayout->items + n; }
// Empties the current layout at the start of the buffer.
void ResetLayout();
// n >= 0: zeroes item n and takes its bytes; n < 0: makes sure bytes are free
// without taking them. Returns n (or bytes), -1 after message 231.
int ReserveLayoutItem(int n, int32_t bytes);
// Takes bytes from the free bytes of the claimed blocks (after a negative
// reservation made sure they are there).
void TakeLayoutBytes(int32_t bytes);
void SetLayoutItemTitle(const char* title, int n, bool cut);
void WriteItemTitle(LayoutItem* item, const char* title);
// The item's display title: the title when set, else the file name.
const char* GetLayoutItemTitle(const LayoutItem* item);
int CountLayoutItems(const SavedLayout* layout);
int FindFirstLayoutItem();
int FindLastLayoutItem();
int IndexLayoutTileTables(SavedLayout* layout);
// ---- Grid cells ----
// Cell n lies in column n mod columns, row n div columns of GridNum; cell
// origins and sizes are device pixels.
bool LayoutHasGridCells();
void InitGridCellItem(LayoutItem* item, int n);
int32_t GetGridCellOrigin(int n, int axis);
int IsGridCellOccupied(int n);
int CountFreeGridCells();
// The lowest free cell >= first that has a placeholder, -1 none.
int FindFreeGridCell(int first);
// rect: x, y (width and height not used).
int FindGridCellAtOrigin(const int32_t rect[4]);
// A point in layout-window pixels against the placeholders' window rectangles.
int FindGridCellAtPoint(int32_t x, int32_t y);
// Puts the image into its cell (or the first free one); rect: x, y, width,
// height of its place (all -1 without a free cell). 0 when the image cannot
// be fitted (GridTooBig reject, or no room left to scale or crop into).
int PlaceItemInGridCell(LayoutItem* item, int32_t rect[4]);
// size: the image's pixels (updated by scaling); 0 when it cannot be fitted.
int ScaleItemToGridCell(LayoutItem* item, int32_t size[2], const int32_t room[2]);
int CropItemToGridCell(LayoutItem* item, const int32_t size[2], const int32_t room[2]);
void RestoreItemFromGridFit(LayoutItem* item);
void RestoreGridFittedItems(bool onlyMarked);
void ReleaseAllGridCells(SavedLayout* layout);
// After the grid settings changed; 0 when the operator cancelled.
int RefitImagesToGrid();
// Asks before deleting the listed items (indexes of the current layout); 0 on Cancel.
int ConfirmRemoveOversizedImages(const int* items, int count);
// 0 within 2 pt of the cell size on that axis, -1 smaller, 1 larger.
int CompareItemToGridCell(const LayoutItem* item, int axis);
int CheckItemFitsGridCell(const LayoutItem* item);
int32_t OffsetFromGridCellOrigin(int32_t value, int n, bool subtract, int axis);
int32_t ComputeGridCellCenterPos(const LayoutItem* item, int axis);
int CountSavedLayouts();

// ---- Crop box ----
int ValidateCropBox(ImageCropBox* box, bool tileEditing);
void RotateCropBox(ImageCropBox* box, int quarterTurns, bool back);
int32_t ApplyCropBox(const ImageCropBox* box, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                     int rotation, bool keepZero, bool displayView);
bool IsCropBoxEmpty(const ImageCropBox* box);
void LoadItemCropState(const LayoutItem* item);
int CountPagesWithCropBox(const LayoutItem* firstPage, int pageCount, const ImageCropBox* box);
void ApplyCropBoxToPages(const LayoutItem* firstPage, int pageCount, const ImageCropBox* box);

// ---- Adding files ----
// pages: page count, current page, third word (null: one item). With
// stepRepeat and an item to repeat (gStepRepeatItem), that item's copies fill
// the media instead of a new item; the request is then used up.
int AddFileToLayout(const char* path, bool stepRepeat, bool slug, const LayoutItem* readd, int rotation,
                    bool queueScaling, bool tiles, bool refresh, bool quiet, const JobPageInfo* pages);
int CheckDuplicateImage(const char* path, int n, bool link, bool quiet, bool compare, bool searchSaved,
                        bool tiles);
int CompareLayoutItems(const LayoutItem* a, const LayoutItem* b);
void RelinkDuplicateImages();
int RecordMultipagePage(int page, bool separateLayouts, bool keep);
int BuildItemPageLists(int n, bool pagesFromCount);
int CountIncompleteMultipageFiles();
int FindLayoutItemForPage(const char* path, LayoutItem** item, int page, bool includeRemoved);
int MarkPageRemoved(const char* path, int page);
// Removes the item of that file and page: deleted from the current layout
// (unless savedOnly; an emptied current layout loads the next saved one), or
// marked removed in a saved layout, which goes when it is left empty.
int RemovePageFromLayouts(const char* path, int page, bool savedOnly);
// Gives the other pages and tiles of item n's file its scales, rotations and
// size as set.
void PropagateItemAttributes(int n);
int32_t ComputeJobOutputWidth(int32_t width, int32_t height);
int32_t ComputeItemOutputExtent(const LayoutItem* item, const JobHeader* header, const JobRecord* record,
                                int axis);
// Removes item n: marks it removed, or frees the last slot (its unshared
// attachments too unless keepShared); the current item afterwards.
int DeleteLayoutItem(int n, bool keepShared);
// 1 when another item of any layout (or the current job) holds value in
// attachment slot slot of its job header.
int IsAttachmentShared(int n, const void* value, int slot);
// Frees the tables of item n's job header that no other item (nor the
// current job) holds, and forgets them.
void FreeItemAttachments(int n);
// Forgets the table pointers of a job header whose tables the layout items
// now hold.
void DetachJobHeaderTables(JobHeader* header);
// Deletes every item of item n's file (an image with all its duplicates).
void DeleteDuplicateImages(int n);

// ---- Page ranges ----
// Parses "1-3,5" into at most 10 ranges and the end; null for no text or no out.
PageRange* ParsePageRanges(const char* text, PageRange* out);
// Writes the 1-based text of the ranges (from item n's pages, or from the
// list); empty when every page is covered.
void FormatPageRanges(int n, char* out, size_t size, const PageRange* ranges, bool fromItem,
                      int pageCount);

// ---- Placement ----
int AutoPlaceLayout(bool stepRepeat, bool replaceAll, bool quiet, int top, int order);
int32_t ApplyScalePercent(int32_t value, int32_t scale);
int MeasureLayoutDepthPercent();
int MeasureLayoutAreaPercent();
// After rendering: items whose size changed and now overlap another are
// re-placed or deleted by LayoutProcedure; 1 when processing is to stop.
int ResolveSizeDiscrepancies();

// ---- Saved layouts (the job's other layouts) ----
// Copies the current layout (or only item) into a new node of gSavedLayouts
// (at the head with atHead) and empties the current layout; 0 after message
// 292 when memory is short.
int SaveLayoutToList(bool atHead, const LayoutItem* item);
// Makes a node's layout the current one (its items added again); the number
// of items added.
int LoadSavedLayout(SavedLayout* node);
// Pages through the job's layouts: VK_HOME, VK_END, VK_NEXT, else VK_PRIOR.
int NavigateSavedLayouts(int key);
// Shows layout n of the job (0 the first).
int ShowSavedLayoutAt(int n);
// Shows the layout holding that tile and makes its item current; its index.
int ShowLayoutOfTile(const TileTable* table, int32_t tile);
// 1 when an item of any layout prints that tile.
int IsTilePlaced(const TileTable* table, int32_t tile);
// Writes the current layout back into the list in place of the shown node.
void UpdateShownSavedLayout(SavedLayout** shown);
// Unlinks and frees one node.
void DeleteSavedLayout(SavedLayout* node);
// Sets the one-image-per-layout flags when no layout holds more than one image.
void UpdateSingleImageFlags();

// ---- Re-placing layouts after a change ----
// Re-adds every image of the current layout (unless skipCurrent) and of the
// saved layouts, so that they are placed again; rescale first recomputes
// page-description items at the current resolution. 1 when every layout was
// re-placed; 0 (after message 304, every layout as it was) when an image no
// longer fits, or without a layout window or layout.
int RepositionLayouts(bool rescale, bool skipCurrent);
// A page-description item's pixel size at the current resolution.
void RescaleItemToResolution(LayoutItem* item);
// Keeps each raster image's physical size after a resolution change.
void RescaleItemsForResolution(int32_t oldX, int32_t oldY, int32_t newX, int32_t newY, bool report,
                               bool includePageDescriptions);

// ---- The layout window ----
// What the layout reads of the layout window's view, gLayoutView
// (display/PreviewView.h: the preview owns the window, its zoom and
// scrolling): the zoomed flag, the zoom and the scroll position.
enum : uint32_t { LAYOUTVIEW_ZOOMED = VIEW_ZOOMED, LAYOUTVIEW_RELAYOUT = 0x80 };
// Draws a dashed rectangle (the page: the sheet of the layout header, in red;
// thick: a red pen 2 pixels wide; otherwise the selected pen).
void DrawDashedFrame(HDC dc, const RECT* rect, bool page, bool thick, bool shortDashes);
// Sheet margin x, y and size in window pixels for a drawing rectangle; with
// applyView the layout window's zoom is taken.
void ComputeLayoutViewScale(const RECT* sheet, bool turned, int32_t view[4], bool applyView = true);
void DrawSlugBox(HDC dc, const RECT* clip, RECT* rect, int32_t thickness, bool turned);
// Draws the current layout (or a saved node's) into dc within sheet and
// stores each item's window rectangle; with measureOnly nothing is drawn and
// sheet returns the items' extent. A miniature (a saved-layout button's) has
// no thumbnails, page frame, zoom or scroll and stores nothing.
int DrawLayout(HDC dc, RECT* sheet, bool measureOnly, bool turned, bool miniature, SavedLayout* node);
// Clears the layout window and draws the layout; 0 without a window or
// when not asked.
int RepaintLayoutWindow(bool repaint);
// Moves item n after a drag to the drop point (window pixels).
int MoveLayoutItemTo(int n, int32_t x, int32_t y);
// Asks before removing item n (and its duplicates) from the layout.
int RemoveImageFromLayout(int n);
