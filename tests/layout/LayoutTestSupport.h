// Test support of the layout tests: a layout buffer of a chosen size made
// current for one test, and items added straight into the current layout.
#pragma once
#include "layout/LayoutModel.h"
#include <string>

struct ScratchLayout {
  explicit ScratchLayout(int kilobytes = 64);
  ~ScratchLayout();
  ScratchLayout(const ScratchLayout&) = delete;
  ScratchLayout& operator=(const ScratchLayout&) = delete;
  unsigned char* saved[2];
  int savedKB, savedBlocks;
  LayoutState* savedLayout;
};

// Appends an item of a raster job width x lines pixels at 300 dpi (scale 100 %)
// with the given path; returns its index.
int AddTestItem(int32_t width, int32_t lines, const std::string& path = "C:\\jobs\\item.tif");
