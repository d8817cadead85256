// Helpers of the band path tests: a wide row buffer for the page, rows over
// plain vectors, and a reset of the job tables to the identity.
#pragma once
#include <stdint.h>
#include <vector>
#include "colour/JobColourTables.h"
#include "colour/RowLayout.h"

// Gives the page a wide row buffer large enough for `count` pixels of 8 channels.
inline void EnsureWideRowBuffer(int count) {
  static std::vector<uint8_t> storage;
  size_t need = WideRowBufferBytesFor(count, 8) + 64;
  if (storage.size() < need) storage.assign(need, 0);
  gWideRowBuffer = storage.data();
  gWideRowBufferBytes = storage.size();
}

// A row over an interleaved buffer of `channels` bytes per pixel.
inline PlaneRow InterleavedRow(std::vector<uint8_t> &data, int count, int channels) {
  PlaneRow row = {};
  row.pixelCount = count;
  row.step = (uint16_t)channels;
  for (int ch = 0; ch < channels && ch < 8; ch++) row.channel[ch] = data.data() + ch;
  return row;
}

// A planar row over separate per-channel buffers.
inline PlaneRow PlanarRow(std::vector<std::vector<uint8_t>> &planes, int count) {
  PlaneRow row = {};
  row.pixelCount = count;
  row.step = 1;
  for (size_t ch = 0; ch < planes.size() && ch < 8; ch++) row.channel[ch] = planes[ch].data();
  return row;
}

// Deterministic test data.
inline uint32_t NextTestRandom(uint32_t &state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Identity curves with full channel maxima, compiled.
inline void CompileIdentityTables() {
  JobCurveSettings s = {};
  for (int k = 0; k < CURVE_CHANNELS; k++) {
    for (int i = 0; i < 21; i++) gColorCurves[k].points[i] = MakeCurvePoint(CURVE_POINT_UNSET);
    s.exponent[k] = 100;
    s.channelMax[k] = k < 18 ? 10000 : -1;
  }
  for (int i = 0; i < 4; i++) s.lightSource[i] = i;
  CompileJobColorTables(s);
}
