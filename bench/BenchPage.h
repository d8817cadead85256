// What the benchmarks share: their deterministic page (gradients, seeded
// texture over the right half, white stretches at the top and left) and the
// job's colour curves as a typical job sets them. Header only, since every
// benchmark is one program of its own.
#pragma once
#include <stdint.h>
#include <vector>
#include "colour/JobColourTables.h"

inline uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The page as `bytes` samples per pixel: 4 inks (ink polarity) or 3 RGB
// (additive, white 255).
inline void BuildBenchPage(std::vector<uint8_t>& pixels, int width, int rows, int bytes) {
    pixels.resize((size_t)width * rows * bytes);
    uint32_t seed = 20261221u;
    for (int y = 0; y < rows; y++) {
        uint8_t* p = &pixels[(size_t)y * width * bytes];
        for (int x = 0; x < width; x++, p += bytes) {
            int gx = (int)((long long)x * 255 / (width - 1)), gy = y * 255 / (rows - 1);
            int v[4] = {gx, gy, (gx + gy) / 2, (gx * gy) / 255};
            int texture = x > width / 2 ? (int)(NextRandom(seed) % 41) - 20 : 0;
            int white = y < rows / 10 || x < width / 12;
            for (int ch = 0; ch < bytes; ch++) {
                int s = white ? (bytes == 3 ? 255 : 0) : v[ch] + texture;
                p[ch] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
            }
        }
    }
}

// Gentle curves on C, M, Y and K, full channel maxima and the plain light
// sources: the settings to compile the job's tables from.
inline JobCurveSettings GentleCurveSettings() {
    JobCurveSettings s = {};
    for (int k = 0; k < CURVE_CHANNELS; k++) {
        for (int i = 0; i < 21; i++) gColorCurves[k].points[i] = MakeCurvePoint(CURVE_POINT_UNSET);
        s.exponent[k] = 100;
        s.channelMax[k] = k < 18 ? 10000 : -1;
    }
    for (int k = 0; k < 4; k++) gColorCurves[k].points[10] = MakeCurvePoint(5400 - 200 * k);
    for (int i = 0; i < 4; i++) s.lightSource[i] = i;
    return s;
}
