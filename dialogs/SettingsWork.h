// Working copies of the general dialogs' settings: one record per dialog
// family, each field of the type and width of its active setting (the
// interpreter's colour output and memory sizes are edited as 16-bit numbers).
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

// Each family applies its working copies only once they were loaded: copies
// that were never loaded would overwrite the active settings with zeros (a
// run that ends before the main window loaded them, a program without one).
struct LoadNote {
  bool loaded = false;
  bool Allows(int load) { return load ? (loaded = true) : loaded; }
};

// Copies one setting either way: load (1) active -> working, apply (0)
// working -> active; arrays element by element, texts within their buffers.
template <typename T> inline void Exchange(int load, T& active, T& working) {
  if (load)
    working = active;
  else
    active = working;
}
template <typename T, size_t N> inline void ExchangeArray(int load, T (&active)[N], T (&working)[N]) {
  for (size_t i = 0; i < N; i++) Exchange(load, active[i], working[i]);
}
template <size_t N> inline void ExchangeText(int load, char (&active)[N], char (&working)[N]) {
  if (load)
    lstrcpynA(working, active, N);
  else
    lstrcpynA(active, working, N);
}

struct OutOptsWork {
  int16_t OutputType;       // 331-334
  int16_t SaveAndPrint;     // 335-337
  int16_t TiffByteOrder;    // 340, 341
  int16_t UsePSResolution;
  int16_t OneStripOnly;
  int16_t PromptForName;
  char OutputDirectory[256];
  char TemporaryDirectory[256];
  char Template[256];
};
struct JawsOptsWork {
  int16_t Rotation;         // degrees
  int16_t CMYK;             // 354-356
  int16_t Antialias;
  int16_t AntialiasSamples; // 2..16
  int16_t AntialiasFilter;  // 363, 364
  int16_t TotalMemory;      // megabytes
  int16_t VMMemory;         // megabytes
  int16_t InitialBuffer;    // kilobytes
  int16_t CMYKOverprint;
  int16_t BlackOverprint;
  int16_t TextOverprint;
};
struct MiscOptsWork {
  int32_t APRSearch;
  int32_t HighResError;
};

extern OutOptsWork gOutOptsWork;
extern JawsOptsWork gJawsOptsWork;
extern MiscOptsWork gMiscOptsWork;
extern int16_t gFontCancelWork;

// Working copies of the two black generation and ink balance sets (RGB input,
// then CMYK input), exchanged as one block.
struct InkBalanceSet;
extern InkBalanceSet gInkBalanceSetsWork[2];

// Working copy of the Printer Settings sheet's settings: the pages edit it,
// ExchangePrinterSettings moves it to and from the active settings. Lengths
// in 1/100 pt; each field has the width of its active setting unless noted.
struct PrinterSettingsWork {
  int32_t Printer;             // type 271-281
  int16_t LPT;                 // port code 250 + port index
  int32_t CurrImageArea[2];    // width, height
  int16_t bUseStandardSize;
  int32_t PositionAtCenter;    // radio 287 centre, 288 upper left
  int16_t AutoRotate;
  int32_t PermanentOffset[2];  // in, down
  int16_t Units;               // 239-246
  int16_t MirrorImage;
  int16_t WriteRTL;
  int32_t LayoutMargin[2];
  int16_t AutoDelete;
  int16_t DeleteCommand;       // radio id 5002 + DeleteCommand
  int32_t DeleteCount;
  int32_t DeleteFreeSpace;     // percent
  uint16_t IPOctets[4];        // IPAddress1, one octet a cell
  int16_t IPNo91001;
  int32_t IPPort1;
  int16_t Copies;              // 0-999
  // Job title (slug) settings.
  int16_t Slugs, SlugColored, SlugTime, SlugUpper, SlugEnvironment, SlugComment, SlugLayouts;
  int32_t SlugMargin, SlugHeight, SlugGap;
  char SlugPath[256];
  char SlugCommentLine[256];
  // Cut marks.
  int16_t CropMarks;
  int16_t CropUseMeasure;        // 1301 + CropUseMeasure
  int32_t CropMarkThickness;     // 1302 + CropMarkThickness
  int32_t CropMeasuredThickness;
  int16_t CropCutOrCorner;       // 1308-1312
  int16_t CropBox;
  int32_t CropMarkSize[2];
  int32_t CropDiameter;
  int32_t CropMarkSpace[4];      // left, top, right, bottom
  int32_t CropBoxDash[2];
  // Contours and the cutter script.
  int32_t ContoursOn, ContourAllowArcs, ContourDensity, WriteICutScript;
  int16_t ICutContours;
  char ICutPath[256];
  // Layout grid.
  int32_t GridOn, GridPosition, GridTooBig;
  int32_t GridNum[2], GridSize[2];
  int32_t GridColMargins[3], GridRowMargins[3];
};
extern PrinterSettingsWork gPrinterSettingsWork;

// Working copies of the printer families' settings, each field of the type
// of its active setting.
struct NovaJetWork {
  int16_t NovaType, NovaAutoCut, NovaBiDirection;
  int32_t Nova6Color, NovaCartridges;
};
struct HpWork {
  int16_t HPModel, HPSpecialPrint, HPBiDirectional, HPUVInks;
  int32_t HPPasses, HPMicroUnits;
  int16_t HPNoCut, HPDoubleWidth;
};
// The Mimaki media values of one model, each an (active, working) pair.
enum { MIMAKI_RESOLUTION, MIMAKI_PASSES, MIMAKI_COLOURS, MIMAKI_BIDIRECTIONAL, MIMAKI_CUT, MIMAKI_MEDIA_VALUES };
struct MimakiMediaRecord {
  int32_t entries[MIMAKI_MEDIA_VALUES][2]; // resolution id 4904-4916, passes, 962/963, 0/1, 0/1
};
extern MimakiMediaRecord gMimakiMedia[3]; // JV3-S, JV3-SP / JV22, JV4
struct MimakiWork {
  int16_t MimakiModel;                 // 957-959
  int32_t media[MIMAKI_MEDIA_VALUES];  // the working model's media
};
struct RolandWork {
  int32_t RolandType, RolandMode;
  int16_t Roland740Mode;
  int16_t Roland6Color[3];
  int16_t RolandInkType, RolandBiDirection, RolandAutoCut, RolandCutDevice, RolandSmallDot;
};
struct QuorelWork {
  int16_t QuorelColors;      // radio 1372 + QuorelColors
  int16_t QuorelResolution;  // 0-2
  int32_t Quorel4x2Colors;
};
struct CmykTiffWork {
  int32_t CMYKResolution[2];
  int16_t CMYKIndependentXY;
};
struct FamilySettingsWork {
  NovaJetWork nova;
  HpWork hp;
  MimakiWork mimaki;
  RolandWork roland;
  int16_t LambdaPPMFormat;
  QuorelWork quorel;
  int32_t vlnIndex; // row of the VLN resolution list
  CmykTiffWork cmykTiff;
};
extern FamilySettingsWork gFamilySettingsWork;

// Working copies of the layout option dialogs' settings (LayoutDialogs.cpp).
struct MultipageWork {
  int16_t mode;        // 1161 one layout for the pages, 1162 a layout per page (LayoutMultipage)
  int16_t choice;      // 1164 all pages, 1165 the typed pages
  uint16_t flags;      // MULTIPAGE_* bits
  char ranges[257];    // the typed page ranges
};
struct LayoutOptsWork {
  int16_t LayoutDirect, LayoutDelete;
  int32_t TooBigError, PreciseLayoutPlacement; // edited as 4-byte switches
  int16_t LayoutTop;       // 478, 479
  int16_t LayoutOrder;     // 480-482
  int16_t LayoutProcedure; // 0-4
  int16_t LayoutAutoInc;   // 0-999
  char LayoutTemplate[256];
};
struct TileOptsWork {
  int16_t TileToLayout, RotateTileColumns;
  int32_t TileOverlap[4]; // left, top, right, bottom, 1/100 pt (as the settings)
  int32_t TileTrim[4];    // left, top, right, bottom, 1/100 pt
  char TileTemplate[64];
};
extern MultipageWork gMultipageWork;
extern LayoutOptsWork gLayoutOptsWork;
extern TileOptsWork gTileOptsWork;
