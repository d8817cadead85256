// Layout services that other subsystems call and whose own code is still to
// come: the layout window handle, the step-and-repeat limits, the layout
// buffer's globals and the media size and origin of the layout.
#include "layout/LayoutModel.h"
#include <cstdlib>
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

HWND gLayoutWindow;
int gCurrentLayoutItem = -1;
short gStepRepeat[6];
unsigned char* gLayoutBuffer;
int gLayoutBufferKB;
int gLayoutBlocksLeft;
unsigned char* gLayoutBufferFill;
int gCalibrationMode;

LayoutState* gCurrentLayout;
int gPreviousLayoutItem = -1;
int32_t gLayoutBytesClaimed;
int32_t gLayoutBytesFree;
int32_t gLayoutGapPx[2];
int32_t gLayoutMediaPx[2];  // media width and length, device pixels (0: unknown)
int32_t gLayoutOriginPx[2]; // composed layout origin, device pixels
int16_t gLayoutRunState;
int32_t gStepRepeatItem = -1;

ImageCropBox gJobCrop;
ImageCropBox gCurrentTileArea;
int32_t gJobScaleX, gJobScaleY;
int16_t gJobRotation;
TileTable* gCurrentTileTable;
int32_t gCurrentTileNumber;

// The media (CurrImageArea, 1/100 pt) in device pixels at the given
// resolution: the width made even, the length rounded half up.
void SetLayoutMediaResolution(double xDpi, double yDpi, int perMillimetre) {
  double millimetres[2], dotsPerMm[2] = {xDpi, yDpi};
  for (int axis = 0; axis < 2; ++axis) {
    millimetres[axis] = PointsToMillimetres(CurrImageArea[axis]) * 0.01;
    if (!perMillimetre) dotsPerMm[axis] = dotsPerMm[axis] * 10 * 0.003937007874015748;
  }
  int32_t width = (int32_t)(millimetres[0] * dotsPerMm[0]);
  if (width & 1) ++width;
  double length = millimetres[1] * dotsPerMm[1];
  int32_t lengthPx = (int32_t)length;
  if (length - lengthPx > 0.5) ++lengthPx;
  gLayoutMediaPx[0] = width;
  gLayoutMediaPx[1] = lengthPx;
  if (gLayoutWindow && gCurrentLayout) {
    gCurrentLayout->usableWidth = width;
    gCurrentLayout->usableLength = lengthPx;
  }
}
