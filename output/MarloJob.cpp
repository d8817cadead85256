// The Marlo family's raster protocol: a binary escape-sequence language with
// a remote mode of two-letter packets for the job and media settings, then
// the graphics set-up, the page size and one raster command per colour row.
// Numbers are little-endian. The models that interleave in the printer get
// every row once; the older models and the K40 get their passes
// interleaved here: a ring of rows per colour plane, each pass printing
// every f-th row of it (f = y dpi / 180, the nozzle pitch), and at high x
// resolutions only every k-th pixel of a row (its sub-position), so that a
// row is printed by k passes.
#include "output/Output.h"
#include "layout/Layout.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "output/FamilyInternal.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

enum { MAX_PLAIN_PIECE = 512 };
enum : uint32_t { MARLO_7_OR_8_COLOURS = MARLO_7_COLOURS | MARLO_8_COLOURS };

uint32_t MarloModeFlags() { return gMarloModeFlags | (gMarloVariableDots ? MARLO_VARIABLE_DOTS : 0u); }
uint32_t MarloDotCodes() { return gMarloDotCodes; }

// The media settings each media code sends: code, then the values of the
// packets SN 0xB0, SN 1, SN 2, SN 4, SN 5 and PH. Codes up to 4730 are
// papers that name their media by the 0xB0 value alone; the last row, none,
// is "none" and stands for any code not listed.
static const struct {
  int32_t code;
  uint8_t b0, sn1, sn2, sn4, sn5, ph;
} kMarloMedia[] = {
    {4701, 2, 0, 0, 0, 0, 2},      {4702, 3, 0, 0, 0, 0, 2},      {4703, 4, 0, 0, 0, 0, 2},
    {4704, 5, 0, 0, 0, 0, 2},      {4705, 6, 0, 0, 0, 0, 2},      {4706, 7, 0, 0, 0, 0, 3},
    {4707, 8, 0, 0, 0, 0, 3},      {4708, 9, 0, 0, 0, 0, 3},      {4709, 16, 4, 0, 119, 51, 3},
    {4710, 10, 0, 0, 0, 0, 2},     {4711, 11, 0, 0, 0, 0, 2},     {4712, 12, 0, 0, 0, 0, 2},
    {4713, 13, 0, 0, 0, 0, 2},     {4714, 14, 0, 0, 0, 0, 2},     {4715, 15, 0, 0, 0, 0, 3},
    {4716, 17, 0, 0, 0, 0, 3},     {4717, 18, 0, 0, 0, 0, 3},     {4718, 19, 0, 0, 0, 0, 2},
    {4719, 20, 0, 0, 0, 0, 2},     {4720, 21, 0, 0, 0, 0, 2},     {4721, 22, 0, 0, 0, 0, 2},
    {4722, 23, 0, 0, 0, 0, 13},    {4723, 24, 0, 0, 0, 0, 13},    {4724, 25, 0, 0, 0, 0, 2},
    {4725, 26, 0, 0, 0, 0, 2},     {4726, 27, 0, 0, 0, 0, 3},     {4727, 28, 0, 0, 0, 0, 3},
    {4728, 29, 0, 0, 0, 0, 2},     {4729, 30, 0, 0, 0, 0, 2},     {4730, 33, 0, 0, 0, 0, 2},
    {4731, 0, 0, 0, 108, 26, 2},   {4732, 0, 0, 0, 108, 51, 2},   {4733, 0, 0, 2, 101, 26, 2},
    {4734, 0, 0, 4, 101, 26, 2},   {4735, 0, 0, 6, 101, 51, 2},   {4736, 0, 0, 0, 107, 26, 2},
    {4737, 0, 0, 0, 107, 38, 2},   {4738, 0, 0, 0, 107, 51, 13},  {4739, 0, 1, 0, 110, 26, 2},
    {4740, 0, 1, 0, 110, 51, 2},   {4741, 0, 2, 0, 112, 26, 3},   {4742, 0, 2, 0, 112, 51, 3},
    {4743, 0, 3, 0, 114, 26, 3},   {4744, 0, 3, 0, 114, 51, 3},   {4745, 0, 0, 8, 101, 26, 2},
    {4746, 0, 0, 8, 101, 51, 2},   {4747, 0, 4, 0, 116, 26, 13},  {4748, 0, 4, 0, 116, 51, 13},
    {4749, 0, 5, 0, 118, 26, 2},   {4750, 0, 5, 0, 118, 51, 2},   {4751, 0, 0, 10, 103, 26, 3},
    {4752, 0, 0, 10, 103, 51, 3},  {4753, 0, 6, 0, 120, 26, 2},   {4754, 0, 6, 0, 120, 51, 2},
    {4755, 0, 0, 12, 105, 26, 2},  {4756, 0, 0, 12, 105, 51, 2},  {4757, 0, 7, 0, 122, 26, 3},
    {4758, 0, 7, 0, 122, 51, 3},   {4759, 0, 0, 14, 107, 51, 2},  {MARLO_MEDIA_NONE, 0, 0, 0, 0, 0, 0},
};

// The dot size code of each dot type 0..9.
static const uint8_t kDotSizeCodes[10] = {2, 3, 1, 4, 6, 16, 17, 18, 5, 18};
// Density and colour of each plane in ink order.
static const uint8_t kPlaneColours[8][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 4}, {1, 2}, {1, 1}, {1, 0}, {1, 0x20}};

static bool IsIn(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

// The model groups: new command forms, remote job packets, base unit 2880,
// and the K40 with its exit preamble.
static bool IsCurrent(int model) {
  return IsIn(model, {MARLO_K40, MARLO_K60, MARLO_TUNDRA, MARLO_K75, MARLO_L10, MARLO_L30, MARLO_L40, MARLO_L45,
                      MARLO_L90});
}
static bool IsJobPacket(int model) { return IsIn(model, {MARLO_K60, MARLO_TUNDRA, MARLO_L40, MARLO_L45}); }
static bool IsFineBase(int model) {
  return IsIn(model, {MARLO_K40, MARLO_K60, MARLO_TUNDRA, MARLO_L30, MARLO_L40, MARLO_L45});
}

// The job's protocol values, fixed at the job start.
static struct {
  int model;        // MarloModel
  int current;      // new command forms
  int passUnit;     // 20, 10 or 5 by the x resolution
  int firstPass;    // no vertical move before the first ring pass
  int ringSize;     // n: rows of each plane's ring, 1 without the software interleave
  int ringUnit;     // vertical unit of a ring pass (1/3600 in): the nozzle pitch
} sJob = {MARLO_K50, 0, 5, 1, 1, 5};

// One colour plane's interleave ring.
struct MarloRing {
  uint32_t rowBytes;    // b: bytes of a plain row
  int k, f;             // horizontal subdivision, vertical factor
  int32_t r;            // rows per pass (n / f)
  int phase[16];        // per vertical phase: the sub-position it prints next
  int64_t advanced;     // rows the paper has moved past
  int64_t queued;       // rows queued in all
  int64_t filled;       // rows in the ring not yet released
  int32_t readIndex, writeIndex;
  int64_t pendingMove;  // rows the paper moves before the next pass (plane 0)
  int variableDots;     // 2-bit pixels
  uint8_t* rows;        // n + 1 entries of sRingEntryBytes; entry n is the scratch row
  uint32_t* passCount;  // per entry: sub-positions printed
  uint32_t* sentMask;   // per entry: sub-positions printed, a bit each (random dot pattern)
  uint32_t* length;     // per entry: bytes stored (PackBits)
};
static std::vector<MarloRing> sRings;
static uint8_t* sRingBlock;       // every plane's entries and counters in one block
static uint32_t sRingEntryBytes;  // bytes of one ring entry

// A command buffer filled byte by byte.
struct Command {
  uint8_t bytes[512];
  uint32_t length = 0;
  void Byte(int value) {
    if (length < sizeof bytes) bytes[length++] = (uint8_t)value;
  }
  void Bytes(std::initializer_list<int> values) {
    for (int v : values) Byte(v);
  }
  void Text(const char* text) {
    while (*text) Byte((uint8_t)*text++);
  }
  void U16(uint32_t value) { Bytes({(int)(value & 0xFF), (int)((value >> 8) & 0xFF)}); }
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void Packet(const char* name, std::initializer_list<int> parameters) {
    Text(name);
    U16((uint32_t)parameters.size());
    Bytes(parameters);
  }
};

static int Selection(const int32_t* values) {
  int index = sJob.model - MARLO_FIRST_MODEL;
  return index >= 0 && index < MARLO_MODEL_COUNT ? values[index] : 0;
}

static int32_t MediaCode(int model) {
  return model == MARLO_L40 ? MarloL40Media : model == MARLO_L45 ? MarloL45Media : MARLO_MEDIA_NONE;
}

static uint32_t SnapResolution(uint32_t dpi) {
  if (dpi <= 180) return 180;
  if (dpi < 720) return 360;
  if (dpi < 1440) return 720;
  if (dpi < 2880) return 1440;
  return 2880;
}

int PackZeroRuns(uint8_t* out, int32_t count) {
  int written = 0;
  for (int32_t left = count; left > 0;) {
    int m = left < 128 ? (int)left : 128;
    out[written++] = (uint8_t)(1 - m);
    out[written++] = 0;
    left -= m;
  }
  return written;
}

int PackLiteralRuns(const uint8_t* source, uint8_t* destination, int32_t length, int32_t stride, int headers) {
  int written = 0;
  for (int32_t done = 0; done < length;) {
    int m = length - done < 128 ? (int)(length - done) : 128;
    if (headers) destination[written++] = (uint8_t)(m - 1);
    for (int i = 0; i < m; ++i) destination[written++] = source[(size_t)(done + i) * stride];
    done += m;
  }
  return written;
}

// The remote block: job, media, cut, ink and border packets.
static void SendRemoteBlock(int borderless) {
  int model = sJob.model, jobPacket = IsJobPacket(model);
  Command c;
  c.Bytes({ESC, '@', ESC, '@', ESC, '(', 'R', 8, 0, 0});
  c.Text("REMOTE1");
  if (jobPacket) c.Packet("JS", {0, 'M', 'a', 'r', 'l', 'o', ' ', 'J', 'o', 'b', 0});
  if (jobPacket || model == MARLO_L30) {
    int32_t code = MediaCode(model);
    size_t row = 0;
    while (kMarloMedia[row].code != code && kMarloMedia[row].code != MARLO_MEDIA_NONE) ++row;
    const auto& media = kMarloMedia[row];
    int named = jobPacket && media.b0;
    if (named) c.Packet("SN", {0, 0xB0, media.b0});
    c.Packet("SN", {0, 1, named ? 0 : media.sn1});
    c.Packet("SN", {0, 2, named ? 0 : media.sn2});
    c.Packet("SN", {0, 4, named ? 0 : media.sn4});
    c.Packet("SN", {0, 5, named ? 0 : media.sn5});
    c.Packet("PH", {0, media.ph});
  }
  int feed = Selection(gMarloSelections.paperFeed);
  if ((jobPacket || model == MARLO_L30 || model == MARLO_L90) && feed) c.Packet("SN", {0, 0x82, feed + 71});
  if (sJob.current) c.Packet("AC", {0, MarloCut ? 1 : 0});
  if (!jobPacket) {
    c.Packet("EX", {0, 0, 0, 0, 0x12, 1});
  } else {
    // Photo black; the matte black choice has no setting yet.
    int manyColours = (MarloModeFlags() & MARLO_7_OR_8_COLOURS) != 0;
    c.Packet("IK", {0, manyColours ? 0x31 : 1});
  }
  if (model == MARLO_K40 || jobPacket || model == MARLO_L30) {
    c.Packet("SN", {0, 8 + borderless, 0});
    c.Packet("SN", {0, 0x84, borderless ? 2 : 0});
    c.Packet("FP", {0, borderless ? (model == MARLO_K40 ? 0xB0 : 0xD5) : 0, borderless ? 0xFF : 0});
  }
  c.Bytes({ESC, 0, 0, 0});
  SendFamilyBytes(OUTPUT_TO_PORT, c.bytes, c.length);
}

// The microweave code of the model's selection.
static int WeaveCode() {
  int weave = Selection(gMarloSelections.weave);
  static const int kCodes[8] = {0, 1, 5, 2, 4, 3, 6, 0};
  int code = kCodes[weave >= 0 && weave < 8 ? weave : 0];
  if (IsJobPacket(sJob.model) && code != 6) code = 1;
  if (MarloTestMicroWeave[0]) code = MarloTestMicroWeave[1];
  if (weave == 0 || weave == 7) code = 0;
  return code;
}

// f, k: the ring's vertical factor and subdivision (the K40 tells the
// printer the pitch of its passes).
static int SendGraphicsSetUp(uint32_t x, uint32_t y, int f, int k) {
  int model = sJob.model;
  uint32_t base = IsFineBase(model) ? 2880 : 1440;
  Command c;
  c.Bytes({ESC, '@', ESC, '@', ESC, '(', 'G', 1, 0, 1});
  c.Bytes({ESC, '(', 'U'});
  if (sJob.current) {
    c.Bytes({5, 0, (int)(base / y), (int)(base / y), (int)(base / x)});
    c.U16(base);
  } else {
    c.Bytes({1, 0, sJob.passUnit});
  }
  c.Bytes({ESC, 'U', Selection(gMarloSelections.bidirectional) ? 0 : 1});
  int dotType = Selection(gMarloSelections.dotSize);
  int dotCode = kDotSizeCodes[dotType >= 0 && dotType < 10 ? dotType : 0];
  if (MarloTestMicroDot[0]) dotCode = MarloTestMicroDot[1];
  c.Bytes({ESC, '(', 'e', 2, 0, 0, dotCode});
  if (model != MARLO_K70) {
    if (IsJobPacket(model)) c.Bytes({ESC, '(', 'i', 3, 0, WeaveCode(), 0, 0});
    else c.Bytes({ESC, '(', 'i', 1, 0, WeaveCode()});
  }
  if (sJob.current) {
    c.Bytes({ESC, '(', 'D', 4, 0});
    c.U16(base);
    bool k40 = sJob.model == MARLO_K40;
    uint32_t passY = k40 ? y / (uint32_t)f : y, passX = k40 ? x / (uint32_t)k : x;
    c.Bytes({(int)(base / (passY ? passY : y)), (int)(base / (passX ? passX : x))});
  }
  return SendFamilyBytes(OUTPUT_TO_PORT, c.bytes, c.length);
}

// The page format command of a page of width x height.
static int SendPageSize(int32_t width, int32_t height, uint32_t x, uint32_t y, uint32_t flags) {
  if (y < x) width = (width + 1) / 2;
  Command c;
  if (IsJobPacket(sJob.model)) {
    c.Bytes({ESC, '(', 'c', 8, 0});
    c.U32(0);
    c.U32((uint32_t)height);
  } else if (sJob.current) {
    c.Bytes({ESC, '(', 'S', 8, 0});
    c.U32((uint32_t)width);
    c.U32((uint32_t)height);
  } else {
    c.Bytes({ESC, '(', 'C', 2, 0});
    c.U16((uint32_t)height);
  }
  return SendFamilyBytes(flags, c.bytes, c.length);
}

// A vertical move: ESC "(V" (absolute) or ESC "(v" (relative).
static int SendVerticalMove(char letter, uint32_t rows, uint32_t flags) {
  Command c;
  c.Bytes({ESC, '(', letter});
  if (sJob.current) {
    c.Bytes({4, 0});
    c.U32(rows);
  } else {
    c.Bytes({2, 0});
    c.U16(rows);
  }
  return SendFamilyBytes(flags, c.bytes, c.length);
}

// The interleave of a job: ring size n (1 without the software interleave),
// horizontal subdivision k and the blank rows that fill the ring first.
struct Interleave {
  int n, k, f, prefill;
};
static Interleave PlanInterleave(int model, uint32_t x, uint32_t y) {
  Interleave plan = {1, 1, (int)(y / 180), 0};
  int current = IsCurrent(model), limit = model == MARLO_K40 ? 96 : 64;
  int n = gRtlFileOnly || (current && model != MARLO_K40) ? 1 : limit;
  if (!current && y < x) n = limit;
  if ((current && model != MARLO_K40) || (model == MARLO_K50 && y >= x)) n = 1;
  if (n > limit) n = limit;
  if (y == 180 && n > 24) n = 24;
  uint32_t widest = model == MARLO_K40 && x > 1440 ? 720 : 360;
  plan.k = current && model != MARLO_K40 ? 1 : (int)(x / (x < widest ? x : widest));
  if (plan.k > 1 && n > 1) {
    n = (n + 15) / 16 * 16 / plan.k;
    if (n % 2 == 0) n--;
    n *= plan.k;
    plan.prefill = (plan.k * plan.f - 1) * (n >> (plan.k / 2)) - (plan.f - 1);
  }
  if (n < 1) n = 1;
  if (n > 1) n *= plan.f;
  plan.n = n;
  if (n == 1) plan.k = 1;
  return plan;
}

static void FreeRings() {
  free(sRingBlock);
  sRingBlock = nullptr;
  sRings.clear();
  sJob.ringSize = 1;
}

static uint8_t* Entry(MarloRing& ring, int index) { return ring.rows + (size_t)index * sRingEntryBytes; }

static int QueueRingRow(int plane, const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead,
                        int32_t stride, uint32_t flags, int compressed, int flush);

// The rings of every plane in one block; the ring shrinks by 16 rows while
// the block does not fit, and without memory the rows go uninterleaved.
// Each ring starts with its blank pre-fill rows.
static void CreateRings(Interleave plan, int32_t width, int32_t firstWidth) {
  int planes = gPlaneCount > 0 && gPlaneCount <= 8 ? gPlaneCount : 4;
  uint32_t b = (uint32_t)(width + 7) / 8, first = (uint32_t)(firstWidth + 7) / 8;
  uint32_t bytes = (b > first ? b : first);
  sRingEntryBytes = bytes + (bytes + 127) / 128 + 8;
  int n = plan.n;
  while (n > 1) {
    size_t perPlane = (size_t)(n + 1) * (sRingEntryBytes + 3 * sizeof(uint32_t));
    sRingBlock = (uint8_t*)calloc((size_t)planes, perPlane);
    if (sRingBlock) break;
    n -= 16;
  }
  if (n <= 1) {
    FreeRings();
    return;
  }
  sJob.ringSize = n;
  sRings.assign((size_t)planes, MarloRing{});
  uint8_t* at = sRingBlock;
  for (MarloRing& ring : sRings) {
    ring.rowBytes = b;
    ring.k = plan.k;
    ring.f = plan.f > 0 ? plan.f : 1;
    ring.r = n / ring.f;
    // Each vertical phase starts at its own sub-position.
    for (int i = 0; i < 16; i++) ring.phase[i] = i % ring.k;
    ring.variableDots = (MarloModeFlags() & MARLO_VARIABLE_DOTS) != 0;
    ring.rows = at;
    at += (size_t)(n + 1) * sRingEntryBytes;
    ring.passCount = (uint32_t*)at;
    at += (size_t)(n + 1) * sizeof(uint32_t);
    ring.sentMask = (uint32_t*)at;
    at += (size_t)(n + 1) * sizeof(uint32_t);
    ring.length = (uint32_t*)at;
    at += (size_t)(n + 1) * sizeof(uint32_t);
  }
  std::vector<uint8_t> blank(b / 64 + 8 + 2 * b / 128 + 4);
  int32_t blankLength = PackZeroRuns(blank.data(), (int32_t)b);
  for (int plane = 0; plane < planes; plane++)
    for (int i = 0; i < plan.prefill; i++)
      QueueRingRow(plane, blank.data(), blankLength, (int32_t)b, 0, 1, 0x202, 1, 0);
}

int StartMarloJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, const uint32_t* resolution) {
  int model = (int)MarloModel;
  sJob.model = model;
  sJob.current = IsCurrent(model);
  sJob.firstPass = 1;
  int32_t width = widths[0], height = heights[0];
  int borderless = Selection(gMarloSelections.borderless) && !(MarloModeFlags() & MARLO_BORDERLESS_INHIBITED);
  int centre = PositionAtCenter == 287;
  if (borderless) {
    gOutputLeftOffsetPx = gOutputTopOffsetPx = 0;
    topOffset = 0;
  } else if (!bUseStandardSize || centre) {
    gOutputLeftOffsetPx = gOutputTopOffsetPx = 0;
    if (bUseStandardSize) {
      int32_t imageWidth = IsRasterWidthDoubled(1) ? widths[1] / 2 : widths[1];
      int32_t left = (gLayoutMediaPx[0] - imageWidth) / 2 - HundredthPointsToPixels(MarloDeadZone[0], (int32_t)resolution[0]);
      int32_t top = (gLayoutMediaPx[1] - heights[0]) / 2 - HundredthPointsToPixels(MarloDeadZone[1], (int32_t)resolution[1]);
      gOutputLeftOffsetPx = left > 0 ? left : 0;
      gOutputTopOffsetPx = top > 0 ? top : 0;
    }
    topOffset = 0;
  }
  if (bUseStandardSize && !borderless && gLayoutMediaPx[0] > 0 && gLayoutMediaPx[1] > 0) {
    width = gLayoutMediaPx[0];
    height = gLayoutMediaPx[1];
  }
  uint32_t x = SnapResolution(resolution[0]), y = SnapResolution(resolution[1]);
  sJob.passUnit = x == 180 ? 20 : x == 360 ? 10 : 5;
  FreeRings();
  Interleave plan = PlanInterleave(model, x, y);
  int32_t ringWidth = widths[1], ringFirstWidth = width;
  if (plan.n > 1) {
    if (RandomDotPattern) srand((unsigned)GetTickCount());
    if (Finish == 602 && !(gJobRecord.kind & JOB_LAYOUT_PAGE) && (MarloModeFlags() & MARLO_VARIABLE_DOTS))
      ringWidth *= 2, ringFirstWidth *= 2;
    CreateRings(plan, ringWidth, ringFirstWidth);
  }
  int ring = sJob.ringSize > 1;
  if (!ring) plan.prefill = 0;
  sJob.ringUnit = ring ? 20 : sJob.passUnit;

  if (model == MARLO_K40) {
    static const uint8_t kExitPreamble[27] = {0, 0, 0, ESC, 1, '@', 'E', 'J', 'L', ' ', '1', '2', '8', '4',
                                              '.', '4', '\n', '@', 'E', 'J', 'L', ' ', ' ', ' ', ' ', ' ', '\n'};
    WriteOutputBytes(gOutputHandle, kExitPreamble, sizeof kExitPreamble, OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY);
  }
  SendRemoteBlock(borderless);
  int failed = SendGraphicsSetUp(x, y, ring ? plan.f : 1, ring ? plan.k : 1);
  int copy = RtlCopyWanted();
  if (!failed) {
    int32_t portHeight = height + topOffset + plan.prefill;
    if (model == MARLO_K50) portHeight += x == 720 ? 482 : 241;
    int32_t portWidth = width;
    if (sJob.current && !IsJobPacket(model)) {
      portHeight = plan.prefill; // the pre-fill rows alone
      portWidth += x < 720 ? 84 : x < 1440 ? 168 : x == 1440 ? 336 : 672;
    }
    failed = SendPageSize(portWidth, portHeight, x, y, OUTPUT_TO_PORT | (copy ? OUTPUT_NO_RTL_COPY : 0));
    if (!failed && copy) failed = SendPageSize(widths[1], heights[1], x, y, OUTPUT_TO_RTL_COPY);
  }
  if (!failed) failed = SendVerticalMove('V', 0, OUTPUT_TO_PORT);
  if (!failed && gOutputTopOffsetPx > 0)
    failed = SendVerticalMove('v', (uint32_t)gOutputTopOffsetPx, OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY);
  if (!failed && model == MARLO_K70) {
    uint8_t blank[25] = {ESC};
    failed = SendFamilyBytes(OUTPUT_TO_PORT, blank, sizeof blank);
  }
  return failed ? 1 : 0;
}

// The colour and the horizontal position of a row ahead of its raster
// header: the older forms select the colour by a command of its own, and the
// K70 has no horizontal position (its lead goes as blank data).
static void SendColourAndPosition(Command& c, int plane, int32_t lead) {
  const uint8_t* colour = kPlaneColours[plane >= 0 && plane < 8 ? plane : 0];
  int density = colour[0], code = colour[1];
  if (!sJob.current) {
    if (density || sJob.model == MARLO_K70) c.Bytes({ESC, '(', 'r', 2, 0, density, code});
    else c.Bytes({ESC, 'r', code});
  }
  if (sJob.model == MARLO_K70) return;
  uint32_t dots = (uint32_t)(lead > 0 ? lead : 0) * 8;
  if (sJob.current) c.Bytes({ESC, '(', '$', 4, 0}), c.U32(dots);
  else c.Bytes({ESC, '$'}), c.U16(dots);
}

// One row by itself: its colour, position and raster header, then its data.
static int SendMarloRow(const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead, int32_t stride,
                        int plane, uint32_t flags, int compressed, int direct) {
  int model = sJob.model;
  const uint8_t* colour = kPlaneColours[plane >= 0 && plane < 8 ? plane : 0];
  int density = colour[0], code = colour[1];
  Command c;
  if (plane == 0 && (!sJob.firstPass || direct)) {
    c.Bytes({ESC, '(', 'v'});
    if (sJob.current) c.Bytes({4, 0, 1, 0, 0, 0});
    else c.Bytes({2, 0, 1, 0});
  }
  if (!direct) sJob.firstPass = 0;
  SendColourAndPosition(c, plane, lead);
  int32_t blank = model == MARLO_K70 && lead > 0 ? lead : 0;
  if (sJob.current) {
    c.Bytes({ESC, 'i', code + (density ? 0x10 : 0), compressed ? 1 : 0, (MarloModeFlags() & MARLO_VARIABLE_DOTS) ? 2 : 1});
    c.U16((uint32_t)plainLength);
    c.U16(1);
  } else {
    c.Bytes({ESC, '.', compressed ? 1 : 0, sJob.passUnit, sJob.passUnit, 1});
    c.U16((uint32_t)(plainLength + blank) * 8);
  }
  HANDLE handle = (flags & OUTPUT_TO_PORT) ? gOutputHandle : 0;
  if (WriteOutputBytes(handle, c.bytes, c.length, flags)) return 0;
  uint8_t piece[MAX_PLAIN_PIECE];
  if (blank) {
    // Packed rows take the blank as zero runs, plain rows as zero bytes.
    for (int32_t done = 0; done < blank;) {
      int32_t n = blank - done < 128 ? blank - done : 128;
      int32_t bytes = compressed ? PackZeroRuns(piece, n) : n;
      if (!compressed) memset(piece, 0, (size_t)n);
      if (WriteOutputBytes(handle, piece, (uint32_t)bytes, flags)) return 0;
      done += n;
    }
  }
  if (compressed || stride == 1) return !WriteOutputBytes(handle, data, (uint32_t)length, flags);
  for (int32_t done = 0; done < length;) {
    int32_t n = length - done < MAX_PLAIN_PIECE ? length - done : MAX_PLAIN_PIECE;
    for (int32_t i = 0; i < n; ++i) piece[i] = data[(size_t)(done + i) * stride];
    if (WriteOutputBytes(handle, piece, (uint32_t)n, flags)) return 0;
    done += n;
  }
  return 1;
}

// ---- the software interleave ----

// The pixels of sub-position t of every group of k of a plain row of b
// bytes (2-bit pixels with variable dots), first pixel in the highest bits:
// each output byte is taken from a word of k source bytes (four for k above
// 2), most significant byte first, bytes past the row counting as 0. Its
// length.
int32_t SelectMarloSubPosition(const uint8_t* row, uint32_t b, int k, int t, int variableDots, uint8_t* out) {
  int wordBytes = k == 2 ? 2 : 4, bits = variableDots ? 2 : 1;
  int pixels = wordBytes * 8 / bits, mask = (1 << bits) - 1;
  int32_t n = 0;
  for (uint32_t at = 0; at < b; at += (uint32_t)wordBytes) {
    uint32_t word = 0;
    for (int i = 0; i < wordBytes; i++) word = word << 8 | (at + (uint32_t)i < b ? row[at + (uint32_t)i] : 0u);
    uint32_t byte = 0;
    int taken = 0;
    for (int p = t; p < pixels; p += k, taken++) byte = byte << bits | ((word >> ((pixels - 1 - p) * bits)) & (uint32_t)mask);
    out[n++] = (uint8_t)(byte << (8 - taken * bits));
  }
  return n;
}

// Writes the pixels of this pass's sub-position of the stored row at index:
// packed when that is shorter, else as literal runs in pieces of 256 bytes.
static int ApplyMarloPassMask(HANDLE handle, const uint8_t* stored, uint32_t storedLength, int index, uint32_t flags,
                       MarloRing* ring) {
  int k = ring->k, phase = (int)(ring->advanced % ring->f);
  uint8_t* plain = Entry(*ring, sJob.ringSize);
  int32_t remaining = (int32_t)storedLength;
  DecodeRasterRow(stored, plain, 2, (int32_t)ring->rowBytes, (int32_t)ring->rowBytes, &remaining, 1);
  int t = ring->phase[phase < 16 ? phase : 15];
  if (RandomDotPattern) {
    t = rand() % k;
    for (int tries = 0; tries < k && (ring->sentMask[index] >> t & 1); tries++) t = (t + 1) % k;
    ring->sentMask[index] |= 1u << t;
  }
  // The pass's work rows, kept from pass to pass (the writer runs on one thread).
  static std::vector<uint8_t> selected, packed;
  if (selected.size() < ring->rowBytes / 2 + 8) selected.resize(ring->rowBytes / 2 + 8);
  if (packed.size() < ring->rowBytes + 272) packed.resize(ring->rowBytes + 272);
  int32_t n = SelectMarloSubPosition(plain, ring->rowBytes, k, t, ring->variableDots, selected.data());
  PackBitsOutput out = {packed.data(), packed.data(), n, (int32_t)packed.size(), 0};
  if (PackBitsEncodeRow(selected.data(), &out, 1) && out.used < n)
    return !WriteOutputBytes(handle, packed.data(), (uint32_t)out.used, flags);
  for (int32_t done = 0; done < n;) {
    int32_t piece = n - done < 256 ? n - done : 256;
    int32_t length = PackLiteralRuns(selected.data() + done, packed.data(), piece, 1, 1);
    if (WriteOutputBytes(handle, packed.data(), (uint32_t)length, flags)) return 0;
    done += piece;
  }
  return 1;
}

// One pass of a plane's ring: every f-th row from the read index (fewer at
// the end of the job), then the paper moves on by the pass's advance.
static int SendRingPass(int plane, int32_t lead, uint32_t flags) {
  MarloRing& ring = sRings[(size_t)plane];
  int n = sJob.ringSize, f = ring.f, k = ring.k, model = sJob.model;
  int subdivided = k > 1;
  int32_t m = ring.r;
  int64_t g = subdivided ? ring.r >> (k / 2) : ring.advanced < f ? 1 : ring.r - f + 1;
  if (ring.filled < (int64_t)f * (m - 1)) m = ring.filled > 0 ? (int32_t)((ring.filled + f - 1) / f) : 0;
  int phase = (int)(ring.advanced % f);
  HANDLE handle = (flags & OUTPUT_TO_PORT) ? gOutputHandle : 0;
  int ok = 1;
  Command c;
  // The paper moves by the advance of the pass before (none before the first).
  if (plane == 0 && !sJob.firstPass && ring.pendingMove > 0) {
    c.Bytes({ESC, '(', 'v'});
    if (sJob.current) c.Bytes({4, 0}), c.U32((uint32_t)ring.pendingMove);
    else c.Bytes({2, 0}), c.U16((uint32_t)ring.pendingMove);
    ring.pendingMove = 0;
  }
  if (m > 0) {
    if (plane == 0) sJob.firstPass = 0;
    const uint8_t* colour = kPlaneColours[plane < 8 ? plane : 0];
    int density = colour[0], code = colour[1];
    if (!sJob.current && subdivided) c.Bytes({ESC, '(', 'e', 2, 0, ring.phase[phase] == 0 ? 1 : 0, 1});
    SendColourAndPosition(c, plane, lead);
    // The bytes of each row in the pass: a sub-position's share when subdivided.
    uint32_t rowBytes = subdivided ? (ring.rowBytes + (uint32_t)k - 1) / (uint32_t)k : ring.rowBytes;
    int32_t blankLead = model == MARLO_K70 && lead > 0 ? (subdivided ? (lead + k - 1) / k : lead) : 0;
    if (sJob.current) {
      c.Bytes({ESC, 'i', code + (density ? 0x10 : 0), 1, ring.variableDots ? 2 : 1});
      c.U16(rowBytes);
      c.U16((uint32_t)m);
    } else {
      c.Bytes({ESC, '.', 1, sJob.ringUnit, sJob.passUnit, m});
      c.U16((rowBytes + (uint32_t)blankLead) * 8);
    }
  }
  if (c.length && WriteOutputBytes(handle, c.bytes, c.length, flags)) ok = 0;
  uint8_t blank[2];
  int32_t index = ring.readIndex;
  for (int32_t j = 0; j < m && ok; j++) {
    uint8_t* stored = Entry(ring, index);
    if (model == MARLO_K70 && lead > 0) {
      int32_t count = subdivided ? (lead + k - 1) / k : lead;
      for (int32_t done = 0; done < count && ok; done += 128) {
        int32_t bytes = PackZeroRuns(blank, count - done < 128 ? count - done : 128);
        if (WriteOutputBytes(handle, blank, (uint32_t)bytes, flags)) ok = 0;
      }
    }
    if (subdivided) {
      // A row printed in every sub-position prints blank from now on.
      if (ring.passCount[index] >= (uint32_t)k) ring.length[index] = (uint32_t)PackZeroRuns(stored, (int32_t)ring.rowBytes);
      if (ok && !ApplyMarloPassMask(handle, stored, ring.length[index], index, flags, &ring)) ok = 0;
      ring.passCount[index]++;
    } else {
      if (ok && WriteOutputBytes(handle, stored, ring.length[index], flags)) ok = 0;
      // Rows past the advance come under this pass's nozzles again: printed once.
      if (j >= g) ring.length[index] = (uint32_t)PackZeroRuns(stored, (int32_t)ring.rowBytes);
    }
    index += f;
    if (index >= n) index -= n;
  }
  ring.filled -= g;
  ring.advanced += g;
  ring.readIndex = (int32_t)((ring.readIndex + g) % n);
  if (subdivided) ring.phase[phase < 16 ? phase : 15] = (ring.phase[phase < 16 ? phase : 15] + 1) % k;
  if (plane == 0) ring.pendingMove += g;
  return ok;
}

// Stores a row in the plane's ring (packed as literal runs unless it comes
// packed) and sends the passes it completes; flush sends one pass only.
static int QueueRingRow(int plane, const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead,
                        int32_t stride, uint32_t flags, int compressed, int flush) {
  MarloRing& ring = sRings[(size_t)plane];
  int n = sJob.ringSize;
  if (flush) return SendRingPass(plane, lead, flags);
  uint8_t* slot = Entry(ring, ring.writeIndex);
  uint32_t capacity = sRingEntryBytes;
  if (compressed && (uint32_t)length <= capacity && plainLength == (int32_t)ring.rowBytes) {
    memcpy(slot, data, (size_t)length);
    ring.length[ring.writeIndex] = (uint32_t)length;
  } else {
    // Every stored row is b bytes: a shorter one gains blank bytes, a packed
    // one longer than its literal runs is stored as those.
    uint8_t* plain = Entry(ring, n); // the scratch row
    memset(plain, 0, ring.rowBytes);
    int32_t count = plainLength < (int32_t)ring.rowBytes ? plainLength : (int32_t)ring.rowBytes;
    if (compressed) {
      int32_t remaining = length;
      DecodeRasterRow(data, plain, 2, count, (int32_t)ring.rowBytes, &remaining, 1);
    } else {
      for (int32_t i = 0; i < count; i++) plain[(size_t)i] = data[(size_t)i * stride];
    }
    ring.length[ring.writeIndex] = (uint32_t)PackLiteralRuns(plain, slot, (int32_t)ring.rowBytes, 1, 1);
  }
  ring.passCount[ring.writeIndex] = 0;
  ring.sentMask[ring.writeIndex] = 0;
  ring.writeIndex = (ring.writeIndex + 1) % n;
  ring.queued++;
  ring.filled++;
  int ok = 1;
  while (ring.filled >= n && ok) ok = SendRingPass(plane, lead, flags | OUTPUT_NO_RTL_COPY);
  return ok;
}

int QueueMarloRow(const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead, int32_t stride,
                  uint32_t flags, int plane, int compressed) {
  int copy = RtlCopyWanted() && (flags & (OUTPUT_TO_PORT | OUTPUT_TO_RTL_COPY)) && !(flags & OUTPUT_NO_RTL_COPY);
  int ring = sJob.ringSize > 1 && plane >= 0 && plane < (int)sRings.size();
  // Without a ring every row goes at once; with a copy as a row of its own.
  // Rows for the separation files alone go by themselves too.
  if (!ring || !(flags & OUTPUT_TO_PORT))
    return SendMarloRow(data, length, plainLength, lead, stride, plane, flags, compressed, copy);
  if (copy && !SendMarloRow(data, length, plainLength, lead, stride, plane, OUTPUT_TO_RTL_COPY, compressed, 1))
    return 0;
  return QueueRingRow(plane, data, length, plainLength, lead, stride, flags | (copy ? OUTPUT_NO_RTL_COPY : 0),
                      compressed, 0);
}

// The end of an interleaved job: every plane filled with blank rows to
// plane 0's count, then passes until the paper has moved past every row.
static void PadRings() {
  if (sJob.ringSize <= 1 || sRings.empty()) return;
  uint32_t b = sRings[0].rowBytes;
  std::vector<uint8_t> blank(2 * (b / 128 + 2));
  int32_t blankLength = PackZeroRuns(blank.data(), (int32_t)b);
  int32_t lead = gOutputLeftOffsetPx > 0 ? (gOutputLeftOffsetPx + 7) / 8 : 0;
  int ok = 1;
  for (size_t plane = 1; plane < sRings.size() && ok; plane++)
    while (sRings[plane].queued < sRings[0].queued && ok)
      ok = QueueRingRow((int)plane, blank.data(), blankLength, (int32_t)b, lead, 1, 0x202, 1, 0);
  while (ok && sRings[0].advanced < sRings[0].queued)
    for (size_t plane = 0; plane < sRings.size() && ok; plane++)
      ok = QueueRingRow((int)plane, nullptr, 0, 0, lead, 1, 0x202 | OUTPUT_NO_RTL_COPY, 1, 1);
}

int EndMarloJob(int status, int stop) {
  int model = sJob.model, jobPacket = IsJobPacket(model);
  if (status == 0) PadRings();
  if (stop && jobPacket) {
    Command cancel;
    cancel.Bytes({ESC, '@', ESC, '(', 'R', 8, 0, 0});
    cancel.Text("REMOTE1");
    cancel.Packet("AC", {0, 0x41});
    cancel.Bytes({ESC, 0, 0, 0});
    if (SendFamilyBytes(OUTPUT_TO_PORT, cancel.bytes, cancel.length)) return FreeRings(), 1;
  }
  Command c;
  if (IsIn(model, {MARLO_K75, MARLO_L10, MARLO_L90})) c.Bytes({ESC, '+', 'H', '\n', '\n', '\n', '\n', '\n'});
  c.Bytes({0x0C, ESC, '@', ESC, '@'});
  if (jobPacket) {
    c.Bytes({ESC, '(', 'R', 8, 0, 0});
    c.Text("REMOTE1");
    c.Packet("LD", {});
    c.Packet("JE", {0});
    c.Bytes({ESC, 0, 0, 0});
  }
  int failed = SendFamilyBytes(OUTPUT_TO_PORT, c.bytes, c.length);
  FreeRings();
  return failed;
}

// ---- borderless printing ----

// The item's words that remember its scales before the borderless overscan
// and the width scale the overscan gave it: a layout printed again starts
// from the scales it was placed with, not from the overscanned ones.
enum { WORK_BASE_SCALE_X = 5, WORK_BASE_SCALE_Y = 6, WORK_OVERSCANNED_X = 7 };

// The item's width (axis 0) or height in pixels as it is placed: its crop or
// tile rectangle, a quarter turn, and its scale. A page description's pixels
// were counted at the resolution it was opened at.
static double PlacedPixels(const LayoutItem* item, int axis, int32_t scale) {
  const JobRecord& record = item->jobRecord;
  bool turned = (NormalizeQuarterTurns(item->rotation, true) & 1) != 0;
  double across = 1, down = 1;
  if ((record.kind & JOB_PAGE_DESCRIPTION) && record.xDpi > 0 && record.yDpi > 0) {
    across = (double)gOutputResolution[turned ? 1 : 0] / record.xDpi;
    down = (double)gOutputResolution[turned ? 0 : 1] / record.yDpi;
  }
  int32_t w = (int32_t)std::lround(((int32_t)record.pixelWidth - item->jobHeader.padX) * across);
  int32_t h = (int32_t)std::lround((int32_t)record.lines * down);
  int32_t x = 0, y = 0;
  ImageCropBox box{};
  if ((item->flags & ITEM_TILED) && item->tileTable &&
      GetTileCropRect(item->tileTable, item->tileIndex, &box, item->rotation, 1, 0, 0))
    ApplyCropBox(&box, &x, &y, &w, &h, 0, false, false);
  else if ((item->flags & ITEM_CROPPED) && !IsCropBoxEmpty(&item->crop))
    ApplyCropBox(&item->crop, &x, &y, &w, &h, item->rotation, false, false);
  int32_t size = (axis == 0) != turned ? w : h;
  return (double)size * scale / 10000.0;
}

// Every image of a borderless print runs past the paper's edges by a fixed
// margin (h / 360 inch on each side): its scales grow so that it prints that
// much wider and longer.
static void OverscanItem(LayoutItem* item) {
  if (item->flags & (ITEM_REMOVED | ITEM_SLUG)) return;
  int32_t base[2] = {item->scaleX ? item->scaleX : 10000, item->scaleY ? item->scaleY : 10000};
  if (item->processing[WORK_OVERSCANNED_X] && item->scaleX == item->processing[WORK_OVERSCANNED_X]) {
    base[0] = item->processing[WORK_BASE_SCALE_X];
    base[1] = item->processing[WORK_BASE_SCALE_Y];
  }
  int model = (int)MarloModel;
  const int32_t margin[2] = {model == MARLO_K40 ? 176 : 213, model == MARLO_K40 ? 176 : 238};
  int32_t scale[2];
  for (int axis = 0; axis < 2; axis++) {
    double size = PlacedPixels(item, axis, base[axis]);
    double extra = (double)gOutputResolution[axis] * 2 * margin[axis] / 360.0;
    scale[axis] = size > 0 ? DivideRounded((int32_t)std::trunc((extra + size) / size * base[axis] * 0.01 * 1000), 10)
                           : base[axis];
  }
  item->scaleX = item->scaleXSet = scale[0];
  item->scaleY = item->scaleYSet = scale[1];
  // The two axes grow apart.
  item->flags |= ITEM_INDEPENDENT_SCALES;
  item->processing[WORK_BASE_SCALE_X] = base[0];
  item->processing[WORK_BASE_SCALE_Y] = base[1];
  item->processing[WORK_OVERSCANNED_X] = scale[0];
}

void PrepareMarloBorderless(void) {
  LayoutState* layout = gCurrentLayout;
  sJob.model = (int)MarloModel;
  // The settings keep the borderless choice only for the models that have it.
  if (!layout || !Selection(gMarloSelections.borderless)) return;
  // The decision was taken for the layout this one was saved from.
  if (layout->flags & LAYOUT_SAVED_FROM) return;
  for (int n = 0; n < layout->itemCount; n++) {
    const LayoutItem* item = LayoutItemAt(n);
    // A printer-ready stream prints as it was made.
    if (!(item->flags & ITEM_REMOVED) && ((item->flags & ITEM_PRINTER_RTL) || (item->jobRecord.kind & JOB_PRINTER_READY)))
      return;
  }
  bool inhibited = CountSavedLayouts() < 2 ? CountLayoutItems(nullptr) > 1 : !(layout->flags & LAYOUT_ONE_IMAGE);
  if (inhibited) gMarloModeFlags |= MARLO_BORDERLESS_INHIBITED;
  else gMarloModeFlags &= ~MARLO_BORDERLESS_INHIBITED;
  char text[128];
  if (LoadStringA(gResourceInstance, inhibited ? IDS_BORDERLESS_INHIBITED : IDS_BORDERLESS_PRINTING, text, sizeof text) > 0)
    ShowMessageLine(0, text);
  if (inhibited) return;
  for (int n = 0; n < layout->itemCount; n++) OverscanItem(LayoutItemAt(n));
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int n = 0; n < node->itemCount; n++) OverscanItem(&node->items[n]);
}
