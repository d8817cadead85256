// bandbench: times the band path on a deterministic page (gradients, seeded
// texture and white stretches; 4 interleaved ink channels and the same page
// as RGB, 32040 x 2048 pixels, or 4000 x 256 with --small), one stage at a
// time single-threaded, and as whole roads. Each line gives megapixels per
// second over the stage's own time (row copies between stages are not
// counted) and a digest of the stage's output, so two runs can be compared
// byte for byte; each stage runs --passes times (3) and must give the same
// bytes every time. Then the same page as a PostScript image goes side by
// side through Ghostscript's own road (gs -sDEVICE=tiffscaled4
// -dDownScaleFactor=1, its 8-bit rendering and error diffusion to 1 bit per
// ink, run as a process) and through ours (the job, RIP and band threads and
// the band pool: the interpreter layer, the colour stage without and with
// colour management and the error diffusion, into a printer driver that
// only takes the rows; --pool 1 leaves the pool out), and the page's RGB at
// half size as a photographic image file scaled 200 % with colour
// management against Ghostscript drawing it. Last, two real pages
// are printed by the program's print command as whole processes against
// Ghostscript's road with its default and its best settings; the last line
// is the ratio of Ghostscript's time to ours with colour management.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
#include <string>
#include <vector>
#include "BenchPage.h"
#include "colour/BandConversion.h"
#include "colour/BandExternals.h"
#include "colour/ColourEvaluation.h"
#include "colour/ErrorDiffusion.h"
#include "colour/InkCorrection.h"
#include "colour/JobColourTables.h"
#include "colour/RowLayout.h"
#include "colour/ProfileSlots.h"
#include "colour/Screening.h"
#include "output/Output.h"
#include "pipeline/BandPool.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "layout/LayoutModel.h"
#include "platform/cmsref/QmCmsRef.h"
#include "platform/interp/Interp.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"

struct Page {
  int width, rows;
  std::vector<uint8_t> pixels; // C, M, Y, K per pixel, ink polarity
  std::vector<uint8_t> rgb;    // the same page as R, G, B per pixel (255 - C ..., K dropped)
};

static void BuildPage(Page &page, int width, int rows) {
  page.width = width;
  page.rows = rows;
  BuildBenchPage(page.pixels, width, rows, 4);
  page.rgb.resize((size_t)width * rows * 3);
  for (size_t i = 0; i < (size_t)width * rows; i++)
    for (int ch = 0; ch < 3; ch++) page.rgb[3 * i + ch] = (uint8_t)(255 - page.pixels[4 * i + ch]);
}

static double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart;
}

// FNV-1a over a stage's output.
static void Digest(uint64_t &h, const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
}

// The job's tables as a typical job compiles them: gentle curves, 95 % ink
// density on black, a 300 % total ink limit.
static void PrepareJob(InkRowPlan *plan8, InkRowPlan *plan16) {
  JobCurveSettings s = GentleCurveSettings();
  s.channelMax[3] = 9500;
  CompileJobColorTables(s);
  InkRowOptions o = {};
  o.channels = 4;
  o.limitOn = 1;
  o.limit = DeriveInkLimitLevel(300);
  BuildInkRowPlan(o, 0, plan8);
  BuildInkRowPlan(o, 1, plan16);
}

static const uint8_t *sMatrices[8];

enum StageKind {
  STAGE_COLOUR,      // CMYK rows through the colour layer, as the band stage converts them
  STAGE_COLOUR_RAW,  // the same rows through cmsDoTransform called directly (the reference)
  STAGE_RGB,         // RGB rows through the colour layer into inks
  STAGE_RGB_RAW,     // the same rows through cmsDoTransform called directly
  STAGE_RGB_BAND,    // ConvertRgbPlaneRowToInks: the band stage's RGB road
  STAGE_COLOUR_BAND, // ConvertBandRowsToInks: the colour layer and the row's ink corrections
  STAGE_CORRECT8,
  STAGE_CORRECT16,
  STAGE_DIFFUSE,     // on rows already corrected to 12 bits
  STAGE_THRESHOLD,   // on rows of ink values
  ROAD_DIFFUSE,      // correct 16-bit, then error diffusion
  ROAD_THRESHOLD,    // correct, then threshold screening
  STAGE_PACKBITS,    // PackBits of screened planes (the packed-row writer's probe)
  STAGE_RTL_ROWS     // WritePrinterBand of screened rows: ink order, packing, transfers
};

// Stages and roads: what is timed and with how many dot levels.
static const struct {
  const char *name;
  StageKind kind;
  int levels;
} sStages[] = {
    {"colour conversion (colour layer)", STAGE_COLOUR, 0},
    {"colour conversion (raw cmsDoTransform)", STAGE_COLOUR_RAW, 0},
    {"ConvertBandRowsToInks (colour + corrections)", STAGE_COLOUR_BAND, 0},
    {"RGB conversion (colour layer)", STAGE_RGB, 0},
    {"RGB conversion (raw cmsDoTransform)", STAGE_RGB_RAW, 0},
    {"ConvertRgbPlaneRowToInks (RGB band road)", STAGE_RGB_BAND, 0},
    {"CorrectInkRow (8-bit)", STAGE_CORRECT8, 0},
    {"CorrectInkRow16 (widen + correct)", STAGE_CORRECT16, 0},
    {"error diffusion, 2 levels, 4 planes", STAGE_DIFFUSE, 2},
    {"error diffusion, 4 levels, 4 planes", STAGE_DIFFUSE, 4},
    {"threshold screening, 4 planes", STAGE_THRESHOLD, 0},
    {"road: correct 16-bit + diffusion 2 levels", ROAD_DIFFUSE, 2},
    {"road: correct 16-bit + diffusion 4 levels", ROAD_DIFFUSE, 4},
    {"road: correct + threshold", ROAD_THRESHOLD, 0},
    {"PackBits, 4 screened planes", STAGE_PACKBITS, 0},
    {"RTL rows (WritePrinterBand, packed)", STAGE_RTL_ROWS, 0},
};

// The RTL writer's printer: an HP RTL printer without a destination, so the
// rows are packed and framed and the writer drops the bytes.
static void PrepareRtlRows() {
  Printer = PRINTER_HP;
  HPModel = 892;
  WriteRTL = 0;
  gRtlFileOnly = 0;
  gRtlCopyWritten = 0;
  gSeparationOutputFlags = 0;
  gPlaneCount = 4;
  gInkOrderGroup = 0;
  gOutputLeftOffsetPx = 0;
  gOutputHandle = 0;
  gRtlCopyFile = INVALID_HANDLE_VALUE;
  gOutputPortState.compression = 1;
}

// The colour stage's profiles: CMYK image data from Ghostscript's default
// CMYK, RGB image data from sRGB, to its PostScript CMYK as output, perceptual.
static const char kProfileIn[] = "Z:\\usr\\share\\color\\icc\\ghostscript\\default_cmyk.icc";
static const char kProfileRgb[] = "Z:\\usr\\share\\color\\icc\\ghostscript\\srgb.icc";
static const char kProfileOut[] = "Z:\\usr\\share\\color\\icc\\ghostscript\\ps_cmyk.icc";

static CmsRefTransformFn sRefTransform;
static uint32_t sRefHandle, sRefRgbHandle;

static void PutSlot(int slot, const char *path) {
  for (ProfileSlot *table : {gProfileSlots, gProfileSlotsEdit}) {
    lstrcpynA(table[slot].path, path, sizeof table[slot].path);
    table[slot].inUse = 1;
    table[slot].intent = 1;
    table[slot].flags = 0;
  }
  ClassifySlotProfile(path, slot);
}

// Loads the colour layer with the stage's profiles and the reference
// transform; 0 with the reason printed when either is missing.
static int PrepareColour(int width) {
  if (!LoadColorManagement()) {
    printf("colour stage: the colour library could not be loaded\n");
    return 0;
  }
  ColorBlind = 1;
  HueLock = 0;
  PutSlot(SLOT_CMYK_IMAGE, kProfileIn);
  PutSlot(SLOT_RGB_IMAGE, kProfileRgb);
  PutSlot(SLOT_OUT_CMYK, kProfileOut);
  gPageInkCount = 4;
  if (!GetColorTransform(4) || !GetColorTransform(12) || !EnsureColorRowBuffer(1, (uint32_t)width)) {
    printf("colour stage: the CMYK or RGB transform could not be built\n");
    return 0;
  }
  HMODULE ref = LoadLibraryA(QM_CMSREF_LIBRARY_NAME);
  CmsRefCreateFn create = ref ? (CmsRefCreateFn)GetProcAddress(ref, "CmsRefCreate") : nullptr;
  sRefTransform = ref ? (CmsRefTransformFn)GetProcAddress(ref, "CmsRefTransform") : nullptr;
  sRefHandle = create && sRefTransform ? create(kProfileIn, kProfileOut, 0, 4, 4) : 0;
  sRefRgbHandle = create && sRefTransform ? create(kProfileRgb, kProfileOut, 0, 3, 4) : 0;
  if (!sRefHandle || !sRefRgbHandle) {
    printf("colour stage: the reference transform (%s) could not be made\n", QM_CMSREF_LIBRARY_NAME);
    return 0;
  }
  return 1;
}

static double RunStage(const Page &page, StageKind kind, int levels, const InkRowPlan &plan8,
                       const InkRowPlan &plan16, uint64_t &digest) {
  std::vector<uint8_t> work((size_t)page.width * 4), rgb((size_t)page.width * 3);
  if (kind == STAGE_DIFFUSE || kind == ROAD_DIFFUSE) {
    DiffusionSetup setup = {page.width, 4, levels, 1.8, 1, 0};
    if (!CreateDiffusionScreenFrom(setup)) return -1;
  }
  int packedBytes = (page.width * (levels > 2 ? 2 : 1) + 7) / 8;
  double total = 0;
  for (int y = 0; y < page.rows; y++) {
    memcpy(work.data(), &page.pixels[(size_t)y * page.width * 4], work.size());
    memcpy(rgb.data(), &page.rgb[(size_t)y * page.width * 3], rgb.size());
    PlaneRow row = {};
    row.pixelCount = page.width;
    row.step = 4;
    for (int ch = 0; ch < 4; ch++) row.channel[ch] = work.data() + ch;
    if (kind == STAGE_DIFFUSE) CorrectInkRow16WithPlan(&row, 4, 0, plan16);
    if (kind == STAGE_PACKBITS || kind == STAGE_RTL_ROWS) {
      CorrectInkRowWithPlan(&row, plan8);
      ThresholdScreenRow(&row, y, sMatrices);
    }
    int packedLength = 0;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    switch (kind) {
    case STAGE_COLOUR:
      // The colour step of ConvertBandRowsToInks for this row: the layer into
      // the band thread's work buffer, then over the row.
      TransformCmykPixelsToInks(row.channel[0], gColorRowBuffers[1], (uint32_t)page.width, 4, 0, 0, 0, 0);
      memcpy(work.data(), gColorRowBuffers[1], work.size());
      break;
    case STAGE_COLOUR_RAW:
      sRefTransform(sRefHandle, row.channel[0], gColorRowBuffers[1], (uint32_t)page.width);
      memcpy(work.data(), gColorRowBuffers[1], work.size());
      break;
    case STAGE_COLOUR_BAND: ConvertBandRowsToInks(&row, 0, 0, 1); break;
    case STAGE_RGB: TransformRgbBandToInks(rgb.data(), work.data(), 3, (uint32_t)page.width, 0, 0, 0, nullptr); break;
    case STAGE_RGB_RAW: sRefTransform(sRefRgbHandle, rgb.data(), work.data(), (uint32_t)page.width); break;
    case STAGE_RGB_BAND: {
      PlaneRow source = {};
      source.pixelCount = page.width;
      source.step = 3;
      for (int ch = 0; ch < 3; ch++) source.channel[ch] = rgb.data() + ch;
      ConvertRgbPlaneRowToInks(&source, work.data(), 3, 1, 0, 0, 4, 1);
      break;
    }
    case STAGE_CORRECT8: CorrectInkRowWithPlan(&row, plan8); break;
    case STAGE_CORRECT16: CorrectInkRow16WithPlan(&row, 4, 0, plan16); break;
    case STAGE_DIFFUSE: ScreenRowErrorDiffusion(&row); break;
    case STAGE_THRESHOLD: ThresholdScreenRow(&row, y, sMatrices); break;
    case ROAD_DIFFUSE:
      CorrectInkRow16WithPlan(&row, 4, 0, plan16);
      ScreenRowErrorDiffusion(&row);
      break;
    case ROAD_THRESHOLD:
      CorrectInkRowWithPlan(&row, plan8);
      ThresholdScreenRow(&row, y, sMatrices);
      break;
    case STAGE_PACKBITS:
      for (int ch = 0; ch < 4; ch++) {
        WriteCompressedRasterRow(row.channel[ch], (page.width + 7) / 8, 0, 4, 0, OUTPUT_TO_PORT | OUTPUT_PROBE_ONLY,
                                 ch, 0);
        packedLength += gOutputPortState.capture.used;
      }
      break;
    case STAGE_RTL_ROWS:
      WritePrinterBand(&row, 0, 0, 0, 0, 0, 1);
      packedLength = gOutputPortState.rowByteCount;
      break;
    }
    QueryPerformanceCounter(&t1);
    total += Seconds(t0, t1);
    // Digest the stage's output: packed planes, 16-bit samples or ink bytes.
    if (kind == STAGE_PACKBITS || kind == STAGE_RTL_ROWS) {
      Digest(digest, (const uint8_t *)&packedLength, sizeof packedLength);
    } else if (kind == STAGE_DIFFUSE || kind == ROAD_DIFFUSE) {
      for (int ch = 0; ch < 4; ch++) Digest(digest, row.channel[ch], packedBytes);
    } else if (kind == STAGE_CORRECT16) {
      for (int ch = 0; ch < 4; ch++) Digest(digest, row.channel[ch], (size_t)page.width * 2);
    } else if (kind == STAGE_THRESHOLD || kind == ROAD_THRESHOLD) {
      for (int k = 0; k < (page.width + 7) / 8; k++) Digest(digest, &work[(size_t)k * 4], 4);
    } else {
      Digest(digest, work.data(), work.size());
    }
  }
  EndJobScreening();
  return total;
}


// ---- the whole road side by side with Ghostscript's ----

// The page as a PostScript job: one CMYK image, one device pixel per sample
// at 72 dpi. False when the file cannot be written.
static bool WritePagePostScript(const Page &page, const char *path) {
  char head[512];
  int n = snprintf(head, sizeof head,
                   "%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: 1\n%%%%EndComments\n"
                   "<< /PageSize [%d %d] >> setpagedevice\n%%%%Page: 1 1\n"
                   "%d %d scale /DeviceCMYK setcolorspace\n"
                   "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]\n"
                   "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile >> image\n",
                   page.width, page.rows, page.width, page.rows, page.width, page.rows, page.width,
                   page.rows, page.width, page.rows, page.rows);
  static const char tail[] = "\nshowpage\n%%EOF\n";
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, head, (DWORD)n, &written, nullptr) && written == (DWORD)n;
  for (size_t at = 0; ok && at < page.pixels.size(); at += 1 << 24) {
    DWORD part = (DWORD)(page.pixels.size() - at < (1u << 24) ? page.pixels.size() - at : 1u << 24);
    ok = WriteFile(file, &page.pixels[at], part, &written, nullptr) && written == part;
  }
  ok = ok && WriteFile(file, tail, sizeof tail - 1, &written, nullptr);
  CloseHandle(file);
  return ok;
}

// The page's RGB at half its size (every other pixel of every other row),
// the photographic image a scaled job brings: as a PPM file (72 dpi) and as
// the PostScript job that draws it over the whole page. False when a file
// cannot be written.
static bool WriteHalfRgbImage(const Page &page, const char *ppm, const char *postScript) {
  int width = page.width / 2, rows = page.rows / 2;
  std::vector<uint8_t> pixels((size_t)width * rows * 3);
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < width; x++)
      memcpy(&pixels[((size_t)y * width + x) * 3], &page.rgb[((size_t)2 * y * page.width + 2 * x) * 3], 3);
  char ppmHead[64], psHead[512];
  int ppmLength = snprintf(ppmHead, sizeof ppmHead, "P6\n%d %d\n255\n", width, rows);
  int psLength = snprintf(psHead, sizeof psHead,
                          "%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: 1\n%%%%EndComments\n"
                          "<< /PageSize [%d %d] >> setpagedevice\n%%%%Page: 1 1\n"
                          "%d %d scale /DeviceRGB setcolorspace\n"
                          "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                          "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile >> image\n",
                          page.width, page.rows, page.width, page.rows, page.width, page.rows, width, rows, width,
                          rows, rows);
  static const char tail[] = "\nshowpage\n%%EOF\n";
  const struct {
    const char *path, *head;
    int headLength;
    const char *tail;
    int tailLength;
  } files[2] = {{ppm, ppmHead, ppmLength, "", 0}, {postScript, psHead, psLength, tail, (int)sizeof tail - 1}};
  for (const auto &f : files) {
    HANDLE file = CreateFileA(f.path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, f.head, (DWORD)f.headLength, &written, nullptr) &&
              WriteFile(file, pixels.data(), (DWORD)pixels.size(), &written, nullptr) && written == pixels.size() &&
              WriteFile(file, f.tail, (DWORD)f.tailLength, &written, nullptr);
    CloseHandle(file);
    if (!ok) return false;
  }
  return true;
}

// Ghostscript's road, timed as a process; -1 when it did not run.
static double RunGhostscriptRoad(const char *postScript) {
  HMODULE ref = LoadLibraryA(QM_CMSREF_LIBRARY_NAME);
  CmsRefRunProgramFn run = ref ? (CmsRefRunProgramFn)GetProcAddress(ref, "CmsRefRunProgram") : nullptr;
  // The TIFF file goes next to the job (the device seeks in its output).
  std::string tiff = std::string(postScript) + ".tif";
  char native[MAX_PATH * 2], output[MAX_PATH * 2 + 16] = "-sOutputFile=";
  if (!run || !InterpFilePathLiteral(postScript, native, sizeof native) ||
      !InterpFilePathLiteral(tiff.c_str(), output + strlen(output), sizeof output - strlen(output)))
    return -1;
  const char *argv[] = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffscaled4",
                        "-dDownScaleFactor=1", "-r72", output, native, nullptr};
  double seconds = 0;
  int code = run(argv, &seconds);
  DeleteFileA(tiff.c_str());
  return code == 0 ? seconds : -1;
}

static uint64_t sRoadDigest;
static int sRoadRows;
static std::vector<std::string> sRoadMessages;

// The printer driver of our road: takes the screened rows (1 bit per pixel).
static int TakeScreenedRow(PlaneRow *row, int, int, int, int, int, int screened) {
  if (!screened) return 0;
  int bytes = (row->pixelCount + 7) / 8;
  for (int ch = 0; ch < 4; ch++)
    for (int k = 0; k < bytes; k++) Digest(sRoadDigest, &row->channel[ch][(size_t)k * row->step], 1);
  sRoadRows++;
  return 1;
}
static void TakeLine(int, const char *text) { sRoadMessages.push_back(text ? text : ""); }
static int TakeBox(UINT textId, UINT, const char *, UINT) {
  sRoadMessages.push_back("message box " + std::to_string(textId));
  return IDOK;
}

// Our road over the same file, as a print run, with or without colour
// management (the stage's profiles): -1 when it failed.
static int OpenNoOutputJob(int, int) { return 1; }
static void CloseNoOutputJob(int, int) {}

static double RunOurRoad(const Page &page, const char *postScript, int managed, int scale = 0) {
  ColorBlind = managed;
  gMessageBoxRecorder = TakeBox;
  gMessageLineRecorder = TakeLine;
  TotalMemory = 64;
  VMMemory = 16;
  CMYK = 354;
  OutputType = 334; // the printer
  InitialBuffer = 16384; // KB of pass work memory, as a wide-format set-up has it
  Finish = FINISH_NORMAL;
  Sharpness = 0; // no screening noise: the same page gives the same dots in every pass
  MirrorImage = 0;
  gOutputResolution[0] = gOutputResolution[1] = 72;
  gConvertRun = gDisplayMode = 0;
  gHostScreening = gHostScreeningNormal = 1;
  gJobInkLimit = DeriveInkLimitLevel(300);
  gBandRenderer = RenderBand;
  gPrinterBandWriter = TakeScreenedRow;
  gOutputJobOpener = OpenNoOutputJob; // the rows end at the taker: no port, no printer family
  gOutputJobCloser = CloseNoOutputJob;
  sRoadDigest = 0xCBF29CE484222325ull;
  sRoadRows = 0;
  sRoadMessages.clear();
  lstrcpynA(gJobFilePath, postScript, sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, postScript, sizeof gJobFileTitle);
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  if (!IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) return -1;
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  gJobScaleX = gJobScaleY = scale; // a scaled raster job is drawn by the interpreter
  if (!StartJobThread(nullptr)) return -1;
  while (gJobThreadRunning == 0 && gWorkerThreadsAlive > 0) Sleep(1);
  while (gJobThreadRunning || gWorkerThreadsAlive > 0) Sleep(1);
  QueryPerformanceCounter(&t1);
  gJobScaleX = gJobScaleY = 0;
  gPrinterBandWriter = nullptr;
  gOutputJobOpener = nullptr;
  gOutputJobCloser = nullptr;
  if (gRipPassFailed || sRoadRows != page.rows) {
    for (const std::string &line : sRoadMessages) printf("  %s\n", line.c_str());
    return -1;
  }
  return Seconds(t0, t1);
}

// Both roads on the page, each the best of `passes`; prints both and the
// ratio as the last line. 0 when either failed.
static int RunSideBySide(const Page &page, int passes) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string file = std::string(folder) + "qm_bandbench_" + std::to_string(GetCurrentProcessId()) + ".ps";
  const char *path = file.c_str();
  if (!WritePagePostScript(page, path)) {
    printf("side by side: the PostScript page could not be written\n");
    return 0;
  }
  // Ghostscript prints DeviceCMYK data on a CMYK device with the same
  // profile in and out, that is without a colour conversion: our road
  // without colour management is the same job; with it, the page is also
  // converted from one CMYK profile to another.
  double theirs = -1, ours[2] = {-1, -1};
  uint64_t digest[2] = {0, 0};
  int same = 1;
  for (int pass = 0; pass < passes; pass++) {
    double g = RunGhostscriptRoad(path);
    if (g >= 0 && (theirs < 0 || g < theirs)) theirs = g;
    for (int managed = 0; managed < 2; managed++) {
      double o = RunOurRoad(page, path, managed);
      if (o >= 0 && (ours[managed] < 0 || o < ours[managed])) ours[managed] = o;
      if (pass > 0 && sRoadDigest != digest[managed]) same = 0;
      digest[managed] = sRoadDigest;
    }
  }
  ColorBlind = 1;
  DeleteFileA(path);
  double megapixels = (double)page.width * page.rows / 1e6;
  if (theirs < 0) printf("%-44s %10s  (gs could not be run)\n", "Ghostscript tiffscaled4 (whole road)", "failed");
  else printf("%-44s %8.1f Mpx/s  %.3f s\n", "Ghostscript tiffscaled4 (whole road)", megapixels / theirs, theirs);
  static const char *const names[2] = {"ours: interpret + correct + diffusion", "ours: the same with colour management"};
  for (int managed = 1; managed >= 0; managed--) {
    if (ours[managed] < 0) printf("%-44s %10s\n", names[managed], "failed");
    else printf("%-44s %8.1f Mpx/s  %.3f s  digest %016llx\n", names[managed], megapixels / ours[managed],
                ours[managed], (unsigned long long)digest[managed]);
  }
  if (!same) printf("ours: the dots differ between passes\n");
  if (theirs < 0 || ours[0] < 0 || ours[1] < 0) return 0;
  printf("Ghostscript time / ours with colour management: %.2f\n", theirs / ours[1]);
  printf("Ghostscript time / ours: %.2f\n", theirs / ours[0]);
  return same;
}

// A photographic RGB image at half the page's resolution, scaled 200 % onto
// the page: Ghostscript draws the PostScript image over the page; ours
// prints the image file scaled as a layout item gives it, which the RIP
// pass draws through the interpreter, with colour management (sRGB images
// to the PostScript CMYK). 0 when either failed.
static int RunScaledRgbImage(const Page &page, int passes) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string base = std::string(folder) + "qm_bandbench_rgb_" + std::to_string(GetCurrentProcessId());
  std::string ppm = base + ".ppm", postScript = base + ".ps";
  if (!WriteHalfRgbImage(page, ppm.c_str(), postScript.c_str())) {
    printf("RGB image: the image files could not be written\n");
    return 0;
  }
  double theirs = -1, ours = -1;
  uint64_t digest = 0;
  int same = 1;
  for (int pass = 0; pass < passes; pass++) {
    double g = RunGhostscriptRoad(postScript.c_str());
    if (g >= 0 && (theirs < 0 || g < theirs)) theirs = g;
    double o = RunOurRoad(page, ppm.c_str(), 1, 20000);
    if (o >= 0 && (ours < 0 || o < ours)) ours = o;
    if (pass > 0 && sRoadDigest != digest) same = 0;
    digest = sRoadDigest;
  }
  DeleteFileA(ppm.c_str());
  DeleteFileA(postScript.c_str());
  double megapixels = (double)page.width * page.rows / 1e6;
  if (theirs < 0) printf("%-44s %10s  (gs could not be run)\n", "Ghostscript tiffscaled4, RGB image", "failed");
  else printf("%-44s %8.1f Mpx/s  %.3f s\n", "Ghostscript tiffscaled4, RGB image", megapixels / theirs, theirs);
  if (ours < 0) printf("%-44s %10s\n", "ours: RGB image at 200 %, colour management", "failed");
  else printf("%-44s %8.1f Mpx/s  %.3f s  digest %016llx\n", "ours: RGB image at 200 %, colour management",
              megapixels / ours, ours, (unsigned long long)digest);
  if (!same) printf("ours: the dots of the RGB image differ between passes\n");
  if (theirs < 0 || ours < 0) return 0;
  printf("Ghostscript time / ours, RGB image with colour management: %.2f\n", theirs / ours);
  return same;
}

// ---- whole roads on real pages, as processes ----

// A photographic page: 19.2 x 24 in at 300 dpi, the pixels of an 8 x 10 in
// photograph at 720 dpi, as an RGB image the way a camera picture comes in
// a job: smooth light and colour fields with fine grain. Written as a
// PostScript job with the image inline, or (ppm) as a binary PPM file for
// ImageMagick to make the photograph's JPEG of. False when the file cannot
// be written.
enum { PHOTO_WIDTH = 5760, PHOTO_ROWS = 7200 };

static bool WritePhoto(const char *path, bool ppm) {
  const int width = PHOTO_WIDTH, rows = PHOTO_ROWS;
  char head[600];
  int n = ppm ? snprintf(head, sizeof head, "P6\n%d %d\n255\n", width, rows)
              : snprintf(head, sizeof head,
                         "%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 1382 1728\n%%%%Pages: 1\n%%%%EndComments\n"
                         "<< /PageSize [1382.4 1728] >> setpagedevice\n%%%%Page: 1 1\n"
                         "1382.4 1728 scale /DeviceRGB setcolorspace\n"
                         "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                         "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile >> image\n",
                         width, rows, width, rows, rows);
  static const char tail[] = "\nshowpage\n%%EOF\n";
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, head, (DWORD)n, &written, nullptr) && written == (DWORD)n;
  std::vector<uint8_t> row((size_t)width * 3);
  uint32_t seed = 0x2545F491u;
  for (int y = 0; y < rows && ok; y++) {
    double v = (double)y / rows;
    for (int x = 0; x < width; x++) {
      double u = (double)x / width;
      seed = seed * 1664525u + 1013904223u;
      int grain = (int)(seed >> 28) - 8;
      double sky = 0.5 + 0.5 * sin(6.0 * u + 2.0 * v) * cos(3.0 * v - u);
      double light = 0.35 + 0.6 * (1.0 - v) * (0.6 + 0.4 * cos(9.0 * u * v));
      double r = light * (0.55 + 0.45 * sky), g = light * (0.45 + 0.4 * sin(4.0 * v + u)), b = light * sky;
      const double rgb[3] = {r, g, b};
      for (int c = 0; c < 3; c++) {
        int s = (int)(255.0 * rgb[c]) + grain;
        row[(size_t)x * 3 + c] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
      }
    }
    ok = WriteFile(file, row.data(), (DWORD)row.size(), &written, nullptr) && written == row.size();
  }
  if (!ppm) ok = ok && WriteFile(file, tail, sizeof tail - 1, &written, nullptr);
  CloseHandle(file);
  return ok;
}

// A native path of a Win32 path (for the programs run as processes); empty
// when it has characters a PostScript string would escape.
static std::string NativePath(const std::string &path) {
  char native[MAX_PATH * 2];
  if (!InterpFilePathLiteral(path.c_str(), native, sizeof native) || strchr(native, '\\')) return "";
  return native;
}

// Runs a native program; its exit code (-1: it did not start), its wall time in *seconds.
static int RunProcess(const std::vector<std::string> &args, double *seconds) {
  HMODULE ref = LoadLibraryA(QM_CMSREF_LIBRARY_NAME);
  CmsRefRunProgramFn run = ref ? (CmsRefRunProgramFn)GetProcAddress(ref, "CmsRefRunProgram") : nullptr;
  if (!run) return -1;
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  double ignored;
  return run(argv.data(), seconds ? seconds : &ignored);
}

static int RunShell(const std::string &command) {
  return RunProcess({"sh", "-c", command}, nullptr);
}

// A program folder whose current printer is an HP plotter on LPT2 printing
// on a 36 in roll, with colour management from CMYK image data (and RGB
// images) to Ghostscript's PostScript CMYK, or without it.
static bool WriteProgramFolder(const std::string &folder, int managed) {
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "\\temp").c_str(), nullptr);
  std::string list = "Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=HP\r\n"
                     "Model=1000 series\r\nPort=LPT2\r\n";
  std::string ini = "[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\n";
  if (managed)
    ini += std::string("ColorBlind=1\r\nICCProfileIn_CMYKImage=\"") + kProfileIn + "\" 0 1\r\n" +
           "ICCProfileIn_RGBImage=\"" + kProfileRgb + "\" 0 1\r\nICCProfileOut_CMYK=\"" + kProfileOut + "\" 0 1\r\n";
  ini += "[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\nCurrImageArea=259200 400000\r\n";
  for (const auto &f : {std::make_pair(std::string("\\qmmarlo.qmp"), list), std::make_pair(std::string("\\qmmarlo.ini"), ini)}) {
    HANDLE file = CreateFileA((folder + f.first).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, f.second.data(), (DWORD)f.second.size(), &written, nullptr) && written == f.second.size();
    CloseHandle(file);
    if (!ok) return false;
  }
  return true;
}

// One real page: Ghostscript's road with its default and its best settings
// and ours, printed by the program's print command to LPT2 (a file),
// without and with colour management, each a whole process and the best of
// `passes`, all in turn. Ghostscript reads gsJob (its PostScript of the same
// page where ours prints a raster file; it may read the files beside it). Adds the times to totals[4] (the same order); 0 when a road failed.
static int RunRealPage(const char *name, const std::string &job, const std::string &gsJob, const std::string &work,
                       const std::string &ripcheck, const std::string folders[2], int passes, double totals[4]) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  std::string tiff = work + "/gs.tif", port = work + "/port.out";
  const std::string threads = "-dNumRenderingThreads=" + std::to_string(info.dwNumberOfProcessors);
  std::string folder = gsJob.substr(0, gsJob.rfind('/') + 1);
  std::vector<std::string> gs = {"gs", "-q", "-dSAFER", "--permit-file-read=" + folder, "-dBATCH", "-dNOPAUSE",
                                 "-sDEVICE=tiffscaled4", "-dDownScaleFactor=1", "-r300", "-sOutputFile=" + tiff, gsJob};
  std::vector<std::string> gsBest = gs;
  gsBest.insert(gsBest.end() - 1, {threads, "-dBandHeight=64", "-dBufferSpace=64000000"});
  double best[4] = {-1, -1, -1, -1};
  for (int pass = 0; pass < passes; pass++) {
    for (int road = 0; road < 4; road++) {
      double s = 0;
      int code;
      if (road < 2) {
        code = RunProcess(road ? gsBest : gs, &s);
      } else {
        RunShell("rm -f '" + port + "' && : > '" + port + "'");
        code = RunProcess({"wine", ripcheck, "print", "--folder", folders[road - 2], job}, &s);
        double size = 0;
        HANDLE f = CreateFileA(("Z:" + port).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
          size = (double)GetFileSize(f, nullptr);
          CloseHandle(f);
        }
        if (code == 0 && size < 1000) code = -2; // nothing reached the port
      }
      if (code != 0) {
        printf("%s: road %d failed (exit code %d)\n", name, road, code);
        return 0;
      }
      if (best[road] < 0 || s < best[road]) best[road] = s;
    }
  }
  static const char *const roads[4] = {"Ghostscript tiffscaled4", "Ghostscript, best settings",
                                       "ours: print command", "ours: print, colour management"};
  for (int road = 0; road < 4; road++) {
    printf("%-14s %-31s %7.3f s\n", name, roads[road], best[road]);
    totals[road] += best[road];
  }
  printf("%-14s Ghostscript / ours: %.2f (best settings %.2f), with colour management %.2f (%.2f)\n", name,
         best[0] / best[2], best[1] / best[2], best[0] / best[3], best[1] / best[3]);
  return 1;
}

// The real pages: a text page (the second page of bash's manual, groff
// output, made A2 by Ghostscript's PDF writer: the pixels of the A4 page at
// 600 dpi) and the photographic page, at the 300 dpi the HP road prints:
// once as PostScript with the image inline, once as the JPEG file a camera
// or an editor gives (made by ImageMagick at 300 dpi; ours reads it on the
// raster road without the interpreter, Ghostscript's PostScript decodes the
// same file with its DCT filter at the same size).
// -1 when they cannot be run here (no display, tools or free LPT2), 0 when
// a road failed.
static int RunRealPages(int passes, const char *ripcheckOption) {
  double totals[4] = {0, 0, 0, 0};
  const char *display = getenv("DISPLAY"), *prefix = getenv("WINEPREFIX"), *dllPath = getenv("WINEDLLPATH");
  std::string ripcheck = ripcheckOption ? ripcheckOption
                         : dllPath ? std::string(dllPath) + "/../tests/tools/ripcheck/ripcheck.exe.so" : "";
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string workWin = std::string(temp) + "qm_bandbench_real_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(workWin.c_str(), nullptr);
  std::string work = NativePath(workWin);
  std::string link = prefix ? std::string(prefix) + "/dosdevices/lpt2" : "";
  if (!display || !prefix || work.empty() || RunShell("test -f '" + ripcheck + "'") != 0 ||
      RunShell("command -v groff >/dev/null && command -v gs >/dev/null && command -v convert >/dev/null && "
               "test -f /usr/share/man/man1/bash.1.gz") != 0 ||
      RunShell("test ! -e '" + link + "' && test ! -L '" + link + "'") != 0) {
    printf("real pages: not run (they need DISPLAY, groff, gs, ImageMagick, the ripcheck tool and a free LPT2 in the prefix)\n");
    RemoveDirectoryA(workWin.c_str());
    return -1;
  }
  int ok = RunShell("ln -s '" + work + "/port.out' '" + link + "'") == 0;
  std::string text = work + "/text.pdf", photo = work + "/photo.ps";
  ok = ok && RunShell("zcat /usr/share/man/man1/bash.1.gz | groff -man -Tps -dpaper=a4 -P-pa4 >'" + work +
                      "/text.ps' && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dFirstPage=2 -dLastPage=2 "
                      "-sPAPERSIZE=a2 -dFIXEDMEDIA -dPDFFitPage -o '" + text + "' '" + work + "/text.ps'") == 0;
  ok = ok && WritePhoto((workWin + "\\photo.ps").c_str(), false);
  // The photograph as a JPEG file, and Ghostscript's page of it, in a folder
  // of a path without a colon (Ghostscript's list of readable folders is
  // divided by colons, and the prefix's drive links have them).
  std::string jpegFolder = "/tmp/qm_bandbench_jpeg_" + std::to_string(GetCurrentProcessId());
  std::string jpeg = jpegFolder + "/photo.jpg", jpegPage = jpegFolder + "/photo.ps";
  ok = ok && RunShell("rm -rf '" + jpegFolder + "' && mkdir '" + jpegFolder + "'") == 0 &&
       WritePhoto(("Z:" + jpegFolder + "/photo.ppm").c_str(), true) &&
       RunShell("convert '" + jpegFolder + "/photo.ppm' -density 300 -units PixelsPerInch -quality 92 '" + jpeg +
                "' && rm '" + jpegFolder + "/photo.ppm'") == 0;
  if (ok) {
    char page[1024];
    snprintf(page, sizeof page,
             "%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 1382 1728\n%%%%Pages: 1\n%%%%EndComments\n"
             "<< /PageSize [1382.4 1728] >> setpagedevice\n%%%%Page: 1 1\n"
             "1382.4 1728 scale /DeviceRGB setcolorspace\n"
             "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
             "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource (%s) (r) file /DCTDecode filter >> image\n"
             "showpage\n%%%%EOF\n",
             PHOTO_WIDTH, PHOTO_ROWS, PHOTO_WIDTH, PHOTO_ROWS, PHOTO_ROWS, jpeg.c_str());
    HANDLE file = CreateFileA(("Z:" + jpegPage).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ok = file != INVALID_HANDLE_VALUE && WriteFile(file, page, (DWORD)strlen(page), &written, nullptr) &&
         written == strlen(page);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  std::string folders[2] = {work + "/plain", work + "/managed"};
  ok = ok && WriteProgramFolder(workWin + "\\plain", 0) && WriteProgramFolder(workWin + "\\managed", 1);
  if (!ok) printf("real pages: the jobs or program folders could not be made\n");
  ok = ok && RunRealPage("text page", text, text, work, ripcheck, folders, passes, totals);
  ok = ok && RunRealPage("photo page", photo, photo, work, ripcheck, folders, passes, totals);
  ok = ok && RunRealPage("photo JPEG", jpeg, jpegPage, work, ripcheck, folders, passes, totals);
  RunShell("rm -f '" + link + "'; rm -rf '" + work + "' '" + jpegFolder + "'");
  if (!ok) return 0;
  printf("real pages in all: Ghostscript %.3f s (best settings %.3f s), ours %.3f s, with colour management %.3f s\n",
         totals[0], totals[1], totals[2], totals[3]);
  printf("Ghostscript best settings time / ours with colour management: %.2f\n", totals[1] / totals[3]);
  printf("Ghostscript time / ours: %.2f\n", totals[0] / totals[2]);
  printf("Ghostscript time / ours with colour management: %.2f\n", totals[0] / totals[3]);
  return 1;
}

// The colour layer's speed over raw cmsDoTransform's on the same rows, each
// row converted by both in turn.
static double MeasureLayerAgainstRaw(const Page &page, int rgb) {
  std::vector<uint8_t> out((size_t)page.width * 4);
  double layer = 0, raw = 0;
  for (int y = 0; y < page.rows; y++) {
    const uint8_t *src = rgb ? &page.rgb[(size_t)y * page.width * 3] : &page.pixels[(size_t)y * page.width * 4];
    LARGE_INTEGER t0, t1, t2;
    QueryPerformanceCounter(&t0);
    if (rgb) TransformRgbBandToInks(src, out.data(), 3, (uint32_t)page.width, 0, 0, 0, nullptr);
    else TransformCmykPixelsToInks(src, out.data(), (uint32_t)page.width, 4, 0, 0, 0, 0);
    QueryPerformanceCounter(&t1);
    sRefTransform(rgb ? sRefRgbHandle : sRefHandle, src, out.data(), (uint32_t)page.width);
    QueryPerformanceCounter(&t2);
    layer += Seconds(t0, t1);
    raw += Seconds(t1, t2);
  }
  return layer > 0 ? raw / layer : 0;
}

int main(int argc, char **argv) {
  gResourceInstance = GetModuleHandleA(nullptr);
  int small = 0, passes = 3;
  const char *only = nullptr; // --only TEXT: the stages whose name contains it
  const char *ripcheck = nullptr; // --ripcheck PATH: the tool that prints the real pages
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--small")) small = 1;
    else if (!strcmp(argv[i], "--passes") && i + 1 < argc) passes = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else if (!strcmp(argv[i], "--ripcheck") && i + 1 < argc) ripcheck = argv[++i];
    else if (!strcmp(argv[i], "--pool") && i + 1 < argc) gBandPoolThreads = atoi(argv[++i]); // 1: no pool
  }
  if (passes < 1) passes = 1;
  Page page;
  BuildPage(page, small ? 4000 : 32040, small ? 256 : 2048);
  std::vector<uint8_t> wide(WideRowBufferBytesFor(page.width, 8));
  gWideRowBuffer = wide.data();
  gWideRowBufferBytes = wide.size();
  InkRowPlan *plan8 = new InkRowPlan, *plan16 = new InkRowPlan;
  PrepareJob(plan8, plan16);
  InitThresholdMatrices();
  int numbers[8] = {2, 3, 4, 1, 5, 6, 5, 6}; // C, M, Y, K, E5..E8 of a CMYK job
  for (int i = 0; i < 8; i++) sMatrices[i] = gThresholdMatrices[numbers[i] - 1];

  PrepareRtlRows();
  double megapixels = (double)page.width * page.rows / 1e6;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  printf("bandbench: page %d x %d pixels, 4 inks, stages single-threaded, best of %d passes; %lu processors, "
         "band pool of %d workers on the whole roads\n",
         page.width, page.rows, passes, (unsigned long)info.dwNumberOfProcessors,
         gBandPoolThreads == 1 ? 0 : BandPoolWorkers());
  int failed = 0;
  int colourReady = -1;
  double colourRate[4] = {0, 0, 0, 0}; // CMYK layer, reference, RGB layer, reference
  for (const auto &stage : sStages) {
    if (only && !strstr(stage.name, only)) continue;
    int colour = stage.kind == STAGE_COLOUR || stage.kind == STAGE_COLOUR_RAW || stage.kind == STAGE_COLOUR_BAND ||
                 stage.kind == STAGE_RGB || stage.kind == STAGE_RGB_RAW || stage.kind == STAGE_RGB_BAND;
    if (colour && colourReady < 0) colourReady = PrepareColour(page.width);
    if (colour && !colourReady) {
      printf("%-44s %10s\n", stage.name, "failed");
      failed = 1;
      continue;
    }
    // The best of several passes: the machine is shared, the page is not.
    uint64_t digest = 0;
    double seconds = -1;
    for (int pass = 0; pass < passes; pass++) {
      uint64_t passDigest = 0xCBF29CE484222325ull;
      double s = RunStage(page, stage.kind, stage.levels, *plan8, *plan16, passDigest);
      if (pass > 0 && passDigest != digest) {
        printf("%-44s  output differs between passes\n", stage.name);
        failed = 1;
      }
      digest = passDigest;
      if (s >= 0 && (seconds < 0 || s < seconds)) seconds = s;
    }
    if (seconds < 0) {
      printf("%-44s %10s  (screen could not be made)\n", stage.name, "failed");
      failed = 1;
      continue;
    }
    printf("%-44s %8.1f Mpx/s  digest %016llx\n", stage.name, megapixels / seconds,
           (unsigned long long)digest);
    if (stage.kind == STAGE_COLOUR) colourRate[0] = megapixels / seconds;
    if (stage.kind == STAGE_COLOUR_RAW) colourRate[1] = megapixels / seconds;
    if (stage.kind == STAGE_RGB) colourRate[2] = megapixels / seconds;
    if (stage.kind == STAGE_RGB_RAW) colourRate[3] = megapixels / seconds;
  }
  // The layer against the raw transform row by row in turn, so that a load
  // that comes and goes on a shared machine falls on both alike.
  for (int rgb = 0; rgb < 2; rgb++) {
    if (!colourRate[2 * rgb] || !colourRate[2 * rgb + 1]) continue;
    double ratio = MeasureLayerAgainstRaw(page, rgb);
    printf("colour layer at %.1f %% of raw cmsDoTransform (%s, rows in turn)\n", 100.0 * ratio,
           rgb ? "RGB" : "CMYK");
  }
  if (!only || strstr("side by side", only)) {
    if (colourReady < 0) colourReady = PrepareColour(page.width);
    if (!colourReady || !RunSideBySide(page, passes)) failed = 1;
  }
  if (!only || strstr("RGB image", only)) {
    if (colourReady < 0) colourReady = PrepareColour(page.width);
    if (!colourReady || !RunScaledRgbImage(page, passes)) failed = 1;
  }
  // The real pages after the benchmark's page (not with --small: they take a minute).
  if (!small && (!only || strstr("real pages", only)) && RunRealPages(passes, ripcheck) == 0) failed = 1;
  delete plan8;
  delete plan16;
  return failed;
}
