// What the layout's own files share: the neighbours' state and services that
// the layout reads (printer output, spot-colour collection, slug pages),
// taken through weak references so that the layout also links into programs
// and tests that carry none of them: an absent value reads as 0 and an
// absent service as "nothing to add".
#pragma once
#include <windows.h>
#include <stdint.h>

extern int32_t gContonePrinter __attribute__((weak));     // continuous-tone photo printer
extern int32_t gLightJetOutput __attribute__((weak));     // the LightJet printer is the output
extern int32_t gContoneRendering __attribute__((weak));   // the run renders 4-bit contone dots
extern int32_t gLayoutPrinterReady __attribute__((weak)); // every item is printer-ready data
extern int32_t gSpotScanMode __attribute__((weak));       // a spot-colour collection runs
extern int32_t gSlugHeightPx __attribute__((weak));       // device-pixel height of the slug line
extern int32_t gSlugFlags __attribute__((weak));          // slug state bits of the slug pages
extern int32_t gHostScreeningNormal __attribute__((weak)); // the run error-diffuses its dots
int32_t GetSlugReservedHeight(void) __attribute__((weak)); // slug space per image, pixels

extern int16_t gMeasureSystem __attribute__((weak));      // 359 inches, 360 metric

inline int32_t RunValue(const int32_t* weakValue) { return weakValue ? *weakValue : 0; }
inline int32_t RunValue16(const int16_t* weakValue) { return weakValue ? *weakValue : 0; }
#define LAYOUT_RUN_VALUE(name) RunValue(&name)
#define LAYOUT_RUN_VALUE16(name) RunValue16(&name)

// LayoutItem.processing words used by layout processing and composition.
enum {
    ITEMWORK_CROP_X = 0,   // crop offset x of a raster composed from its source, pixels
    ITEMWORK_CROP_Y = 1,   // crop offset y (rows skipped at the first row)
    ITEMWORK_WIDTH = 2,    // width composed (cropped), pixels, marks not included
    ITEMWORK_LINES = 3,    // lines composed (cropped), marks not included
    ITEMWORK_SLOT = 4,     // composition slot + 1 while the raster is open, else 0
};

struct LayoutItem;
// The slug strip above the item's image in the composed page, pixels: the
// slug space per image unless slugs are off or the item is printer-ready
// without SlugsAboveRTL.
int32_t ItemSlugSpace(const LayoutItem* item);

// Sends a layout window command to the main window (1 s time-out).
void SendLayoutWindowCommand(WPARAM command);

struct LayoutItem;
// The item's size on the media in pixels: scaled, cropped (or its tile with
// allowances) and turned; marks and slug space not included.
void MeasureItemPixels(const LayoutItem* item, int32_t* width, int32_t* length);
// Adds the cut-mark margins of the active settings (with CropMarks on).
void AddCutMarkMargins(int32_t* width, int32_t* length);
// Adds the placeholders of one layout page of grid cells; 0 when the buffer is full.
int CreateGridPlaceholders();
// Set while items are added back (a saved layout's, or the tiles of a
// re-tiled image): they join the current layout also without a layout
// window.
extern bool gLoadingSavedLayout;
// Unlinks and frees the saved layouts left without an item.
void DropEmptySavedLayouts();
