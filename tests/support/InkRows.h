// Test support: the ink rows of a page as the colour stage hands them to the
// screens or the printer driver, kept for writing as a PAM file.
#pragma once
#include "pipeline/PlaneRow.h"
#include <stdint.h>
#include <string>
#include <vector>

// Appends the row's inks (inks channels, interleaved): 8-bit samples, or the
// 12-bit ones of the road into error diffusion as two bytes, most significant
// first; *maxval becomes 255 or 4095.
void AppendInkRow(const PlaneRow* row, int inks, std::vector<std::vector<uint8_t>>* rows, int* maxval);

// Writes width x height x channels samples as a PAM file (two bytes a sample
// when maxval is above 255); the tuple type from the channels when none is
// given. path is a Windows path. False when the file cannot be written.
bool WritePamFile(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels,
                  int maxval = 255, const char* tuple = nullptr);
