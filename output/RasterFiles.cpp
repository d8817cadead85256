// Raster output files: a conversion or a file printer writes the rendered
// page as a TIFF, Scitex CT or PPM file instead of a printer stream. The
// file is created at the first row the band thread hands on; its sample
// format is decided then, once. Rows are appended as they come (PackBits
// strips for grey and one-bit output). When the pass ends the directory is
// written again with the rows that really arrived, and a file whose pass
// failed or stopped is removed so that no partial file stays behind looking
// complete.
#include "output/Output.h"
#include "colour/Screening.h"
#include "layout/CutMarks.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/BandRender.h"
#include "pipeline/BandServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t gLambdaPpmOutput = 0;
int32_t gRasterFileConverted = 0;
RasterOutputFile gRasterOutputFile;

enum {
  TIFF_MOTOROLA = 341,
  TIFF_HEADER_BYTES = 8,
  TIFF_ENTRY_COUNT = 17,
  TIFF_VALUE_AREA_START = TIFF_HEADER_BYTES + 2 + TIFF_ENTRY_COUNT * 12, // 214
  TIFF_VALUE_AREA_LIMIT = 4096,
  CT_BLOCK_BYTES = 1024,
};

enum { TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5 };

static uint32_t sFileIdSeed = 0; // reset for every file

// ---- small helpers ----

static void PutShort(uint8_t* p, uint32_t v, bool big) {
  if (big) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
  } else {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
  }
}

static void PutLong(uint8_t* p, uint32_t v, bool big) {
  for (int i = 0; i < 4; i++) p[big ? 3 - i : i] = (uint8_t)(v >> (8 * i));
}

static bool WriteAll(HANDLE file, const void* data, uint32_t bytes) {
  DWORD done = 0;
  return WriteFile(file, data, bytes, &done, nullptr) && done == bytes;
}

static bool WriteAt(HANDLE file, uint32_t offset, const void* data, uint32_t bytes) {
  if (SetFilePointer(file, (LONG)offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return WriteAll(file, data, bytes);
}

void MakeFileIdText(uint32_t* seed, char* text) {
  if (*seed == 0) *seed = GetTickCount();
  if (*seed == 0) *seed = 1;
  uint32_t start = *seed;
  while (*seed < 0x4000000u) *seed += start;
  for (int i = 0; i < 4; i++) {
    uint32_t v = (*seed >> (24 - 8 * i)) & 0xFF;
    do v = (v + 35) % 123; while (v < 35);
    text[i] = (char)v;
  }
}

// One directory entry: tag, type, count and the value or its offset. A short
// value sits in the first two value bytes, two of them fill both halves; an
// ASCII entry's value bytes are already in place.
static void PutTiffEntry(uint8_t* e, uint16_t tag, uint16_t type, uint32_t count, uint32_t value, bool shortValue,
                         bool big) {
  PutShort(e, tag, big);
  PutShort(e + 2, type, big);
  PutLong(e + 4, count, big);
  if (type == TIFF_ASCII) return;
  if (shortValue && count == 1) {
    PutShort(e + 8, value, big);
  } else if (shortValue && count == 2) {
    PutShort(e + 8, value & 0xFFFF, big);
    PutShort(e + 10, value >> 16, big);
  } else {
    PutLong(e + 8, value, big);
  }
}

// ---- the sample format of the file ----

// The rows reach the writer as RGB (not converted to inks by the band path):
// every row of a continuous-tone printer's run, its layouts' items too.
static bool RowsAreRgb() {
  if (gJobOutputOverride.flags & 3) return true;
  if (!(gJobHeader.flags & JOBHDR_RGB)) return false;
  return (gJobRecord.bitsPerPixel == 32 || (gJobRecord.kind & (JOB_PALETTE | JOB_TARGA))) &&
         OutputType == OUTPUT_TIFF && !gTiffPrinterJob;
}

static int InkCount() {
  int inks = gPageInkCount;
  if (gJobHeader.flags & JOBHDR_8_INKS) inks = 8;
  else if (gJobHeader.flags & JOBHDR_7_INKS) inks = 7;
  else if (gJobHeader.flags & JOBHDR_6_INKS) inks = 6;
  else if (gJobHeader.flags & JOBHDR_5_INKS) inks = 5;
  return inks;
}

// The rows of a bilevel job reach a file as one plane of bytes (0 or 255,
// 255 the ink), the black of the page.
static bool BilevelPlaneRows() {
  return gJobRecord.bitsPerPixel == 1 && gJobHeader.planes <= 1 && !gPreSeparatedJob;
}

static void DecideFormat(RasterOutputFile* f, const PlaneRow* row) {
  f->ct = OutputType == OUTPUT_CT;
  f->ppm = !f->ct && gLambdaPpmOutput && Printer == PRINTER_LAMBDA && RowsAreRgb();
  f->bitsPerSample = 8;
  if (f->ct) {
    f->format = RASTER_CMYK;
  } else if (gPreSeparatedJob) {
    // One bit a pixel with fast separations (the 8-bit plate rows screened
    // here), and for plates whose rows are one bit already.
    f->format = (gJobRecord.bitsPerPixel == 1 || gFastSeparationsOn) ? RASTER_ONE_BIT : RASTER_GREY;
  } else if (RowsAreRgb()) {
    f->format = RASTER_RGB;
  } else if (BilevelPlaneRows() && !gTiffPrinterJob) {
    f->format = RASTER_AS_JOB;
    f->bitsPerSample = 1;
  } else if (InkCount() > 4) {
    f->format = RASTER_SIX;
  } else {
    f->format = RASTER_CMYK;
  }
  switch (f->format) {
  case RASTER_SIX: f->samples = InkCount() > 6 ? InkCount() : 6; break;
  case RASTER_CMYK: f->samples = 4; break;
  case RASTER_RGB: f->samples = 3; break;
  default: f->samples = 1; break;
  }
  if (f->format == RASTER_ONE_BIT) f->bitsPerSample = 1;
  f->compressed = !f->ct && !f->ppm && !f->compressionOff &&
                  (f->format == RASTER_GREY || f->format == RASTER_ONE_BIT);
  f->width = row->pixelCount;
  f->rowBytes = ((uint32_t)f->width * f->samples * f->bitsPerSample + 7) / 8;
  (void)row;
}

// ---- TIFF ----

// The 17 directory entries in the order they are written.
struct TiffEntryRow {
  uint16_t tag;
  uint16_t type;
};
static const TiffEntryRow kTiffEntries[TIFF_ENTRY_COUNT] = {
    {254, TIFF_LONG},     // NewSubfileType
    {256, TIFF_LONG},     // ImageWidth
    {257, TIFF_LONG},     // ImageLength
    {258, TIFF_SHORT},    // BitsPerSample, one per sample
    {259, TIFF_SHORT},    // Compression: 1 or 32773 PackBits
    {262, TIFF_SHORT},    // PhotometricInterpretation
    {271, TIFF_ASCII},    // Make "on" / "off"
    {272, TIFF_ASCII},    // Model: colour correction marker
    {273, TIFF_LONG},     // StripOffsets
    {277, TIFF_SHORT},    // SamplesPerPixel
    {278, TIFF_LONG},     // RowsPerStrip
    {279, TIFF_LONG},     // StripByteCounts
    {282, TIFF_RATIONAL}, // XResolution
    {283, TIFF_RATIONAL}, // YResolution
    {284, TIFF_SHORT},    // PlanarConfiguration 1
    {296, TIFF_SHORT},    // ResolutionUnit
    {305, TIFF_ASCII},    // Software: the file id
};

static uint32_t ResolutionValue(int axis) {
  double perUnit = axis == 0 ? gJobHeader.xResolution : gJobHeader.yResolution;
  int16_t dpi = axis == 0 ? gJobRecord.xDpi : gJobRecord.yDpi;
  if (gJobHeader.resolutionUnit == 3) return (uint32_t)(perUnit * 10.0);
  if (dpi > 0) return (uint32_t)dpi;
  return perUnit > 0 ? (uint32_t)perUnit : 72;
}

static int Photometric(const RasterOutputFile* f) {
  switch (f->format) {
  case RASTER_ONE_BIT:
  case RASTER_GREY: return 0;
  case RASTER_RGB: return 2;
  case RASTER_CMYK:
  case RASTER_SIX: return 5;
  default: return f->samples == 3 ? 2 : f->samples >= 4 ? 5 : gJobHeader.palette ? 3 : 0;
  }
}

static void ModelText(const RasterOutputFile* f, char* text) {
  bool corrected = (gPageColorManaged && TIFFCorrection) || f->correctionApplied ||
                   (gTiffPrinterJob && TIFFCorrection);
  const char* model = "none";
  if (corrected)
    model = f->format == RASTER_RGB ? "crgb"
            : ((gJobHeader.flags & JOBHDR_BOTH) || gTiffPrinterJob) ? "both"
                                                                     : "qmld";
  memcpy(text, model, 4);
}

// Fills the directory and its value area from the file's geometry; false
// when the value area would overflow.
static bool BuildTiffDirectory(RasterOutputFile* f) {
  bool big = f->bigEndian;
  uint8_t* d = f->directory;
  memset(d, 0, sizeof f->directory);
  uint32_t area = TIFF_VALUE_AREA_START + 4; // the next-directory offset 0 comes first
  d[0] = d[1] = big ? 'M' : 'I';
  PutShort(d + 2, 42, big);
  PutLong(d + 4, TIFF_HEADER_BYTES, big);
  PutShort(d + 8, TIFF_ENTRY_COUNT, big);
  uint32_t strips = f->stripCount;
  // Positions in the value area first, then the image data after it.
  uint32_t bitsAt = 0, offsetsAt = 0, countsAt = 0, xAt, yAt;
  if (f->samples > 2) {
    bitsAt = area;
    area += 2 * f->samples;
  }
  if (strips > 1) {
    offsetsAt = area;
    area += 4 * strips;
    countsAt = area;
    area += 4 * strips;
  }
  xAt = area;
  area += 8;
  yAt = area;
  area += 8;
  if (area - TIFF_VALUE_AREA_START > TIFF_VALUE_AREA_LIMIT - 1) return false;
  f->dataOffset = area;
  f->directoryBytes = area;

  char make[4] = {}, model[4], id[4];
  memcpy(make, f->makeOn ? "on" : "off", f->makeOn ? 2 : 3);
  ModelText(f, model);
  memcpy(id, f->fileId, 4);
  for (int i = 0; i < TIFF_ENTRY_COUNT; i++) {
    uint8_t* e = d + 10 + 12 * i;
    const TiffEntryRow& row = kTiffEntries[i];
    uint32_t count = 1, value = 0;
    bool shortValue = row.type == TIFF_SHORT;
    switch (row.tag) {
    case 256: value = (uint32_t)f->width; break;
    case 257: value = f->lines; break;
    case 258:
      count = f->format == RASTER_AS_JOB ? 1 : f->samples;
      for (uint32_t s = 0; s < count && count > 2; s++) PutShort(d + bitsAt + 2 * s, f->bitsPerSample, big);
      if (count > 2) shortValue = false, value = bitsAt;
      else value = f->bitsPerSample | (count == 2 ? (uint32_t)f->bitsPerSample << 16 : 0);
      break;
    case 259: value = f->compressed ? 32773 : 1; break;
    case 262: value = (uint32_t)Photometric(f); break;
    case 271: count = 4; memcpy(e + 8, make, 4); break;
    case 272: count = 4; memcpy(e + 8, model, 4); break;
    case 273:
      count = strips;
      value = strips > 1 ? offsetsAt : (f->stripOffsets ? f->stripOffsets[0] : area);
      for (uint32_t s = 0; s < strips && strips > 1; s++) PutLong(d + offsetsAt + 4 * s, f->stripOffsets[s], big);
      break;
    case 277: value = (uint32_t)f->samples; break;
    case 278: value = f->rowsPerStrip; break;
    case 279:
      count = strips;
      value = strips > 1 ? countsAt : f->stripByteCounts[0];
      for (uint32_t s = 0; s < strips && strips > 1; s++) PutLong(d + countsAt + 4 * s, f->stripByteCounts[s], big);
      break;
    case 282:
    case 283: {
      uint32_t at = row.tag == 282 ? xAt : yAt;
      PutLong(d + at, ResolutionValue(row.tag == 282 ? 0 : 1), big);
      PutLong(d + at + 4, 1, big);
      value = at;
      break;
    }
    case 284: value = 1; break;
    case 296: value = gJobHeader.resolutionUnit == 3 ? 3 : gJobHeader.resolutionUnit == 1 ? 1 : 2; break;
    case 305: count = 4; memcpy(e + 8, id, 4); break;
    default: break;
    }
    PutTiffEntry(e, row.tag, row.type, count, value, shortValue, big);
  }
  return true;
}

// Strips of the file: the expected sizes when the rows are stored plain.
static void PlanStrips(RasterOutputFile* f) {
  uint32_t rps = gJobHeader.rowsPerStrip;
  if (rps == 0 || rps > f->lines) rps = f->lines ? f->lines : 1;
  uint32_t strips = f->lines ? (f->lines + rps - 1) / rps : 1;
  if (OneStripOnly || TIFF_VALUE_AREA_LIMIT - 4 * (int64_t)strips < 8 * (int64_t)strips) {
    rps = f->lines ? f->lines : 1;
    strips = 1;
  }
  f->rowsPerStrip = rps;
  f->stripCount = strips;
}

// Expected offsets and byte counts once the value area's length is known.
static void FillPlainStrips(RasterOutputFile* f, uint32_t dataOffset) {
  for (uint32_t s = 0; s < f->stripCount; s++) {
    uint32_t first = s * f->rowsPerStrip;
    uint32_t rows = f->lines > first ? f->lines - first : 0;
    if (rows > f->rowsPerStrip) rows = f->rowsPerStrip;
    f->stripOffsets[s] = dataOffset + first * f->rowBytes;
    f->stripByteCounts[s] = f->compressed ? 0 : rows * f->rowBytes;
  }
}

int WriteTiffHeader(HANDLE file) {
  RasterOutputFile* f = &gRasterOutputFile;
  f->bigEndian = TiffByteOrder == TIFF_MOTOROLA;
  if (f->bigEndian) gJobHeader.byteOrder = 1;
  PlanStrips(f);
  free(f->stripOffsets);
  free(f->stripByteCounts);
  f->stripOffsets = (uint32_t*)calloc(f->stripCount, sizeof(uint32_t));
  f->stripByteCounts = (uint32_t*)calloc(f->stripCount, sizeof(uint32_t));
  if (!f->stripOffsets || !f->stripByteCounts) return 0;
  // A first build measures the value area; the second one carries the offsets.
  if (!BuildTiffDirectory(f)) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_TOO_MANY_STRIPS, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return 0;
  }
  FillPlainStrips(f, f->dataOffset);
  BuildTiffDirectory(f);
  return WriteAll(file, f->directory, f->directoryBytes) ? 1 : 0;
}

// ---- a plain 8-bit strip ----

enum {
  PLAIN_ENTRY_COUNT = 12,
  PLAIN_RATIONALS = TIFF_HEADER_BYTES + 2 + PLAIN_ENTRY_COUNT * 12 + 4,
  PLAIN_DATA = PLAIN_RATIONALS + 16,
};

uint32_t WritePlainStripTiffHead(HANDLE file, uint32_t width, uint32_t lines, uint32_t xDpi, uint32_t yDpi) {
  static const TiffEntryRow kPlainEntries[PLAIN_ENTRY_COUNT] = {
      {256, TIFF_LONG},  {257, TIFF_LONG},  {258, TIFF_SHORT}, {259, TIFF_SHORT},
      {262, TIFF_SHORT}, {273, TIFF_LONG},  {277, TIFF_SHORT}, {278, TIFF_LONG},
      {279, TIFF_LONG},  {282, TIFF_RATIONAL}, {283, TIFF_RATIONAL}, {296, TIFF_SHORT},
  };
  // 8 bits, no compression, 0 is white, one sample, one strip; inches.
  const uint32_t values[PLAIN_ENTRY_COUNT] = {width, lines, 8, 1, 0, PLAIN_DATA, 1, lines, width * lines,
                                              PLAIN_RATIONALS, PLAIN_RATIONALS + 8, 2};
  uint8_t head[PLAIN_DATA] = {'I', 'I', 42, 0};
  PutLong(head + 4, TIFF_HEADER_BYTES, false);
  PutShort(head + TIFF_HEADER_BYTES, PLAIN_ENTRY_COUNT, false);
  for (int i = 0; i < PLAIN_ENTRY_COUNT; i++)
    PutTiffEntry(head + TIFF_HEADER_BYTES + 2 + 12 * i, kPlainEntries[i].tag, kPlainEntries[i].type, 1, values[i],
                 kPlainEntries[i].type == TIFF_SHORT, false);
  PutLong(head + PLAIN_RATIONALS, xDpi, false), PutLong(head + PLAIN_RATIONALS + 4, 1, false);
  PutLong(head + PLAIN_RATIONALS + 8, yDpi, false), PutLong(head + PLAIN_RATIONALS + 12, 1, false);
  return WriteAll(file, head, sizeof head) ? PLAIN_DATA : 0;
}

// ---- Scitex CT ----

// "%c.%sE%+03d": the sign, a point, eight mantissa digits and the exponent.
static void FormatCtReal(char* out, double value) {
  char sign = value < 0 ? '-' : '+';
  if (value < 0) value = -value;
  int exponent = 0;
  if (value > 0) {
    while (value >= 1.0) value /= 10.0, exponent++;
    while (value < 0.1) value *= 10.0, exponent--;
  }
  long digits = (long)(value * 1e8 + 0.5);
  if (digits >= 100000000L) digits /= 10, exponent++;
  char mantissa[16];
  snprintf(mantissa, sizeof mantissa, "%08ld", digits);
  char text[32];
  snprintf(text, sizeof text, "%c.%sE%+03d", sign, mantissa, exponent);
  memcpy(out, text, 14);
}

int WriteScitexCtHeader(HANDLE file) {
  RasterOutputFile* f = &gRasterOutputFile;
  static uint8_t block[2 * CT_BLOCK_BYTES];
  memset(block, 0, sizeof block);
  const char* name = GetFileNamePart(gOutputFileName[0] ? gOutputFileName : gOutputFilePath);
  memset(block, ' ', 80);
  for (int i = 0; i < 80 && name[i]; i++)
    block[i] = (uint8_t)(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
  block[80] = 'C';
  block[81] = 'T';
  uint8_t* b = block + CT_BLOCK_BYTES;
  bool metric = gJobHeader.resolutionUnit == 3;
  b[0] = metric ? 0 : 1;
  b[1] = 4;
  b[2] = 0x00;
  b[3] = 0x0F;
  double xRes = ResolutionValue(0), yRes = ResolutionValue(1);
  if (metric) xRes /= 100.0, yRes /= 100.0; // per millimetre from per centimetre x 10
  double height = yRes > 0 ? f->lines / yRes : 0, width = xRes > 0 ? f->width / xRes : 0;
  FormatCtReal((char*)b + 4, height);
  FormatCtReal((char*)b + 18, width);
  char number[16];
  snprintf(number, sizeof number, "%+012ld", (long)f->lines);
  memcpy(b + 32, number, 12);
  snprintf(number, sizeof number, "%+012ld", (long)f->width);
  memcpy(b + 44, number, 12);
  memcpy(b + 60, f->fileId, 4);
  ModelText(f, (char*)b + 64);
  f->dataOffset = sizeof block;
  return WriteAll(file, block, sizeof block) ? 1 : 0;
}

// ---- PPM ----

int WritePpmHeader(HANDLE file) {
  RasterOutputFile* f = &gRasterOutputFile;
  char text[64];
  int n = snprintf(text, sizeof text, "%s\n%u %u\n255\n", "P6", (unsigned)f->width, (unsigned)f->lines);
  f->dataOffset = (uint32_t)n;
  return WriteAll(file, text, (uint32_t)n) ? 1 : 0;
}

// ---- the file ----

HANDLE CreateRasterOutputFile(const char* path) {
  RasterOutputFile* f = &gRasterOutputFile;
  HANDLE file = OpenFileWithWarning(path, 1, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  int ok = f->ppm ? WritePpmHeader(file) : OutputType == OUTPUT_TIFF || !f->ct ? WriteTiffHeader(file)
                                                                                   : WriteScitexCtHeader(file);
  if (!ok) {
    CloseHandle(file);
    DeleteFileA(path);
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_WRITE_ERROR, IDS_CAPTION_OPENING_FILE, path, MB_ICONWARNING);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// One plane of the eight a one-bit file screens its 8-bit rows in: the
// row's pixels and some slack for the screens.
static size_t ScreenPlaneBytes(const RasterOutputFile* f) { return (size_t)f->width + 16; }

// Starts the file at the first row of a pass (the pass's end closes it);
// false after its message.
static bool OpenAtFirstRow(BandBuffer* band, const PlaneRow* row) {
  RasterOutputFile* f = &gRasterOutputFile;
  CloseRasterOutputFile(1); // a file left by a pass that never ended
  memset(f, 0, sizeof *f);
  f->file = INVALID_HANDLE_VALUE;
  DecideFormat(f, row);
  f->correctionApplied = (gJobHeader.flags & (JOBHDR_INKS_CONVERTED | JOBHDR_RGB_CONVERTED)) && !gPageColorManaged;
  // Make "on": the marks are part of the raster.
  bool layout = (gJobRecord.kind & JOB_LAYOUT_PAGE) != 0;
  f->makeOn = layout && (gCutMarkSettings.cropMarks ||
                         ((gContonePrinter || gTiffPrinterJob) && (gJobHeader.flags & JOBHDR_MAKE_ON)));
  f->lines = gJobRecord.outputLines ? gJobRecord.outputLines : gJobRecord.lines;
  sFileIdSeed = 0;
  MakeFileIdText(&sFileIdSeed, f->fileId);
  lstrcpynA(f->path, gOutputFilePath, sizeof f->path);
  size_t work = (size_t)f->rowBytes * 2 + 64 + (f->ct ? 4 * ((size_t)f->width + 1) : 0);
  bool screens = f->format == RASTER_ONE_BIT && gJobRecord.bitsPerPixel != 1;
  f->rowBuffer = (uint8_t*)malloc(work + (screens ? 8 * ScreenPlaneBytes(f) : 0));
  if (!f->rowBuffer) return false;
  f->screenRows = screens ? f->rowBuffer + work : nullptr;
  f->file = CreateRasterOutputFile(f->path);
  if (f->file == INVALID_HANDLE_VALUE) {
    free(f->rowBuffer);
    f->rowBuffer = nullptr;
    return false;
  }
  f->open = 1;
  f->position = f->dataOffset;
  (void)band; // the band's carried slot stays the readers' (it holds their job file)
  return true;
}

// The row of a single-plane plate: the lowest of the plane pointers (a
// separated band hands the plate in at its own plane).
static const uint8_t* PlateRow(const PlaneRow* row) {
  const uint8_t* lowest = nullptr;
  for (int c = 0; c < 8; c++)
    if (row->channel[c] && (!lowest || row->channel[c] < lowest)) lowest = row->channel[c];
  return lowest;
}

// The plate's ink of a pre-separated row: its one plane (wherever the
// band hands it in), or of several the fourth, or the third inverted when
// the rows are additive; pixels past the row carry no ink.
static void TakePlateInk(const PlaneRow* row, int32_t w, int step, uint8_t* out, int32_t width) {
  bool multi = row->channel[0] && row->channel[1];
  bool additive = multi && (gJobHeader.flags & JOBHDR_RGB) != 0;
  const uint8_t* src = !multi ? PlateRow(row) : row->channel[additive ? 2 : 3];
  for (int32_t x = 0; x < w; x++) {
    uint8_t v = src ? src[(size_t)x * step] : 0;
    out[x] = additive ? (uint8_t)(255 - v) : v;
  }
  if (w < width) memset(out + w, 0, (size_t)(width - w));
}

// A one-bit row of a plate's 8-bit row: its ink screened by the page's
// screen as the black of a row blank in every other ink, the first pixel
// in the highest bit. Where the Finish screens nothing (matte or halftone
// of contone rows, or no screen started) the ink is cut at half.
static uint32_t ScreenPlateRow(RasterOutputFile* f, const PlaneRow* row, int32_t w, int step) {
  size_t plane = ScreenPlaneBytes(f);
  uint8_t* ink = f->screenRows + 3 * plane;
  memset(f->screenRows, 0, 8 * plane);
  TakePlateInk(row, w, step, ink, f->width);
  uint8_t* out = f->rowBuffer;
  memset(out, 0, f->rowBytes);
  PlaneRow screened{};
  screened.pixelCount = f->width;
  screened.step = 1;
  for (int c = 0; c < 8; c++) screened.channel[c] = f->screenRows + c * plane;
  if (ScreenBandRow(&screened) && screened.channel[3]) {
    memcpy(out, screened.channel[3], f->rowBytes);
    if (f->width & 7) out[f->rowBytes - 1] &= (uint8_t)(0xFF << (8 - (f->width & 7)));
    return f->rowBytes;
  }
  for (int32_t x = 0; x < f->width; x++)
    if (ink[x] >= 128) out[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
  return f->rowBytes;
}

// One row in file order into the row buffer; its length.
static uint32_t GatherRow(RasterOutputFile* f, const PlaneRow* row) {
  uint8_t* out = f->rowBuffer;
  int32_t w = f->width < row->pixelCount ? f->width : row->pixelCount;
  int step = row->step ? row->step : 1;
  if (f->ct) {
    // Four separations one after another, inverted, each padded to even width.
    uint32_t sepBytes = (uint32_t)f->width + (f->width & 1);
    for (int c = 0; c < 4; c++) {
      uint8_t* sep = out + c * sepBytes;
      const uint8_t* src = row->channel[c];
      for (int32_t x = 0; x < f->width; x++) sep[x] = (uint8_t)(255 - (src && x < w ? src[(size_t)x * step] : 0));
      if (f->width & 1) sep[f->width] = 0xFF;
    }
    return 4 * sepBytes;
  }
  if (f->bitsPerSample == 1 && BilevelPlaneRows()) {
    // One bit a pixel again, the first pixel in the highest bit.
    const uint8_t* src = row->channel[0];
    memset(out, 0, f->rowBytes);
    for (int32_t x = 0; x < w && src; x++)
      if (src[(size_t)x * step] >= 128) out[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
    return f->rowBytes;
  }
  if (f->screenRows) return ScreenPlateRow(f, row, w, step);
  if (f->format == RASTER_GREY) {
    // A plate's grey, interleaved or planar, from the plane it comes at.
    TakePlateInk(row, w, step, out, f->width);
    return f->rowBytes;
  }
  if (f->bitsPerSample == 1) {
    const uint8_t* plate = PlateRow(row);
    if (plate) memcpy(out, plate, f->rowBytes);
    else memset(out, 0, f->rowBytes);
    return f->rowBytes;
  }
  PlaneRow black;
  if (BilevelPlaneRows() && f->samples >= 4) {
    // The one plane is the black ink of a CMYK (or wider) file.
    black = *row;
    for (int c = 0; c < 8; c++) black.channel[c] = nullptr;
    black.channel[3] = row->channel[0];
    row = &black;
  }
  int samples = f->samples;
  // Interleaved rows whose channels lie side by side go as they are.
  bool contiguous = step == samples;
  for (int c = 1; c < samples && contiguous; c++) contiguous = row->channel[c] == row->channel[0] + c;
  if (contiguous) {
    memcpy(out, row->channel[0], (size_t)w * samples);
  } else {
    for (int c = 0; c < samples; c++) {
      const uint8_t* src = row->channel[c];
      uint8_t* dst = out + c;
      if (!src) {
        for (int32_t x = 0; x < w; x++) dst[(size_t)x * samples] = 0;
      } else {
        for (int32_t x = 0; x < w; x++) dst[(size_t)x * samples] = src[(size_t)x * step];
      }
    }
  }
  if (w < f->width) memset(out + (size_t)w * samples, 0, (size_t)(f->width - w) * samples);
  return f->rowBytes;
}

int WriteRasterFileBand(BandBuffer* band, PlaneRow* row) {
  RasterOutputFile* f = &gRasterOutputFile;
  if (!f->open) {
    if (!OpenAtFirstRow(band, row)) {
      gRasterOutputFile.failed = 1;
      return 0;
    }
  }
  if (f->rowsWritten >= f->lines) return 1; // rows past the page are not part of the file
  uint32_t bytes = GatherRow(f, row);
  const uint8_t* data = f->rowBuffer;
  if (f->compressed) {
    PackBitsOutput packed{};
    packed.buffer = packed.cursor = f->rowBuffer + f->rowBytes;
    packed.rowLength = (int32_t)f->rowBytes;
    packed.capacity = (int32_t)f->rowBytes * 2 + 32;
    if (!PackBitsEncodeRow(f->rowBuffer, &packed, 1)) {
      f->failed = 1;
      return 0;
    }
    data = packed.buffer;
    bytes = (uint32_t)packed.used;
    uint32_t strip = f->rowsWritten / f->rowsPerStrip;
    if (f->rowsWritten % f->rowsPerStrip == 0) f->stripOffsets[strip] = f->position;
    f->stripByteCounts[strip] += bytes;
  }
  if (!WriteAll(f->file, data, bytes)) {
    f->failed = 1;
    ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 0, 0);
    return 0;
  }
  f->position += bytes;
  f->rowsWritten++;
  if (gJobHeader.flags & (JOBHDR_INKS_CONVERTED | JOBHDR_RGB_CONVERTED)) gRasterFileConverted = 1;
  return 1;
}

// Writes the TIFF directory again with the rows that arrived.
static bool PatchTiffDirectory(RasterOutputFile* f) {
  if (f->rowsWritten < f->lines) {
    f->lines = f->rowsWritten;
    uint32_t strips = f->lines ? (f->lines + f->rowsPerStrip - 1) / f->rowsPerStrip : 1;
    if (strips < f->stripCount) f->stripCount = strips;
    if (!f->compressed) FillPlainStrips(f, f->dataOffset);
  }
  uint32_t valueArea = f->directoryBytes;
  uint32_t stripsPlanned = f->stripCount;
  BuildTiffDirectory(f);
  (void)stripsPlanned;
  if (f->directoryBytes > valueArea) return false;
  return WriteAt(f->file, 0, f->directory, f->directoryBytes);
}

int CloseRasterOutputFile(int failed) {
  RasterOutputFile* f = &gRasterOutputFile;
  if (!f->open) return 1;
  bool bad = failed || f->failed || gStopRequested || f->rowsWritten == 0;
  if (!bad && !f->ct && !f->ppm) {
    // Keep the value area's length so that the data stay where they are.
    uint32_t area = f->directoryBytes;
    if (!PatchTiffDirectory(f)) bad = true;
    f->directoryBytes = area;
  }
  if (!bad && (f->ct || f->ppm) && f->rowsWritten < f->lines) bad = true; // their headers cannot shrink
  if (!CloseHandle(f->file)) bad = true;
  if (bad) DeleteFileA(f->path);
  free(f->rowBuffer);
  free(f->stripOffsets);
  free(f->stripByteCounts);
  memset(f, 0, sizeof *f);
  f->file = INVALID_HANDLE_VALUE;
  return bad ? 0 : 1;
}
