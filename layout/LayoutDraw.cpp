// Drawing of the layout in the layout window (or any device context): the
// sheet with its dashed red page frame, each image as a frame labelled with
// its file name (a thumbnail where the preview has one), free grid cells in
// green, slug strips, and the window rectangle of every item that hit tests,
// dragging and the grid's cell finding use.
#include "layout/LayoutModel.h"
#include <windows.h>
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include "layout/CutMarks.h"
#include "layout/LayoutInternal.h"
#include "layout/Tiling.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "display/Display.h"

enum { DASH_LONG = 6, DASH_SHORT = 2 };
static const COLORREF kBlue = RGB(0, 0, 255), kGreen = RGB(0, 160, 0), kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0);

static void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// One side from (x, y) along (dx, dy) over length pixels, as dashes and gaps
// of dash pixels; a piece that would leave at most half a dash runs to the
// corner. LineTo leaves out its last pixel, which the next side draws.
static void DashedSide(HDC dc, int x, int y, int dx, int dy, int length, int dash) {
  int done = 0;
  bool drawing = true;
  while (done < length) {
    int piece = std::min(dash, length - done);
    bool toCorner = length - done - piece <= dash / 2;
    if (toCorner) piece = length - done;
    if (drawing || toCorner) Line(dc, x + dx * done, y + dy * done, x + dx * (done + piece), y + dy * (done + piece));
    done += piece;
    drawing = !drawing;
  }
}

void DrawDashedFrame(HDC dc, const RECT* rect, bool page, bool thick, bool shortDashes) {
  HPEN pen = nullptr, old = nullptr;
  if (page || thick) {
    pen = CreatePen(PS_SOLID, thick ? 2 : 1, kRed);
    old = (HPEN)SelectObject(dc, pen);
  }
  RECT r = rect ? *rect : RECT{};
  if (page && gCurrentLayout) {
    const int32_t* v = gCurrentLayout->sheetView;
    int32_t sx = (gLayoutView.flags & LAYOUTVIEW_ZOOMED) ? gLayoutView.offsetX : 0;
    int32_t sy = (gLayoutView.flags & LAYOUTVIEW_ZOOMED) ? gLayoutView.offsetY : 0;
    r = {v[0] - sx, v[1] - sy, v[0] + v[2] - sx, v[1] + v[3] - sy};
  }
  // The corners are the outermost pixels, as Rectangle draws them.
  int dash = shortDashes ? DASH_SHORT : DASH_LONG;
  int last[2] = {r.right - 1, r.bottom - 1};
  int width = last[0] - r.left, height = last[1] - r.top;
  DashedSide(dc, r.left, r.top, 1, 0, width, dash);        // top, left to right
  DashedSide(dc, last[0], r.top, 0, 1, height, dash);      // right, downwards
  DashedSide(dc, last[0], last[1], -1, 0, width, dash);    // bottom, right to left
  DashedSide(dc, r.left, last[1], 0, -1, height, dash);    // left, upwards
  if (pen) {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

static int32_t MapRounded(int64_t value, int64_t size, int64_t media) {
  if (media <= 0) return 0;
  return DivideRounded((int32_t)(value * size * 10 / media), 10);
}

// The sheet's size and margin in window pixels for a drawing rectangle; kept
// in the layout header's view words.
void ComputeLayoutViewScale(const RECT* sheet, bool turned, int32_t view[4], bool applyView) {
  int32_t size[2] = {sheet->right - sheet->left, sheet->bottom - sheet->top};
  if (turned) std::swap(size[0], size[1]);
  int32_t media[2] = {std::max(gLayoutMediaPx[0], 1), std::max(gLayoutMediaPx[1], 1)};
  if (applyView && (gLayoutView.flags & LAYOUTVIEW_ZOOMED) && gLayoutView.zoom > 0 && gScreenDpiStep > 0) {
    // Zoomed: the image area at the screen's resolution step times the zoom.
    for (int axis = 0; axis < 2; ++axis)
      size[axis] = std::max<int32_t>(
          (int32_t)((int64_t)CurrImageArea[axis] * gScreenDpiStep / 7200 * gLayoutView.zoom / 10000), 1);
  } else {
    // The sheet keeps the media's aspect.
    int32_t width = (int32_t)((int64_t)media[0] * size[1] / media[1]);
    int32_t length = (int32_t)((int64_t)media[1] * size[0] / media[0]);
    if (width < size[0] - 10) size[0] = width;
    else if (length < size[1] - 10) size[1] = length;
  }
  for (int axis = 0; axis < 2; ++axis) {
    int32_t margin = (int32_t)((int64_t)size[axis] * ((int32_t)gOutputResolution[axis] / 2) / media[axis]);
    view[axis] = margin;
    view[2 + axis] = std::max(size[axis] - 2 * margin, 1);
  }
}

// The frame of an item in window pixels (turned a quarter for a turned view)
// and the thickness of its slug strip.
static RECT ComputeItemWindowRect(const LayoutItem* item, const int32_t view[4], bool turned, int32_t* slugPx) {
  int32_t width, length, slug = 0;
  if (item->gridFlags & GRID_PLACEHOLDER) {
    width = (int32_t)item->jobRecord.pixelWidth;
    length = (int32_t)item->jobRecord.lines;
  } else {
    MeasureItemPixels(item, &width, &length);
    AddCutMarkMargins(&width, &length);
    if (!(item->flags & ITEM_PRINTER_RTL) || SlugsAboveRTL) slug = GetSlugReservedHeight ? GetSlugReservedHeight() : 0;
    length += slug;
  }
  int32_t offset[2] = {HundredthPointsToPixels(PermanentOffset[0], (int32_t)gOutputResolution[0]),
                       HundredthPointsToPixels(PermanentOffset[1], (int32_t)gOutputResolution[1])};
  int32_t x = item->x + offset[0], y = item->y + offset[1];
  int32_t media[2] = {std::max(gLayoutMediaPx[0], 1), std::max(gLayoutMediaPx[1], 1)};
  RECT r;
  r.left = view[0] + MapRounded(x, view[2], media[0]);
  r.top = view[1] + MapRounded(y, view[3], media[1]);
  r.right = view[0] + MapRounded(x + width, view[2], media[0]);
  r.bottom = view[1] + MapRounded(y + length, view[3], media[1]);
  if (slugPx) *slugPx = MapRounded(slug, view[3], media[1]);
  if (turned) {
    // A quarter turn clockwise: the media's top runs down the right side.
    RECT t = {view[1] + view[3] - (r.bottom - view[1]), r.left, view[1] + view[3] - (r.top - view[1]), r.right};
    r = t;
  }
  return r;
}

void DrawSlugBox(HDC dc, const RECT* clip, RECT* rect, int32_t thickness, bool turned) {
  RECT r = *rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  RECT strip;
  if (turned) {
    strip = {r.right - thickness, r.top + 1, r.right - 1, r.bottom - 1};
    r.right -= thickness;
  } else {
    strip = {r.left + 1, r.top + 1, r.right - 1, r.top + thickness};
    r.top += thickness;
  }
  *rect = r;
  RECT inside;
  if (thickness <= 0 || !IntersectRect(&inside, &strip, clip) || !EqualRect(&inside, &strip)) return;
  FillRect(dc, &strip, (HBRUSH)GetStockObject(WHITE_BRUSH));
  int32_t total = SlugHeight + SlugGap;
  int32_t grey = total > 0 ? thickness * SlugHeight / total : thickness;
  RECT part = strip;
  if (turned)
    part.left = part.right - grey;
  else
    part.bottom = part.top + grey;
  FillRect(dc, &part, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
}

static bool IsScaled(const LayoutItem* item) {
  auto scaled = [](int32_t s) { return s != 0 && s != 10000; };
  return scaled(item->scaleXSet) || scaled(item->scaleYSet);
}

static bool IsFreeCell(const LayoutItem* item) {
  return (item->gridFlags & GRID_PLACEHOLDER) && !IsGridCellOccupied(item->gridCell);
}

// The label of an item: its file name in lower case and, for pages and
// tiles, "(n of m)".
static void FormatItemLabel(const LayoutItem* item, char* name, size_t nameSize, char* second, size_t secondSize) {
  lstrcpynA(name, item->path + item->nameOffset, (int)nameSize);
  for (char* c = name; *c; ++c) *c = (char)tolower((unsigned char)*c);
  second[0] = '\0';
  if ((item->flags & ITEM_TILED) && item->tileTable)
    snprintf(second, secondSize, "(%d of %d)", CountTiles(item->tileTable, item->tileIndex, false),
             CountTiles(item->tileTable, -1, false));
  else if ((item->flags & ITEM_MULTIPAGE) && item->pageCount > 1)
    snprintf(second, secondSize, "(%d of %d)", item->pageIndex + 1, item->pageCount);
}

// The fonts of the labels, one per quarter turn, made when first used.
struct LabelFonts {
  HFONT font[4] = {};
  LOGFONTA base;
  explicit LabelFonts(HDC dc) {
    base = DisplayFont;
    if (!base.lfFaceName[0]) {
      HFONT current = (HFONT)GetCurrentObject(dc, OBJ_FONT);
      GetObjectA(current, sizeof base, &base);
      base.lfWeight = FW_EXTRALIGHT;
      DisplayFont = base;
    }
  }
  HFONT For(int turns) {
    turns &= 3;
    if (!font[turns]) {
      LOGFONTA lf = base;
      lf.lfEscapement = lf.lfOrientation = turns * 900;
      lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
      lf.lfQuality = DRAFT_QUALITY;
      font[turns] = CreateFontIndirectA(&lf);
    }
    return font[turns];
  }
  ~LabelFonts() {
    for (HFONT f : font)
      if (f) DeleteObject(f);
  }
};

static void DrawItemLabel(HDC dc, const LayoutItem* item, const RECT* frame, COLORREF colour, HFONT font) {
  char name[256], second[40];
  FormatItemLabel(item, name, sizeof name, second, sizeof second);
  RECT inner = {frame->left + 2, frame->top + 2, frame->right - 2, frame->bottom - 2};
  if (inner.right <= inner.left || inner.bottom <= inner.top) return;
  HFONT oldFont = font ? (HFONT)SelectObject(dc, font) : nullptr;
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  HRGN clip = CreateRectRgnIndirect(&inner);
  SelectClipRgn(dc, clip);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  int lines = second[0] ? 2 : 1;
  int lineHeight = tm.tmHeight;
  int top = inner.top + (inner.bottom - inner.top - lines * lineHeight) / 2;
  const char* texts[2] = {name, second};
  for (int k = 0; k < lines; ++k) {
    SIZE extent;
    GetTextExtentPoint32A(dc, texts[k], (int)strlen(texts[k]), &extent);
    int x = inner.left + (inner.right - inner.left - extent.cx) / 2;
    TextOutA(dc, x, top + k * lineHeight, texts[k], (int)strlen(texts[k]));
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  if (oldFont) SelectObject(dc, oldFont);
}

// The item's cache file of its page and rotation; its thumbnail is kept
// while the file's stamp and size are unchanged, else dropped (unless
// another item shares it). The lookup leaves the file's headers in the
// thumbnail slot.
static void FindItemThumbnail(LayoutItem* item, int n) {
  DisplayCacheRecord* record = (DisplayCacheRecord*)item->displayRecord;
  DisplayCacheRecord found;
  int page = item->pageCount >= 2 ? item->pageIndex + 1 : 0;
  FindCachedDisplayFile(item->path, nullptr, &found, page, item->rotation, 0, nullptr, nullptr);
  const DisplayFileStamp &a = found.stamp, &b = record->stamp;
  bool same = (found.flags & DISPLAY_RECORD_FOUND) && (record->flags & DISPLAY_RECORD_FOUND) &&
              lstrcmpiA(found.path, record->path) == 0 && a.creationLow == b.creationLow &&
              a.creationHigh == b.creationHigh && a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow;
  if (same) {
    found.bitmap = record->bitmap;
    found.stamp.rotation = record->stamp.rotation;
  } else if (record->bitmap && !IsThumbnailShared(n, record->bitmap)) {
    DeleteObject(record->bitmap);
  }
  *record = found;
}

static int32_t SlugPerLayoutPx(const int32_t view[4]) {
  if (!Slugs || SlugLayouts == 260 || CountLayoutItems(nullptr) < 2) return 0;
  return MapRounded(LAYOUT_RUN_VALUE(gSlugHeightPx), view[3], std::max(gLayoutMediaPx[1], 1));
}

// The slug strip across the layout: from the permanent offset to the right
// edge of the rightmost item (turned: down to the lowest, at the right).
static void DrawLayoutSlug(HDC dc, const int32_t view[4], const LayoutItem* items, int count, bool turned) {
  int32_t thickness = SlugPerLayoutPx(view);
  if (thickness <= 0) return;
  int32_t reach = 0;
  for (int i = 0; i < count; ++i)
    if (!(items[i].flags & ITEM_REMOVED)) reach = std::max<int32_t>(reach, turned ? items[i].windowRect[3] : items[i].windowRect[2]);
  int32_t offset[2] = {
      MapRounded(HundredthPointsToPixels(PermanentOffset[0], (int32_t)gOutputResolution[0]), view[2], gLayoutMediaPx[0]),
      MapRounded(HundredthPointsToPixels(PermanentOffset[1], (int32_t)gOutputResolution[1]), view[3], gLayoutMediaPx[1])};
  RECT strip = turned ? RECT{view[1] + view[3] - offset[1] - thickness, view[0] + offset[0], view[1] + view[3] - offset[1], reach}
                      : RECT{view[0] + offset[0], view[1] + offset[1], reach, view[1] + offset[1] + thickness};
  FillRect(dc, &strip, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
}

int DrawLayout(HDC dc, RECT* sheet, bool measureOnly, bool turned, bool miniature, SavedLayout* node) {
  if (!gCurrentLayout && !node) return 0;
  LayoutItem* items = node ? node->items : gCurrentLayout->items;
  int count = node ? node->itemCount : gCurrentLayout->itemCount;
  int32_t view[4];
  // A miniature (on a saved-layout button) takes neither the window's zoom
  // nor its scroll, and leaves the window's sheet and the items' window
  // rectangles (which clicks are matched against) as they are.
  ComputeLayoutViewScale(sheet, turned, view, !miniature);
  view[0] += sheet->left, view[1] += sheet->top; // window pixels: the rulers come first
  if (gCurrentLayout && !node && !miniature) memcpy(gCurrentLayout->sheetView, view, sizeof view);
  int32_t scroll[2] = {0, 0};
  if (!miniature && (gLayoutView.flags & LAYOUTVIEW_ZOOMED)) scroll[0] = gLayoutView.offsetX, scroll[1] = gLayoutView.offsetY;

  LabelFonts fonts(dc);
  HPEN blue = CreatePen(PS_SOLID, 1, kBlue), green = CreatePen(PS_SOLID, 1, kGreen);
  HPEN black = (HPEN)GetStockObject(BLACK_PEN);
  HPEN oldPen = (HPEN)SelectObject(dc, black);
  HBRUSH oldBrush = (HBRUSH)SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  RECT clip = *sheet;
  int32_t left = INT32_MAX, right = INT32_MIN;
  for (int i = 0; i < count; ++i) {
    LayoutItem* item = &items[i];
    bool placeholder = (item->gridFlags & GRID_PLACEHOLDER) != 0;
    if ((item->flags & ITEM_REMOVED) && !placeholder) continue;
    int32_t slugPx = 0;
    RECT r = ComputeItemWindowRect(item, view, turned, &slugPx);
    OffsetRect(&r, -scroll[0], -scroll[1]);
    if (!miniature)
      item->windowRect[0] = r.left, item->windowRect[1] = r.top, item->windowRect[2] = r.right,
      item->windowRect[3] = r.bottom;
    if (placeholder && !node && !IsFreeCell(item)) continue; // an occupied cell is not drawn
    left = std::min<int32_t>(left, turned ? r.top : r.left);
    right = std::max<int32_t>(right, turned ? r.bottom : r.right);
    RECT inside;
    if (measureOnly || !IntersectRect(&inside, &r, &clip)) continue;
    bool current = !node && i == gCurrentLayoutItem;
    COLORREF colour = placeholder ? kGreen : IsScaled(item) ? kRed : current ? kBlue : kBlack;
    SelectObject(dc, placeholder ? green : current ? blue : black);
    if ((item->flags & ITEM_CROPPED) || placeholder)
      DrawDashedFrame(dc, &r, false, false, false);
    else
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
    RECT frame = r;
    if (slugPx > 0 && !placeholder) DrawSlugBox(dc, &clip, &frame, slugPx, turned);
    bool thumbnail = false;
    if (!miniature && !WinInhibitLayImages && !placeholder) {
      FindItemThumbnail(item, node ? -1 : i);
      thumbnail = DrawItemThumbnail(dc, item, &frame) != 0;
    }
    if (!thumbnail)
      DrawItemLabel(dc, item, &frame, colour, fonts.For(NormalizeQuarterTurns(item->rotation, true) + (turned ? 1 : 0)));
  }
  if (!measureOnly) DrawLayoutSlug(dc, view, items, count, turned);
  if (!measureOnly && !miniature) DrawDashedFrame(dc, nullptr, true, false, false);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(blue);
  DeleteObject(green);
  if (measureOnly && left <= right) {
    if (turned)
      sheet->top = left, sheet->bottom = right;
    else
      sheet->left = left, sheet->right = right;
  }
  return 1;
}

int RepaintLayoutWindow(bool repaint) {
  if (!repaint || !gLayoutWindow || !IsWindow(gLayoutWindow)) return 0;
  RECT client;
  GetClientRect(gLayoutWindow, &client);
  if (WinLayRulers == 1834) {
    CreateRulers(gLayoutWindow, 1);
    client.left += gRulerSpace[1].cx;
    client.top += gRulerSpace[1].cy;
  }
  HDC dc = GetDC(gLayoutWindow);
  if (!dc) return 0;
  PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, WHITENESS);
  DrawLayout(dc, &client, false, false, false, nullptr);
  ReleaseDC(gLayoutWindow, dc);
  UpdateLayoutScrollBars(client);
  return 1;
}
