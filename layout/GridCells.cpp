// Grid cells: with GridOn the media is divided into equal cells, each marked
// in the layout by a placeholder item.
#include "layout/LayoutModel.h"

bool LayoutHasGridCells() {
  if (!gCurrentLayout) return false;
  for (int i = 0; i < gCurrentLayout->itemCount; ++i)
    if (LayoutItemAt(i)->gridFlags & GRID_PLACEHOLDER) return true;
  return false;
}
