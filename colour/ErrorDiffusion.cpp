// Error-diffusion screening. Each plane carries its error to the right
// (7/16) and to the next row (1/16 down-left, 5/16 down, 3/16 down-right, as
// read before the row overwrites them), tracks the squared distance to its
// nearest dot through a forward and a backward pass per row, and takes a
// small seeded noise. Planes run in groups of four with their line state
// interleaved per pixel, so one pixel of a group is one pass over four lanes.
#include "colour/ErrorDiffusion.h"
#include <windows.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "colour/BandExternals.h"
#include "colour/RowLayout.h"
#include "resources/plovadlg.h"

ErrorDiffusionScreen *gDiffusionScreen;
int32_t *gDiffusionLut;
int gDiffusionChannelOrder[8];
int gDiffusionPixelsPerByte = 8;
int gDiffusionPixelShifts[8] = {7, 6, 5, 4, 3, 2, 1, 0};
int8_t gDiffusionNoiseMatrix[256 * 256];

// Marlo models that print four dot sizes at any resolution and take a linear
// coverage: K60, Tundra, L40, L45.
static int IsMarloFourLevelModel(int model) {
  return model == MARLO_K60 || model == MARLO_TUNDRA || model == MARLO_L40 || model == MARLO_L45;
}

// Plane table by plane count: strengths and row channel of each plane.
static const struct {
  int strengths[8];
  int channels[8];
} sPlaneTable[5] = {
    {{108, 79, 77, 16}, {3, 0, 1, 2}},                                 // 4: K, C, M, Y
    {{108, 79, 77, 56, 16}, {3, 0, 1, 4, 2}},                          // 5
    {{108, 79, 77, 56, 54, 16}, {3, 0, 1, 4, 5, 2}},                   // 6
    {{108, 95, 79, 77, 56, 54, 16}, {3, 6, 0, 1, 4, 5, 2}},            // 7
    {{108, 95, 79, 77, 56, 54, 16, 10}, {3, 5, 0, 1, 6, 7, 2, 4}},     // 8
};

// Per sample value: level coverage t, distance offset o, noise scale k.
struct SampleEntry {
  float t, o, k;
};

// Four planes whose line state is interleaved per pixel (lane = plane).
struct PlaneGroup {
  int first, count;          // planes of the screen in this group
  const SampleEntry *table[4];
  float *err;                // (line length) x 4 errors
  int32_t *a, *i, *b;        // distance lines
  float E[4], P[4];          // running error and previous-row error at x - 1
  int32_t A[4], I[4], B[4];  // running distance
  uint8_t *skipped;          // per 16-pixel block
  int32_t *levelLine;        // (padded width) x 4 levels of the row
};

struct ErrorDiffusionScreen {
  int width, destinationWidth, planes, levels, ratio, padded, blocks, groups;
  int32_t strengths[8];
  int levelStep, negativeLevelStep;
  int rowCounter;
  const int8_t *noise;
  int noiseWidth, noiseHeight;
  SampleEntry *tables;       // one per distinct transfer table
  PlaneGroup group[2];
  uint16_t *zeroSamples;     // sample row of an unused lane
  uint16_t *narrowSamples;   // planes x padded samples for rows narrower than the page
  void *block;               // the one allocation everything above lives in
};

static const int32_t kDistanceCap = 1 << 28;

static int FloorLog2(int v) {
  int r = -1;
  while (v > 0) {
    v >>= 1;
    r++;
  }
  return r;
}

int ComputeNoiseShift(int l, int b, int shadows, int levels) {
  if ((l > 5760 && l < 8256) || (l > 10368 && l < 11520)) return b - 1;
  if (l > 20544 && l < 23104) return l >= 21185 && l <= 22463 ? b - 2 : b - 1;
  int top = (levels - 1) * 65536;
  if ((shadows || l == top) && l > top - 16384) return b;
  int d;
  if (l < 24576) d = l - 16384;
  else if (l <= 49152) d = l - 32768;
  else d = l - ((l + 16384) / 32768) * 32768; // nearest multiple, ties upwards
  if (d < 0) d = -d;
  int r = b;
  if (d < 4096) r--;
  if (d < 2048) r--;
  if (d < 1024) r--;
  return r;
}

static double DefaultAspect(int ratio) {
  switch (ratio) {
  case 1: return 0.95;
  case 2: return 1.8;
  case 4: return 3.6;
  default: return 1.0;
  }
}

// The seeded noise of a page: mostly near 0, -128..125, mean 0 (each value
// comes with its negative from the same draw pattern).
static void FillNoiseMatrix(int8_t *noise) {
  uint32_t state = 0x51ED2701u;
  for (int i = 0; i < 256 * 256; i += 2) {
    int sum = 0;
    for (int n = 0; n < 3; n++) {
      state = state * 1103515245u + 12345u;
      sum += (int)((state >> 16) & 0x7FFF) - 16384;
    }
    int v = sum * 28 / 16384 / 3 * 2; // about -56..56, peaked at 0
    if (v < -125) v = -125;
    if (v > 125) v = 125;
    noise[i] = (int8_t)v;
    noise[i + 1] = (int8_t)-v;
  }
  // Spread the pairs so that neighbours are not mirror images.
  state = 0x0BADC0DEu;
  for (int i = 256 * 256 - 1; i > 0; i--) {
    state = state * 1103515245u + 12345u;
    int j = (int)((state >> 8) % (uint32_t)(i + 1));
    int8_t t = noise[i];
    noise[i] = noise[j];
    noise[j] = t;
  }
}

static void FillSampleTable(SampleEntry *table, const int32_t *transfer, int levels, int ratio,
                            double aspect, int noise, int shadows) {
  double e = 1.0 / (64.0 * ratio);
  int base = FloorLog2(levels) - noise + 19;
  for (int j = 0; j < 4096; j++) {
    double c = (16777216.0 - transfer[j]) / 16777216.0;
    if (c < 0) c = 0;
    double t = (levels - 1) * c;
    int r = ComputeNoiseShift((int)(65536 * t), base, shadows, levels);
    table[j].t = (float)t;
    table[j].o = (float)(t > 0 ? 0.5 - e * aspect / t : 0.5);
    // noise byte x 2^24 x 2^-16 / 2^r
    table[j].k = (float)ldexp(1.0, 8 - r);
  }
}

ErrorDiffusionScreen *NewErrorDiffusionScreen(const ErrorDiffusionParams *params) {
  if (!params || params->planes < 1 || params->planes > 8 || params->levels < 2 ||
      params->levels > 4 || params->destinationWidth < 1 || !params->transfer)
    return nullptr;
  int width = params->destinationWidth;
  int padded = (width + 15) & ~15;
  int lineLength = padded + 32;
  int groups = (params->planes + 3) / 4;
  int blocks = padded / 16;
  // Distinct transfer tables share one sample table.
  int distinct = 0, tableOf[8];
  for (int p = 0; p < params->planes; p++) {
    tableOf[p] = -1;
    for (int q = 0; q < p; q++)
      if (params->transfer[q] == params->transfer[p]) tableOf[p] = tableOf[q];
    if (tableOf[p] < 0) tableOf[p] = distinct++;
    if (!params->transfer[p]) return nullptr;
  }
  size_t bytes = sizeof(ErrorDiffusionScreen) + 64 + sizeof(SampleEntry) * (4096 * distinct + 1) +
                 groups * ((size_t)lineLength * 4 * (sizeof(float) + 3 * sizeof(int32_t)) + (size_t)padded * 16 + blocks + 96) +
                 (size_t)padded * 2 + (size_t)padded + (size_t)params->planes * padded * 2 + 256;
  uint8_t *block = (uint8_t *)calloc(1, bytes);
  if (!block) return nullptr;
  uint8_t *at = block;
  auto take = [&](size_t n) {
    at = (uint8_t *)(((uintptr_t)at + 15) & ~(uintptr_t)15);
    uint8_t *p = at;
    at += n;
    return p;
  };
  ErrorDiffusionScreen *s = (ErrorDiffusionScreen *)take(sizeof(ErrorDiffusionScreen));
  s->block = block;
  s->width = params->sourceWidth;
  s->destinationWidth = width;
  s->planes = params->planes;
  s->levels = params->levels;
  s->ratio = params->aspectRatio < 1 ? 1 : params->aspectRatio;
  s->padded = padded;
  s->blocks = blocks;
  s->groups = groups;
  for (int p = 0; p < s->planes; p++) s->strengths[p] = params->strengths ? params->strengths[p] : 0;
  s->levelStep = (int)(39321.6 / (s->levels - 1));
  s->negativeLevelStep = -s->levelStep;
  FillNoiseMatrix(gDiffusionNoiseMatrix);
  s->noise = gDiffusionNoiseMatrix;
  s->noiseWidth = s->noiseHeight = 256;
  // One entry more: the two-level road reads four floats from the last.
  s->tables = (SampleEntry *)take(sizeof(SampleEntry) * (4096 * distinct + 1));
  double aspect = params->aspect != 0.0 ? params->aspect : DefaultAspect(s->ratio);
  for (int d = 0; d < distinct; d++) {
    int p = 0;
    while (tableOf[p] != d) p++;
    FillSampleTable(s->tables + 4096 * d, params->transfer[p], s->levels, s->ratio, aspect,
                    params->noise, params->shadowMode);
  }
  for (int g = 0; g < groups; g++) {
    PlaneGroup &pg = s->group[g];
    pg.first = 4 * g;
    pg.count = s->planes - 4 * g < 4 ? s->planes - 4 * g : 4;
    for (int q = 0; q < 4; q++)
      pg.table[q] = s->tables + 4096 * (q < pg.count ? tableOf[pg.first + q] : 0);
    pg.err = (float *)take(sizeof(float) * lineLength * 4);
    pg.a = (int32_t *)take(sizeof(int32_t) * lineLength * 4);
    pg.i = (int32_t *)take(sizeof(int32_t) * lineLength * 4);
    pg.b = (int32_t *)take(sizeof(int32_t) * lineLength * 4);
    pg.skipped = take(blocks);
    pg.levelLine = (int32_t *)take(sizeof(int32_t) * padded * 4);
    for (int x = 0; x < lineLength * 4; x++) {
      pg.i[x] = 1;
      pg.b[x] = s->ratio * s->ratio;
    }
    for (int q = 0; q < 4; q++) {
      pg.I[q] = 1;
      pg.B[q] = s->ratio * s->ratio;
    }
  }
  s->zeroSamples = (uint16_t *)take((size_t)padded * 2);
  s->narrowSamples = (uint16_t *)take((size_t)s->planes * padded * 2);
  return s;
}

void FreeErrorDiffusionScreen(ErrorDiffusionScreen *screen) {
  if (screen) free(screen->block);
}

int GetScreenPlaneCount(const ErrorDiffusionScreen *screen) { return screen ? screen->planes : 0; }
int GetScreenLevels(const ErrorDiffusionScreen *screen) { return screen ? screen->levels : 0; }

static inline int32_t CapDistance(int32_t v) { return v > kDistanceCap ? kDistanceCap : v; }

// Four lanes of floats and of 32-bit integers, as plain arrays: every
// operation is a loop over the four lanes that the compiler turns into one
// vector instruction where it has them (checked: the same dots and speed as
// with explicit compiler vectors).
struct F4 {
  float v[4];
};
struct I4 {
  int32_t v[4];
};
#define LANES(expr) for (int q = 0; q < 4; q++) r.v[q] = (expr)
static inline F4 operator+(F4 a, F4 b) { F4 r; LANES(a.v[q] + b.v[q]); return r; }
static inline F4 operator-(F4 a, F4 b) { F4 r; LANES(a.v[q] - b.v[q]); return r; }
static inline F4 operator*(F4 a, F4 b) { F4 r; LANES(a.v[q] * b.v[q]); return r; }
static inline I4 operator+(I4 a, I4 b) { I4 r; LANES(a.v[q] + b.v[q]); return r; }
static inline I4 operator<(F4 a, F4 b) { I4 r; LANES(a.v[q] < b.v[q] ? -1 : 0); return r; }
static inline I4 operator>(F4 a, F4 b) { I4 r; LANES(a.v[q] > b.v[q] ? -1 : 0); return r; }
static inline I4 operator==(F4 a, F4 b) { I4 r; LANES(a.v[q] == b.v[q] ? -1 : 0); return r; }
static inline I4 operator<(I4 a, I4 b) { I4 r; LANES(a.v[q] < b.v[q] ? -1 : 0); return r; }
static inline I4 operator>(I4 a, I4 b) { I4 r; LANES(a.v[q] > b.v[q] ? -1 : 0); return r; }
static inline I4 operator&(I4 a, I4 b) { I4 r; LANES(a.v[q] & b.v[q]); return r; }
static inline F4 Select(I4 m, F4 a, F4 b) { F4 r; LANES(m.v[q] ? a.v[q] : b.v[q]); return r; }
static inline I4 Select(I4 m, I4 a, I4 b) { I4 r; LANES(m.v[q] ? a.v[q] : b.v[q]); return r; }
static inline I4 Truncate(F4 a) { I4 r; LANES((int32_t)a.v[q]); return r; }
static inline I4 ClearWhere(I4 m, I4 a) { I4 r; LANES(m.v[q] ? 0 : a.v[q]); return r; }
static inline F4 ClearWhere(I4 m, F4 a) { F4 r; LANES(m.v[q] ? 0.0f : a.v[q]); return r; }
static inline F4 AbsF(F4 a) { F4 r; LANES(a.v[q] < 0 ? -a.v[q] : a.v[q]); return r; }
static inline F4 MaxF(F4 a, F4 b) { F4 r; LANES(a.v[q] > b.v[q] ? a.v[q] : b.v[q]); return r; }
static inline F4 MinF(F4 a, F4 b) { F4 r; LANES(a.v[q] < b.v[q] ? a.v[q] : b.v[q]); return r; }
static inline I4 operator|(I4 a, I4 b) { I4 r; LANES(a.v[q] | b.v[q]); return r; }
static inline I4 operator<<(I4 a, int n) { I4 r; LANES(a.v[q] << n); return r; }
static inline F4 ToFloat(I4 a) { F4 r; LANES((float)a.v[q]); return r; }
static inline F4 SplatF(float v) { return F4{{v, v, v, v}}; }
static inline I4 SplatI(int32_t v) { return I4{{v, v, v, v}}; }
#undef LANES
static inline F4 LoadF(const float *p) { F4 v; memcpy(&v, p, sizeof v); return v; }
static inline I4 LoadI(const int32_t *p) { I4 v; memcpy(&v, p, sizeof v); return v; }
static inline void StoreF(float *p, F4 v) { memcpy(p, &v, sizeof v); }
static inline void StoreI(int32_t *p, I4 v) { memcpy(p, &v, sizeof v); }

#if defined(__SSE2__)
// The forward pass over one 16-pixel block of a two-level screen, the same
// arithmetic as the portable loop below, laid out for a short chain from
// one pixel to the next: whether the pixel before got a dot is the one thing
// that waits, so both of its outcomes are worked out ahead (the distance
// step, the error it leaves) and the dot only chooses between them. The
// level is w >= 1 for w = clamp(v, low, high) + t, which is what the clamp
// to 0 .. 1 and the truncation give.
static inline __m128 Choose(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
static inline __m128i Choose(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

struct TwoLevelState {
  __m128 E, P;
  __m128i A, I, B;
};

static void ForwardTwoLevelBlock(const ErrorDiffusionScreen *s, const SampleEntry *const *tables,
                                 const uint16_t *const *samples, int x0, float *err, int32_t *la, int32_t *li,
                                 int32_t *lb, int32_t *lv, const float *noise, TwoLevelState &st) {
  const __m128 e = _mm_set1_ps(1.0f / (64.0f * s->ratio));
  const __m128 zero = _mm_setzero_ps(), oneF = _mm_set1_ps(1.0f);
  const __m128 low = _mm_set1_ps(-0.1f), high = _mm_set1_ps(1.1f);
  const __m128 wLeft = _mm_set1_ps(0.4375f), wUpLeft = _mm_set1_ps(0.0625f), wUp = _mm_set1_ps(0.3125f),
               wUpRight = _mm_set1_ps(0.1875f);
  const __m128 tiny = _mm_set1_ps(1e-20f);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i cap = _mm_set1_epi32(kDistanceCap), two = _mm_set1_epi32(2), one = _mm_set1_epi32(1);
  const __m128i three = _mm_set1_epi32(3), r2 = _mm_set1_epi32(s->ratio * s->ratio);
  // The error and distance state after the pixel before, for its two
  // outcomes: E0/A,I,B without a dot, E1 and (0, 1, r2) with one.
  __m128 E0 = st.E, E1 = st.E, P = st.P;
  __m128i A = st.A, I = st.I, B = st.B;
  __m128 dotBefore = zero;
  for (int x = x0; x < x0 + 16; x++) {
    // The four entries (t, o, k and the next entry's t) turned into lanes.
    __m128 t = _mm_loadu_ps(&tables[0][samples[0][x]].t), o = _mm_loadu_ps(&tables[1][samples[1][x]].t);
    __m128 k = _mm_loadu_ps(&tables[2][samples[2][x]].t), unused = _mm_loadu_ps(&tables[3][samples[3][x]].t);
    _MM_TRANSPOSE4_PS(t, o, k, unused);
    const __m128i dotMask = _mm_castps_si128(dotBefore);
    __m128i lineA = _mm_loadu_si128((const __m128i *)(la + 4 * x));
    __m128i lineI = _mm_loadu_si128((const __m128i *)(li + 4 * x));
    __m128i lineB = _mm_loadu_si128((const __m128i *)(lb + 4 * x));
    // Without a dot before: one step further, or the line's when nearer.
    __m128i step = _mm_add_epi32(A, I);
    __m128i grow = _mm_cmpgt_epi32(lineA, step);
    __m128i aN = Choose(grow, Choose(_mm_cmplt_epi32(step, cap), step, cap), lineA);
    __m128i iN = Choose(grow, _mm_add_epi32(I, two), lineI);
    __m128i bN = Choose(grow, B, lineB);
    // With a dot before, the step from it is 1.
    __m128i growD = _mm_cmpgt_epi32(lineA, one);
    __m128i aD = Choose(growD, one, lineA);
    __m128i iD = Choose(growD, three, lineI);
    __m128i bD = Choose(growD, r2, lineB);
    A = Choose(dotMask, aD, aN);
    I = Choose(dotMask, iD, iN);
    B = Choose(dotMask, bD, bN);
    __m128 above = _mm_loadu_ps(err + 4 * x), aboveRight = _mm_loadu_ps(err + 4 * x + 4);
    __m128 fromAbove =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(wUpLeft, P), _mm_mul_ps(wUp, above)), _mm_mul_ps(wUpRight, aboveRight));
    __m128 offset = _mm_add_ps(o, _mm_mul_ps(_mm_set1_ps(noise[x & 255]), k));
    P = above;
    __m128 lift = Choose(dotBefore, _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(aD), e), offset),
                         _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(aN), e), offset));
    __m128 d = Choose(dotBefore, _mm_add_ps(_mm_mul_ps(wLeft, E1), fromAbove),
                      _mm_add_ps(_mm_mul_ps(wLeft, E0), fromAbove));
    __m128 v = _mm_add_ps(d, lift);
    __m128 w = Choose(_mm_cmplt_ps(v, low), _mm_add_ps(low, t),
                      Choose(_mm_cmpgt_ps(v, high), _mm_add_ps(high, t), _mm_add_ps(v, t)));
    __m128 dot = _mm_andnot_ps(_mm_cmpeq_ps(t, zero), _mm_cmpge_ps(w, oneF));
    // The error left for the dot and for none; an error that has decayed
    // over white pixels goes to 0 before it turns denormal.
    __m128 dt = _mm_add_ps(d, t), dtDot = _mm_sub_ps(dt, oneF);
    E0 = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(dt, magnitude), tiny), dt);
    E1 = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(dtDot, magnitude), tiny), dtDot);
    _mm_storeu_ps(err + 4 * x, Choose(dot, E1, E0));
    __m128i dots = _mm_castps_si128(dot);
    _mm_storeu_si128((__m128i *)(la + 4 * x), _mm_andnot_si128(dots, A));
    _mm_storeu_si128((__m128i *)(li + 4 * x), _mm_or_si128(_mm_andnot_si128(dots, I), _mm_and_si128(dots, one)));
    _mm_storeu_si128((__m128i *)(lb + 4 * x), _mm_or_si128(_mm_andnot_si128(dots, B), _mm_and_si128(dots, r2)));
    _mm_storeu_si128((__m128i *)(lv + 4 * x), _mm_and_si128(dots, one));
    dotBefore = dot;
  }
  __m128i dots = _mm_castps_si128(dotBefore);
  st.E = Choose(dotBefore, E1, E0);
  st.P = P;
  st.A = _mm_andnot_si128(dots, A);
  st.I = _mm_or_si128(_mm_andnot_si128(dots, I), _mm_and_si128(dots, one));
  st.B = _mm_or_si128(_mm_andnot_si128(dots, B), _mm_and_si128(dots, r2));
}
#endif

// One row of one group; the levels stay in the group's lane line (level of
// lane q at pixel x at 4 x + q).
static void DiffuseGroupRow(ErrorDiffusionScreen *s, PlaneGroup &g, const uint16_t *const *sampleRows,
                            const float *noise) {
  const uint16_t *samples[4];
  for (int q = 0; q < 4; q++) samples[q] = q < g.count ? sampleRows[g.first + q] : s->zeroSamples;
  const SampleEntry *t0 = g.table[0], *t1 = g.table[1], *t2 = g.table[2], *t3 = g.table[3];
  const int white0 = t0[0].t == 0.0f && t1[0].t == 0.0f && t2[0].t == 0.0f && t3[0].t == 0.0f;
  const F4 e = SplatF(1.0f / (64.0f * s->ratio));
  const F4 top = SplatF((float)(s->levels - 1)), zero = SplatF(0.0f);
  const F4 low = SplatF(-0.1f), high = SplatF(1.1f);
  const F4 wLeft = SplatF(0.4375f), wUpLeft = SplatF(0.0625f), wUp = SplatF(0.3125f), wUpRight = SplatF(0.1875f);
  const F4 tiny = SplatF(1e-20f);
  const I4 cap = SplatI(kDistanceCap), two = SplatI(2), one = SplatI(1), izero = SplatI(0);
  const I4 r2 = SplatI(s->ratio * s->ratio), twoR2 = SplatI(2 * s->ratio * s->ratio);
  const I4 stepCap = SplatI(1 << 20);
  float *err = g.err;
  int32_t *la = g.a, *li = g.i, *lb = g.b, *lv = g.levelLine;
  F4 E = LoadF(g.E), P = LoadF(g.P);
  I4 A = LoadI(g.A), I = LoadI(g.I), B = LoadI(g.B);
  const int width = s->destinationWidth;
  for (int block = 0; block < s->blocks; block++) {
    int x0 = block * 16;
    // A white block inside the row is skipped (never the row's first block).
    int white = white0 && block > 0 && x0 + 16 <= width;
    for (int q = 0; q < 4 && white; q++) {
      unsigned any = 0;
      for (int x = x0; x < x0 + 16; x++) any |= samples[q][x];
      white = any == 0;
    }
    g.skipped[block] = (uint8_t)white;
    if (white) {
      memset(lv + 4 * x0, 0, 16 * 4 * sizeof *lv);
      continue;
    }
#if defined(__SSE2__)
    if (s->levels == 2) {
      TwoLevelState st = {_mm_loadu_ps(E.v), _mm_loadu_ps(P.v), _mm_loadu_si128((const __m128i *)A.v),
                          _mm_loadu_si128((const __m128i *)I.v), _mm_loadu_si128((const __m128i *)B.v)};
      ForwardTwoLevelBlock(s, g.table, samples, x0, err, la, li, lb, lv, noise, st);
      _mm_storeu_ps(E.v, st.E);
      _mm_storeu_ps(P.v, st.P);
      _mm_storeu_si128((__m128i *)A.v, st.A);
      _mm_storeu_si128((__m128i *)I.v, st.I);
      _mm_storeu_si128((__m128i *)B.v, st.B);
      continue;
    }
#endif
    for (int x = x0; x < x0 + 16; x++) {
      const SampleEntry &s0 = t0[samples[0][x]], &s1 = t1[samples[1][x]];
      const SampleEntry &s2 = t2[samples[2][x]], &s3 = t3[samples[3][x]];
      const F4 t = {{s0.t, s1.t, s2.t, s3.t}}, o = {{s0.o, s1.o, s2.o, s3.o}}, k = {{s0.k, s1.k, s2.k, s3.k}};
      // Distance to the nearest dot: one step further, or the line's when nearer.
      I4 lineA = LoadI(la + 4 * x), lineI = LoadI(li + 4 * x), lineB = LoadI(lb + 4 * x);
      I4 step = A + I;
      I4 grow = lineA > step;
      A = Select(grow, Select(step < cap, step, cap), lineA);
      I = Select(grow, I + two, lineI); // the backward pass caps I
      B = Select(grow, B, lineB);
      // Error from the left and from the previous row; the terms that do not
      // wait for the previous pixel are summed first.
      F4 above = LoadF(err + 4 * x), aboveRight = LoadF(err + 4 * x + 4);
      F4 fromAbove = wUpLeft * P + wUp * above + wUpRight * aboveRight;
      F4 offset = o + SplatF(noise[x & 255]) * k;
      F4 d = wLeft * E + fromAbove;
      P = above;
      F4 v = d + (ToFloat(A) * e + offset);
      v = MinF(MaxF(v, low), high) + t;
      v = MinF(MaxF(v, zero), top);
      I4 level = ClearWhere(t == zero, Truncate(v));
      F4 ne = d + t - ToFloat(level);
      // An error that has decayed over white pixels goes to 0 before it turns
      // denormal (denormal arithmetic is many times slower).
      ne = ClearWhere(AbsF(ne) < tiny, ne);
      E = ne;
      StoreF(err + 4 * x, ne);
      I4 dot = level > izero;
      A = ClearWhere(dot, A);
      I = ClearWhere(dot, I) | (dot & one);
      B = ClearWhere(dot, B) | (dot & r2);
      StoreI(la + 4 * x, A);
      StoreI(li + 4 * x, I);
      StoreI(lb + 4 * x, B);
      StoreI(lv + 4 * x, level);
    }
  }
  // Backward pass: distances from dots to the right reach the left, and the
  // lines take the vertical step to the next row.
  for (int block = s->blocks - 1; block >= 0; block--) {
    if (g.skipped[block]) continue;
    for (int x = block * 16 + 15; x >= block * 16; x--) {
      I4 lineA = LoadI(la + 4 * x), lineI = LoadI(li + 4 * x), lineB = LoadI(lb + 4 * x);
      I4 take = lineA + lineB < A + I + B;
      I4 step = A + I;
      A = Select(take, lineA, Select(step < cap, step, cap));
      I = Select(take, lineI, Select(I < stepCap, I + two, I));
      B = Select(take, lineB, B);
      I4 a = A + B, b = B + twoR2;
      StoreI(la + 4 * x, Select(a < cap, a, cap));
      StoreI(lb + 4 * x, Select(b < cap, b, cap));
      StoreI(li + 4 * x, I);
    }
  }
  StoreF(g.E, E);
  StoreF(g.P, P);
  StoreI(g.A, A);
  StoreI(g.I, I);
  StoreI(g.B, B);
}

static void DiffuseRowsToLanes(ErrorDiffusionScreen *s, const uint16_t *const *sampleRows) {
  float noise[256];
  const int8_t *row = s->noise + (s->rowCounter & 255) * 256;
  for (int x = 0; x < 256; x++) noise[x] = row[x];
  for (int g = 0; g < s->groups; g++) DiffuseGroupRow(s, s->group[g], sampleRows, noise);
  s->rowCounter++;
}

void DiffuseRows(ErrorDiffusionScreen *s, uint8_t *const *levelRows, const uint16_t *const *sampleRows) {
  DiffuseRowsToLanes(s, sampleRows);
  for (int g = 0; g < s->groups; g++) {
    const PlaneGroup &pg = s->group[g];
    for (int q = 0; q < pg.count; q++) {
      uint8_t *out = levelRows[pg.first + q];
      for (int x = 0; x < s->padded; x++) out[x] = (uint8_t)pg.levelLine[4 * x + q];
    }
  }
}

// Packs the lane levels of a group straight into its planes' channels, all
// four lanes at once: byte k of lane q = the levels of pixels k x perByte ...
// shifted into place.
static void PackGroupLevels(const ErrorDiffusionScreen *s, const PlaneGroup &g, uint8_t *const *out,
                            int count) {
  const int perByte = gDiffusionPixelsPerByte;
  const int bytes = (count + perByte - 1) / perByte;
  const int32_t *lv = g.levelLine;
  for (int k = 0; k < bytes; k++) {
    const int32_t *at = lv + 4 * k * perByte;
    I4 acc = LoadI(at) << gDiffusionPixelShifts[0];
    for (int i = 1; i < perByte; i++) acc = acc | (LoadI(at + 4 * i) << gDiffusionPixelShifts[i]);
    int32_t lanes[4];
    StoreI(lanes, acc);
    for (int q = 0; q < g.count; q++) out[q][k] = (uint8_t)lanes[q];
  }
}

int ScreenRowErrorDiffusion(PlaneRow *row) {
  ErrorDiffusionScreen *s = gDiffusionScreen;
  if (!s) return 0;
  int planes = 4;
  if (row->step == 1) {
    for (int ch = 4; ch < 8; ch++)
      if (row->channel[ch]) planes++;
  } else {
    planes = row->step > 8 ? 8 : row->step;
  }
  // A screen of more planes than the row carries would pack through absent
  // channels.
  if (s->planes > planes) return 0;
  for (int p = 0; p < s->planes; p++)
    if (!row->channel[gDiffusionChannelOrder[p]]) return 0;
  if (row->pixelCount > s->destinationWidth) return 0;
  if (!(row->state & PLANEROW_16BIT) && !ExpandRowTo16Bit(row, planes, -1, 0)) return 0;
  int count = row->pixelCount;
  const uint16_t *samples[8];
  uint8_t *out[8];
  for (int p = 0; p < s->planes; p++) {
    samples[p] = (const uint16_t *)row->channel[gDiffusionChannelOrder[p]];
    out[p] = row->channel[gDiffusionChannelOrder[p]];
    // A row narrower than the page is taken as white beyond its end.
    if (count < s->destinationWidth) {
      uint16_t *wide = s->narrowSamples + (size_t)p * s->padded;
      memcpy(wide, samples[p], (size_t)count * 2);
      memset(wide + count, 0, (size_t)(s->padded - count) * 2);
      samples[p] = wide;
    }
  }
  DiffuseRowsToLanes(s, samples);
  // Pixels past the row's end have zero samples, hence zero levels, so the
  // last byte's low bits are 0.
  for (int g = 0; g < s->groups; g++) PackGroupLevels(s, s->group[g], out + 4 * g, count);
  return 1;
}

int BuildDiffusionLut(double gamma) {
  if (!gDiffusionLut) gDiffusionLut = (int32_t *)malloc(4096 * sizeof(int32_t));
  if (!gDiffusionLut) return 0;
  double exponent = gamma != 0.0 ? 1.0 / gamma : 1.0;
  for (int i = 0; i < 4096; i++)
    gDiffusionLut[i] = (int32_t)trunc(pow((4095 - i) / 4095.0, exponent) * 16777216.0);
  return 1;
}

void ReadDiffusionPrinterState(DiffusionPrinterState *out) {
  out->printerType = Printer;
  out->layoutPage = (gJobRecord.kind & JOB_LAYOUT_PAGE) != 0;
  out->marloVariableDots = gMarloVariableDots;
  out->marloModel = MarloModel;
  out->marloDpiX = gMarloDpiX;
  out->marloDpiY = gMarloDpiY;
  out->rolandType = RolandType;
  out->rolandMode = RolandMode;
  out->rolandFlags = gRolandFlags;
  out->rolandDpiY = gRolandDpiY;
  out->mimakiFlags = gMimakiFlags;
}

int GetDiffusionDotLevels(const DiffusionPrinterState &st) {
  if (st.layoutPage) return 2;
  switch (st.printerType) {
  case PRINTER_MARLO:
    if (!st.marloVariableDots) return 2;
    return (st.marloDpiX <= 720 && st.marloDpiY <= 720) || IsMarloFourLevelModel(st.marloModel) ? 4 : 3;
  case PRINTER_ROLAND:
    if (st.rolandType == ROLAND_FJ500) {
      if (st.rolandMode == ROLAND_MODE_VNORMAL || st.rolandMode == ROLAND_MODE_HIGHV) return 4;
      return st.rolandMode == ROLAND_MODE_PHOTOV ? 3 : 2;
    }
    if (st.rolandType == ROLAND_FJ740 && (st.rolandFlags & ROLAND_VARIABLE_DOTS)) return st.rolandDpiY <= 720 ? 4 : 3;
    return 2;
  case PRINTER_MIMAKI: return st.mimakiFlags & MIMAKI_VARIABLE_DOTS ? 4 : 2;
  default: return 2;
  }
}

int GetDiffusionDotLevels() {
  DiffusionPrinterState st;
  ReadDiffusionPrinterState(&st);
  return GetDiffusionDotLevels(st);
}

double GetDiffusionGamma(const DiffusionPrinterState &st, int gammaSwitch, int gammaTenths) {
  if (gammaSwitch && gammaTenths >= 5 && gammaTenths <= 30) return gammaTenths * 0.1;
  if (st.printerType == PRINTER_MARLO && IsMarloFourLevelModel(st.marloModel)) return 0.0;
  return 1.8;
}

int GetDiffusionAspectRatio() {
  int ratio = gOutputResolution[1] > 0 ? (int)(gOutputResolution[0] / gOutputResolution[1]) : 1;
  if (ratio < 1) ratio = 1;
  if (IsRasterWidthDoubled(0)) ratio *= 2;
  return ratio;
}

void ReadDiffusionSetup(int width, DiffusionSetup *out) {
  DiffusionPrinterState st;
  ReadDiffusionPrinterState(&st);
  int extended = 0, seven = 0, eight = 0, alt = 0;
  QueryInkSetGroup(&extended, &seven, &eight, &alt, 1);
  out->width = width;
  if (seven) out->planes = 7;
  else if (eight) out->planes = 8;
  else if (alt) out->planes = gZelkoExtraChannels == 1264 ? 7 : gZelkoExtraChannels == 1263 ? 6 : 5;
  else if (extended) out->planes = 6;
  else out->planes = 4;
  out->gamma = GetDiffusionGamma(st, EvenBetterGamma[0], EvenBetterGamma[1]);
  out->levels = GetDiffusionDotLevels(st);
  out->aspectRatio = GetDiffusionAspectRatio();
  out->noise = EvenBetterNoise[0] > 0 ? EvenBetterNoise[1] : 0;
}

int CreateDiffusionScreenFrom(const DiffusionSetup &setup) {
  if (gDiffusionScreen) {
    FreeErrorDiffusionScreen(gDiffusionScreen);
    gDiffusionScreen = nullptr;
  }
  int planes = setup.planes < 4 ? 4 : setup.planes > 8 ? 8 : setup.planes;
  int levels = setup.levels < 2 ? 2 : setup.levels > 4 ? 4 : setup.levels;
  if (!BuildDiffusionLut(setup.gamma)) return 0;
  static int32_t strengths[8];
  const int32_t *transfer[8];
  for (int p = 0; p < 8; p++) {
    strengths[p] = sPlaneTable[planes - 4].strengths[p];
    gDiffusionChannelOrder[p] = sPlaneTable[planes - 4].channels[p];
    transfer[p] = gDiffusionLut;
  }
  int bits = levels == 2 ? 1 : 2;
  gDiffusionPixelsPerByte = 8 / bits;
  for (int i = 0; i < 8; i++) gDiffusionPixelShifts[i] = i < gDiffusionPixelsPerByte ? 8 - bits * (i + 1) : 0;
  ErrorDiffusionParams params = {};
  params.sourceWidth = params.destinationWidth = setup.width;
  params.planes = planes;
  params.levels = levels;
  params.transfer = transfer;
  params.aspectRatio = setup.aspectRatio;
  params.strengths = strengths;
  params.noise = setup.noise;
  params.gamma = setup.gamma;
  gDiffusionScreen = NewErrorDiffusionScreen(&params);
  if (!gDiffusionScreen) {
    char text[128] = "";
    LoadStringA(GetModuleHandleA(nullptr), IDS_HIGH_QUALITY_SCREENING_ERROR, text, sizeof text);
    ShowMessageLine(0, text);
    return 0;
  }
  return 1;
}

int CreateDiffusionScreen(int width) {
  DiffusionSetup setup;
  ReadDiffusionSetup(width, &setup);
  return CreateDiffusionScreenFrom(setup);
}
