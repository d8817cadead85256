// The crop box of an image: its validation, its turn with the image, its
// application to a rectangle in any unit, and the crop state of a layout item
// and of the pages of a multipage job.
#include "layout/LayoutModel.h"
#include "shell/Units.h"

bool IsCropBoxEmpty(const ImageCropBox* box) {
  return box->width == 0 || box->height == 0 || (box->width == CROP_FULL && box->height == CROP_FULL);
}

// Keeps a box that cuts something of at least the minimum size (25 while tiles
// are edited, 100 otherwise); any other box is cleared.
int ValidateCropBox(ImageCropBox* box, bool tileEditing) {
  uint16_t* values = &box->x;
  for (int i = 0; i < 4; ++i)
    if (values[i] > CROP_FULL) values[i] = CROP_FULL;
  int minimum = tileEditing ? CROP_MINIMUM_SMALL : CROP_MINIMUM;
  if (box->x != CROP_FULL && box->y != CROP_FULL && box->width >= minimum && box->height >= minimum &&
      !(box->width == CROP_FULL && box->height == CROP_FULL))
    return minimum;
  *box = ImageCropBox{};
  return 0;
}

static uint16_t Remainder(int used) {
  return (uint16_t)(used < CROP_FULL ? CROP_FULL - used : 0);
}

void RotateCropBox(ImageCropBox* box, int quarterTurns, bool back) {
  if (quarterTurns < 0 || quarterTurns > 3) return;
  int forward = back ? (4 - quarterTurns) % 4 : quarterTurns;
  ImageCropBox b = *box;
  switch (forward) {
  case 1:
    *box = {b.y, Remainder(b.x + b.width), b.height, b.width};
    break;
  case 3:
    *box = {Remainder(b.y + b.height), b.x, b.height, b.width};
    break;
  case 2:
    box->x = Remainder(b.x + b.width);
    box->y = Remainder(b.y + b.height);
    break;
  default:
    break;
  }
}

// One value of the box applied to a reference size: 10000 keeps the given
// number (the reference size for width and height), 0 keeps it unless
// keepZero, any other value is its share of the reference, rounded half up.
static int32_t ApplyValue(uint16_t value, int32_t given, int32_t reference, bool isSize, bool keepZero) {
  if (value == CROP_FULL) return isSize ? reference : given;
  if (value == 0) return keepZero ? 0 : given;
  return (int32_t)(((int64_t)reference * value + CROP_FULL / 2) / CROP_FULL);
}

// The job display's zoomed view is not applied here: displayView is kept for
// the preview, which passes its own reference rectangle.
int32_t ApplyCropBox(const ImageCropBox* box, int32_t* x, int32_t* y, int32_t* width, int32_t* height, int rotation,
                     bool keepZero, bool) {
  if (!keepZero && IsCropBoxEmpty(box)) return 0;
  ImageCropBox turned = *box;
  RotateCropBox(&turned, NormalizeQuarterTurns(rotation, true), false);
  int32_t referenceW = *width, referenceH = *height;
  int32_t nx = ApplyValue(turned.x, *x, referenceW, false, keepZero);
  int32_t ny = ApplyValue(turned.y, *y, referenceH, false, keepZero);
  int32_t nw = ApplyValue(turned.width, *width, referenceW, true, keepZero);
  int32_t nh = ApplyValue(turned.height, *height, referenceH, true, keepZero);
  if (nx + nw > referenceW) nx = referenceW - nw;
  if (nx < 0) nx = 0;
  if (ny + nh > referenceH) ny = referenceH - nh;
  if (ny < 0) ny = 0;
  *x = nx;
  *y = ny;
  *width = nw;
  *height = nh;
  return nh;
}

void LoadItemCropState(const LayoutItem* item) {
  gJobCrop = item->crop;
  gCurrentTileTable = (item->flags & ITEM_TILED) ? item->tileTable : nullptr;
  gJobRotation = item->rotation;
}

static bool SameBox(const ImageCropBox& a, const ImageCropBox& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

int CountPagesWithCropBox(const LayoutItem* firstPage, int pageCount, const ImageCropBox* box) {
  int n = 0;
  for (int page = 1; page < pageCount; ++page) {
    LayoutItem* item = nullptr;
    if (FindLayoutItemForPage(firstPage->path, &item, page, false) && SameBox(item->crop, *box)) ++n;
  }
  return n;
}

void ApplyCropBoxToPages(const LayoutItem* firstPage, int pageCount, const ImageCropBox* box) {
  for (int page = 1; page < pageCount; ++page) {
    LayoutItem* item = nullptr;
    if (!FindLayoutItemForPage(firstPage->path, &item, page, false)) continue;
    item->crop = *box;
    item->appliedCrop = *box;
    if (box->width || box->height)
      item->flags |= ITEM_CROPPED;
    else
      item->flags &= ~ITEM_CROPPED;
  }
}
