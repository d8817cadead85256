// Threshold and ordered-dither screening with 1-bit packing, and the Finish
// dispatch. The packers test eight pixels at once: a dot is set where
// value + (matrix complement) carries out of the byte, computed for eight
// bytes in one 64-bit word, and the eight carry bits are gathered into the
// output byte with one multiplication.
#include "colour/Screening.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "colour/BandExternals.h"
#include "colour/ErrorDiffusion.h"
#include "colour/RowLayout.h"

uint8_t gThresholdMatrices[8][256 * 256];
int gThresholdRowCounter;
int gDitherRowCounter;
uint8_t gNibbleLevels[256];
static int sThresholdMatricesReady;

const uint8_t gOrderedDitherMatrix[16][16] = {
    {0, 64, 192, 128, 8, 72, 200, 136, 2, 66, 194, 130, 10, 74, 202, 138},
    {32, 96, 224, 160, 40, 104, 232, 168, 34, 98, 226, 162, 42, 106, 234, 170},
    {208, 144, 16, 80, 216, 152, 24, 88, 210, 146, 18, 82, 218, 154, 26, 90},
    {240, 176, 48, 112, 248, 184, 56, 120, 242, 178, 50, 114, 250, 186, 58, 122},
    {12, 76, 204, 140, 4, 68, 196, 132, 14, 78, 206, 142, 6, 70, 198, 134},
    {44, 108, 236, 172, 36, 100, 228, 164, 46, 110, 238, 174, 38, 102, 230, 166},
    {220, 156, 28, 92, 212, 148, 20, 84, 222, 158, 30, 94, 214, 150, 22, 86},
    {252, 188, 60, 124, 244, 180, 52, 116, 254, 190, 62, 126, 246, 182, 54, 118},
    {3, 67, 195, 131, 11, 75, 203, 139, 1, 65, 193, 129, 9, 73, 201, 137},
    {35, 99, 227, 163, 43, 107, 235, 171, 33, 97, 225, 161, 41, 105, 233, 169},
    {211, 147, 19, 83, 219, 155, 27, 91, 209, 145, 17, 81, 217, 153, 25, 89},
    {243, 179, 51, 115, 251, 187, 59, 123, 241, 177, 49, 113, 249, 185, 57, 121},
    {15, 79, 207, 143, 7, 71, 199, 135, 13, 77, 205, 141, 5, 69, 197, 133},
    {47, 111, 239, 175, 39, 103, 231, 167, 45, 109, 237, 173, 37, 101, 229, 165},
    {223, 159, 31, 95, 215, 151, 23, 87, 221, 157, 29, 93, 213, 149, 21, 85},
    {255, 191, 63, 127, 247, 183, 55, 119, 253, 189, 61, 125, 245, 181, 53, 117},
};

// ---- threshold matrix generation ----

// Progressive void filling on the 256 x 256 torus: every step puts the next
// rank at the pixel of least energy (the emptiest place), then adds a Gaussian
// (sigma 1.5, radius 6) around it. A tiny seeded jitter in the start energy
// breaks ties, so the sparse first ranks fall like darts with a minimum
// distance rather than in scan order. Minima are kept per 16 x 16 tile so a
// step touches only the tiles near the new point.
static void RankTorusByVoidFilling(uint16_t *rank) {
  const int N = 256, R = 6, T = 16, TILES = N / T;
  std::vector<float> energy(N * N);
  std::vector<uint8_t> taken(N * N, 0);
  std::vector<float> tileMin(TILES * TILES);
  std::vector<int> tileAt(TILES * TILES);
  float kernel[2 * R + 1][2 * R + 1];
  for (int dy = -R; dy <= R; dy++)
    for (int dx = -R; dx <= R; dx++) {
      float d2 = (float)(dx * dx + dy * dy);
      kernel[dy + R][dx + R] = expf(-d2 / (2 * 1.5f * 1.5f));
    }
  uint32_t state = 0x2545F491u;
  for (int i = 0; i < N * N; i++) {
    state = state * 1103515245u + 12345u;
    energy[i] = (float)((state >> 8) & 0xFFFF) * 1e-9f;
  }
  auto refreshTile = [&](int t) {
    int ty = t / TILES, tx = t % TILES;
    float best = 1e30f;
    int at = -1;
    for (int y = ty * T; y < ty * T + T; y++)
      for (int x = tx * T; x < tx * T + T; x++) {
        int i = y * N + x;
        if (!taken[i] && energy[i] < best) {
          best = energy[i];
          at = i;
        }
      }
    tileMin[t] = best;
    tileAt[t] = at;
  };
  for (int t = 0; t < TILES * TILES; t++) refreshTile(t);
  for (int r = 0; r < N * N; r++) {
    int t = 0;
    for (int u = 1; u < TILES * TILES; u++)
      if (tileMin[u] < tileMin[t]) t = u;
    int at = tileAt[t];
    taken[at] = 1;
    rank[at] = (uint16_t)r;
    int py = at / N, px = at % N;
    for (int dy = -R; dy <= R; dy++)
      for (int dx = -R; dx <= R; dx++)
        energy[((py + dy) & (N - 1)) * N + ((px + dx) & (N - 1))] += kernel[dy + R][dx + R];
    // The tiles the kernel touched (at most 2 x 2 with radius 6 < 16).
    int ty0 = ((py - R) & (N - 1)) / T, ty1 = ((py + R) & (N - 1)) / T;
    int tx0 = ((px - R) & (N - 1)) / T, tx1 = ((px + R) & (N - 1)) / T;
    int ys[2] = {ty0, ty1}, xs[2] = {tx0, tx1};
    for (int a = 0; a < 2; a++)
      for (int b = 0; b < 2; b++) {
        if ((a && ys[1] == ys[0]) || (b && xs[1] == xs[0])) continue;
        refreshTile(ys[a] * TILES + xs[b]);
      }
  }
}

void InitThresholdMatrices() {
  if (sThresholdMatricesReady) return;
  std::vector<uint16_t> rank(256 * 256);
  RankTorusByVoidFilling(rank.data());
  // Base threshold: the earliest ranks print first, so they get the highest
  // thresholds; 65536 ranks spread over 255 values (257 or 258 each).
  std::vector<uint8_t> base(256 * 256);
  for (int i = 0; i < 256 * 256; i++) base[i] = (uint8_t)(255 - (rank[i] * 255 >> 16));
  // Matrix m: symmetry m of the square (bit 0 mirror x, bit 1 mirror y, bit 2
  // transpose) and an offset, so no two channels share thresholds.
  static const int offset[8][2] = {{0, 0},    {97, 31},  {171, 203}, {45, 139},
                                   {233, 77}, {19, 181}, {128, 64},  {211, 241}};
  for (int m = 0; m < 8; m++)
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        int sx = m & 1 ? 255 - x : x, sy = m & 2 ? 255 - y : y;
        if (m & 4) {
          int t = sx;
          sx = sy;
          sy = t;
        }
        sx = (sx + offset[m][0]) & 255;
        sy = (sy + offset[m][1]) & 255;
        gThresholdMatrices[m][y * 256 + x] = base[sy * 256 + sx];
      }
  for (int v = 0; v < 256; v++) gNibbleLevels[v] = (uint8_t)((v * 15 + 127) / 255);
  sThresholdMatricesReady = 1;
}

// ---- 1-bit packing ----

static inline uint64_t Load8(const uint8_t *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v; // little-endian: pixel 0 in the low byte
}

// Bit 7 of each byte: set where a + b >= 256.
static inline uint64_t CarryBits(uint64_t a, uint64_t b) {
  const uint64_t high = 0x8080808080808080ull;
  uint64_t sum = ((a & ~high) + (b & ~high)) ^ ((a ^ b) & high);
  return ((a & b) | ((a | b) & ~sum)) & high;
}

// The eight carry bits, pixel 0 in bit 7.
static inline uint8_t GatherBits(uint64_t carries) {
  return (uint8_t)(((carries >> 7) * 0x8040201008040201ull) >> 56);
}

// Packs one channel: pixel j gets a dot where sample + add[j mod period] >= 256,
// add being a row of complemented thresholds (period 256 or 16, both multiples
// of 8). Bytes go to p + k * step over the channel's own samples.
static void PackChannel(uint8_t *p, int count, int step, const uint8_t *add, int period) {
  int full = count / 8;
  if (step == 1) {
    for (int k = 0; k < full; k++) p[k] = GatherBits(CarryBits(Load8(p + 8 * k), Load8(add + (8 * k) % period)));
  } else {
    for (int k = 0; k < full; k++) {
      const uint8_t *s = p + (size_t)8 * k * step;
      uint64_t v = 0;
      for (int b = 0; b < 8; b++) v |= (uint64_t)s[(size_t)b * step] << (8 * b);
      p[(size_t)k * step] = GatherBits(CarryBits(v, Load8(add + (8 * k) % period)));
    }
  }
  int rest = count - full * 8;
  if (rest) {
    unsigned byte = 0;
    for (int b = 0; b < rest; b++) {
      int j = full * 8 + b;
      if (p[(size_t)j * step] + add[j % period] >= 256) byte |= 0x80u >> b;
    }
    p[(size_t)full * step] = (uint8_t)byte;
  }
}

int ThresholdScreenRow(PlaneRow *row, int counter, const uint8_t *const matrices[8]) {
  for (int ch = 0; ch < 4; ch++)
    if (!row->channel[ch]) return 0;
  counter &= 255;
  for (int ch = 0; ch < 8; ch++) {
    if (!row->channel[ch]) continue;
    // A dot where 255 - v < threshold, that is v + threshold >= 256.
    PackChannel(row->channel[ch], row->pixelCount, row->step, matrices[ch] + counter * 256, 256);
  }
  return 1;
}

void GetThresholdMatrixNumbers(int numbers[8]) {
  int alt = gJobInkGroup[0] && (gJobInkGroup[1] || gJobInkGroup[2] ||
                                IsHexachromeInkSet(1, 0, 0, 0));
  const int fixed[8] = {2, 3, 4, 1, alt ? 7 : 5, alt ? 8 : 6, 5, 6};
  for (int i = 0; i < 8; i++) numbers[i] = fixed[i];
}

int ThresholdScreenPlanes(PlaneRow *row, int *counter) {
  InitThresholdMatrices();
  int numbers[8];
  GetThresholdMatrixNumbers(numbers);
  const uint8_t *matrices[8];
  for (int i = 0; i < 8; i++) matrices[i] = gThresholdMatrices[numbers[i] - 1];
  int done = ThresholdScreenRow(row, *counter, matrices);
  *counter = (*counter + 1) & 255;
  return done;
}

int ScreenRowOrderedDitherPacked(PlaneRow *row) {
  for (int ch = 0; ch < 4; ch++)
    if (!row->channel[ch]) return 0;
  // A dot where t < v, that is v + (255 - t) >= 256.
  uint8_t add[16];
  for (int c = 0; c < 16; c++) add[c] = (uint8_t)(255 - gOrderedDitherMatrix[gDitherRowCounter][c]);
  for (int ch = 0; ch < 8; ch++)
    if (row->channel[ch]) PackChannel(row->channel[ch], row->pixelCount, row->step, add, 16);
  gDitherRowCounter = (gDitherRowCounter + 1) & 15;
  return 1;
}

int ScreenRowOrderedDither(PlaneRow *row) {
  const uint8_t *t = gOrderedDitherMatrix[gDitherRowCounter];
  for (int ch = 0; ch < 8; ch++) {
    uint8_t *p = row->channel[ch];
    if (!p) continue;
    for (int j = 0; j < row->pixelCount; j++, p += row->step) *p = t[j & 15] < *p ? 255 : 0;
  }
  gDitherRowCounter = (gDitherRowCounter + 1) & 15;
  return 1;
}

void PackRowToNibbles(PlaneRow *row) {
  InitThresholdMatrices();
  int pairs = (row->pixelCount + 1) / 2;
  for (int ch = 0; ch < 8; ch++) {
    uint8_t *p = row->channel[ch];
    if (!p) continue;
    for (int k = 0; k < pairs; k++) {
      uint8_t a = p[(size_t)2 * k * row->step], b = p[(size_t)(2 * k + 1) * row->step];
      p[(size_t)k * row->step] = (uint8_t)(gNibbleLevels[a] << 4 | gNibbleLevels[b]);
    }
  }
}

void ResetScreenRowCounters() {
  gThresholdRowCounter = 0;
  gDitherRowCounter = 0;
}

// Whether ScreenBandRow diffuses the page's rows.
static int DiffusesRows() {
  if (Finish == FINISH_NORMAL) return 1;
  if (Finish == FINISH_MATTE || Finish == FINISH_HALFTONE) return gJobAntialias || CMYK != 354;
  return 0;
}

int StartJobScreening(int width) {
  EndJobScreening();
  if (!DiffusesRows()) return 1;
  if (gWideRowBuffer) {
    size_t bytes = (size_t)width * (gJobInkGroup[0] ? 16 : 8);
    memset(gWideRowBuffer, 0, bytes < gWideRowBufferBytes ? bytes : gWideRowBufferBytes);
  }
  CreateDiffusionScreen(width);
  return 1;
}

void EndJobScreening() {
  if (gDiffusionScreen) {
    FreeErrorDiffusionScreen(gDiffusionScreen);
    gDiffusionScreen = nullptr;
  }
  free(gDiffusionLut);
  gDiffusionLut = nullptr;
}

ScreenRowObserver gScreenRowObserver = nullptr;

int ScreenBandRow(PlaneRow *row) {
  if (gScreenRowObserver) gScreenRowObserver(row);
  switch (Finish) {
  case FINISH_NORMAL: return ScreenRowErrorDiffusion(row);
  case FINISH_DRAFT: return ScreenRowOrderedDitherPacked(row);
  case FINISH_SMOOTH: return ThresholdScreenPlanes(row, &gThresholdRowCounter);
  case FINISH_MATTE:
  case FINISH_HALFTONE: return DiffusesRows() ? ScreenRowErrorDiffusion(row) : 0;
  default: return 0;
  }
}
