// Band noise. Each pixel gets one random offset below min(level + 1,
// Sharpness) (Sharpness at most 50), level being its strongest component;
// white pixels and white components stay white, the sign alternates from
// pixel to pixel, and rows start with alternating signs.
#include "pipeline/BandNoise.h"
#include <string.h>
#include "shell/SettingsVariables.h"

static uint32_t gNoiseState = 1;

void SeedBandNoise(uint32_t seed) { gNoiseState = seed; }

int NextBandNoise(void) {
    gNoiseState = gNoiseState * 1103515245u + 12345u;
    return (int)((gNoiseState >> 16) & 0x7fff);
}

void AddRowNoiseOfSense(uint8_t** rows, uint32_t count, int components, int step, int sign, int additive) {
    int amplitude = Sharpness > 50 ? 50 : Sharpness;
    if (amplitude <= 0 || components <= 0 || components > 8) return;
    int negative = sign & 1;
    uint8_t white = additive ? 255 : 0;
    // A draw (below 2^15) modulo a level (1 .. 50) by a multiply with the
    // level's rounded-up reciprocal, exact in that range (checked for every
    // pair), instead of a division per pixel.
    uint64_t reciprocal[51];
    for (int level = 1; level <= amplitude; level++) reciprocal[level] = 0xFFFFFFFFull / (uint32_t)level + 1;
    // Four interleaved components: white pixels (no draw, no change) are
    // passed over four at a time, as most of a text page is white.
    bool packed = components == 4 && step == 4 && rows[1] == rows[0] + 1 && rows[2] == rows[0] + 2 &&
                  rows[3] == rows[0] + 3;
    const uint64_t whitePair = additive ? ~0ull : 0ull;
    for (uint32_t i = 0; i < count; i++) {
        if (packed) {
            for (; i + 4 <= count; i += 4) {
                uint64_t pair[2];
                memcpy(pair, rows[0] + (size_t)i * 4, sizeof pair);
                if (pair[0] != whitePair || pair[1] != whitePair) break;
            }
            if (i >= count) break;
        }
        size_t at = (size_t)i * (size_t)step;
        int level = 0;
        for (int c = 0; c < components; c++) {
            int v = rows[c][at];
            int strength = additive ? 255 - v : v;
            if (strength > level) level = strength;
        }
        if (level == 0) continue;
        level = level + 1 < amplitude ? level + 1 : amplitude;
        uint32_t draw = (uint32_t)NextBandNoise();
        int d = (int)(draw - (uint32_t)((draw * reciprocal[level]) >> 32) * (uint32_t)level);
        if (negative) d = -d;
        for (int c = 0; c < components; c++) {
            int v = rows[c][at];
            if (v == white) continue;
            v += d;
            rows[c][at] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        if (d != 0) negative = !negative;
    }
}

void AddRowNoise(uint8_t** rows, uint32_t count, int components, int step, int sign) {
    AddRowNoiseOfSense(rows, count, components, step, sign, components == 3);
}

int AddBandNoise(uint8_t** planes, uint32_t pixels, uint32_t lines, int channels, int step, int row,
                 uint32_t rowBytes, int additive) {
    if (channels <= 0 || channels > 8 || !planes || !planes[0]) return 0;
    uint8_t* pointers[8];
    pointers[0] = planes[0];
    for (int c = 1; c < channels; c++) pointers[c] = step == 1 ? planes[c] : pointers[c - 1] + 1;
    for (uint32_t line = 0; line < lines; line++) {
        AddRowNoiseOfSense(pointers, pixels, channels, step, row, additive);
        row = (row + 1) % 256;
        for (int c = 0; c < channels; c++) pointers[c] += rowBytes;
    }
    return (int)lines;
}
