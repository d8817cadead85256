// Working copies of the general dialogs' settings: one record per dialog
// family, each field of the type and width of its active setting (the
// interpreter's colour output and memory sizes are edited as 16-bit numbers).
#pragma once
#include <stdint.h>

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
